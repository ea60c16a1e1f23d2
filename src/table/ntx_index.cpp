#include "table/ntx_index.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "table/dbf_table.h"
#include "table/lock_layout.h"

namespace vorna::table {
namespace {

std::string num(std::uint64_t v) { return std::to_string(v); }

}  // namespace

std::filesystem::path temporary_index_path(const std::filesystem::path& index_file) {
  return index_file.parent_path() / (index_file.filename().string() + ".new");
}

namespace {

// Bottom-up build: each level is split into as few pages as hold it, with
// the keys spread evenly, so every page but a lone root holds at least M/2.
// Pages are appended to `pages` (which holds the header page already), so a
// page's offset in the file is its position there; returns the root's.
std::uint32_t build_tree(const ntx::Header& h, const SortedKeys& keys, std::vector<std::uint8_t>& pages) {
  const unsigned m = h.max_keys;
  const std::size_t item = h.item_size;
  std::vector<std::uint32_t> entries(keys.size());  // positions in `keys`
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = static_cast<std::uint32_t>(i);
  std::vector<std::uint32_t> children(entries.size() + 1, 0);
  std::vector<std::uint8_t> items((m + 1) * item);

  auto add_page = [&](std::size_t first, std::size_t n) {
    std::fill(items.begin(), items.end(), 0);
    for (std::size_t t = 0; t < n; ++t) {
      std::uint8_t* it = items.data() + t * item;
      put_u32(it, children[first + t]);
      put_u32(it + 4, keys.recnos[entries[first + t]]);
      std::memcpy(it + 8, keys.keys.data() + std::size_t{entries[first + t]} * h.key_size, h.key_size);
    }
    put_u32(items.data() + n * item, children[first + n]);
    const std::size_t at = pages.size();
    pages.resize(at + ntx::kPageSize);
    ntx::Node(pages.data() + at, h).assign(items.data(), static_cast<unsigned>(n));
    return static_cast<std::uint32_t>(at);  // `pages` starts with the header page
  };

  for (;;) {
    const std::size_t n = entries.size();
    if (n <= m) return add_page(0, n);
    const std::size_t p = (n + 1 + m) / (m + 1);  // ceil((n + 1) / (m + 1))
    const std::size_t in_pages = n - (p - 1);
    const std::size_t base = in_pages / p, extra = in_pages % p;
    std::vector<std::uint32_t> up_entries, up_children;
    up_entries.reserve(p - 1);
    up_children.reserve(p);
    std::size_t j = 0;
    for (std::size_t k = 0; k < p; ++k) {
      const std::size_t cnt = base + (k < extra ? 1 : 0);
      up_children.push_back(add_page(j, cnt));
      j += cnt;
      if (k + 1 < p) up_entries.push_back(entries[j++]);
    }
    entries.swap(up_entries);
    children.swap(up_children);
  }
}

// Unsigned byte order of two keys. Most keys differ in their first eight
// bytes, which compare as one big-endian integer without a call.
inline int compare_keys(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  if (n >= 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
    return n == 8 ? 0 : std::memcmp(a + 8, b + 8, n - 8);
  }
  return std::memcmp(a, b, n);
}

}  // namespace

void sort_keys(SortedKeys& keys) {
  const std::size_t n = keys.size(), ks = keys.key_size;
  struct Ref {
    std::uint64_t head;  // first 8 key bytes, big-endian, so integer order is byte order
    std::uint32_t pos;
  };
  std::vector<Ref> refs(n);
  const std::uint8_t* k = keys.keys.data();
  const std::size_t head_len = std::min<std::size_t>(8, ks);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t h = 0;
    for (std::size_t b = 0; b < 8; ++b) h = (h << 8) | (b < head_len ? k[i * ks + b] : 0);
    refs[i] = {h, static_cast<std::uint32_t>(i)};
  }
  std::sort(refs.begin(), refs.end(), [&](const Ref& a, const Ref& b) {
    if (a.head != b.head) return a.head < b.head;
    if (ks > 8) {
      const int c = std::memcmp(k + a.pos * ks + 8, k + b.pos * ks + 8, ks - 8);
      if (c != 0) return c < 0;
    }
    return keys.recnos[a.pos] < keys.recnos[b.pos];
  });
  SortedKeys out;
  out.key_size = keys.key_size;
  out.keys.resize(keys.keys.size());
  out.recnos.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::memcpy(out.keys.data() + i * ks, k + std::size_t{refs[i].pos} * ks, ks);
    out.recnos[i] = keys.recnos[refs[i].pos];
  }
  keys = std::move(out);
}

