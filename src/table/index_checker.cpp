/*
 * Checks an index by walking its tree once and comparing what the walk collected with the rest of
 * the file and with the table. check_index parses both headers, then has Checker visit pages from
 * the root, gathering faults, (record number, key) entries and the offsets reached. The free list
 * and the orphan scan need those offsets, and the record and key checks need the entries, so the
 * walk must come first. Each kind of fault is gathered in its own list and cut to a limit before
 * it joins the result.
 */
#include "table/index_checker.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>

#include "table/dbf_format.h"
#include "table/ntx_format.h"
#include "table/table_file.h"

namespace vorna::table {
namespace {

// Tables up to this size are read whole when their keys are compared.
constexpr std::uint64_t kWholeTableRead = std::uint64_t{16} << 20;

// One broken page can upset thousands of keys, so each list of faults is cut on its own and cannot
// crowd out the others.
constexpr std::size_t kMaxFaultsPerKind = 20;

std::string num(std::uint64_t v) { return std::to_string(v); }

// The fault of a damaged index as the checker lists it: without the prefix
// that says the index is damaged, which the caller puts once.
std::string index_fault(const TableError& e) {
  const std::string& text = e.error();
  // A text shorter than the prefix simply compares unequal and is returned whole, as is an error
  // that is not about index damage.
  if (text.compare(0, ntx::kDamagedPrefix.size(), ntx::kDamagedPrefix) == 0)
    return text.substr(ntx::kDamagedPrefix.size());
  return text;
}

// Key bytes in quotes for a message. Quotes, backslashes and bytes outside printable ASCII become
// \xNN, so the message stays valid UTF-8 whatever the key holds: bytes 41 22 05 are shown as
// "A\x22\x05".
std::string shown(const std::uint8_t* key, std::size_t n) {
  std::string out = "\"";
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = key[i];
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      static const char* hex = "0123456789ABCDEF";
      out += "\\x";
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out + "\"";
}

// A (key, record number) item, for bounds during the walk.
struct Item {
  const std::uint8_t* key;
  std::uint32_t recno;
};

// Holds the state of one walk over the tree. It borrows the file bytes and the header, so both
// must outlive it, and it serves a single walk: tree_pages and the leaf depth are not reset.
class Checker {
 public:
  Checker(const std::vector<std::uint8_t>& file, const ntx::Header& h) : file_(file), h_(h) {}

  std::vector<std::string> faults;
  // Keys are kept as pointers, not copies, so the index bytes must stay in place until the last
  // key is compared.
  std::vector<std::pair<std::uint32_t, const std::uint8_t*>> entries;  // recno, key
  std::set<std::uint32_t> tree_pages;

  void fault(const std::string& f) { faults.push_back(f); }

  // Index order: key bytes as unsigned values, then record number. Equal keys of different records
  // are therefore in order, while the same item twice gives 0 and is reported.
  int compare(const Item& a, const Item& b) const {
    const int c = std::memcmp(a.key, b.key, h_.key_size);
    if (c != 0) return c;
    return a.recno < b.recno ? -1 : (a.recno > b.recno ? 1 : 0);
  }

  // Checks the page at this offset and everything below it. Each key must lie strictly between low
  // and high, the items around this page in the pages above; an absent bound means no limit on
  // that side, as at the root.
  void walk(std::uint32_t at, unsigned depth, std::optional<Item> low, std::optional<Item> high) {
    const std::string where = "страница со смещением " + num(at);
    if (!ntx::valid_page_offset(at, file_.size())) {
      fault(where + " — не страница файла (" + num(file_.size()) + " байт)");
      return;
    }
    // Marking the page before going down also ends a walk round a cycle. Pages that fail a later
    // test stay marked, so they are not listed again as orphans.
    if (!tree_pages.insert(at).second) {
      fault(where + " достижима от корня дважды");
      return;
    }
    if (depth >= ntx::kMaxDepth) {
      fault(where + " лежит глубже " + num(ntx::kMaxDepth) + " уровней");
      return;
    }
    std::uint8_t* page = const_cast<std::uint8_t*>(file_.data()) + at;
    ntx::Node nd(page, h_);
    try {
      // The counts and item offsets are read below only once the page has passed this; on failure
      // its children are not visited.
      nd.validate(at, file_.size(), "");
    } catch (const TableError& e) {
      fault(index_fault(e));
      return;
    }
    const unsigned n = nd.count();
    if (n == 0 && depth > 0) fault(where + " без ключей");
    if (nd.leaf()) {
      // The first leaf reached sets the depth the others are measured against: if it lies at 2, a
      // later leaf at 3 is the one reported.
      if (!leaf_depth_) leaf_depth_ = depth;
      else if (*leaf_depth_ != depth)
        fault(where + " — лист на глубине " + num(depth) + ", а другие листья на глубине " + num(*leaf_depth_));
    }
    // Starting from the inherited bound tests the first key against the item above as well. With
    // keys 10 and 20 in the root, its children get the ranges (none, 10), (10, 20) and (20, none).
    std::optional<Item> prev = low;
    for (unsigned i = 0; i < n; ++i) {
      const Item it{nd.key(i), nd.recno(i)};
      if (prev && compare(*prev, it) >= 0)
        fault(where + ": ключ " + num(i) + " " + shown(it.key, h_.key_size) + " (запись " + num(it.recno) +
              ") не больше ключа перед ним");
      if (high && compare(it, *high) >= 0)
        fault(where + ": ключ " + num(i) + " " + shown(it.key, h_.key_size) + " (запись " + num(it.recno) +
              ") не меньше ключа над его страницей");
      entries.emplace_back(it.recno, it.key);
      if (!nd.leaf()) walk(nd.child(i), depth + 1, prev, it);
      prev = it;
    }
    // An inner page has one child more than it has keys; this last one holds what lies above the
    // final key.
    if (!nd.leaf()) walk(nd.child(n), depth + 1, prev, high);
  }

