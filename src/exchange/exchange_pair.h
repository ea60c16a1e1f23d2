// The exchange pair in the program's folder, read for an import: the table
// NSENTNEW.DIA (one record per sentence, NPOZ = end offset of its body in
// SENTNEW, the deletion flag set when the body is scrambled) and the raw file
// SENTNEW (the bodies back to back, from offset 0).
//
// The whole pair is read and checked before anything is offered, so a damaged
// pair is refused before a single sentence is learned from it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/body_ends.h"
#include "table/workspace.h"

namespace vorna::exchange {

// Why the pair cannot be imported (kBusy: another copy holds the table). `file` is the file at fault; `fault` says
// what is wrong with it, in window text (CP1251).
class PairError : public std::runtime_error {
 public:
  enum class Kind { kMissing, kDamaged, kBusy };
  PairError(Kind kind, std::string file, std::string fault)
      : std::runtime_error(file + ": " + fault), kind(kind), file(std::move(file)), fault(std::move(fault)) {}
  Kind kind;
  std::string file;
  std::string fault;
};

// The largest SENTNEW an import reads (the bodies are held in memory).
inline constexpr std::uint64_t kLargestSentnew = std::uint64_t{1} << 30;

class ExchangePair {
 public:
  // Reads NSENTNEW.DIA (through the table layer, in a free work area that is
  // closed again; the caller's current area is restored) and SENTNEW from the
  // workspace's folder. Throws PairError when either is missing, when the table
  // is not a readable dBASE III table with a numeric field NPOZ or holds no
  // record, or when an end offset goes backwards or lies past the end of
  // SENTNEW.
  static ExchangePair read(table::Workspace& ws);

  long size() const { return static_cast<long>(bodies_.ends.size()); }
  // Sentence n, 1 <= n <= size(): whether its body is stored scrambled, and the
  // body as stored, cut before its first zero byte (as every body read is).
  bool scrambled(long n) const { return bodies_.scrambled[static_cast<std::size_t>(n - 1)]; }
  std::string_view body(long n) const;
  // Whether sentence n's stored body holds a zero byte: no body the program
  // writes does (reads stop there), so the body is damaged and what body()
  // gives is only a piece of it.
  bool holds_zero(long n) const;

 private:
  std::string_view stored(long n) const;  // the whole stored body, zero bytes and all

  std::string bytes_;                 // SENTNEW up to the last end offset
  BodyEnds bodies_;                   // where each body lies in bytes_
};

}  // namespace vorna::exchange
