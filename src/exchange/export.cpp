// PZIP: the export of the sentences learned since the last export.
//
// Order matters here. Everything the archive needs is read and checked first,
// the archive is built in memory and written, and only once it is written and
// closed does KOLSENT1 move on: an export that fails at any point leaves the
// sentences to the next export and says so, instead of losing them while
// reporting success. Until the archive exists the base is only read, so a
// failed or empty export returns to a conversation with the base as it was.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/sentence_store.h"
#include "base/settings_record.h"
#include "exchange/exchange.h"
#include "exchange/export_names.h"
#include "exchange/import_common.h"
#include "exchange/scratch_area.h"
#include "exchange/zip_archive.h"
#include "text/codepage.h"

namespace vorna {

using text::operator""_1251;

namespace {

// An export that cannot be completed; `fault` names the file and what went
// wrong (window text).
struct ExportFailure {
  std::string fault;
};

using NewSentences = SentencesSinceMark;

// What is to be exported (sentences_since_export_mark); empty `ends` when
// nothing is new.
NewSentences collect_new_sentences(Context& c) {
  try {
    return sentences_since_export_mark(c);
  } catch (const SentenceFileFault& f) {
    throw ExportFailure{f.fault};
  }
}

// The bytes of SENT that hold the new bodies.
std::string read_new_bodies(Context& c, const NewSentences& s) {
  try {
    return read_bodies(c, s);
  } catch (const SentenceFileFault& f) {
    throw ExportFailure{f.fault};
  }
}

// The new sentences less the forgotten ones, whose blank bodies would only
// teach the other copy nothing: their bytes are left out and the end offsets
// of those after them counted from the bodies kept. `bodies` holds the new
// bodies from s.start on and becomes the kept ones.
NewSentences drop_forgotten(const NewSentences& s, std::string& bodies) {
  NewSentences kept;
  kept.first = s.first;
  std::string kept_bodies;
  for (std::size_t i = 0; i < s.ends.size(); ++i) {
    const std::string_view body(bodies.data() + (s.begin_of(i) - s.start), static_cast<std::size_t>(s.length_of(i)));
    if (forgotten_body(s.scrambled[i], body)) continue;
    kept_bodies += body;
    kept.add(kept_bodies.size(), s.scrambled[i]);
  }
  bodies = std::move(kept_bodies);
  return kept;
}

// NSENTNEW.DIA: a copy of NSENT.DIA emptied and refilled with one record per
// new sentence, NPOZ counted from the first new body, the scrambled flag
// carried over. Returns the finished file's bytes; the file stays on disk
// until the export ends.
std::string write_new_index(Context& c, const NewSentences& s) {
  static const std::string kFile = "NSENTNEW.DIA";
  try {
    copy_sentence_table(c, kFile);
    {
      exchange::ScratchArea area(c.ws, kFile, true);
      if (!area.opened()) throw ExportFailure{kFile + " занят другой копией программы"_1251};
      c.ws.zap();
      table::Cursor table(c.ws, "NSENTNEW");
      if (!append_body_ends(table, s)) throw ExportFailure{kFile + ": запись не добавлена"_1251};
      table.unlock();
    }
    auto file = c.env.open(c.ws.path_of(kFile), table::OpenMode::kReadOnly);
    std::string bytes(static_cast<std::size_t>(file->size()), '\0');
    if (!bytes.empty() && file->read_at(0, bytes.data(), bytes.size()) != bytes.size())
      throw ExportFailure{kFile + " прочитан не полностью"_1251};
    return bytes;
  } catch (const table::TableError& e) {
    throw ExportFailure{e.what()};
  } catch (const table::IoError& e) {
    throw ExportFailure{e.what()};
  }
}

// Writes the archive under a name that was free; a partly written archive is
// removed, so a broken file is never sent and its name is free again.
void write_archive(Context& c, const std::string& file, const std::string& bytes) {
  const auto path = c.ws.path_of(file);
  if (c.env.exists(path)) throw ExportFailure{file + " уже существует"_1251};
  try {
    auto out = c.env.open(path, table::OpenMode::kCreate);
    out->write_at(0, bytes.data(), bytes.size());
    out->sync();  // on the disk before the export mark moves past these sentences
  } catch (const table::IoError& e) {
    c.env.remove(path);
    throw ExportFailure{e.what()};
  }
}

}  // namespace

ExchangeOutcome PZIP(Context& c, const ExchangeSettings& settings) {
  static const std::string kNothing = "Пока нечего экспортировать. Поговорите с VORNой."_1251;
  const std::string email = text::utf8_to_cp1251(settings.maintainer_email);

  if (c.st.base_read_only) {
    c.ui.info("Папка базы знаний "_1251 + exchange::shown_path(c.ws.folder()) +
              " доступна только для чтения: файл экспорта некуда записать. Экспорт не выполнен."_1251);
    return ExchangeOutcome::Returned;
  }
  const std::optional<std::string> name = exchange::free_export_name(c.ws);
  if (!name) {
    c.ui.info("В папке VORNA уже есть файлы экспорта SENDME.ZIP и SENDME01.ZIP ... SENDME"_1251 +
              std::to_string(exchange::kLastExportNumber) + ".ZIP. "_1251 +
              (email.empty() ? "Передайте их тому, кто ведет общую базу VORNA"_1251
                             : "Вышлите их на E-mail: "_1251 + email) +
              ", удалите из папки VORNA и повторите экспорт."_1251);
    return ExchangeOutcome::Returned;
  }
  const std::string archive = *name + ".ZIP";

  bool pair_cleared = false;  // a stale pair is only removed once the export is under way
  try {
    const NewSentences fresh = collect_new_sentences(c);
    if (fresh.ends.empty()) {
      c.ui.info(kNothing);
      return ExchangeOutcome::Returned;
    }
    c.ui.cursor_wait();
    std::string bodies = read_new_bodies(c, fresh);
    const NewSentences kept = drop_forgotten(fresh, bodies);
    if (kept.ends.empty()) {
      c.ui.cursor_arrow();
      c.ui.info(kNothing);
      return ExchangeOutcome::Returned;
    }
    c.ws.erase("NSENTNEW.DIA");
    c.ws.erase("SENTNEW");
    pair_cleared = true;
    std::string zip;
    {
      const std::string index = write_new_index(c, kept);
      try {
        zip = exchange::build_zip({{"SENTNEW", bodies}, {"NSENTNEW.DIA", index}});
      } catch (const exchange::ArchiveError& e) {
        throw ExportFailure{e.what()};
      }
    }
    write_archive(c, archive, zip);
    move_export_mark(c, fresh.last());
  } catch (const ExportFailure& failure) {
    if (pair_cleared) c.ws.erase("NSENTNEW.DIA");
    c.ui.cursor_arrow();
    c.ui.info("Файл экспорта "_1251 + exchange::shown_path(c.ws.path_of(archive)) + " не создан: "_1251 + failure.fault +
              ". Новые фразы не потеряны: они войдут в следующий экспорт."_1251);
    return ExchangeOutcome::Returned;
  }

  c.ui.cursor_arrow();
  c.ui.info("Файл экспорта "_1251 + exchange::shown_path(c.ws.path_of(archive)) + " подготовлен. "_1251 +
            (email.empty() ? "Передайте его и все файлы вида sendmeXX.zip тому, кто ведет общую базу VORNA"_1251
                           : "Вышлите его и все файлы вида sendmeXX.zip на E-mail: "_1251 + email) +
            ". Удалите их из папки VORNA. Спасибо!"_1251);
  c.ws.erase("NSENTNEW.DIA");
  c.ws.erase("SENTNEW");
  return ExchangeOutcome::Finished;
}

}  // namespace vorna