 private:
  const std::vector<std::uint8_t>& file_;
  const ntx::Header& h_;
  std::optional<unsigned> leaf_depth_;
};

// With 25 faults the first 20 are copied and one line tells of the other 5; with exactly 20 there
// is no such line.
void add_limited(std::vector<std::string>& out, const std::vector<std::string>& kind) {
  for (std::size_t i = 0; i < kind.size() && i < kMaxFaultsPerKind; ++i) out.push_back(kind[i]);
  if (kind.size() > kMaxFaultsPerKind) out.push_back("... и ещё таких же: " + num(kind.size() - kMaxFaultsPerKind));
}

}  // namespace

// A header that cannot be parsed, of either file, ends the check with that one fault, since every
// later step relies on both. Other faults add up and the check goes on.
std::vector<std::string> check_index(Env& env, const std::filesystem::path& index_file,
                                     const std::filesystem::path& table_file, const KeyFunctions& functions) {
  std::vector<std::string> out;
  try {
    TableFile ntx_file(env, index_file, OpenMode::kReadOnly);
    const std::uint64_t ntx_size = ntx_file.size();
    // Page offsets are held in 32 bits, so a larger file would have pages they cannot name.
    if (ntx_size > (std::uint64_t{1} << 32)) return {"файл индекса больше 4 ГиБ"};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(ntx_size));
    // Cut to what was really read, so that a short read is checked as a shorter file and not as
    // trailing zeros.
    bytes.resize(ntx_file.read_at(0, bytes.data(), bytes.size()));
    ntx::Header h;
    try {
      h = ntx::parse_header(bytes.data(), bytes.size(), bytes.size(), ntx_file.name());
    } catch (const TableError& e) {
      return {index_fault(e)};
    }
    if (bytes.size() % ntx::kPageSize != 0)
      out.push_back("размер файла " + num(bytes.size()) + " не кратен 1024");

    TableFile dbf_file(env, table_file, OpenMode::kReadOnly);
    const std::uint64_t dbf_size = dbf_file.size();
    std::vector<std::uint8_t> head(std::min<std::uint64_t>(dbf_size, 65536 + dbf::kPrefixSize));
    head.resize(dbf_file.read_at(0, head.data(), head.size()));
    dbf::Header layout;
    try {
      layout = dbf::parse_header(head.data(), head.size(), dbf_size, dbf_file.name());
    } catch (const TableError& e) {
      return {"таблица индекса не читается: " + e.error()};
    }

    Checker c(bytes, h);
    c.walk(h.root, 0, std::nullopt, std::nullopt);
    add_limited(out, c.faults);

    // Free list: each page once, none in the tree.
    std::vector<std::string> free_faults;
    std::set<std::uint32_t> free_pages;
    // Follows the links from page to page until a zero. A bad offset, a bad item position or a
    // page met before ends the loop, as the next link could not be trusted or would go round for
    // ever.
    for (std::uint32_t at = h.free_head; at != 0;) {
      if (!ntx::valid_page_offset(at, bytes.size())) {
        free_faults.push_back("список свободных страниц доходит до смещения " + num(at) + ", а это не страница файла");
        break;
      }
      if (c.tree_pages.count(at))
        free_faults.push_back("свободная страница со смещением " + num(at) + " есть и в дереве");
      if (!free_pages.insert(at).second) {
        free_faults.push_back("список свободных страниц возвращается к смещению " + num(at));
        break;
      }
      const std::uint8_t* p = bytes.data() + at;
      const unsigned slot0 = get_u16(p + 2);
      // The link is the four bytes at the start of the page's first item, so they must fit in the
      // page: position 1020 is the last one accepted.
      if (slot0 + 4 > ntx::kPageSize) {
        free_faults.push_back("у свободной страницы со смещением " + num(at) + " неверное смещение элемента");
        break;
      }
      at = get_u32(p + slot0);
    }
    add_limited(out, free_faults);
    std::vector<std::string> orphans;
    // Starts past the header page and skips an incomplete tail: in a file of 2560 bytes only the
    // page at 1024 is looked at. The 64-bit counter cannot wrap at the end of a 4 GiB file.
    for (std::uint64_t at = ntx::kPageSize; at + ntx::kPageSize <= bytes.size(); at += ntx::kPageSize)
      if (!c.tree_pages.count(static_cast<std::uint32_t>(at)) && !free_pages.count(static_cast<std::uint32_t>(at)))
        orphans.push_back("страницы со смещением " + num(at) + " нет ни в дереве, ни в списке свободных");
    add_limited(out, orphans);

    // Records: each exactly once, with its current key.
    const std::uint32_t count = layout.record_count;
    // Indexed by record number, with place 0 unused; the sum is made in size_t so that the largest
    // count does not wrap to zero.
    std::vector<std::uint32_t> seen(std::size_t{count} + 1, 0);
    std::vector<std::string> record_faults;
    for (const auto& [recno, key] : c.entries) {
      if (recno == 0 || recno > count) {
        record_faults.push_back("ключ ссылается на запись " + num(recno) + ", а в таблице всего " + num(count) + " записей");
        continue;
      }
      // Testing for exactly 2 reports a record once, however many more times it appears.
      if (++seen[recno] == 2) record_faults.push_back("запись " + num(recno) + " есть в индексе больше одного раза");
    }
    for (std::uint32_t r = 1; r <= count; ++r)
      if (seen[r] == 0) record_faults.push_back("записи " + num(r) + " нет в индексе");
    add_limited(out, record_faults);

    // Throws for a numeric field; the handler at the end then adds that to the faults already
    // found.
    auto source = resolve_expression(layout, dbf_file.name(), h.expression, functions, index_file.string());
    if (!source) {
      // Field keys are compared only when the widths agree, as otherwise nearly every record could
      // be reported for one cause. Computed keys have no width to test and are fitted to the key
      // size.
      out.push_back("неизвестное выражение ключа \"" + h.expression + "\": ключи с записями не сверены");
    } else if (source->is_field() && source->field_width() != h.key_size) {
      out.push_back("длина ключа " + num(h.key_size) + " не равна ширине " + num(source->field_width()) + " поля " +
                    h.expression);
    } else {
      std::vector<std::uint8_t> record(layout.record_length);
      std::vector<std::uint8_t> key(h.key_size);
      std::vector<std::string> key_faults;
      // The entries come in key order, all over the table: a table of
      // moderate size is read whole, in one read, instead of one read a
      // record (thousands at every start-up); a larger one record by record.
      const std::uint64_t table_bytes = std::uint64_t{count} * layout.record_length;
      std::vector<std::uint8_t> whole;
      std::uint64_t whole_got = 0;
      if (table_bytes <= kWholeTableRead) {
        whole.resize(table_bytes);
        whole_got = dbf_file.read_at(layout.header_length, whole.data(), whole.size());
      }
      for (const auto& [recno, stored] : c.entries) {
        // These were reported above. The test also keeps recno - 1 from wrapping and the offset
        // inside the table: record 3 of length 100 starts at 200.
        if (recno == 0 || recno > count) continue;
        const std::uint64_t offset = std::uint64_t{recno - 1} * layout.record_length;
        const std::uint8_t* bytes_of_record = record.data();
        bool complete;
        if (table_bytes <= kWholeTableRead) {
          // The buffer has its full size even after a short read, so the bytes received decide
          // whether the record is whole.
          complete = offset + record.size() <= whole_got;
          bytes_of_record = whole.data() + offset;
        } else {
          complete = dbf_file.read_at(layout.header_length + offset, record.data(), record.size()) == record.size();
        }
        if (!complete) {
          key_faults.push_back("запись " + num(recno) + " обрезана в таблице");
          continue;
        }
        source->make(bytes_of_record, key.data(), h.key_size);
        if (std::memcmp(key.data(), stored, h.key_size) != 0)
          key_faults.push_back("запись " + num(recno) + ": ключ в индексе " + shown(stored, h.key_size) +
                               ", а по записи " + shown(key.data(), h.key_size));
      }
      add_limited(out, key_faults);
    }
  } catch (const TableError& e) {
    // The list lives outside the try block, so faults found before the failure are still returned,
    // followed by this one with its file.
    out.push_back(index_fault(e) + " (" + e.file() + ")");
  }
  return out;
}

}  // namespace vorna::table
