/*
 * Gathers the faults of a base folder into one report and words it for the user. The tables are
 * opened first in one workspace, because the count, chain and stray-reference checks all read them
 * there. That workspace is closed before the indexes and the stored sentences are gone through by
 * file path. A part that cannot be read becomes a finding and the remaining checks go on, except
 * that a folder without CONST.DIA ends the check at once. Findings decide the verdict; notes do
 * not.
 */
#include "base/base_check.h"

#include <system_error>

#include "base/held_writes.h"
#include "base/reference_chains.h"
#include "base/remind.h"
#include "base/schema.h"
#include "base/staging_folders.h"
#include "base/start_check.h"
#include "base/stored_sentences.h"
#include "table/index_checker.h"
#include "table/ntx_index.h"
#include "table/workspace.h"
#include "text/codepage.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;
using text::operator""_1251;

// Caps the lines for one index: with 8 faults, 5 are listed and one more line gives the remaining
// 3.
constexpr std::size_t kShownPerIndex = 5;
constexpr std::size_t kShownRecords = 10;

std::string n(long long v) { return std::to_string(v); }

// Opens every table of the base shared, for reading only (so a base on a
// read-only share is checked too), into its own area; a table that cannot
// be opened is a finding and stays closed.
void open_tables(table::Workspace& ws, std::vector<Finding>& out) {
  ws.set_read_only(true);
  for (const TableLayout& t : base_tables()) {
    if (!ws.exists(t.file)) {
      out.push_back({t.file, "таблицы нет в папке базы"_1251});
      continue;
    }
    ws.select_free();
    try {
      ws.open_table(t.file);
      // A table held by another copy shows up here as a flag after the open, not as an exception,
      // so both outcomes have to be looked at.
      if (ws.net_error())
        out.push_back({t.file, "таблица открыта другой копией монопольно: проверить её нельзя"_1251});
    } catch (const table::TableError& e) {
      // Caught inside the loop, so one damaged table does not keep the others from being opened.
      out.push_back({t.file, table_fault_text(e)});
    }
  }
}

void check_indexes(table::Env& env, const fs::path& folder, std::vector<Finding>& out) {
  // Handed to the index checker so that keys calling KODERTR() can be worked out.
  const table::KeyFunctions functions{{"KODERTR()", triad_b_key()}};
  for (const IndexLayout& ix : base_indexes()) {
    // Looked for apart from the index itself, so a leftover is reported whether or not the
    // finished index exists.
    if (env.exists(table::temporary_index_path(folder / ix.file)))
      out.push_back({table::temporary_index_path(ix.file).string(), "недописанный файл перестройки индекса"_1251});
    if (!env.exists(folder / ix.file)) {
      out.push_back({ix.file, "индекса нет (он будет построен заново при запуске)"_1251});
      continue;
    }
    // Without its table an index has nothing to be compared with.
    if (!env.exists(folder / (ix.table + ".DIA"))) continue;
    const auto faults = table::check_index(env, folder / ix.file, folder / (ix.table + ".DIA"), functions);
    for (std::size_t i = 0; i < faults.size() && i < kShownPerIndex; ++i)
      out.push_back({ix.file, "индекс повреждён: "_1251 + text::utf8_to_cp1251(faults[i])});
    if (faults.size() > kShownPerIndex)
      out.push_back({ix.file, "и ещё неполадок индекса: "_1251 + n(static_cast<long long>(faults.size() - kShownPerIndex))});
  }
}

// Lists at most kShownRecords numbers: 12 records give the first ten followed by ", ...", while
// exactly ten give no dots.
std::string record_list(const std::vector<long>& records) {
  std::string list;
  for (std::size_t i = 0; i < records.size() && i < kShownRecords; ++i) list += (i ? ", " : "") + n(records[i]);
  if (records.size() > kShownRecords) list += ", ...";
  return list;
}

void check_chains(table::Workspace& ws, std::vector<Finding>& out) {
  // Area 0 means the table is not open, and the walk needs both tables.
  if (ws.area_of("REF") == 0 || ws.area_of("REFC") == 0) return;
  const ChainReport chains = walk_reference_chains(ws);
  for (const ChainFault& f : chains.faults) out.push_back({f.table + ".DIA", describe(f)});
  if (!chains.unchained.empty()) {
    const std::string list = record_list(chains.unchained);
    out.push_back({"REFC.DIA", "записей вне всех цепочек ссылок: "_1251 + n(static_cast<long long>(chains.unchained.size())) +
                                   " ("_1251 + list + ")"});
  }
}

