#include "app/sentence_listing.h"

#include <string>

#include "base/stored_sentences.h"
#include "table/workspace.h"
#include "text/codepage.h"

namespace vorna::app {

int list_sentences(table::Env& env, const std::filesystem::path& folder, long since, std::ostream& out,
                   std::ostream& err) {
  try {
    const StoredCounts counts = for_each_stored_sentence(env, folder, since, [&](const StoredSentence& s) {
      out << s.number << '\t' << (s.forgotten ? std::string("[забыта]") : text::cp1251_to_utf8(s.text)) << '\n';
    });
    out.flush();
    err << "vorna: фраз показано: " << counts.shown << ", из них забытых: " << counts.forgotten
        << "; всего в базе " << counts.stored << " (" << folder.string() << ")\n";
    return 0;
  } catch (const StoreReadError& e) {
    err << "vorna: " << e.what() << '\n';
  } catch (const table::TableError& e) {
    err << "vorna: " << (folder / e.file()).string() << ": " << e.error() << '\n';
  }
  return 1;
}

int write_new_file(table::Env& env, const std::filesystem::path& file, std::string_view bytes,
                   std::ostream& err) {
  const std::string shown = file.string();
  std::filesystem::path part = file;
  part += ".part";
  if (env.exists(part)) {
    err << "vorna: " << part.string() << ": файл уже есть (незаконченная запись?); удалите его и повторите.\n";
    return 1;
  }
  try {
    {
      auto f = env.open(part, table::OpenMode::kCreate);
      f->write_at(0, bytes.data(), bytes.size());
      f->sync();
    }
    // Another program may have made the file meanwhile: it is not replaced.
    if (env.exists(file)) {
      env.remove(part);
      err << "vorna: " << shown << ": файл появился во время записи; он не изменён.\n";
      return 1;
    }
    env.rename(part, file);
  } catch (const table::IoError& e) {
    env.remove(part);
    err << "vorna: " << shown << " не записан: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

int export_text(table::Env& env, const std::filesystem::path& folder, const std::filesystem::path& file,
                std::ostream& out, std::ostream& err) {
  const std::string shown = file.string();
  if (env.exists(file)) {
    err << "vorna: " << shown << ": файл уже есть; он не изменён. Укажите другое имя или удалите его.\n";
    return 1;
  }
  std::string written;
  long lines = 0;
  StoredCounts counts;
  try {
    counts = for_each_stored_sentence(env, folder, 1, [&](const StoredSentence& s) {
      if (s.forgotten || s.text.empty()) return;
      written += text::cp1251_to_utf8(s.text);
      written += '\n';
      ++lines;
    });
  } catch (const StoreReadError& e) {
    err << "vorna: " << e.what() << "; " << shown << " не записан.\n";
    return 1;
  } catch (const table::TableError& e) {
    err << "vorna: " << (folder / e.file()).string() << ": " << e.error() << "; " << shown << " не записан.\n";
    return 1;
  }
  if (const int status = write_new_file(env, file, written, err); status != 0) return status;
  out << "vorna: в " << shown << " записано фраз: " << lines
      << "; забытые (" << counts.forgotten << ") пропущены. Файл читает импорт текста.\n";
  return 0;
}

}  // namespace vorna::app
