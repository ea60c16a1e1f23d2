// Where an index's keys come from: one field's stored bytes, or a
// registered key function applied to the record.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "table/dbf_format.h"
#include "table/table_types.h"

namespace vorna::table {

// A RecordView over one record's bytes laid out as `layout` says. Borrows
// all three; `file` names the table in errors.
class RecordBytes final : public RecordView {
 public:
  RecordBytes(const dbf::Header& layout, const std::string& file, const std::uint8_t* record)
      : layout_(layout), file_(file), record_(record) {}
  std::string_view field(std::string_view name) const override;
  unsigned width(std::string_view name) const override;

 private:
  int find(std::string_view name) const;
  const dbf::Header& layout_;
  const std::string& file_;
  const std::uint8_t* record_;
};

// Borrows the layout and the file name, which must outlive it.
class KeySource {
 public:
  // The key is the stored bytes of field number `field`.
  KeySource(const dbf::Header& layout, const std::string& file, int field);
  // The key is `fn` applied to the record, cut or blank-padded.
  KeySource(const dbf::Header& layout, const std::string& file, KeyFunction fn);

  // Writes `key_size` key bytes for `record` into `out`.
  void make(const std::uint8_t* record, std::uint8_t* out, unsigned key_size) const;
  // The key length this source gives: the field's width, or the length of
  // the function's result on a blank record (how xBase sizes an expression).
  unsigned natural_size() const;
  bool is_field() const { return field_ >= 0; }
  unsigned field_width() const;

 private:
  const dbf::Header* layout_;
  const std::string* file_;
  int field_ = -1;
  KeyFunction fn_;
};

// Registered key functions by expression text, upper case without blanks.
using KeyFunctions = std::map<std::string, KeyFunction, std::less<>>;

// The form expressions are compared in: ASCII upper case, blanks removed.
std::string normal_expression(std::string_view expression);

// The key source an index expression names: a character field of the table
// (plain or written "FIELD->NAME", any case), else a registered function.
// Empty when it names neither. A numeric field throws TableError naming
// `index_file` (or the table when it is empty): its keys cannot be sought.
std::optional<KeySource> resolve_expression(const dbf::Header& layout, const std::string& file,
                                            std::string_view expression, const KeyFunctions& functions,
                                            const std::string& index_file = {});

}  // namespace vorna::table
