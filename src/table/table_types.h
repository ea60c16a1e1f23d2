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

// What a TableError is about, for callers that answer each differently: a
// damaged file is a case for the repair, a full one for a new base, a system
// refusal for the user's disk, a refused request for another try or another
// choice.
enum class TableFault {
  kDamaged,  // the file's bytes break its format
  kFull,     // a limit of the format: the file can take no more records or pages
  kSystem,   // the operating system refused an open, read, write or lock
  kRefused,  // the request cannot be served as made: another copy holds the
             // file, it was opened read only, no such field or alias, a value
             // that does not fit its field
};

// Every table-layer failure other than a sharing conflict and a misuse: the
// fault and the file it concerns. error() is a Russian sentence in UTF-8
// that names no file; file() is the path as the caller gave it.
class TableError : public std::runtime_error {
 public:
  TableError(std::string error, std::string file, TableFault kind = TableFault::kRefused)
      : std::runtime_error(error + " (" + file + ")"), error_(std::move(error)), file_(std::move(file)), kind_(kind) {}
  const std::string& error() const { return error_; }
  const std::string& file() const { return file_; }
  TableFault kind() const { return kind_; }

 private:
  std::string error_;
  std::string file_;
  TableFault kind_;
};

// A call the table layer's contract forbids (a write to a record this copy
// has not locked, a hold ended twice, write-back asked of a shared file): a
// fault of the calling code, never of the files. Kept apart from TableError
// so that nothing mistakes it for damage and sends the user to the repair.
class TableMisuse : public std::logic_error {
 public:
  TableMisuse(const std::string& error, const std::string& file)
      : std::logic_error("внутренняя ошибка VORNA: " + error + " (" + file + ")") {}
};

using Number = long long;

// How a raw file (a sentence body file, a transcript) is opened, and where a
// seek in it counts from.
enum class RawMode { kReadOnly, kReadWrite };
enum class SeekFrom { kStart, kCurrent, kEnd };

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