NtxIndex::NtxIndex(Env& env, const std::filesystem::path& path, bool exclusive, std::size_t cache_pages,
                   bool read_only)
    : pager_(env, path, exclusive, cache_pages, read_only) {
  scratch_.resize((2 * hdr_.max_keys + 4) * hdr_.item_size);
}

NtxIndex::NtxIndex(TableFile file, const ntx::Header& hdr, bool exclusive, std::size_t cache_pages, std::uint64_t end)
    : pager_(std::move(file), hdr, exclusive, cache_pages, end) {
  scratch_.resize((2 * hdr_.max_keys + 4) * hdr_.item_size);
}

NtxIndex::~NtxIndex() = default;

void NtxIndex::damaged(const std::string& fault) const { pager_.damaged(fault); }

std::unique_ptr<NtxIndex> NtxIndex::create(Env& env, const std::filesystem::path& path,
                                           const std::string& expression, const SortedKeys& keys,
                                           bool exclusive, std::size_t cache_pages) {
  const std::string name = path.string();
  if (keys.key_size == 0 || keys.key_size > ntx::kMaxKeySize)
    throw TableError("индекс с длиной ключа " + num(keys.key_size) + " создать нельзя (длина от 1 до 256)", name);
  if (expression.empty() || expression.size() > ntx::kExpressionSize)
    throw TableError("индекс создать нельзя: выражение ключа пусто или длиннее 256 знаков", name);

  ntx::Header h = ntx::new_header(keys.key_size, expression);
  std::vector<std::uint8_t> file_bytes(ntx::kPageSize);
  h.root = build_tree(h, keys, file_bytes);

  // The old file, when there is one, is held exclusively while the new one
  // is made beside it and renamed into its place: a crash leaves the old
  // index or the new one, never a cut one. When another copy has the old
  // one open (shared mode), it must see the new keys through the file it
  // holds, so the index is rewritten in place as before.
  std::optional<TableFile> old;
  bool in_place = false;
  if (env.exists(path)) {
    old.emplace(env, path, OpenMode::kReadWrite);
    std::uint8_t stamp[4] = {};
    if (old->read_at(0, stamp, 4) == 4 && get_u16(stamp) == ntx::kSignature) h.version = get_u16(stamp + 2) + 1;
    if (!take_share_lock(*old, true)) {
      if (exclusive || !take_share_lock(*old, false))
        throw TableError("индекс нельзя построить заново: его открыла другая копия VORNA; закройте её и повторите", name);
      in_place = true;
    }
  }
  ntx::encode_header(h, file_bytes.data());
  auto write_all = [&](TableFile& f) {
    constexpr std::size_t kChunk = 256 * ntx::kPageSize;
    for (std::size_t at = 0; at < file_bytes.size(); at += kChunk)
      f.write_at(at, file_bytes.data() + at, std::min(kChunk, file_bytes.size() - at));
  };

  if (in_place) {
    TableFile& file = *old;
    file.lock(lock_layout::kIndexByte, 1, LockKind::kWrite, true);
    file.truncate(0);
    write_all(file);
    file.unlock(lock_layout::kIndexByte, 1);
    return std::unique_ptr<NtxIndex>(new NtxIndex(std::move(file), h, exclusive, cache_pages, file_bytes.size()));
  }

  const std::filesystem::path temp = temporary_index_path(path);
  TableFile file(env, temp, env.exists(temp) ? OpenMode::kReadWrite : OpenMode::kCreate);
  if (!take_share_lock(file, true))
    throw TableError("этот индекс уже перестраивает другая копия VORNA; дождитесь её конца", name);
  try {
    file.truncate(0);
    write_all(file);
    file.sync();
#ifdef _WIN32
    // Windows (before 10, and Wine) cannot put a file in the place of one
    // still open, so the hold on the old index goes first. No other copy can
    // slip in and read a stale index meanwhile: its open would make the
    // rename fail, and the old index would stay whole.
    old.reset();
#endif
    env.rename(temp, path);
  } catch (const IoError& e) {
    env.remove(temp);
    throw TableError(io_fault(e), name, TableFault::kSystem);
  } catch (...) {
    env.remove(temp);
    throw;
  }
  file.renamed(name);
  old.reset();
  // Shared: the exclusive hold taken while writing becomes a shared one.
  if (!exclusive && !take_share_lock(file, false))
    throw TableError("перестроенный индекс не удалось открыть для совместной работы: его держит другая копия VORNA", name);
  return std::unique_ptr<NtxIndex>(new NtxIndex(std::move(file), h, exclusive, cache_pages, file_bytes.size()));
}

