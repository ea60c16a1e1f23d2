// The dBASE III table header: reading it from untrusted bytes and writing it.
//
// | offset | size | content                                                  |
// |--------|------|----------------------------------------------------------|
// | 0      | 1    | version 0x03 (0x83 when a memo file goes with it)        |
// | 1      | 3    | date of last update: year - 1900, month, day             |
// | 4      | 4    | record count                                             |
// | 8      | 2    | header length (32 + 32 n + 1, sometimes one byte more)   |
// | 10     | 2    | record length = 1 + sum of field widths                  |
// | 12     | 20   | zero                                                     |
// | 32     | 32 n | field descriptors                                        |
// | 32+32n | 1    | 0x0D                                                     |
//
// Field descriptor: name (11 bytes, 0x00-padded), type (1), 4 zero bytes,
// width (1), decimals (1), 14 zero bytes. A character field wider than 255
// keeps the width's high byte in the decimals byte.
//
// Records follow the header, each a deletion flag (' ' or '*') and then the
// fields in order; a 0x1A byte after the last record marks the end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/env.h"
#include "table/table_types.h"

namespace vorna::table::dbf {

inline constexpr std::size_t kPrefixSize = 32;
inline constexpr std::size_t kDescriptorSize = 32;
inline constexpr std::uint8_t kVersion = 0x03;
inline constexpr std::uint8_t kDescriptorEnd = 0x0D;
inline constexpr std::uint8_t kEndOfFile = 0x1A;
inline constexpr char kLiveFlag = ' ';
inline constexpr char kDeletedFlag = '*';

struct Header {
  std::uint8_t version = kVersion;
  std::uint8_t year = 0, month = 1, day = 1;  // year - 1900
  std::uint32_t record_count = 0;
  std::uint16_t header_length = 0;
  std::uint16_t record_length = 0;
  std::vector<FieldInfo> fields;
  std::vector<unsigned> offsets;  // of each field inside a record (the flag is byte 0)
};

// Index of a field by name (ASCII case ignored), -1 when there is none.
int find_field(const Header& h, std::string_view name);

// The record length a set of fields needs.
std::size_t record_length_of(const std::vector<FieldInfo>& fields);

// Reads the header length stored in the first 32 bytes (needs 12 of them).
std::uint16_t stored_header_length(const std::uint8_t* prefix);

// Parses a header from `bytes` (the first `size` bytes of the file, at least
// the stored header length when the file has them). Checks every count and
// length against the buffer and `file_size`; throws TableError naming `file`
// and the fault. `count_may_lag`: the record count may exceed the file for a
// moment (another copy is appending), so it is not checked here.
Header parse_header(const std::uint8_t* bytes, std::size_t size, std::uint64_t file_size,
                    const std::string& file, bool count_may_lag = false);

// Checks fields for a new table; throws TableError naming `file` and the fault.
void check_new_fields(const std::vector<FieldInfo>& fields, const std::string& file);

// The header bytes of a table with these fields and count, dated `date`.
std::vector<std::uint8_t> encode_header(const std::vector<FieldInfo>& fields, std::uint32_t count,
                                        const LocalTime& date);

// Bytes 1..7: date and record count, the part rewritten after appends.
void encode_count_and_date(std::uint8_t out[7], std::uint32_t count, const LocalTime& date);

}  // namespace vorna::table::dbf