// How close the base is to the sentence ceiling.
std::string ceiling_note(long sentences) {
  // A base exactly at the ceiling has 0 left and still gets the ordinary wording; the other one
  // starts at one sentence beyond it.
  const long left = kSentenceCeiling - sentences;
  if (left < 0)
    return "фраз в базе: "_1251 + n(sentences) + ", больше предела в "_1251 + n(kSentenceCeiling) +
           ": фразы сверх него не находятся по словам"_1251;
  return "фраз в базе: "_1251 + n(sentences) + " из "_1251 + n(kSentenceCeiling) + " возможных, осталось "_1251 +
         n(left);
}

}  // namespace

CheckReport check_base(table::Env& env, const fs::path& folder) {
  CheckReport report;
  std::vector<Finding>& out = report.findings;
  // CONST.DIA stands for the whole base: when it is absent the report holds this one finding
  // instead of one for each missing table.
  if (!env.exists(folder / "CONST.DIA")) {
    out.push_back({"CONST.DIA", "в папке нет базы знаний"_1251});
    return report;
  }
  {
    table::Workspace ws(env, folder);
    // Comes before the tables are opened, so the key functions are known to the workspace from the
    // start.
    register_base_key_functions(ws);
    open_tables(ws, out);
    long long sent_size = 0;
    if (!ws.exists("SENT")) {
      out.push_back({"SENT", "файла текстов фраз нет в папке базы"_1251});
    } else {
      const int h = ws.raw_open("SENT", table::RawMode::kReadOnly);
      // The size of SENT is the position reached by seeking to its end. It stays 0 when the file
      // is absent or does not open, and the count check below still runs with that 0.
      sent_size = h < 0 ? 0 : ws.raw_seek(h, 0, table::SeekFrom::kEnd);
      if (h < 0) out.push_back({"SENT", "файл не открывается для чтения"_1251});
      ws.raw_close(h);
    }
    for (Finding& f : check_counts_and_store(ws, sent_size)) out.push_back(std::move(f));
    check_chains(ws, out);
    for (Finding& f : stray_reference_findings(ws)) out.push_back(std::move(f));
    // The note needs the record count, so it is left out when NSENT could not be opened.
    if (ws.area_of("NSENT") != 0) {
      ws.select("NSENT");
      report.notes.push_back(ceiling_note(static_cast<long>(ws.reccount())));
    }
  }
  // Runs after the block above has destroyed the workspace, since the index checker is given file
  // paths and not the open tables.
  check_indexes(env, folder, out);
  // Forgotten sentences keep their numbers, so the ceiling above counts them;
  // they are no longer among what the base knows.
  try {
    // The callback is empty because only the returned counts matter. With 100 stored and 7
    // forgotten, the note gives 7 forgotten and 93 known.
    const StoredCounts counts = for_each_stored_sentence(env, folder, 1, [](const StoredSentence&) {});
    if (counts.forgotten > 0)
      report.notes.push_back("из них забытых: "_1251 + n(counts.forgotten) + ", знает фраз: "_1251 +
                             n(counts.stored - counts.forgotten));
  } catch (const std::exception&) {
    // A store that cannot be read is among the findings already.
  }
  // The tables may be caught half-way through it: what is found above may be
  // what the journal's writes complete.
  if (env.exists(folder / kCheckpointJournal))
    report.notes.push_back(std::string(kCheckpointJournal) +
                           ": запись прерванного импорта текста ещё не дописана в таблицы; её допишет "
                           "следующий запуск VORNA или vorna --repair"_1251);
  // These folders count as findings, so a single leftover is enough to make the base not sound.
  for (const fs::path& p : stale_staging_folders(env, folder))
    out.push_back({p.filename().string(), "брошенная папка незаконченного создания базы (vorna --new-base)"_1251});
  return report;
}

// Faults and notes arrive in CP1251 and are converted here, while the literals below are UTF-8
// already and are added as they stand.
std::string check_report_text(const CheckReport& report, const fs::path& folder, bool after_repair) {
  std::string text;
  for (const Finding& f : report.findings) text += f.file + ": " + text::cp1251_to_utf8(f.fault) + "\n";
  for (const std::string& note : report.notes) text += text::cp1251_to_utf8(note) + "\n";
  // Tested first, so a base with no findings gets the good verdict even when there are notes or a
  // repair has just run.
  if (report.sound())
    text += "База знаний в " + folder.string() + " исправна.\n";
  else if (after_repair)
    text += "Неполадок осталось: " + n(static_cast<long long>(report.findings.size())) +
            ". Исправить их vorna --repair не может, повторный запуск ничего не даст: восстановите базу из "
            "копии (VORNA-BACKUP-....zip) или замените повреждённые файлы.\n";
  else
    text += "Неполадок найдено: " + n(static_cast<long long>(report.findings.size())) +
            ". Исправить то, что можно: vorna --repair " + folder.string() + "\n";
  return text;
}

}  // namespace vorna
