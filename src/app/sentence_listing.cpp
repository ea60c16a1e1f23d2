#include "app/sentence_listing.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <string>
#include <system_error>

#include "base/folder_making.h"
#include "base/stored_sentences.h"
#include "table/workspace.h"
#include "text/codepage.h"

namespace vorna::app {

namespace {

// The table layer names a file by the path it opened, already inside the
// folder; a bare name is put there.
std::string file_shown(const std::filesystem::path& folder, const std::string& file) {
  const std::filesystem::path p(file);
  return (p.has_parent_path() ? p : folder / p).string();
}

// Why a file could not be written into `folder`, as far as can be told after
// the fact: no right to write there, else a failed write (most often a full
// disk).
std::string write_fault(const std::filesystem::path& folder) {
#ifdef _WIN32
  const bool writable = ::_waccess(folder.c_str(), 2) == 0;
#else
  const bool writable = ::access(folder.c_str(), W_OK) == 0;
#endif
  if (!writable) return file_system_fault(std::error_code(errno, std::generic_category()));
  return "запись не удалась (возможно, на диске нет места)";
}

// Earlier versions stored a typed Ё as the Latin E; in the listing and the
// text export such an E inside a Russian word reads as the Cyrillic Е, so a
// search for the word finds it and an import of the file learns it spelled as
// typed now. A Latin word keeps its E.
std::string with_cyrillic_e(std::string text_cp1251) {
  const auto russian = [](unsigned char b) { return b >= 0xC0 || b == 0xA8 || b == 0xB8; };
  const auto latin = [](unsigned char b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); };
  const std::size_t n = text_cp1251.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (text_cp1251[i] != 'E') continue;
    const auto before = static_cast<unsigned char>(i > 0 ? text_cp1251[i - 1] : ' ');
    const auto after = static_cast<unsigned char>(i + 1 < n ? text_cp1251[i + 1] : ' ');
    if ((russian(before) || russian(after)) && !latin(before) && !latin(after)) text_cp1251[i] = '\xC5';
  }
  return text_cp1251;
}

}  // namespace

int list_sentences(table::Env& env, const std::filesystem::path& folder, long since, std::ostream& out,
                   std::ostream& err) {
  try {
    const StoredCounts counts = for_each_stored_sentence(env, folder, since, [&](const StoredSentence& s) {
      out << s.number << '\t' << (s.forgotten ? std::string("[забыта]") : text::cp1251_to_utf8(with_cyrillic_e(s.text)))
          << '\n';
    });
    out.flush();
    err << "vorna: фраз показано: " << counts.shown << ", из них забытых: " << counts.forgotten
        << "; всего в базе " << counts.stored << " (" << folder.string() << ")\n";
    return 0;
  } catch (const StoreReadError& e) {
    err << "vorna: " << e.what() << '\n';
  } catch (const table::TableError& e) {
    err << "vorna: " << file_shown(folder, e.file()) << ": " << e.error() << '\n';
  }
  return 1;
}

int write_new_file(table::Env& env, const std::filesystem::path& file, std::string_view bytes,
                   std::ostream& err) {
  const std::string shown = file.string();
  // The folder is looked at first, so the message says what stands in the way
  // in the user's words rather than as the system's error on the ".part" file.
  const std::filesystem::path into = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  std::error_code ec;
  if (!std::filesystem::exists(into, ec)) {
    err << "vorna: " << shown << " не записан: папки " << into.string()
        << " нет. Укажите файл в существующей папке.\n";
    return 1;
  }
  if (!std::filesystem::is_directory(into, ec)) {
    err << "vorna: " << shown << " не записан: " << into.string() << " — файл, а не папка.\n";
    return 1;
  }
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
  } catch (const table::IoError&) {
    env.remove(part);
    err << "vorna: " << shown << " не записан: " << write_fault(into) << ". Укажите другую папку.\n";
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
      written += text::cp1251_to_utf8(with_cyrillic_e(s.text));
      written += '\n';
      ++lines;
    });
  } catch (const StoreReadError& e) {
    err << "vorna: " << e.what() << "; " << shown << " не записан.\n";
    return 1;
  } catch (const table::TableError& e) {
    err << "vorna: " << file_shown(folder, e.file()) << ": " << e.error() << "; " << shown << " не записан.\n";
    return 1;
  }
  if (const int status = write_new_file(env, file, written, err); status != 0) return status;
  out << "vorna: в " << shown << " записано фраз: " << lines
      << "; забытые (" << counts.forgotten << ") пропущены. Файл читает импорт текста.\n";
  return 0;
}

}  // namespace vorna::app
