// OBED: the import of the sentences another copy exported (the exchange pair
// NSENTNEW.DIA + SENTNEW, unpacked from its archive into the program's folder).
#include <optional>

#include "engine/engine.h"
#include "exchange/exchange.h"
#include "exchange/exchange_pair.h"
#include "exchange/import_common.h"
#include "scramble/scrambler.h"
#include "text/codepage.h"
#include "text/window_text.h"

namespace vorna {

using text::operator""_866;
using text::operator""_1251;

namespace {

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

std::string refusal(const exchange::PairError& e) {
  if (e.kind == exchange::PairError::Kind::kMissing)
    return "Файл "_1251 + e.file + " не найден. Распакуйте SENDME.ZIP в папку с программой VORNA. "
                                    "Импорт не выполнен."_1251;
  if (e.kind == exchange::PairError::Kind::kBusy)
    return "Файл "_1251 + e.file + " "_1251 + e.fault + ". Импорт не выполнен."_1251;
  return "Файл "_1251 + e.file + " повреждён: "_1251 + e.fault + ". Импорт не выполнен, база не изменена."_1251;
}

}  // namespace

ExchangeOutcome OBED(Context& c) {
  static const std::string kQuestion =
      "Импорт данных из другой программы VORNA. Распакован ли файл SENDME.ZIP в папку с программой VORNA?"_1251;
  static const std::string kStatus = "Идет процесс импорта фраз из базы данных. Подождите, пожалуйста."_1251;
  static const std::string kOffer = "Включить эту фразу в базу данных?"_1251;
  static const std::string kDone = "ИМПОРТ БАЗ ЗАКОНЧЕН УСПЕШНО!"_1251;
  static const std::string kIncoming = "ВХ"_866;

  if (!c.ui.yes_no(kQuestion)) return ExchangeOutcome::Cancelled;
  c.ui.cursor_wait();
  c.ui.set_status(kStatus);

  std::optional<exchange::ExchangePair> pair;
  try {
    pair = exchange::ExchangePair::read(c.ws);
  } catch (const exchange::PairError& e) {
    c.ui.info(refusal(e));
    exchange::return_to_conversation(c);
    return ExchangeOutcome::Returned;
  }
  if (!c.st.sent_writable) {
    c.ui.info("Файл SENT закрыт для записи: новые фразы некуда сохранить. Импорт не выполнен."_1251);
    exchange::return_to_conversation(c);
    return ExchangeOutcome::Returned;
  }

  c.st.IDIAL = "OBAZ";
  const long total = pair->size();
  long damaged = 0;
  exchange::ProgressReport progress(c.ui, total);
  for (long n = 1; n <= total; ++n) {
    // A body with a zero byte in it was damaged on the way: only a piece of
    // it could be read, so it is neither offered nor learned, only counted.
    if (pair->holds_zero(n)) {
      ++damaged;
      progress.done(n);
      continue;
    }
    const std::string shown = sentence_for_pane(*pair, n);
    // An empty body is no sentence: there is nothing to show or to learn.
    if (!shown.empty()) {
      const std::string learned = text::cp1251_to_cp866(text::latin_upper(text::CONVRB(shown)));
      c.st.SENTINMAL = learned;
      c.ui.append_transcript(c.st.SYM1310 + shown);
      c.ui.scroll_to_end();
      if (c.ui.yes_no(kOffer)) DIFSENT(c, learned, kIncoming);
    }
    progress.done(n);
  }

  exchange::write_import_counters(c, total);
  c.ui.cursor_arrow();
  if (damaged > 0)
    c.ui.info("Фраз с повреждённым телом (нулевой байт) в файле SENTNEW: "_1251 + std::to_string(damaged) +
              ". Они пропущены."_1251);
  c.ui.info(kDone);
  c.ws.close_all();
  return ExchangeOutcome::EndProgram;
}

}  // namespace vorna