inline int NtxIndex::compare(const std::uint8_t* ka, std::uint32_t ra, const std::uint8_t* kb,
                             std::uint32_t rb) const {
  const int c = compare_keys(ka, kb, hdr_.key_size);
  if (c != 0) return c;
  return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

unsigned NtxIndex::upper(const ntx::Node& nd, const std::uint8_t* key, std::uint32_t recno) const {
  unsigned lo = 0, hi = nd.count();
  while (lo < hi) {
    const unsigned mid = (lo + hi) / 2;
    if (compare(nd.key(mid), nd.recno(mid), key, recno) <= 0) lo = mid + 1; else hi = mid;
  }
  return lo;
}

unsigned NtxIndex::lower(const ntx::Node& nd, const std::uint8_t* key, std::uint32_t recno) const {
  unsigned lo = 0, hi = nd.count();
  while (lo < hi) {
    const unsigned mid = (lo + hi) / 2;
    if (compare(nd.key(mid), nd.recno(mid), key, recno) < 0) lo = mid + 1; else hi = mid;
  }
  return lo;
}

void NtxIndex::take(const ntx::Node& nd, unsigned i, IndexEntry& out) const {
  out.recno = nd.recno(i);
  out.key.assign(reinterpret_cast<const char*>(nd.key(i)), hdr_.key_size);
}

void NtxIndex::insert(const std::uint8_t* key, std::uint32_t recno) {
  Hold use(*this);
  insert_locked(key, recno);
  use.finish();
}

void NtxIndex::remove(const std::uint8_t* key, std::uint32_t recno) {
  Hold use(*this);
  remove_locked(key, recno);
  use.finish();
}

void NtxIndex::replace(const std::uint8_t* old_key, const std::uint8_t* new_key, std::uint32_t recno) {
  Hold use(*this);
  remove_locked(old_key, recno);
  insert_locked(new_key, recno);
  use.finish();
}

void NtxIndex::clear() {
  Hold use(*this);
  PageBuf buf;
  ntx::Node(buf, hdr_).init_empty();
  pager_.reset(buf);
  use.finish();
}

void NtxIndex::insert_locked(const std::uint8_t* key, std::uint32_t recno) {
  path_.clear();
  std::uint32_t off = hdr_.root;
  for (unsigned depth = 0;; ++depth) {
    if (depth >= ntx::kMaxDepth) damaged("дерево глубже " + num(ntx::kMaxDepth) + " страниц (страницы ссылаются по кругу)");
    ntx::Node nd(const_cast<std::uint8_t*>(pager_.page(off)), hdr_);
    const unsigned i = upper(nd, key, recno);
    path_.push_back({off, i});
    if (nd.leaf()) break;
    off = nd.child(i);
  }

  const std::size_t item = hdr_.item_size;
  const unsigned m = hdr_.max_keys;
  // The item travelling up: a key with the page left of it.
  std::uint8_t carry[8 + ntx::kMaxKeySize];
  put_u32(carry, 0);
  put_u32(carry + 4, recno);
  std::memcpy(carry + 8, key, hdr_.key_size);

  PageBuf buf, left_buf;
  for (std::size_t level = path_.size(); level-- > 0;) {
    const auto [at, i] = path_[level];
    pager_.copy_page(at, buf);
    ntx::Node nd(buf, hdr_);
    if (nd.count() < m) {
      nd.insert(i, get_u32(carry), get_u32(carry + 4), carry + 8);
      pager_.store(at, buf);
      return;
    }
    // Full page: split around the middle key, which goes up a level. The
    // lower half moves to a new page, so the parent's pointer to this page
    // stays right and only the middle key (left child: the new page) is added.
    std::uint8_t* s = scratch_.data();
    nd.gather(s);
    std::memmove(s + (i + 1) * item, s + i * item, (nd.count() + 1 - i) * item);
    std::memcpy(s + i * item, carry, item);
    const unsigned keys = m + 1, half = keys / 2;
    const std::uint32_t left = pager_.allocate();
    ntx::Node ln(left_buf, hdr_);
    ln.assign(s, half);
    std::memcpy(carry, s + half * item, item);
    put_u32(carry, left);
    nd.assign(s + (half + 1) * item, keys - half - 1);
    pager_.store(left, left_buf);
    pager_.store(at, buf);
  }
  // The root itself split: a new root holds the middle key.
  const std::uint32_t old_root = path_.front().page;
  const std::uint32_t root = pager_.allocate();
  ntx::Node rn(buf, hdr_);
  rn.init_empty();
  rn.insert(0, get_u32(carry), get_u32(carry + 4), carry + 8);
  rn.set_child(1, old_root);
  pager_.store(root, buf);
  pager_.set_root(root);
}

void NtxIndex::remove_locked(const std::uint8_t* key, std::uint32_t recno) {
  path_.clear();
  std::uint32_t off = hdr_.root;
  bool found = false;
  for (unsigned depth = 0;; ++depth) {
    if (depth >= ntx::kMaxDepth) damaged("дерево глубже " + num(ntx::kMaxDepth) + " страниц (страницы ссылаются по кругу)");
    ntx::Node nd(const_cast<std::uint8_t*>(pager_.page(off)), hdr_);
    const unsigned i = lower(nd, key, recno);
    path_.push_back({off, i});
    if (i < nd.count() && compare(nd.key(i), nd.recno(i), key, recno) == 0) {
      found = true;
      if (nd.leaf()) break;
      // A key in a branch page: its place is taken by the greatest key of
      // its left subtree, which is then removed from that leaf.
      std::uint32_t down = nd.child(i);
      for (;;) {
        if (path_.size() >= ntx::kMaxDepth) damaged("дерево глубже " + num(ntx::kMaxDepth) + " страниц");
        ntx::Node d(const_cast<std::uint8_t*>(pager_.page(down)), hdr_);
        if (d.leaf()) {
          if (d.count() == 0) damaged("пустой лист со смещением " + num(down));
          path_.push_back({down, d.count() - 1});
          break;
        }
        path_.push_back({down, d.count()});
        down = d.child(d.count());
      }
      const auto [leaf_at, last] = path_.back();
      std::uint8_t pred[8 + ntx::kMaxKeySize];
      {
        ntx::Node leaf(const_cast<std::uint8_t*>(pager_.page(leaf_at)), hdr_);
        std::memcpy(pred, leaf.item(last), hdr_.item_size);
      }
      PageBuf buf;
      pager_.copy_page(off, buf);
      ntx::Node(buf, hdr_).set_entry(i, get_u32(pred + 4), pred + 8);
      pager_.store(off, buf);
      break;
    }
    if (nd.leaf()) break;
    off = nd.child(i);
  }
  if (!found)
    damaged("нет ключа записи " + num(recno) + " (\"" +
            std::string(reinterpret_cast<const char*>(key), hdr_.key_size) + "\")");
  const auto [leaf_at, pos] = path_.back();
  PageBuf buf;
  pager_.copy_page(leaf_at, buf);
  ntx::Node(buf, hdr_).erase(pos);
  pager_.store(leaf_at, buf);
  rebalance(path_.size() - 1);
}

void NtxIndex::rebalance(std::size_t level) {
  const std::size_t item = hdr_.item_size;
  const unsigned half = hdr_.max_keys / 2;
  PageBuf nb, pb, sb;
  for (std::size_t d = level;; --d) {
    const std::uint32_t at = path_[d].page;
    pager_.copy_page(at, nb);
    ntx::Node node(nb, hdr_);
    if (d == 0) {
      if (node.count() == 0 && !node.leaf()) {
        pager_.set_root(node.child(0));
        pager_.release(at);
      }
      return;
    }
    if (node.count() >= half) return;
    const auto [parent_at, i] = path_[d - 1];
    pager_.copy_page(parent_at, pb);
    ntx::Node parent(pb, hdr_);
    const unsigned np = parent.count();
    const unsigned n = node.count();
    std::uint8_t* s = scratch_.data();

    if (i > 0) {
      const std::uint32_t left_at = parent.child(i - 1);
      pager_.copy_page(left_at, sb);
      ntx::Node left(sb, hdr_);
      const unsigned nl = left.count();
      if (nl > half) {
        // Borrow through the parent: its separator comes down in front of
        // this page, the left page's last key goes up in its place.
        put_u32(s, left.child(nl));
        put_u32(s + 4, parent.recno(i - 1));
        std::memcpy(s + 8, parent.key(i - 1), hdr_.key_size);
        node.gather(s + item);
        node.assign(s, n + 1);
        parent.set_entry(i - 1, left.recno(nl - 1), left.key(nl - 1));
        left.gather(s);
        left.assign(s, nl - 1);
        pager_.store(at, nb);
        pager_.store(left_at, sb);
        pager_.store(parent_at, pb);
        return;
      }
    }
    if (i < np) {
      const std::uint32_t right_at = parent.child(i + 1);
      pager_.copy_page(right_at, sb);
      ntx::Node right(sb, hdr_);
      const unsigned nr = right.count();
      if (nr > half) {
        node.gather(s);
        std::uint8_t* sep = s + n * item;  // keeps this page's right child
        put_u32(sep + 4, parent.recno(i));
        std::memcpy(sep + 8, parent.key(i), hdr_.key_size);
        put_u32(s + (n + 1) * item, right.child(0));
        node.assign(s, n + 1);
        parent.set_entry(i, right.recno(0), right.key(0));
        right.gather(s);
        right.assign(s + item, nr - 1);
        pager_.store(at, nb);
        pager_.store(right_at, sb);
        pager_.store(parent_at, pb);
        return;
      }
    }
    // No sibling can spare a key: merge with one through the separator.
    if (i > 0) {
      const std::uint32_t left_at = parent.child(i - 1);
      pager_.copy_page(left_at, sb);
      ntx::Node left(sb, hdr_);
      const unsigned nl = left.count();
      if (nl + 1 + n > hdr_.max_keys) damaged("страницы со смещениями " + num(left_at) + " и " + num(at) + " переполнены");
      left.gather(s);
      put_u32(s + nl * item + 4, parent.recno(i - 1));
      std::memcpy(s + nl * item + 8, parent.key(i - 1), hdr_.key_size);
      node.gather(s + (nl + 1) * item);
      left.assign(s, nl + 1 + n);
      parent.erase(i - 1);
      parent.set_child(i - 1, left_at);
      pager_.store(left_at, sb);
      pager_.store(parent_at, pb);
      pager_.release(at);
    } else {
      if (np == 0) damaged("страница ветви со смещением " + num(parent_at) + " без ключей");
      const std::uint32_t right_at = parent.child(i + 1);
      pager_.copy_page(right_at, sb);
      ntx::Node right(sb, hdr_);
      const unsigned nr = right.count();
      if (n + 1 + nr > hdr_.max_keys) damaged("страницы со смещениями " + num(at) + " и " + num(right_at) + " переполнены");
      node.gather(s);
      put_u32(s + n * item + 4, parent.recno(i));
      std::memcpy(s + n * item + 8, parent.key(i), hdr_.key_size);
      right.gather(s + (n + 1) * item);
      node.assign(s, n + 1 + nr);
      parent.erase(i);
      parent.set_child(i, at);
      pager_.store(at, nb);
      pager_.store(parent_at, pb);
      pager_.release(right_at);
    }
  }
}

bool NtxIndex::edge(bool leftmost, IndexEntry& out) {
  Hold use(*this);
  std::uint32_t off = hdr_.root;
  for (unsigned depth = 0;; ++depth) {
    if (depth >= ntx::kMaxDepth) damaged("дерево глубже " + num(ntx::kMaxDepth) + " страниц (страницы ссылаются по кругу)");
    ntx::Node nd(const_cast<std::uint8_t*>(pager_.page(off)), hdr_);
    const unsigned n = nd.count();
    if (nd.leaf()) {
      if (n == 0) {
        if (depth == 0) return false;
        damaged("пустой лист со смещением " + num(off));
      }
      take(nd, leftmost ? 0 : n - 1, out);
      return true;
    }
    off = nd.child(leftmost ? 0 : n);
  }
}

bool NtxIndex::first(IndexEntry& out) { return edge(true, out); }
bool NtxIndex::last(IndexEntry& out) { return edge(false, out); }

bool NtxIndex::next_after(const std::uint8_t* key, std::uint32_t recno, IndexEntry& out) {
  return neighbour(key, recno, true, out);
}

bool NtxIndex::prev_before(const std::uint8_t* key, std::uint32_t recno, IndexEntry& out) {
  return neighbour(key, recno, false, out);
}

bool NtxIndex::neighbour(const std::uint8_t* sought, std::uint32_t recno, bool forward, IndexEntry& out) {
  Hold use(*this);
  // `sought` may point into `out`, which the descent overwrites.
  std::uint8_t key[ntx::kMaxKeySize];
  std::memcpy(key, sought, hdr_.key_size);
  bool have = false;
  std::uint32_t off = hdr_.root;
  for (unsigned depth = 0;; ++depth) {
    if (depth >= ntx::kMaxDepth) damaged("дерево глубже " + num(ntx::kMaxDepth) + " страниц (страницы ссылаются по кругу)");
    ntx::Node nd(const_cast<std::uint8_t*>(pager_.page(off)), hdr_);
    // The last item on the way down that lies beyond the sought one is the
    // neighbour: deeper pages only come closer to it.
    const unsigned i = forward ? upper(nd, key, recno) : lower(nd, key, recno);
    if (forward ? i < nd.count() : i > 0) {
      take(nd, forward ? i : i - 1, out);
      have = true;
    }
    if (nd.leaf()) return have;
    off = nd.child(i);
  }
}

bool NtxIndex::seek(const std::uint8_t* sought, std::size_t len, IndexEntry& out, bool& equal) {
  Hold use(*this);
  std::uint8_t prefix[ntx::kMaxKeySize];
  len = std::min<std::size_t>(len, hdr_.key_size);
  std::memcpy(prefix, sought, len);
  // The best candidate so far, kept here rather than in `out` so that a
  // seek through several levels copies one key into `out`, once.
  std::uint8_t best[ntx::kMaxKeySize];
  std::uint32_t best_recno = 0;
  bool have = false;
  std::uint32_t off = hdr_.root;
  for (unsigned depth = 0;; ++depth) {
    if (depth >= ntx::kMaxDepth) damaged("дерево глубже " + num(ntx::kMaxDepth) + " страниц (страницы ссылаются по кругу)");
    ntx::Node nd(const_cast<std::uint8_t*>(pager_.page(off)), hdr_);
    unsigned lo = 0, hi = nd.count();
    while (lo < hi) {
      const unsigned mid = (lo + hi) / 2;
      if (compare_keys(nd.key(mid), prefix, len) < 0) lo = mid + 1; else hi = mid;
    }
    if (lo < nd.count()) {
      std::memcpy(best, nd.key(lo), hdr_.key_size);
      best_recno = nd.recno(lo);
      have = true;
    }
    if (nd.leaf()) break;
    off = nd.child(lo);
  }
  if (have) {
    out.recno = best_recno;
    out.key.assign(reinterpret_cast<const char*>(best), hdr_.key_size);
  }
  equal = have && std::memcmp(best, prefix, len) == 0;
  return have;
}

}  // namespace vorna::table
