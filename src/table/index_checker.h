// The index consistency checker: reads an NTX file and its table on its own
// (not through NtxIndex) and lists every fault it finds.
//
// Checks: the header; every page reached from the root (offset inside the
// file and a multiple of 1024, reached once, key count within the page
// maximum, distinct item slots, leaves all at one depth, no empty page but
// an empty root); keys in ascending order (bytes, then record number) within
// pages and against the separators above; the free-page list; pages neither
// in the tree nor free; every record of the table present exactly once with
// the key its current contents give.
//
// Takes no locks and writes nothing: the caller makes sure no one changes the
// files meanwhile (this copy committed, other copies idle).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "table/env.h"
#include "table/key_source.h"

namespace vorna::table {

// Empty when the index is sound; else one Russian sentence (UTF-8) a fault,
// each without the words that the index is damaged, which the caller adds. Key functions name the computed keys the
// index may use; an unknown expression is a fault (keys then go unchecked).
std::vector<std::string> check_index(Env& env, const std::filesystem::path& index_file,
                                     const std::filesystem::path& table_file, const KeyFunctions& functions = {});

}  // namespace vorna::table
