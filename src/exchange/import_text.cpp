// OBEDT: the bulk import of FRAZ.TXT, and the per-line step it shares with the
// starter-base loader.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "base/held_writes.h"
#include "base/settings_record.h"
#include "engine/engine.h"
#include "exchange/exchange.h"
#include "exchange/held_words_port.h"
#include "exchange/import_common.h"
#include "exchange/import_progress.h"
#include "exchange/text_file.h"
#include "text/codepage.h"
#include "text/window_text.h"

namespace vorna {

using text::operator""_866;
using text::operator""_1251;

namespace {

// The text import changes nothing until the file has passed its survey; these
// are its refusals, each naming the file and the fault.
void refuse(Context& c, const std::string& message) {
  c.ui.info(message);
  exchange::return_to_conversation(c.st, c.ui);
}

// Lines learned between two checkpoints of the held writes: what a killed
// import can lose, and what the memory holds (a few MB of records).
constexpr long kCheckpointLines = 10000;

// How long the word tables' indexes stay taken across lines in shared mode:
// another copy's lookup in them waits at most about this long (and a line).
// Taken and let go every line, they cost some 15 system calls a line.
constexpr std::chrono::milliseconds kWordTablesKeptFor{2};

// Thrown out of the line loop when the base can take no more sentences.
struct BaseFull {
  long at;  // the line (counted from 1 among the lines read) that found it full
};

}  // namespace

TextImportMode::TextImportMode(ProgramState& st) : st_(st), previous_(st.IDIAL) { st_.IDIAL = DialogueMode::kTextImport; }
TextImportMode::~TextImportMode() { st_.IDIAL = previous_; }

std::string text_import_line(std::string_view line_cp1251) {
  std::string prepared = text::typed_phrase(line_cp1251);
  if (text::ends_with(prepared, ".") && !text::ends_with(prepared, "...")) prepared.pop_back();
  return prepared;
}

bool text_import_learns(std::string_view prepared) { return text::trim(prepared).size() > 10; }

bool learn_text_line(Context& c, std::string_view line_cp1251, AnalysisState* out) {
  const std::string prepared = text_import_line(line_cp1251);
  if (!text_import_learns(prepared)) return false;
  c.st.SENTINMAL = prepared;
  DIFSENT(c, text::trim(prepared), Direction::kIncoming, out);
  return true;
}

ExchangeOutcome OBEDT(Context& c) {
  static const std::string kQuestion =
      "Экспорт данных из текстового файла FRAZ.TXT. Каждая фраза должна распологаться на одной строке. "
      "Есть ли такой файл в папке с программой VORNA?"_1251;
  static const std::string kStatus = "Идет процесс импорта фраз из текстового файла. Подождите, пожалуйста."_1251;
  static const std::string kNotFound = " НЕ НАЙДЕН"_1251;
  static const std::string kDone = "ИМПОРТ ТЕКСТА ЗАКОНЧЕН УСПЕШНО!"_1251;

  // The file dialog starts in the program's folder with FRAZ.TXT proposed.
  ui::FileRequest request;
  request.title = "Импорт текста: файл с фразами, по одной на строке"_1251;
  request.question = kQuestion;
  request.folder = c.ws.folder();
  request.file_name = "FRAZ.TXT";
  request.patterns = {"*.TXT"};
  const std::optional<std::filesystem::path> chosen = c.ui.choose_file(request);
  if (!chosen) return ExchangeOutcome::Cancelled;
  // Messages name the file by its full path, where the user can find it.
  const std::string kFile = exchange::shown_path(*chosen);
  c.ui.cursor_wait();
  c.ui.set_status(kStatus);
  TextImportMode mode(c.st);

  if (const auto why = exchange::not_a_file_to_read(c.env, *chosen)) {
    refuse(c, "Файл "_1251 + kFile + " не читается: "_1251 + *why + ". Импорт не выполнен, база не изменена."_1251);
    return ExchangeOutcome::Returned;
  }
  std::unique_ptr<table::File> file;
  try {
    file = c.env.open(*chosen, table::OpenMode::kReadOnly);
  } catch (const table::IoError&) {
    refuse(c, kFile + kNotFound);
    return ExchangeOutcome::Returned;
  }
  exchange::TextSurvey survey;
  try {
    survey = exchange::survey_text_file(*file);
  } catch (const table::IoError& e) {
    refuse(c, "Файл "_1251 + kFile + " не читается: "_1251 + e.what() + ". Импорт не выполнен."_1251);
    return ExchangeOutcome::Returned;
  }
  if (survey.binary_fault) {
    refuse(c, "Файл "_1251 + kFile + " не текстовый ("_1251 + *survey.binary_fault +
                  "). Импорт не выполнен, база не изменена."_1251);
    return ExchangeOutcome::Returned;
  }
  if (survey.blank_only) {
    refuse(c, "Файл "_1251 + kFile + " пуст: в нём нет ни одной фразы. Импорт не выполнен."_1251);
    return ExchangeOutcome::Returned;
  }
  if (!c.st.sent_writable) {
    refuse(c, exchange::no_place_to_learn(c));
    return ExchangeOutcome::Returned;
  }

  // A run of this very file that was killed: its checkpoints are in the base.
  exchange::ImportProgress record(c.env, c.ws.folder(), *chosen);
  long resume_after = record.lines_done();
  if (resume_after > 0 &&
      !c.ui.yes_no("Импорт файла "_1251 + kFile + " был прерван; его первые "_1251 + std::to_string(resume_after) +
                   " строк уже в базе. Продолжить со строки "_1251 + std::to_string(resume_after + 1) +
                   "? (Нет: читать файл с начала.)"_1251))
    resume_after = 0;

  long counted = 0, learned = 0, done = 0, too_long = 0, undecodable = 0, stopped = 0, twins = 0;
  // Ends (written back) however the loop ends, before anything else reads
  // or writes the base.
  HeldWrites held(c);
  try {
    // The word tables' holds are kept across lines; whatever a line tells
    // the user, and the progress, goes through a port that lets them go first.
    table::Workspace::KeepHolds keep(c.ws, kWordTablesKeptFor);
    exchange::HeldWordsPort port(c.ui, keep);
    Context per_line{c.ws, c.st, port, c.env};
    exchange::ProgressReport progress(port, survey.lines);
    exchange::for_each_line(*file, survey, [&](std::string_view line, exchange::LineFault fault) {
      if (done < resume_after) {
        progress.done(++done);
        return;
      }
      AnalysisState analysis;
      if (fault == exchange::LineFault::kTooLong) ++too_long;
      else if (fault == exchange::LineFault::kUndecodable) ++undecodable;
      else if (learn_text_line(per_line, line, &analysis)) ++counted;
      if (analysis.refusal == AnalysisState::Refusal::kBaseFull) throw BaseFull{done + 1};
      if (analysis.refusal == AnalysisState::Refusal::kStopWord) ++stopped;
      if (analysis.refusal == AnalysisState::Refusal::kTwin) ++twins;
      if (analysis.LASTSENT > 0) ++learned;
      if (++done % kCheckpointLines == 0) {
        held.checkpoint();
        record.record(done);
      }
      progress.done(done);
    });
  } catch (const BaseFull& full) {
    // What was learned stays; the counters are not moved, as after any
    // interruption, and the conversation goes on.
    held.end();
    record.finish();  // nothing more goes in: a rerun would stop at once
    refuse(c, exchange::base_full_stop("FRAZ.TXT", "строке"_1251, full.at, "Выучено строк: "_1251, learned));
    return ExchangeOutcome::Returned;
  } catch (const table::IoError& e) {
    // The lines learned so far stay learned, as after any interruption; the
    // counters are not moved, since the file was not read to its end.
    held.end();
    record.record(done);
    refuse(c, "Чтение файла "_1251 + kFile + " прервано: "_1251 + e.what() + ". Выучено строк: "_1251 +
                  std::to_string(counted) + "."_1251);
    return ExchangeOutcome::Returned;
  }

  held.end();
  record.finish();
  write_import_counters(c, counted);
  c.ui.cursor_arrow();
  if (too_long > 0)
    c.ui.info("Строк длиннее "_1251 + std::to_string(exchange::kLongestLine) +
              " знаков в файле "_1251 + kFile + ": "_1251 + std::to_string(too_long) + ". Они не выучены."_1251);
  if (stopped > 0)
    c.ui.info("Строк со словами из стоп-списка в файле FRAZ.TXT: "_1251 + std::to_string(stopped) +
              ". Они не выучены."_1251);
  if (twins > 0)
    c.ui.info("Строк, которые уже есть в базе, в файле "_1251 + kFile + ": "_1251 + std::to_string(twins) +
              ". Второй раз они не записаны."_1251);
  if (undecodable > 0)
    c.ui.info("Строк, которые не читаются ни как UTF-8, ни как русский текст в кодировке CP1251 или CP866, в файле "_1251 +
              kFile + ": "_1251 + std::to_string(undecodable) + ". Они не выучены."_1251);
  c.ui.info(kDone);
  c.ws.close_all();
  return ExchangeOutcome::EndProgram;
}

}  // namespace vorna
