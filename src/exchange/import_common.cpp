/*
 * Helpers the import routines call around their own loops: one vets a path before it is opened,
 * others word refusals, and one puts the program back into conversation. The message builders only
 * return CP1251 text, which the caller must show. ProgressReport alone keeps state between calls.
 */
#include "exchange/import_common.h"

#include <algorithm>

#include "base/sentence_store.h"
#include "text/codepage.h"

namespace vorna::exchange {

using text::operator""_866;
using text::operator""_1251;

std::optional<std::string> not_a_file_to_read(table::Env& env, const std::filesystem::path& path) {
  switch (env.kind_of(path)) {
    // A missing path passes here, so the caller's own open must handle that failure.
    case table::FileKind::kMissing:
    case table::FileKind::kRegular: return std::nullopt;
    case table::FileKind::kFolder: return "это папка, а не файл"_1251;
    case table::FileKind::kPipe: return "это именованный канал (FIFO), а не обычный файл"_1251;
    case table::FileKind::kDevice: return "это устройство, а не обычный файл"_1251;
    case table::FileKind::kSocket: return "это сокет, а не обычный файл"_1251;
    case table::FileKind::kOther: break;
  }
  return "это не обычный файл"_1251;
}

std::string shown_path(const std::filesystem::path& path) {
  std::error_code ignored;
  // On failure absolute() returns an empty path, and the path as given is shown instead.
  // Normalising works on the text alone, so "a/../b" becomes "b" without a disk lookup.
  const std::filesystem::path full = std::filesystem::absolute(path, ignored);
  return text::utf8_to_cp1251((full.empty() ? path : full).lexically_normal().string());
}

std::string no_place_to_learn(const Context& c) {
  if (c.st.base_read_only)
    return "Папка базы знаний "_1251 + shown_path(c.ws.folder()) +
           " доступна только для чтения: новые фразы некуда сохранить. Импорт не выполнен."_1251;
  return "Файл SENT закрыт для записи: новые фразы некуда сохранить. Импорт не выполнен."_1251;
}

void return_to_conversation(ProgramState& st, ui::Port& ui) {
  static const std::string kPrompt = "Введите свою мысль, пожалуйста."_1251;
  st.IDIAL = DialogueMode::kConversation;
  ui.cursor_arrow();
  ui.set_status(kPrompt);
}

std::string base_full_stop(const std::string& file, const std::string& place, long at,
                           const std::string& learned_words, long learned) {
  return "База знаний заполнена: в ней "_1251 + std::to_string(kSentenceCeiling) +
         " фраз, больше номеров для новых фраз нет. Импорт из файла "_1251 + file + " остановлен на "_1251 +
         place + " " + std::to_string(at) + ". "_1251 + learned_words + std::to_string(learned) + ".";
}

ProgressReport::ProgressReport(ui::Port& ui, long total)
    : ui_(ui), total_(total), step_(std::max(1L, total / 200)) {}

void ProgressReport::done(long n) {
  // With total 1000 and step 5, calls for 1, 2, 3... report 1, 6, 11 and so on; 1000 passes
  // whatever next_ holds.
  if (n < next_ && n != total_) return;
  ui_.progress(n, total_);
  next_ = n + step_;
}

}  // namespace vorna::exchange
