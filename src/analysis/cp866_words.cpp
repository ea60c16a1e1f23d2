#include "analysis/cp866_words.h"

#include "text/codepage.h"

namespace vorna::analysis_detail {

using text::operator""_866;

Cp866Words::Cp866Words()
    : YA("Я"_866), TY("ТЫ"_866), ON("ОН"_866), ONA("ОНА"_866), YAD("ЯД"_866), AD("АД"_866),
      ZHENSHCHINA("ЖЕНЩИНА"_866), MUZHCHINA("МУЖЧИНА"_866),
      feminine2{"ЛА"_866, "НА"_866, "АЯ"_866, "ЯЯ"_866, "КА"_866},
      feminine3{"АСЬ"_866, "АСЯ"_866},
      IST("ИСТ"_866),
      masculine2{"АЛ"_866, "ЕЛ"_866, "ЯЛ"_866, "ИЛ"_866, "ЕН"_866, "ЫЙ"_866, "ИЙ"_866, "СЯ"_866},
      M1("1М"_866), ZH1("1Ж"_866), M2("2М"_866), ZH2("2Ж"_866), UNDETERMINED("00"),
      SU("СУ"_866) {
  // Ї and Є reach the analysis through the same letter table as the typed
  // text, so the literal gives exactly the bytes a typed Ї or Є becomes.
  for (unsigned char ch : "АЕИОУЫЭЮЯЇЄ"_866 + "IEYIOAJ") vowel[ch] = true;
  const std::string rel = "АВОФН"_866;
  rel_A = rel[0];
  rel_V = rel[1];
  rel_O = rel[2];
  rel_F = rel[3];
  rel_N = rel[4];
}

const Cp866Words& cp866_words() {
  static const Cp866Words words;
  return words;
}

}  // namespace vorna::analysis_detail
