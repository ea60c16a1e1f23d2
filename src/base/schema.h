// The layout of a knowledge base as this program writes it: every table with
// its field widths, every index file with its key, and the settings record's
// defaults. The one place these widths live; the new-base writer and the
// starter-base loader both build from here.
//
// Bases that come from elsewhere may have other widths: the program reads
// whatever widths a base's files declare, and nothing outside this file
// assumes the numbers below.
//
// Widths chosen (C = character, N = numeric, decimals 0 everywhere):
//
//   CONST    KOD C5, IZANJAT C1, INET C3, KOLSENT1 N10, LASTSENT N10,
//            KOLDIAL N10, KODERT N2, KM N10, ISHSENT N4, IVES1 N4, IVESTR1 N4,
//            IVESTR2 N4, IOMON N4, IVESTRAD N4, IVESPRI N4, IVESPAR N4,
//            IVESVOPR N4, IVESDL N4, OCVIH N4, IVESLA N4
//   NSENT    NPOZ N10 (holds any SENT size below 10 GB), KOLISP N1 (0..9)
//   WORDL    WORD C20, LEN N2, VES N3
//   TRIAD    WORDA C20, WORDB C20, WORDS C1
//   PRIST    PRIST C10
//   OMON     WORD C20
//   OKON     OK C5, TYP C2, PAD C1, ROD C1, CHI C1, IVESOK N3
//   REF      WORD C20, NSENT01 C2, NSENT02 C2, NREC C2
//   REFC     NSENT01 .. NSENT20 C2, NREC C2, WORD C20   (KOLF = 22 - 2 = 20)
//   PARW     WORD1 C20, WORD2 C20, WORDA C20, WORDB C20
//   SAMOOB   WORD C20
//   KONDIAL  SENT C200
//
// Slots and links of REF/REFC are packed two-character numbers (see
// sentence_store.h). CONST.DIA is the table that marks a folder as holding a
// base, so it is written last.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "table/workspace.h"

namespace vorna {

struct TableLayout {
  std::string file;  // "NSENT.DIA"
  std::vector<table::FieldInfo> fields;
};

struct IndexLayout {
  std::string file;        // "TRIADB.NTX"
  std::string table;       // alias of its table, "TRIAD"
  std::string expression;  // a field name, or "KODERTR()"
};

// Every table of a new base, CONST.DIA last.
const std::vector<TableLayout>& base_tables();

// Every index file, grouped by table in the order OPENALL opens the tables,
// and within a table in order-number order (TRIADA.NTX is order 1 of TRIAD).
const std::vector<IndexLayout>& base_indexes();

// Number of sentence slots in a REFC record of a new base.
inline constexpr int kRefcSlots = 20;

// A CONST field and its value: CP866 text for a character field, a decimal
// whole number (optionally negative) for a numeric one.
using Setting = std::pair<std::string, std::string>;

// The settings record of a new base: KOD "DEKOD", IZANJAT blank (not in use),
// INET "НЕТ" (the base is opened exclusively), ISHSENT 1, IVES1 10, IVESTR1 4,
// IVESTR2 2, IOMON 3, IVESTRAD 2, IVESPRI 1, IVESPAR 3, IVESVOPR 2, IVESDL 3,
// OCVIH 3, IVESLA 0; the counters KOLSENT1, LASTSENT, KOLDIAL, KODERT, KM 0.
std::vector<Setting> const_defaults();

// Writes settings into the CONST record (the first) of the base `ws` is open
// on, under that record's lock. Opens CONST.DIA in a free area when no CONST
// is open (and closes it again); restores the caller's current area.
// Throws TableError naming CONST.DIA for an unknown field, a value that is not
// a whole number for a numeric field, a value wider than its field, a table
// without a record, or a record another copy holds locked. Checks every value
// before writing any, so a bad list changes nothing.
void write_const_settings(table::Workspace& ws, const std::vector<Setting>& settings);

}  // namespace vorna
