/*
 * Converts between the raw bytes of 1024-byte index pages and the values the tree code works with.
 * The header functions parse, encode and build page 0; the sizes they settle on are what a Node
 * uses to find slots and items in its page. A Node edits the caller's buffer directly, so a change
 * reaches the file only when the caller stores that buffer. Insert and erase move only slot
 * offsets, while assign and gather carry whole runs of items for splits, borrows and merges.
 */
#include "table/ntx_format.h"

#include <algorithm>
#include <vector>

#include "table/table_types.h"

namespace vorna::table::ntx {
namespace {

[[noreturn]] void damaged(const std::string& file, const std::string& fault) {
  throw TableError(std::string(kDamagedPrefix) + fault, file, TableFault::kDamaged);
}
std::string num(std::uint64_t v) { return std::to_string(v); }

}  // namespace

unsigned max_keys_for(unsigned key_size) {
  unsigned m = static_cast<unsigned>((kPageSize - 2) / (key_size + 10)) - 1;
  // An even M lets a full page split evenly. For key size 8, 1022 / 18 = 56, less one is 55, made
  // even 54: a split shares 55 keys as 27, one going up, and 27, so both pages hold M / 2.
  if (m % 2 == 1 && m > 2) --m;
  return m;
}

Header parse_header(const std::uint8_t* page, std::size_t size, std::uint64_t file_size,
                    const std::string& file) {
  if (size < kPageSize) damaged(file, "страница заголовка обрезана (" + num(size) + " байт из 1024)");
  Header h;
  h.signature = get_u16(page);
  if (h.signature != kSignature) throw TableError("это не индекс NTX: подпись " + num(h.signature) + " вместо 6", file, TableFault::kDamaged);
  h.version = get_u16(page + 2);
  h.root = get_u32(page + 4);
  h.free_head = get_u32(page + 8);
  h.item_size = get_u16(page + 12);
  h.key_size = get_u16(page + 14);
  h.key_decimals = get_u16(page + 16);
  h.max_keys = get_u16(page + 18);
  h.half = get_u16(page + 20);
  const char* expr = reinterpret_cast<const char*>(page + 22);
  // An expression filling all 256 bytes has no terminator, so the scan must stop at the field's
  // end.
  h.expression.assign(expr, strnlen(expr, kExpressionSize));
  h.unique = page[278] != 0;
  h.descending = page[280] != 0;

  if (h.key_size == 0 || h.key_size > kMaxKeySize)
    damaged(file, "длина ключа " + num(h.key_size) + " (должна быть от 1 до 256)");
  if (h.item_size != h.key_size + 8)
    damaged(file, "размер элемента " + num(h.item_size) + " не равен длине ключа + 8");
  // A key costs its item plus a 2-byte slot, and there is one more item than keys. For key size 8,
  // M = 55 needs 2 + 56 * 18 = 1010 bytes and fits; M = 56 needs 1028 and is refused.
  if (h.max_keys < 2 || 2 + (h.max_keys + 1) * (h.key_size + 10) > kPageSize)
    damaged(file, num(h.max_keys) + " ключей на страницу в страницу не помещаются");
  if (h.descending) throw TableError("индексы по убыванию не поддерживаются", file);
  if (h.expression.empty()) damaged(file, "нет выражения ключа");
  if (!valid_page_offset(h.root, file_size))
    damaged(file, "смещение корневой страницы " + num(h.root) + " не указывает на страницу файла (" +
                      num(file_size) + " байт)");
  if (h.free_head != 0 && !valid_page_offset(h.free_head, file_size))
    damaged(file, "смещение свободной страницы " + num(h.free_head) + " не указывает на страницу файла (" +
                      num(file_size) + " байт)");
  return h;
}

void encode_header(const Header& h, std::uint8_t* page) {
  std::memset(page, 0, kPageSize);
  put_u16(page, h.signature);
  put_u16(page + 2, h.version);
  put_u32(page + 4, h.root);
  put_u32(page + 8, h.free_head);
  put_u16(page + 12, static_cast<std::uint16_t>(h.item_size));
  put_u16(page + 14, static_cast<std::uint16_t>(h.key_size));
  put_u16(page + 16, static_cast<std::uint16_t>(h.key_decimals));
  put_u16(page + 18, static_cast<std::uint16_t>(h.max_keys));
  put_u16(page + 20, static_cast<std::uint16_t>(h.half));
  std::memcpy(page + 22, h.expression.data(), std::min(h.expression.size(), kExpressionSize));
  page[278] = h.unique ? 1 : 0;
  page[280] = h.descending ? 1 : 0;
}

Header new_header(unsigned key_size, const std::string& expression) {
  Header h;
  h.key_size = key_size;
  h.item_size = key_size + 8;
  h.max_keys = max_keys_for(key_size);
  h.half = h.max_keys / 2;
  h.expression = expression;
  // The first page after the header; NtxIndex::create replaces it with the root that build_tree
  // returns.
  h.root = kPageSize;
  return h;
}

void Node::init_empty() {
  std::memset(p_, 0, kPageSize);
  const unsigned base = first_slot_offset();
  // All M + 1 slots are set, including those beyond n, because insert later takes its space from
  // them.
  for (unsigned i = 0; i <= max_keys_; ++i) put_u16(p_ + 2 + 2 * i, static_cast<std::uint16_t>(base + i * item_size_));
}

void Node::insert(unsigned i, std::uint32_t child, std::uint32_t recno, const std::uint8_t* key) {
  const unsigned n = count();
  // Read before the shift, which overwrites entry n + 1. With n = 3 and i = 1, entries 1..3 move
  // to 2..4 and the old entry 4 becomes entry 1.
  const std::uint16_t spare = slot(n + 1);
  std::memmove(p_ + 2 + 2 * (i + 1), p_ + 2 + 2 * i, 2 * (n + 1 - i));
  put_u16(p_ + 2 + 2 * i, spare);
  std::uint8_t* it = p_ + spare;
  put_u32(it, child);
  put_u32(it + 4, recno);
  std::memcpy(it + 8, key, key_size_);
  put_u16(p_, static_cast<std::uint16_t>(n + 1));
}

void Node::erase(unsigned i) {
  const unsigned n = count();
  const std::uint16_t freed = slot(i);
  std::memmove(p_ + 2 + 2 * i, p_ + 2 + 2 * (i + 1), 2 * (n - i));
  // The freed offset goes behind the last used entry, so the table still names every item position
  // exactly once and a later insert can reuse it.
  put_u16(p_ + 2 + 2 * n, freed);
  put_u16(p_, static_cast<std::uint16_t>(n - 1));
}

void Node::assign(const std::uint8_t* items, unsigned n) {
  // This clears the page first, so `items` must not point into it; callers gather into a scratch
  // buffer.
  init_empty();
  std::memcpy(p_ + first_slot_offset(), items, static_cast<std::size_t>(n + 1) * item_size_);
  // The right-child item carries no key; keep its record number and key zero.
  std::memset(p_ + first_slot_offset() + n * item_size_ + 4, 0, item_size_ - 4);
  put_u16(p_, static_cast<std::uint16_t>(n));
}

void Node::gather(std::uint8_t* out) const {
  const unsigned n = count();
  for (unsigned i = 0; i <= n; ++i) std::memcpy(out + i * item_size_, item(i), item_size_);
}

void Node::validate(std::uint32_t at, std::uint64_t file_size, const std::string& file) const {
  const unsigned n = count();
  const std::string where = "страница со смещением " + num(at);
  // Checked first, since the child loop below reads slots up to n and the table has only M + 1.
  if (n > max_keys_) damaged(file, where + " содержит " + num(n) + " ключей, больше наибольшего для страницы числа " + num(max_keys_));
  const unsigned base = first_slot_offset();
  // Slots must be distinct item positions, or writing one key would overwrite another.
  std::vector<bool> used(max_keys_ + 1, false);
  for (unsigned i = 0; i <= max_keys_; ++i) {
    const unsigned s = slot(i);
    // The test against base comes first because the unsigned subtraction would wrap for a smaller
    // offset.
    if (s < base || (s - base) % item_size_ != 0 || (s - base) / item_size_ > max_keys_)
      damaged(file, where + ": смещение элемента " + num(s) + " вне мест для элементов");
    const unsigned k = (s - base) / item_size_;
    if (used[k]) damaged(file, where + ": место элемента " + num(k) + " занято дважды");
    used[k] = true;
  }
  const bool is_leaf = child(0) == 0;
  for (unsigned i = 0; i <= n; ++i) {
    const std::uint32_t c = child(i);
    if ((c == 0) != is_leaf) damaged(file, where + ": смешаны элементы листа и ветви");
    if (c != 0 && (c < kPageSize || c % kPageSize != 0))
      damaged(file, where + " ссылается на смещение " + num(c) + ", не кратное 1024 за заголовком");
    if (c != 0 && !valid_page_offset(c, file_size))
      damaged(file, where + " ссылается на смещение " + num(c) + " за концом файла (" + num(file_size) + " байт)");
    // Catches only a page naming itself; longer cycles are stopped by the kMaxDepth limit during
    // descent.
    if (c == at) damaged(file, where + " ссылается сама на себя");
  }
}

}  // namespace vorna::table::ntx
