// OBED: the import of the sentences another copy exported: the exchange pair
// NSENTNEW.DIA + SENTNEW, read straight from the archive SENDME*.ZIP the user
// picks (in memory, never unpacked to disk), or unpacked into a folder.
#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

#include "base/sentence_store.h"
#include "base/sentence_twins.h"
#include "base/settings_record.h"
#include "engine/engine.h"
#include "exchange/exchange.h"
#include "exchange/chosen_pair.h"
#include "exchange/exchange_pair.h"
#include "exchange/import_common.h"
#include "exchange/memory_files.h"
#include "exchange/zip_archive.h"
#include "scramble/scrambler.h"
#include "text/codepage.h"
#include "text/window_text.h"

namespace vorna {

using text::operator""_866;
using text::operator""_1251;

namespace exchange {

// The sentence as the window shows it: unscrambled when flagged, trimmed, and
// one final full stop dropped (a final "..." stays whole).
std::string sentence_for_pane(const exchange::ExchangePair& pair, long n) {
  const std::string_view stored = pair.body(n);
  const std::string window = pair.scrambled(n) ? scramble::KODER(stored, scramble::Direction::DEKOD)
                                               : text::cp866_to_cp1251(stored);
  std::string shown(text::trim(window));
  if (text::ends_with(shown, ".") && !text::ends_with(shown, "...")) shown.pop_back();
  return shown;
}

// `where` names the file at fault as the user would find it: its full path,
// or the archive's path and the member's name.
std::string pair_refusal(const exchange::PairError& e, const std::string& where) {
  if (e.kind == exchange::PairError::Kind::kMissing)
    return "Файл "_1251 + where + " не найден. Выберите архив SENDME.ZIP или распакуйте его в папку "
                                  "с программой VORNA. Импорт не выполнен."_1251;
  if (e.kind == exchange::PairError::Kind::kBusy)
    return "Файл "_1251 + where + " "_1251 + e.fault + ". Импорт не выполнен."_1251;
  // A fault of the archive itself (e.file empty) rather than of a file of the pair.
  const std::string subject = e.file.empty() ? "Архив "_1251 + where + " не принят: "_1251
                                             : "Файл "_1251 + where + " повреждён: "_1251;
  return subject + e.fault + ". Импорт не выполнен, база не изменена."_1251;
}

}  // namespace exchange

namespace {

std::string upper_name(const std::filesystem::path& p) {
  std::string s = p.filename().string();
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// What the user is offered first: the pair already unpacked in the program's
// folder, else the first export archive found there, else SENDME.ZIP.
ui::FileRequest source_request(Context& c) {
  static const std::string kUnpacked =
      "Импорт данных из другой программы VORNA. Распакован ли файл SENDME.ZIP в папку с программой VORNA?"_1251;
  ui::FileRequest r;
  r.title = "Импорт базы: архив SENDME.ZIP или файл NSENTNEW.DIA"_1251;
  r.folder = c.ws.folder();
  r.patterns = {"SENDME*.ZIP", "*.ZIP", "NSENTNEW.DIA"};
  r.question = kUnpacked;
  r.file_name = "NSENTNEW.DIA";
  if (c.ws.exists(r.file_name) || c.ws.exists("SENTNEW")) return r;
  r.file_name = "SENDME.ZIP";
  for (int n = 0; n <= 99; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, n == 0 ? "SENDME.ZIP" : "SENDME%02d.ZIP", n);
    if (c.ws.exists(name)) {
      r.file_name = name;
      r.question = "Импорт данных из другой программы VORNA из архива "_1251 +
                   exchange::shown_path(r.folder / name) + "?";
      return r;
    }
  }
  return r;
}

}  // namespace

namespace exchange {

// The pair the user chose, read whole and checked. A folder, or NSENTNEW.DIA
// or SENTNEW in it, is the unpacked pair; any other file is taken for an
// archive. Throws PairError (`where` then names the file at fault).
exchange::ExchangePair read_chosen_pair(Context& c, const std::filesystem::path& chosen, std::string& where) {
  std::error_code ignored;
  const std::string name = upper_name(chosen);
  const bool a_folder = c.env.kind_of(chosen) == table::FileKind::kFolder;
  if (a_folder || name == "NSENTNEW.DIA" || name == "SENTNEW") {
    const std::filesystem::path folder = a_folder ? chosen : chosen.parent_path();
    try {
      if (std::filesystem::equivalent(folder, c.ws.folder(), ignored)) return exchange::ExchangePair::read(c.ws);
      table::Workspace elsewhere(c.env, folder);
      return exchange::ExchangePair::read(elsewhere);
    } catch (const exchange::PairError& e) {
      where = exchange::shown_path(folder / e.file);
      throw;
    }
  }

  const std::string archive = exchange::shown_path(chosen);
  where = archive;
  std::string bytes;
  if (const auto why = exchange::not_a_file_to_read(c.env, chosen))
    throw exchange::PairError(exchange::PairError::Kind::kDamaged, "", *why);
  try {
    auto file = c.env.open(chosen, table::OpenMode::kReadOnly);
    const std::uint64_t size = file->size();
    if (size > exchange::ArchiveLimits{}.total_size)
      throw exchange::PairError(exchange::PairError::Kind::kDamaged, "", "архив слишком велик для импорта"_1251);
    bytes.resize(static_cast<std::size_t>(size));
    if (size > 0 && file->read_at(0, bytes.data(), bytes.size()) != bytes.size())
      throw exchange::PairError(exchange::PairError::Kind::kDamaged, "", "файл прочитан не полностью"_1251);
  } catch (const table::IoError&) {
    throw exchange::PairError(exchange::PairError::Kind::kMissing, "", "файл не найден"_1251);
  }
  std::vector<exchange::ArchiveMember> members;
  try {
    members = exchange::read_exchange_zip(bytes, {"NSENTNEW.DIA", "SENTNEW"});
  } catch (const exchange::ArchiveError& e) {
    throw exchange::PairError(exchange::PairError::Kind::kDamaged, "", text::utf8_to_cp1251(e.what()));
  }
  exchange::MemoryFiles files(c.env);
  for (exchange::ArchiveMember& m : members) files.add(m.name, std::move(m.bytes));
  table::Workspace inside(files, "/");
  try {
    return exchange::ExchangePair::read(inside);
  } catch (const exchange::PairError& e) {
    where = archive + ": "_1251 + e.file;
    throw;
  }
}

}  // namespace exchange

ExchangeOutcome OBED(Context& c) {
  static const std::string kStatus = "Идет процесс импорта фраз из базы данных. Подождите, пожалуйста."_1251;
  static const std::string kOffer = "Включить эту фразу в базу данных?"_1251;
  static const std::string kDone = "ИМПОРТ БАЗ ЗАКОНЧЕН УСПЕШНО!"_1251;

  const std::optional<std::filesystem::path> chosen = c.ui.choose_file(source_request(c));
  if (!chosen) return ExchangeOutcome::Cancelled;
  c.ui.cursor_wait();
  c.ui.set_status(kStatus);

  std::optional<exchange::ExchangePair> pair;
  std::string where;
  try {
    pair = exchange::read_chosen_pair(c, *chosen, where);
  } catch (const exchange::PairError& e) {
    c.ui.info(exchange::pair_refusal(e, where));
    exchange::return_to_conversation(c.st, c.ui);
    return ExchangeOutcome::Returned;
  }
  if (!c.st.sent_writable) {
    c.ui.info(exchange::no_place_to_learn(c));
    exchange::return_to_conversation(c.st, c.ui);
    return ExchangeOutcome::Returned;
  }

  c.st.IDIAL = DialogueMode::kBaseImport;
  const long total = pair->size();
  long damaged = 0, stored = 0, stopped = 0, twins = 0;
  exchange::ProgressReport progress(c.ui, total);
  // The base full: what was learned stays, the counters are not moved, and
  // the conversation goes on.
  const auto stop_full = [&](long n) {
    c.ui.info(exchange::base_full_stop("SENTNEW", "фразе"_1251, n, "Выучено фраз: "_1251, stored));
    exchange::return_to_conversation(c.st, c.ui);
    return ExchangeOutcome::Returned;
  };
  for (long n = 1; n <= total; ++n) {
    // A body with a zero byte in it was damaged on the way: only a piece of
    // it could be read, so it is neither offered nor learned, only counted.
    if (pair->holds_zero(n)) {
      ++damaged;
      progress.done(n);
      continue;
    }
    const std::string shown = exchange::sentence_for_pane(*pair, n);
    // An empty body is no sentence: there is nothing to show or to learn.
    if (!shown.empty()) {
      const std::string learned = text::typed_phrase(shown);
      if (sentence_headroom(c.ws) == 0) return stop_full(n);
      c.st.SENTINMAL = learned;
      c.ui.append_transcript(c.st.SYM1310 + shown);
      c.ui.scroll_to_end();
      // A sentence already in the base would not be stored again: it is
      // shown, counted, and not asked about.
      if (c.st.twins.holds(c, twin_key_of_stored(learned))) {
        ++twins;
      } else if (c.ui.yes_no(kOffer)) {
        AnalysisState analysis;
        DIFSENT(c, learned, Direction::kIncoming, &analysis);
        // Another copy may have filled the base since the question.
        if (analysis.refusal == AnalysisState::Refusal::kBaseFull) return stop_full(n);
        if (analysis.refusal == AnalysisState::Refusal::kStopWord) ++stopped;
        if (analysis.refusal == AnalysisState::Refusal::kTwin) ++twins;
        if (analysis.LASTSENT > 0) ++stored;
      }
    }
    progress.done(n);
  }

  write_import_counters(c, total);
  c.ui.cursor_arrow();
  if (stopped > 0)
    c.ui.info("Фраз со словами из стоп-списка в файле SENTNEW: "_1251 + std::to_string(stopped) +
              ". Они не выучены."_1251);
  if (twins > 0)
    c.ui.info("Фраз, которые уже есть в базе, в файле SENTNEW: "_1251 + std::to_string(twins) +
              ". Второй раз они не записаны."_1251);
  if (damaged > 0)
    c.ui.info("Фраз с повреждённым телом (нулевой байт) в файле SENTNEW: "_1251 + std::to_string(damaged) +
              ". Они пропущены."_1251);
  c.ui.info(kDone);
  c.ws.close_all();
  return ExchangeOutcome::EndProgram;
}

}  // namespace vorna
