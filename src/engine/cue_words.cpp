/*
 * Supplies the CP866 literals that sentence analysis and gender checks compare with or add as
 * stems, plus the mode test that switches weighting off.
 */
#include "engine/cue_words.h"

#include "text/codepage.h"

namespace vorna::engine_detail {

using text::operator""_866;

const CueWords& cue_words() {
  static const CueWords words = [] {
    CueWords w;
    w.sya = "СЯ"_866;
    w.s_soft = "СЬ"_866;
    w.reflexive = {"САМ"_866, "СЕБЯ"_866, "СОБОЙ"_866, "СЕБЕ"_866, "САМОСТОЯТЕЛЬНО"_866};
    // Added as search stems when a phrase ends in "?", not looked for in it.
    w.question = {"ВОПРО"_866, "ОТВЕТ"_866, "ОТВЕЧ"_866, "СПРАШИВА"_866};
    w.exclamation = {"ВОСКЛИЦАТЬ"_866, "ЭМОЦИ"_866, "КРИЧАТЬ"_866};
    w.ellipsis = {"НАМЕК"_866, "НЕДОСКАЗАННО"_866};
    w.gl = "ГЛ"_866;
    w.sui = "СУИ"_866;
    w.su = "СУ"_866;
    w.pri = "ПРИ"_866;
    // Must stay non-empty: note_speaker_gender compares its first byte with MAKET[3].
    w.m = "М"_866;
    w.zh = "Ж"_866;
    w.ya = "Я"_866;
    w.one_m = "1М"_866;
    w.one_zh = "1Ж"_866;
    w.two_m = "2М"_866;
    w.two_zh = "2Ж"_866;
    return w;
  }();
  return words;
}

bool in_import_mode(const ProgramState& st) {
  return st.IDIAL != DialogueMode::kConversation;
}

}  // namespace vorna::engine_detail
