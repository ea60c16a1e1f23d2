/*
 * Translates between dBASE III header bytes and field lists, in both directions. Reading walks the
 * 32-byte descriptors one by one, adding to the names and the record offsets in step, and throws
 * at the first inconsistency, so a caller gets a complete Header or none. Writing relies on
 * check_new_fields having passed first, because encode_header narrows widths and lengths to their
 * stored sizes without checking them. No state is kept between calls.
 */
#include "table/dbf_format.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>

#include "table/le_bytes.h"

namespace vorna::table::dbf {
namespace {

// Faults in a file's own bytes carry kDamaged, which sets them apart from the errors of refused(),
// raised for fields requested for a new table.
[[noreturn]] void damaged(const std::string& file, const std::string& fault) {
  throw TableError("таблица повреждена: " + fault, file, TableFault::kDamaged);
}
[[noreturn]] void refused(const std::string& file, const std::string& fault) { throw TableError(fault, file); }

std::string num(std::uint64_t v) { return std::to_string(v); }

bool known_type(char t) { return t == 'C' || t == 'N' || t == 'D' || t == 'L' || t == 'M' || t == 'F'; }

}  // namespace

// Only the name asked for is folded to upper case; stored names are compared as they are, which
// works because parse_header upper-cases them. If two fields share a name, the first is found.
int find_field(const Header& h, std::string_view name) {
  for (std::size_t i = 0; i < h.fields.size(); ++i) {
    const std::string& f = h.fields[i].name;
    if (f.size() != name.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < f.size() && same; ++k) {
      char c = name[k];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      same = f[k] == c;
    }
    if (same) return static_cast<int>(i);
  }
  return -1;
}

std::size_t record_length_of(const std::vector<FieldInfo>& fields) {
  // The 1 is the deletion flag: fields of widths 10 and 5 make a record of 16 bytes.
  std::size_t len = 1;
  for (const auto& f : fields) len += f.width;
  return len;
}

std::uint16_t stored_header_length(const std::uint8_t* prefix) { return get_u16(prefix + 8); }

Header parse_header(const std::uint8_t* bytes, std::size_t size, std::uint64_t file_size,
                    const std::string& file, bool count_may_lag) {
  // Must come first: the fixed reads below reach byte 11 without further checks.
  if (size < kPrefixSize) damaged(file, "файл короче заголовка таблицы (" + num(size) + " байт)");
  Header h;
  h.version = bytes[0];
  if (h.version != 0x03 && h.version != 0x83)
    throw TableError("это не таблица dBASE III: первый байт " + num(h.version) + " вместо 3", file, TableFault::kDamaged);
  h.year = bytes[1];
  h.month = bytes[2];
  h.day = bytes[3];
  h.record_count = get_u32(bytes + 4);
  h.header_length = get_u16(bytes + 8);
  h.record_length = get_u16(bytes + 10);
  if (h.header_length < kPrefixSize + kDescriptorSize + 1)
    damaged(file, "длина заголовка " + num(h.header_length) + " слишком мала даже для одного поля");
  // The buffer may hold less than the file, so both limits matter. Past this point, a position
  // below header_length is also inside the buffer.
  if (h.header_length > size || h.header_length > file_size)
    damaged(file, "длина заголовка " + num(h.header_length) + " больше самого файла (" + num(file_size) +
                      " байт)");

  std::size_t pos = kPrefixSize;
  unsigned offset = 1;
  while (true) {
    // The end mark is looked for before a whole descriptor is required, since it may be the
    // header's last byte: with two fields and length 97 it sits at 96. Bytes between the mark and
    // the header length are ignored.
    if (pos >= h.header_length)
      damaged(file, "в пределах длины заголовка " + num(h.header_length) +
                        " нет метки конца описаний полей");
    if (bytes[pos] == kDescriptorEnd) break;
    if (pos + kDescriptorSize > h.header_length)
      damaged(file, "описание поля " + num(h.fields.size() + 1) + " выходит за длину заголовка " +
                        num(h.header_length));
    const std::uint8_t* d = bytes + pos;
    FieldInfo f;
    // A name may fill all 11 bytes with no zero after it, so the scan is bounded by the count as
    // well.
    std::size_t name_len = 0;
    while (name_len < 11 && d[name_len] != 0) ++name_len;
    f.name.assign(reinterpret_cast<const char*>(d), name_len);
    for (char& c : f.name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
    f.type = static_cast<char>(std::toupper(d[11]));
    f.width = d[16];
    f.decimals = d[17];
    const std::string which = "поле " + num(h.fields.size() + 1);
    if (f.name.empty()) damaged(file, which + " без имени");
    if (!known_type(f.type))
      damaged(file, which + " (" + f.name + ") неизвестного типа: байт типа " +
                        num(static_cast<unsigned char>(d[11])));
    // Width byte 44 with decimals byte 1 gives 1 * 256 + 44 = 300.
    if (f.type == 'C' && f.decimals != 0) {
      // Wide character fields keep the high byte of the width in the decimals byte.
      f.width += f.decimals * 256u;
      f.decimals = 0;
    }
    // Tested after the two bytes are joined, because a width byte of 0 with a decimals byte of 1
    // is a valid 256.
    if (f.width == 0) damaged(file, which + " (" + f.name + ") нулевой ширины");
    // Stored before the width is added: widths 10 and 5 get offsets 1 and 11, and the final 16
    // must equal the stored record length.
    h.offsets.push_back(offset);
    offset += f.width;
    h.fields.push_back(std::move(f));
    pos += kDescriptorSize;
  }
  if (offset != h.record_length)
    damaged(file, "длина записи " + num(h.record_length) + " не равна сумме ширин полей (" + num(offset) +
                      ")");
  // Computed in 64 bits, as a large count times the record length can overflow 32. Extra bytes
  // after the records are accepted.
  if (!count_may_lag &&
      static_cast<std::uint64_t>(h.header_length) + std::uint64_t{h.record_count} * h.record_length >
          file_size)
    damaged(file, "в заголовке " + num(h.record_count) + " записей, а в файле (" + num(file_size) +
                      " байт) столько не помещается");
  return h;
}

void check_new_fields(const std::vector<FieldInfo>& fields, const std::string& file) {
  if (fields.empty()) refused(file, "таблицу без полей создать нельзя");
  if (fields.size() > 255) refused(file, "таблицу больше чем с 255 полями создать нельзя");
  std::set<std::string> names;
  for (const auto& f : fields) {
    bool name_ok = !f.name.empty() && f.name.size() <= 10;
    for (char c : f.name)
      name_ok = name_ok && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
    if (!name_ok) refused(file, "недопустимое имя поля \"" + f.name + "\" (от 1 до 10 знаков A-Z, 0-9, _)");
    if (!names.insert(f.name).second) refused(file, "поле " + f.name + " названо дважды");
    if (f.type != 'C' && f.type != 'N') refused(file, "поле " + f.name + ": тип может быть только C или N");
    if (f.width < 1 || f.width > 255) refused(file, "поле " + f.name + ": ширина может быть только от 1 до 255");
    if (f.type == 'C' && f.decimals != 0) refused(file, "поле " + f.name + ": у символьного поля не бывает знаков после запятой");
    // The 2 leaves room for the point and one digit before it: width 5 takes 3 decimals but not 4.
    if (f.type == 'N' && f.decimals != 0 && f.decimals + 2 > f.width)
      refused(file, "поле " + f.name + ": знаки после запятой не помещаются в ширину");
  }
  if (record_length_of(fields) > 65535) refused(file, "запись длиннее 65535 байт");
}

void encode_count_and_date(std::uint8_t out[7], std::uint32_t count, const LocalTime& date) {
  // Years outside 1900..2155 are clamped to fit one byte; 2024 is stored as 124.
  out[0] = static_cast<std::uint8_t>(std::clamp(date.year - 1900, 0, 255));
  out[1] = static_cast<std::uint8_t>(date.month);
  out[2] = static_cast<std::uint8_t>(date.day);
  put_u32(out + 3, count);
}

std::vector<std::uint8_t> encode_header(const std::vector<FieldInfo>& fields, std::uint32_t count,
                                        const LocalTime& date) {
  const std::size_t hl = kPrefixSize + kDescriptorSize * fields.size() + 1;
  // The zero fill supplies the name padding and the reserved bytes, which are not written again.
  std::vector<std::uint8_t> h(hl, 0);
  h[0] = kVersion;
  encode_count_and_date(h.data() + 1, count, date);
  put_u16(h.data() + 8, static_cast<std::uint16_t>(hl));
  put_u16(h.data() + 10, static_cast<std::uint16_t>(record_length_of(fields)));
  std::uint8_t* d = h.data() + kPrefixSize;
  for (const auto& f : fields) {
    // Copying at most 10 bytes keeps the eleventh zero, so the name stays terminated.
    std::memcpy(d, f.name.data(), std::min<std::size_t>(f.name.size(), 10));
    d[11] = static_cast<std::uint8_t>(f.type);
    d[16] = static_cast<std::uint8_t>(f.width);
    d[17] = static_cast<std::uint8_t>(f.decimals);
    d += kDescriptorSize;
  }
  *d = kDescriptorEnd;
  return h;
}

}  // namespace vorna::table::dbf
