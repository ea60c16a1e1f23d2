/*
 * Turns an index expression into a source of keys and builds from a record the key bytes an index
 * should hold for it. resolve_expression picks a field or a registered function and returns a
 * KeySource; its make() then copies the field's bytes or calls the function, which reads the
 * record by field name through RecordBytes. Both ways end in a key of exactly the size asked for.
 */
#include "table/key_source.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vorna::table {

// Throws instead of returning -1, so field() and width() can use the result as an index at once.
int RecordBytes::find(std::string_view name) const {
  const int f = dbf::find_field(layout_, name);
  if (f < 0) throw TableError("в таблице нет поля " + std::string(name), file_);
  return f;
}

// A view into the record itself, padding blanks included; it is good only while the record's bytes
// stay in place.
std::string_view RecordBytes::field(std::string_view name) const {
  const int f = find(name);
  return {reinterpret_cast<const char*>(record_) + layout_.offsets[f], layout_.fields[f].width};
}

unsigned RecordBytes::width(std::string_view name) const { return layout_.fields[find(name)].width; }

KeySource::KeySource(const dbf::Header& layout, const std::string& file, int field)
    : layout_(&layout), file_(&file), field_(field) {}
// field_ keeps its -1 here, which is how the other methods tell a function from a field.
KeySource::KeySource(const dbf::Header& layout, const std::string& file, KeyFunction fn)
    : layout_(&layout), file_(&file), fn_(std::move(fn)) {}

unsigned KeySource::field_width() const { return field_ >= 0 ? layout_->fields[field_].width : 0; }

void KeySource::make(const std::uint8_t* record, std::uint8_t* out, unsigned key_size) const {
  if (field_ >= 0) {
    const unsigned n = std::min(layout_->fields[field_].width, key_size);
    std::memcpy(out, record + layout_->offsets[field_], n);
    // n never exceeds key_size, so the length cannot wrap. A field of 10 in a key of 12 gets two
    // blanks; in a key of 8 it loses its last two bytes.
    std::memset(out + n, ' ', key_size - n);
    return;
  }
  const std::string key = fn_(RecordBytes(*layout_, *file_, record));
  const std::size_t n = std::min<std::size_t>(key.size(), key_size);
  std::memcpy(out, key.data(), n);
  std::memset(out + n, ' ', key_size - n);
}

unsigned KeySource::natural_size() const {
  if (field_ >= 0) return field_width();
  // The function is really called here, so a registered one must cope with a record of nothing but
  // blanks.
  std::vector<std::uint8_t> blank(layout_->record_length, ' ');
  return static_cast<unsigned>(fn_(RecordBytes(*layout_, *file_, blank.data())).size());
}

std::string normal_expression(std::string_view expression) {
  std::string out;
  for (char c : expression) {
    if (c == ' ' || c == '\t') continue;
    out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return out;
}

std::optional<KeySource> resolve_expression(const dbf::Header& layout, const std::string& file,
                                            std::string_view expression, const KeyFunctions& functions,
                                            const std::string& index_file) {
  // Must outlive name, which is a view into it.
  std::string expr = normal_expression(expression);
  // Other xBase tools write a field key qualified by the field alias.
  constexpr std::string_view kFieldAlias = "FIELD->";
  // The strict size test leaves a bare "FIELD->" unqualified, so the name after the prefix is
  // never empty.
  const bool qualified = expr.size() > kFieldAlias.size() && expr.compare(0, kFieldAlias.size(), kFieldAlias) == 0;
  const std::string_view name = qualified ? std::string_view(expr).substr(kFieldAlias.size()) : std::string_view(expr);
  const int f = dbf::find_field(layout, name);
  if (f >= 0) {
    // Numeric keys are stored by other tools in an encoding of their own,
    // which a byte comparison of the field's text would not match.
    if (layout.fields[f].type != 'C')
      throw TableError("ключ индекса \"" + std::string(expression) + "\" — числовое поле " + layout.fields[f].name +
                           " таблицы " + file + ": поддерживаются только символьные ключи",
                       index_file.empty() ? file : index_file);
    return KeySource(layout, file, f);
  }
  // The prefix can only mean a field, so functions are not tried. Without it a field still wins
  // over a function of the same name.
  if (qualified) return std::nullopt;
  auto it = functions.find(expr);
  if (it != functions.end()) return KeySource(layout, file, it->second);
  return std::nullopt;
}

}  // namespace vorna::table
