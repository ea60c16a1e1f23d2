/*
 * Holds the layout of a new knowledge base as data, and writes its settings record. The table and
 * index lists are built on first use and then shared by reference, while the default settings are
 * handed out as a fresh list of name and text pairs. Such a list goes to the settings writer,
 * which looks each name up among the fields of the open CONST table rather than in the layout
 * here. It therefore follows the widths the file itself declares. Values pass through two stages,
 * checking and then writing, and the caller's area is selected again on success and on failure.
 */
#include "base/schema.h"

#include <charconv>
#include <cstdio>

#include "text/codepage.h"

namespace vorna {
namespace {

using table::FieldInfo;
using text::operator""_866;
using table::TableError;

FieldInfo chr(std::string name, unsigned width) { return FieldInfo{std::move(name), 'C', width, 0}; }
FieldInfo num(std::string name, unsigned width) { return FieldInfo{std::move(name), 'N', width, 0}; }

// Pads to two digits, so 7 gives "07"; the result has to match the names slot_name() builds, by
// which the list code finds the slots.
std::string two_digits(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

std::vector<TableLayout> make_tables() {
  std::vector<FieldInfo> refc;
  // The slots must stay two bytes wide and side by side: ReferenceScan unpacks them directly only
  // in that arrangement, and otherwise falls back to its slower general loop.
  for (int i = 1; i <= kRefcSlots; ++i) refc.push_back(chr("NSENT" + two_digits(i), 2));
  refc.push_back(chr("NREC", 2));
  refc.push_back(chr("WORD", 20));

  return {
      {"NSENT.DIA", {num("NPOZ", 10), num("KOLISP", 1)}},
      {"WORDL.DIA", {chr("WORD", 20), num("LEN", 2), num("VES", 3)}},
      {"TRIAD.DIA", {chr("WORDA", 20), chr("WORDB", 20), chr("WORDS", 1)}},
      {"PRIST.DIA", {chr("PRIST", 10)}},
      {"OMON.DIA", {chr("WORD", 20)}},
      {"OKON.DIA",
       {chr("OK", 5), chr("TYP", 2), chr("PAD", 1), chr("ROD", 1), chr("CHI", 1), num("IVESOK", 3)}},
      {"REF.DIA", {chr("WORD", 20), chr("NSENT01", 2), chr("NSENT02", 2), chr("NREC", 2)}},
      {"REFC.DIA", std::move(refc)},
      {"PARW.DIA", {chr("WORD1", 20), chr("WORD2", 20), chr("WORDA", 20), chr("WORDB", 20)}},
      {"SAMOOB.DIA", {chr("WORD", 20)}},
      {"KONDIAL.DIA", {chr("SENT", 200)}},
      {"CONST.DIA",
       {chr("KOD", 5), chr("IZANJAT", 1), chr("INET", 3), num("KOLSENT1", 10), num("LASTSENT", 10),
        num("KOLDIAL", 10), num("KODERT", 2), num("KM", 10), num("ISHSENT", 4), num("IVES1", 4),
        num("IVESTR1", 4), num("IVESTR2", 4), num("IOMON", 4), num("IVESTRAD", 4),
        num("IVESPRI", 4), num("IVESPAR", 4), num("IVESVOPR", 4), num("IVESDL", 4),
        num("OCVIH", 4), num("IVESLA", 4)}},
  };
}

// Exact, case-sensitive match; null when no field has the name. The result points into `fields`,
// so it is good only as long as that vector is.
const FieldInfo* find_field(const std::vector<FieldInfo>& fields, std::string_view name) {
  for (const FieldInfo& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

// The number must fill the whole text: from_chars skips no leading blanks and takes no plus sign,
// and the `ptr == last` test refuses leftovers, as in "12 ".
bool parse_whole_number(std::string_view text, table::Number& out) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(first, last, out);
  return ec == std::errc() && ptr == last && !text.empty();
}

// Counts the positions the number takes when written out: -120 starts at 2 and gains one each for
// 120 and 12, giving 4. Zero takes 1.
std::size_t digits_of(table::Number n) {
  std::size_t d = n < 0 ? 2 : 1;  // the minus sign takes a position
  for (table::Number m = n < 0 ? -n : n; m >= 10; m /= 10) ++d;
  return d;
}

}  // namespace

const std::vector<TableLayout>& base_tables() {
  static const std::vector<TableLayout> tables = make_tables();
  return tables;
}

const std::vector<IndexLayout>& base_indexes() {
  static const std::vector<IndexLayout> indexes = {
      {"WORDLW.NTX", "WORDL", "WORD"},   {"TRIADA.NTX", "TRIAD", "WORDA"},
      {"TRIADB.NTX", "TRIAD", "KODERTR()"}, {"PRIST.NTX", "PRIST", "PRIST"},
      {"OMONW.NTX", "OMON", "WORD"},     {"OKONOK.NTX", "OKON", "OK"},
      {"REFW.NTX", "REF", "WORD"},       {"PARW1.NTX", "PARW", "WORD1"},
      {"PARW2.NTX", "PARW", "WORD2"},    {"SAMOOBW.NTX", "SAMOOB", "WORD"},
  };
  return indexes;
}

// INET is converted to CP866 because its three letters then take three bytes and just fill the C3
// field; in UTF-8 they would take six and be refused.
std::vector<Setting> const_defaults() {
  return {
      {"KOD", "DEKOD"},   {"IZANJAT", " "},   {"INET", "НЕТ"_866}, {"KOLSENT1", "0"},
      {"LASTSENT", "0"},  {"KOLDIAL", "0"},   {"KODERT", "0"},     {"KM", "0"},
      {"ISHSENT", "1"},   {"IVES1", "10"},    {"IVESTR1", "4"},    {"IVESTR2", "2"},
      {"IOMON", "3"},     {"IVESTRAD", "2"},  {"IVESPRI", "1"},    {"IVESPAR", "3"},
      {"IVESVOPR", "2"},  {"IVESDL", "3"},    {"OCVIH", "3"},      {"IVESLA", "0"},
  };
}

void write_const_settings(table::Workspace& ws, const std::vector<Setting>& settings) {
  static constexpr const char* kFile = "CONST.DIA";
  const int caller_area = ws.current_area();
  const bool opened_here = ws.area_of("CONST") == 0;
  if (opened_here) {
    ws.select_free();
    ws.open_table(kFile);
    // An empty alias after the open means no table was opened, so there is nothing to close here,
    // only the area to give back.
    if (ws.alias().empty()) {
      ws.select_area(caller_area);
      throw TableError("таблица занята другой копией VORNA", kFile);
    }
  } else {
    ws.select("CONST");
  }
  // Closing comes first because it acts on the current area; a CONST that was already open stays
  // open.
  auto leave = [&] {
    if (opened_here) ws.close_area();
    ws.select_area(caller_area);
  };

  try {
    // Every value is checked first: a bad list leaves the record as it was.
    struct Checked {
      const FieldInfo* field;
      // A view into the caller's `settings`, which outlives this list.
      std::string_view text;
      table::Number number = 0;
    };
    std::vector<Checked> checked;
    for (const auto& [name, value] : settings) {
      const FieldInfo* f = find_field(ws.fields(), name);
      if (!f) throw TableError("нет поля настройки " + name, kFile);
      Checked c{f, value};
      if (f->type == 'N') {
        if (!parse_whole_number(value, c.number))
          throw TableError("настройка " + name + ": не целое число: '" + value + "'", kFile);
        // The sign counts towards the width, so an N4 field takes -999 to 9999.
        if (digits_of(c.number) > f->width)
          throw TableError("настройка " + name + ": " + value + " не помещается в " +
                               std::to_string(f->width) + " знаков", kFile);
      } else if (value.size() > f->width) {
        throw TableError("настройка " + name + ": текст длиннее " + std::to_string(f->width) +
                             " знаков", kFile);
      }
      checked.push_back(c);
    }

    if (ws.reccount() == 0) throw TableError("в таблице нет записи настроек", kFile, table::TableFault::kDamaged);
    ws.go_top();
    // The lock is asked for once, without RLOCK_WAIT's retries, and before the first put, so a
    // refusal leaves the record untouched.
    if (!ws.rlock()) throw TableError("запись настроек заблокирована другой копией VORNA", kFile);
    // Written in list order: if a field is named twice, the later value stays.
    for (const Checked& c : checked) {
      if (c.field->type == 'N')
        ws.put(c.field->name, c.number);
      else
        ws.put(c.field->name, c.text);
    }
    ws.unlock();
  } catch (...) {
    leave();
    throw;
  }
  leave();
}

}  // namespace vorna
