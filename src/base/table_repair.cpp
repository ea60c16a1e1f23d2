/*
 * Mends the tables of a base through one exclusive workspace, later steps leaning on what earlier
 * ones settled. hold_tables() collects the refused tables in unreadable_, and mend_headers() works
 * through that list, so it must come second. Sentences, chains and references are then judged by
 * the mended record counts. Indexes come last, because the steps before them change records with
 * no index open to follow. A table that could not be opened has no area, and area_of() returning 0
 * makes later steps pass it by.
 */
#include "base/table_repair.h"

#include <algorithm>
#include <map>

#include "base/reference_chains.h"
#include "base/remind.h"
#include "base/schema.h"
#include "base/sentence_store.h"
#include "base/store_check.h"
#include "table/create_table.h"
#include "table/dbf_format.h"
#include "table/keep_selection.h"
#include "table/ntx_index.h"
#include "table/le_bytes.h"
#include "table/table_file.h"
#include "text/codepage.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;

// Sets a header's record count from the file's size where the table layer
// refuses the file for it (a count beyond the file). False when the header
// itself is unreadable.
bool count_from_size(table::Env& env, const fs::path& file) {
  // f owns the exclusive lock, so it is gone on return and mend_headers() can open the same file
  // through the workspace.
  table::TableFile f(env, file, table::OpenMode::kReadWrite);
  if (!table::take_share_lock(f, true)) return false;
  std::uint8_t prefix[32] = {};
  if (f.read_at(0, prefix, sizeof prefix) != sizeof prefix) return false;
  const std::uint64_t header = table::dbf::stored_header_length(prefix), record = table::get_u16(prefix + 10);
  const std::uint64_t size = f.size();
  // record is a divisor and size - header is unsigned, so a zero record or a file shorter than its
  // header must stop here.
  if (record == 0 || header < 33 || size < header) return false;
  std::uint8_t le[4];
  // The division drops a partial last record or an end-of-file byte: header 65, record 11 and size
  // 121 give 56 / 11 = 5.
  table::put_u32(le, static_cast<std::uint32_t>((size - header) / record));
  f.write_at(4, le, 4);
  return true;
}

}  // namespace

TableRepair::TableRepair(table::Env& env, const fs::path& folder) : env_(env), folder_(folder), ws_(env, folder) {
  register_base_key_functions(ws_);
  ws_.set_exclusive(true);
}

std::string TableRepair::hold_tables() {
  for (const TableLayout& t : base_tables()) {
    if (!ws_.exists(t.file)) continue;
    ws_.select_free();
    try {
      ws_.open_table(t.file);
      if (ws_.net_error()) return t.file;
    } catch (const table::TableError&) {
      unreadable_.push_back(t.file);
    }
  }
  return {};
}

TableRepair::Headers TableRepair::mend_headers() {
  Headers out;
  for (const std::string& file : unreadable_) {
    RefusedTable r;
    r.file = file;
    try {
      if (count_from_size(env_, folder_ / file)) {
        ws_.select_free();
        ws_.open_table(file);
        if (!ws_.net_error()) {
          r.mended = true;
          r.records = static_cast<long>(ws_.reccount());
        }
      }
    } catch (const table::TableError& e) {
      r.error = e.error();
    }
    out.refused.push_back(std::move(r));
  }
  for (const std::string& t : counted_tables()) {
    if (ws_.area_of(t) == 0) continue;
    ws_.select(t);
    const std::uint32_t extra = ws_.uncounted_records();
    if (extra == 0) continue;
    ws_.count_uncounted_records();
    out.uncounted.push_back({t + ".DIA", extra, ws_.reccount()});
  }
  // Comes after the counts are settled, so a CONST whose header was mended above keeps its record
  // and gets no defaults.
  if (ws_.area_of("CONST") != 0) {
    ws_.select("CONST");
    if (ws_.reccount() == 0) {
      ws_.append_blank();
      ws_.unlock();
      write_const_settings(ws_, const_defaults());
      out.settings_defaulted = true;
    }
  }
  return out;
}

void TableRepair::replace_farewells(const std::vector<std::string>& phrases) {
  const std::string file = "KONDIAL.DIA";
  const std::string staged = "KONDIAL.NEW";
  for (const TableLayout& t : base_tables())
    if (t.file == file) table::create_table(env_, folder_ / staged, t.fields);
  {
    // Filled under the staging name, so a failure here leaves the old file in place. The block
    // ends this exclusive hold before the rename.
    table::Workspace fresh(env_, folder_);
    fresh.set_exclusive(true);
    fresh.open_table(staged);
    for (const std::string& p : phrases) {
      fresh.append_blank();
      fresh.put("SENT", p);
    }
    fresh.unlock();
  }
  env_.rename(folder_ / staged, folder_ / file);
  ws_.select_free();
  ws_.open_table(file);
}

