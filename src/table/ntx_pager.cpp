/*
 * Keeps an index file's pages and header fields consistent through nested holds. In shared mode a
 * hold first locks the index byte and compares the header's version; page() then looks through
 * pending, held and cached copies before the file, while store() only collects new bytes. When the
 * outermost hold ends, end_hold() writes the pages and then the header or, in write-back, moves
 * the pages to held_ for write_held(). A changed but abandoned hold discards its pages, then
 * either restores the values saved at its start or sets reload_, so that the next hold reads the
 * header afresh.
 */
#include "table/ntx_pager.h"

#include <algorithm>
#include <exception>

#include "table/dbf_table.h"
#include "table/lock_layout.h"

namespace vorna::table {
namespace {

std::string num(std::uint64_t v) { return std::to_string(v); }

// Rounds up to a whole page and leaves exact multiples alone: 2049 gives 3072, 2048 stays 2048.
std::uint64_t round_up_to_page(std::uint64_t n) {
  return (n + ntx::kPageSize - 1) / ntx::kPageSize * ntx::kPageSize;
}

}  // namespace

NtxPager::NtxPager(Env& env, const std::filesystem::path& path, bool exclusive, std::size_t cache_pages,
                   bool read_only)
    : file_(env, path, read_only ? OpenMode::kReadOnly : OpenMode::kReadWrite), exclusive_(exclusive && !read_only),
      cache_(cache_pages) {
  // The lock comes before the first read, so a conflicting open is refused before any header is
  // parsed.
  if (!take_share_lock(file_, exclusive_)) throw SharingViolation(name());
  PageBuf buf = {};
  const std::size_t got = file_.read_at(0, buf, sizeof buf);
  const std::uint64_t size = file_.size();
  hdr_ = ntx::parse_header(buf, got, size, name());
  end_ = round_up_to_page(size);
  // Only an exclusive opening may remember the end of the file; in shared mode another copy can
  // append pages between holds.
  end_known_ = exclusive_;
  disk_root_ = hdr_.root;
  disk_free_ = hdr_.free_head;
}

// Reads nothing: disk_root_ and disk_free_ are taken from hdr, so that header must already be in
// the file.
NtxPager::NtxPager(TableFile file, const ntx::Header& hdr, bool exclusive, std::size_t cache_pages, std::uint64_t end)
    : file_(std::move(file)), hdr_(hdr), exclusive_(exclusive), cache_(cache_pages), end_(end),
      end_known_(exclusive), disk_root_(hdr.root), disk_free_(hdr.free_head) {}

NtxPager::Hold::Hold(NtxPager& pager) : pager_(pager) { pager_.begin_hold(); }

// The destructor may run while another exception unwinds, so nothing may escape from it.
NtxPager::Hold::~Hold() {
  if (finished_) return;
  try {
    pager_.end_hold(false);
  } catch (...) {
    // Closing the file drops the lock in any case.
  }
}

void NtxPager::Hold::finish() {
  // A second finish would let go of a hold this one no longer has: an outer
  // hold's lock and pages, or the lock of nobody.
  if (finished_) throw TableMisuse("захват индекса завершается второй раз", pager_.name());
  // Set before end_hold(), which can throw: the destructor must not then end the same hold again.
  finished_ = true;
  pager_.end_hold(true);
}

void NtxPager::begin_hold() {
  if (holds_++ > 0) return;
  begun_root_ = hdr_.root;
  begun_free_ = hdr_.free_head;
  begun_end_ = end_;
  try {
    // The byte is locked before the version is read, so the header cannot move between that check
    // and the work that relies on it.
    if (!exclusive_) file_.lock(lock_layout::kIndexByte, 1, file_.guard_kind(), true);
    if (!exclusive_ || reload_) {
      try {
        refresh_header();
      } catch (...) {
        if (!exclusive_) file_.unlock(lock_layout::kIndexByte, 1);
        throw;
      }
    }
  } catch (...) {
    // The constructor of Hold is about to fail and its destructor will not run, so the depth is
    // taken back here.
    --holds_;
    throw;
  }
}

void NtxPager::end_hold(bool finished) {
  if (holds_ <= 0) throw TableMisuse("снимается захват индекса, который не был взят", name());
  // Inner holds only lower the depth; whether the pages are kept is settled by the flag of the
  // outermost one.
  if (--holds_ > 0) return;
  std::exception_ptr failure;
  if (write_back_) {
    if (finished) {
      for (auto& p : pending_) {
        // A page changed by an earlier hold already has an entry: its old buffer goes to the
        // spares and the newer bytes take its place.
        auto& kept = held_[p.offset];
        if (kept) spare_pages_.push_back(std::move(kept));
        kept = std::move(p.bytes);
      }
      // The buffers have been moved into held_, so drop_pending() would only collect null pointers
      // here.
      pending_.clear();
      // The version moves as it would have had each hold been written.
      if (changed_ && bump_header()) header_owed_ = true;
    } else {
      // Nothing reached the file: the tree is as the hold found it.
      drop_pending();
      hdr_.root = begun_root_;
      hdr_.free_head = begun_free_;
      end_ = begun_end_;
    }
    changed_ = false;
    return;
  }
  if (finished) {
    try {
      for (auto& p : pending_) {
        file_.write_at(p.offset, p.bytes.get(), ntx::kPageSize);
        // Cached only after the write succeeded, which keeps the cache equal to the file.
        std::memcpy(cache_.add(p.offset), p.bytes.get(), ntx::kPageSize);
      }
      drop_pending();
      if (changed_) commit_header();
      changed_ = false;
    } catch (...) {
      // The error is kept until the index byte is released below; thrown here, it would leave
      // other copies locked out.
      failure = std::current_exception();
      finished = false;
    }
  }
  if (!finished && (changed_ || !pending_.empty())) {
    // Part of a change may be missing from the file: forget what this copy
    // believed and read the file afresh next time.
    drop_pending();
    cache_.clear();
    changed_ = false;
    reload_ = true;
  }
  if (!exclusive_) file_.unlock(lock_layout::kIndexByte, 1);
  if (failure) std::rethrow_exception(failure);
}

void NtxPager::damaged(const std::string& fault) const {
  throw TableError(std::string(ntx::kDamagedPrefix) + fault, name(), TableFault::kDamaged);
}

std::uint8_t* NtxPager::pending_page(std::uint32_t offset) {
  for (auto& p : pending_)
    if (p.offset == offset) return p.bytes.get();
  return nullptr;
}

// Searches from newest to oldest, since a page may exist in several states at once. Bytes from the
// file are validated in a local buffer first, so a damaged page never gets a cache frame.
const std::uint8_t* NtxPager::page(std::uint32_t offset) {
  if (!pending_.empty())
    if (std::uint8_t* p = pending_page(offset)) return p;
  if (!held_.empty())
    if (const auto it = held_.find(offset); it != held_.end()) return it->second.get();
  if (std::uint8_t* p = cache_.find(offset)) return p;
  if (offset < ntx::kPageSize || offset % ntx::kPageSize != 0)
    damaged("смещение страницы " + num(offset) + " не кратно 1024 за заголовком");
  PageBuf buf;
  if (file_.read_at(offset, buf, sizeof buf) != sizeof buf)
    damaged("смещение страницы " + num(offset) + " за концом файла");
  // Child bounds are checked when a child is read (a short read), so no
  // file size is needed here.
  ntx::Node(buf, hdr_).validate(offset, ntx::Node::kUnknownSize, name());
  std::uint8_t* frame = cache_.add(offset);
  std::memcpy(frame, buf, sizeof buf);
  return frame;
}

// Fetches a page without the node checks of page(), leaving the caller to test the fields it uses.
// Pending and held copies come first because a page released earlier may not be in the file yet.
void NtxPager::read_raw(std::uint32_t offset, std::uint8_t* out, const char* what) {
  if (std::uint8_t* p = pending_page(offset)) {
    std::memcpy(out, p, ntx::kPageSize);
    return;
  }
  if (const auto it = held_.find(offset); it != held_.end()) {
    std::memcpy(out, it->second.get(), ntx::kPageSize);
    return;
  }
  if (file_.read_at(offset, out, ntx::kPageSize) != ntx::kPageSize)
    damaged(std::string(what) + " со смещением " + num(offset) + " за концом файла");
}

void NtxPager::drop_pending() {
  for (auto& p : pending_) spare_pages_.push_back(std::move(p.bytes));
  pending_.clear();
}

void NtxPager::store(std::uint32_t offset, const std::uint8_t* bytes) {
  // Nothing else raises this flag, so a new root or free-list head is committed only by a hold
  // that also stores a page.
  changed_ = true;
  std::uint8_t* p = pending_page(offset);
  if (!p) {
    std::unique_ptr<std::uint8_t[]> bytes;
    if (spare_pages_.empty()) {
      bytes = std::make_unique<std::uint8_t[]>(ntx::kPageSize);
    } else {
      bytes = std::move(spare_pages_.back());
      spare_pages_.pop_back();
    }
    pending_.push_back({offset, std::move(bytes)});
    p = pending_.back().bytes.get();
  }
  std::memcpy(p, bytes, ntx::kPageSize);
  // Forgotten after the copy, not before, because `bytes` may point into the cached frame itself.
  // The old content must go, or it could be found again later.
  cache_.forget(offset);
}

std::uint32_t NtxPager::allocate() {
  if (hdr_.free_head != 0) {
    const std::uint32_t off = hdr_.free_head;
    PageBuf buf;
    read_raw(off, buf, "свободная страница");
    const unsigned slot0 = get_u16(buf + 2);
    // The four-byte link must lie inside the page: a slot offset of 1020 passes, 1021 does not.
    if (slot0 + 4 > ntx::kPageSize) damaged("у свободной страницы со смещением " + num(off) + " неверное смещение элемента");
    const std::uint32_t next = get_u32(buf + slot0);
    // A page linking to itself would be handed out again and again, so it counts as damage like a
    // misaligned link.
    if (next != 0 && (next < ntx::kPageSize || next % ntx::kPageSize != 0 || next == off))
      damaged("свободная страница со смещением " + num(off) + " ссылается на смещение " + num(next));
    hdr_.free_head = next;
    cache_.forget(off);
    return off;
  }
  if (!end_known_) {
    end_ = round_up_to_page(file_.size());
    end_known_ = true;
  }
  // Offsets are stored in 32 bits. The last page that can be handed out starts at 4294965248; the
  // next one would end at 4 GiB and is refused.
  if (end_ + ntx::kPageSize > 0xFFFFFFFFu)
    throw TableError("индекс заполнен: файл индекса достиг 4 ГиБ", name(), TableFault::kFull);
  const std::uint32_t off = static_cast<std::uint32_t>(end_);
  end_ += ntx::kPageSize;
  return off;
}

// Links the page in through child 0 of an empty node, where allocate() looks for it. With an empty
// list, releasing 2048 and then 5120 makes 5120 the head, linked to 2048, which links to 0;
// allocate() returns them in the reverse order.
void NtxPager::release(std::uint32_t offset) {
  PageBuf buf;
  ntx::Node nd(buf, hdr_);
  nd.init_empty();
  nd.set_child(0, hdr_.free_head);
  store(offset, buf);
  hdr_.free_head = offset;
}

void NtxPager::refresh_header() {
  std::uint8_t head[12];
  if (file_.read_at(0, head, sizeof head) != sizeof head || get_u16(head) != ntx::kSignature)
    damaged("страница заголовка потеряла подпись");
  const std::uint16_t version = get_u16(head + 2);
  // Forgotten even when the version matches; allocate() measures the file again when it next has
  // to extend it.
  end_known_ = false;
  if (version == hdr_.version && !reload_) return;
  reload_ = false;
  // Another copy changed the index: nothing cached can be trusted.
  cache_.clear();
  PageBuf buf = {};
  const std::size_t got = file_.read_at(0, buf, sizeof buf);
  ntx::Header fresh = ntx::parse_header(buf, got, file_.size(), name());
  if (fresh.key_size != hdr_.key_size || fresh.max_keys != hdr_.max_keys)
    damaged("длина ключа изменена другой копией (с " + num(hdr_.key_size) + " на " + num(fresh.key_size) + ")");
  // Assigned in place, because NtxIndex keeps a reference to this header.
  hdr_ = std::move(fresh);
  disk_root_ = hdr_.root;
  disk_free_ = hdr_.free_head;
}

std::uint16_t NtxPager::version_on_file() {
  std::uint8_t head[4];
  if (file_.read_at(0, head, sizeof head) != sizeof head || get_u16(head) != ntx::kSignature)
    damaged("страница заголовка потеряла подпись");
  return get_u16(head + 2);
}

void NtxPager::commit_header() {
  if (bump_header()) write_header();
}

bool NtxPager::bump_header() {
  // In exclusive mode a second insert that moves neither root nor free list needs no header write;
  // in shared mode this test fails each time, so each change gets a new version.
  if (exclusive_ && bumped_ && hdr_.root == disk_root_ && hdr_.free_head == disk_free_) return false;
  bumped_ = true;
  disk_root_ = hdr_.root;
  disk_free_ = hdr_.free_head;
  ++hdr_.version;
  return true;
}

// From file offset 2 on, the version takes bytes 2 to 3, the root 4 to 7 and the free-list head 8
// to 11; the signature before them is not rewritten.
void NtxPager::header_bytes(std::uint8_t (&head)[10]) const {
  put_u16(head, hdr_.version);
  put_u32(head + 2, hdr_.root);
  put_u32(head + 6, hdr_.free_head);
}

void NtxPager::write_header() {
  std::uint8_t head[10];
  header_bytes(head);
  file_.write_at(2, head, sizeof head);
}

void NtxPager::owed_writes(std::vector<OwedWrite>& out) const {
  const std::string file = std::filesystem::path(std::u8string(name().begin(), name().end())).filename().string();
  for (const auto& [offset, bytes] : held_) out.push_back({file, offset, {bytes.get(), bytes.get() + ntx::kPageSize}});
  if (header_owed_) {
    std::uint8_t head[10];
    header_bytes(head);
    out.push_back({file, 2, {head, head + sizeof head}});
  }
}

void NtxPager::set_write_back(bool on) {
  if (on == write_back_) return;
  if (on && !exclusive_)
    throw TableMisuse("отложить страницы можно только в индексе, открытом монопольно", name());
  // Written before the mode changes: if this throws, write-back stays on and the remaining pages
  // are still held.
  if (!on) write_held();
  write_back_ = on;
}

void NtxPager::write_held() {
  if (holds_ > 0) throw TableMisuse("отложенные страницы индекса записываются посреди изменения", name());
  try {
    // An entry leaves held_ only after its write, so a call after a failure resumes at the page
    // that failed.
    for (auto it = held_.begin(); it != held_.end();) {
      file_.write_at(it->first, it->second.get(), ntx::kPageSize);
      std::memcpy(cache_.add(it->first), it->second.get(), ntx::kPageSize);
      spare_pages_.push_back(std::move(it->second));
      it = held_.erase(it);
    }
    if (header_owed_) write_header();
    header_owed_ = false;
  } catch (...) {
    // The pages not yet written stay held; those written are the same bytes.
    throw;
  }
}

void NtxPager::reset(const std::uint8_t* root) {
  // Held pages belong to the old tree; written later, they would overwrite the new root or
  // lengthen the file again.
  for (auto& [offset, bytes] : held_) spare_pages_.push_back(std::move(bytes));
  held_.clear();
  header_owed_ = false;
  file_.truncate(2 * ntx::kPageSize);
  cache_.clear();
  drop_pending();
  store(ntx::kPageSize, root);
  hdr_.root = ntx::kPageSize;
  hdr_.free_head = 0;
  end_ = 2 * ntx::kPageSize;
  end_known_ = exclusive_;
}

}  // namespace vorna::table
