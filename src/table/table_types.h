// The words every part of the table layer speaks: the error it throws, a
// field's description, a numeric value, and the view of a record that key
// functions read. It sits at the bottom of the layer: the format readers,
// the file wrapper and the index code include this, never the Workspace
// facade above them.
#pragma once

#include <functional>
#include <stdexcept>
#include <cstdint>
#include <string>
#include <vector>
#include <string_view>

namespace vorna::table {

// Every table-layer failure other than a sharing conflict: the fault and the
// file it concerns.
class TableError : public std::runtime_error {
 public:
  TableError(std::string error, std::string file)
      : std::runtime_error(error + " (" + file + ")"), error_(std::move(error)), file_(std::move(file)) {}
  const std::string& error() const { return error_; }
  const std::string& file() const { return file_; }

 private:
  std::string error_;
  std::string file_;
};

using Number = long long;

// A write a table or index still owes its file (held back, see
// DbfTable::set_write_back): `bytes` at `offset` of the file named `file`
// (its name in the folder, no path).
struct OwedWrite {
  std::string file;
  std::uint64_t offset = 0;
  std::vector<std::uint8_t> bytes;
};

struct FieldInfo {
  std::string name;    // upper-case ASCII, at most 10 characters
  char type = 'C';     // 'C' character or 'N' numeric
  unsigned width = 0;  // 1..255 (character fields may be wider in foreign files)
  unsigned decimals = 0;
};

// Read-only view of the record being indexed, handed to key functions.
class RecordView {
 public:
  virtual ~RecordView() = default;
  // Raw stored bytes of a character field, exactly its width. Throws TableError
  // for an unknown field.
  virtual std::string_view field(std::string_view name) const = 0;
  virtual unsigned width(std::string_view name) const = 0;
};

// Computes the key of a record for an index whose key expression is not a
// plain field name. The result is cut or blank-padded to the key length.
using KeyFunction = std::function<std::string(const RecordView&)>;

}  // namespace vorna::table