TableRepair::Sentences TableRepair::mend_sentences() {
  Sentences out;
  if (ws_.area_of("NSENT") == 0) return out;
  if (!ws_.exists("SENT")) {
    ws_.raw_close(ws_.raw_create("SENT"));
    out.sent_created = true;
  }
  const int h = ws_.raw_open("SENT", table::RawMode::kReadOnly);
  const long long size = std::max(ws_.raw_seek(h, 0, table::SeekFrom::kEnd), 0LL);
  ws_.raw_close(h);
  ws_.select("NSENT");
  long long previous = 0, previous_stored = 0;
  const std::uint32_t count = ws_.reccount();
  const int npoz = count > 0 ? ws_.field_number("NPOZ") : -1;
  // NPOZ holds where a body ends; the body starts at the end before it. previous is the last good
  // end, previous_stored the last one read. With SENT of 10 bytes, ends 4, 20, 8, 10 become 4, 4,
  // 8, 10: record 2 ended beyond SENT and record 3 lost its true start, so both are marked, while
  // record 4 starts at an intact 8 and stays.
  for (std::uint32_t r = 1; r <= count; ++r) {
    ws_.go_to(r);
    const long long end = table::stored_number(ws_.field_view(npoz));
    const bool bad_end = end < previous || end > size;
    // A body whose start moved (the end before it was mended) is not known either.
    const bool moved_start = previous_stored != previous;
    previous_stored = end;
    if (bad_end) ws_.put("NPOZ", static_cast<table::Number>(previous));
    if ((bad_end || moved_start) && !ws_.deleted()) {
      ws_.set_deleted(true);
      out.marked.push_back(static_cast<long>(r));
    } else if (bad_end) {
      out.marked.push_back(static_cast<long>(r));
    }
    if (!bad_end) previous = end;
  }
  ws_.unlock();
  return out;
}

TableRepair::Chains TableRepair::mend_chains() {
  Chains out;
  if (ws_.area_of("REF") == 0 || ws_.area_of("REFC") == 0) return out;
  std::map<std::string, long> stems;  // REF's WORD -> record
  ws_.select("REF");
  for (std::uint32_t r = 1; r <= ws_.reccount(); ++r) {
    ws_.go_to(r);
    stems.emplace(ws_.str("WORD"), static_cast<long>(r));
  }
  ws_.select("REFC");
  const bool stem_field = ws_.has_char_field("WORD");
  // A pass either cuts faults or settles one unchained record, then walks again: a cut can leave
  // records unreached, and linking k brings in the records k leads to, so the old report no longer
  // holds. The guard bounds the passes.
  for (int guard = 0; guard < 100000; ++guard) {
    const ChainReport report = walk_reference_chains(ws_);
    if (!report.faults.empty()) {
      for (const ChainFault& f : report.faults) {
        ws_.select(f.table);
        ws_.go_to(f.record);
        ws_.put("NREC", "  ");
        ++out.cut;
      }
      continue;
    }
    if (report.unchained.empty()) break;
    const long k = report.unchained.front();
    ws_.select("REFC");
    ws_.go_to(k);
    const auto owner = stem_field ? stems.find(pad_to_ref(ws_.str("WORD"))) : stems.end();
    if (owner != stems.end() && packable(k)) {
      link_at_end(owner->second, k);
      ++out.relinked;
    } else {
      ws_.set_deleted(true);
      ++out.marked;
    }
  }
  ws_.unlock();
  return out;
}

TableRepair::References TableRepair::mend_references() {
  References out;
  // Without NSENT there is no last number to judge by, and taking it as 0 would remove good
  // references.
  if (ws_.area_of("NSENT") == 0) return out;
  ws_.select("NSENT");
  out.last_sentence = static_cast<long>(ws_.reccount());
  for (const char* table : {"REF", "REFC"})
    if (ws_.area_of(table) != 0) out.slots += drop_references_beyond(ws_, table, out.last_sentence).slots;
  return out;
}

TableRepair::Indexes TableRepair::rebuild_indexes() {
  Indexes out;
  for (const IndexLayout& ix : base_indexes()) {
    const fs::path temp = table::temporary_index_path(ix.file);
    // Done before the area check, so a leftover temporary goes even when its table is not open.
    if (ws_.exists(temp.string()) && ws_.erase(temp.string())) out.removed_temporaries.push_back(temp.string());
    if (ws_.area_of(ix.table) == 0) continue;
    ws_.select(ix.table);
    ws_.create_index(ix.file, ix.expression);
    ++out.built;
  }
  return out;
}

void TableRepair::close() { ws_.close_all(); }

// REFC's WORD as REF's WORD field holds it (REF's width).
std::string TableRepair::pad_to_ref(const std::string& word) {
  // mend_chains() still needs REFC and its current record afterwards, so the selection is put back
  // before returning.
  table::KeepSelection keep(ws_);
  ws_.select("REF");
  const unsigned width = ws_.field_width("WORD");
  keep.restore();
  std::string w(text::trim_right_spaces(word));
  w.resize(width, ' ');
  return w;
}

// Links REFC record `k` after the last record of REF record `ref`'s chain.
void TableRepair::link_at_end(long ref, long k) {
  // Needs chains without loops, which is why mend_chains() links only after a pass without faults.
  // For REF -> 4 -> 9 and k = 12, at goes 4, 9, and the blank NREC of record 9 receives 12.
  ws_.select("REF");
  ws_.go_to(ref);
  if (ws_.str("NREC") == "  ") {
    ws_.put("NREC", STRNSENT(k));
    return;
  }
  long at = NUMNSENT(ws_.str("NREC"));
  ws_.select("REFC");
  for (ws_.go_to(at); ws_.str("NREC") != "  "; ws_.go_to(at)) at = NUMNSENT(ws_.str("NREC"));
  ws_.put("NREC", STRNSENT(k));
}

}  // namespace vorna
