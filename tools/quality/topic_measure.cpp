/*
 * Reduces a phrase and an answer to lists of word stems and looks for a pair, one from each, that
 * agree. The constructor looks the function words up in the same base as later texts, so the
 * filter compares like with like. A phrase goes through topic_of, which starts from content_stems
 * and adds associations; an answer needs content_stems alone, and shared_stem then compares the
 * two lists.
 */
#include "quality/topic_measure.h"

#include <algorithm>

#include "analysis/analysis_state.h"
#include "analysis/associations.h"
#include "analysis/words.h"
#include "text/codepage.h"
#include "text/window_text.h"

namespace vorna::quality {
namespace {

// Counted in bytes, which are letters because the stems are CP866.
constexpr std::size_t kShortestStem = 4;

// Words that carry no topic of their own (UTF-8; their stems are computed
// through the base, so they drop out exactly where MIMA would match them).
constexpr const char* kFunctionWords[] = {
    "тебя", "тебе", "тобой", "меня", "мной", "мне", "себя", "себе", "собой", "очень", "когда", "если",
    "этот", "этого", "этом", "этой", "этих", "этим", "этими", "эта", "эти", "тоже", "также", "такой",
    "такая", "такое", "такие", "таких", "только", "чтобы", "какой", "какая", "какое", "какие", "какую",
    "каких", "можно", "может", "можешь", "могу", "сейчас", "всегда", "потом", "потому", "просто", "даже",
    "нибудь", "который", "которая", "которое", "которые", "свой", "своя", "свое", "свои", "свою", "своей",
    "своих", "твой", "твоя", "твое", "твои", "твою", "твоей", "твоих", "моей", "моего", "моих", "наша",
    "наши", "нашей", "ваша", "ваши", "него", "нее", "нему", "ними", "всех", "всем", "всего", "всеми",
    "сама", "самое", "самый", "самая", "лишь", "хотя", "пока", "здесь", "тогда", "теперь", "наверное",
    "конечно", "больше", "меньше", "много", "немного", "несколько", "часто", "иногда", "никогда",
    "сегодня", "завтра", "вчера", "одна", "одно", "одни", "через", "после", "перед", "между", "около",
    "будет", "буду", "будешь", "было", "была", "были", "хочу", "хочешь", "хочется", "хотела", "хотел",
    "знаю", "знаешь", "знать", "думаю", "думаешь", "думать", "люблю", "любишь", "любит", "нравится",
    "нравятся", "расскажи", "скажи", "давай", "почему", "зачем", "сколько", "где-то", "что-то", "кто-то",
    "всякий", "каждый", "каждая", "каждое", "разве", "ничего", "нечего", "вообще", "совсем", "ладно",
    "хорошо", "именно", "почти", "вместе", "кроме", "есть", "умею", "умеешь", "уметь", "делаю",
    "делаешь", "делать", "бывает", "обычно", "самым", "самой", "самых",
};

// A typed word as the turn prepares it.
std::string prepared(std::string_view utf8) {
  return text::cp1251_to_cp866(text::latin_upper(text::CONVRB(text::utf8_to_cp1251(utf8))));
}

// Keeps the order of first appearance, on which the choice in shared_stem depends.
void add_once(std::vector<std::string>& stems, std::string stem) {
  if (std::find(stems.begin(), stems.end(), stem) == stems.end()) stems.push_back(std::move(stem));
}

}  // namespace

// scratch_ is copied from the conversation's state once, here, and must stay declared before
// scratch_context_, which is built from it.
TopicMeasure::TopicMeasure(Context& c) : c_(c), scratch_(c.st), scratch_context_{c.ws, scratch_, c.ui, c.env} {
  for (const char* w : kFunctionWords) {
    const std::string word = prepared(w);
    int lmin = 0, lmax = 0;
    // Stems shorter than kShortestStem are kept too: topic_of tests for function words without a
    // length check, so a short one must still be found here. A word the base doesn't match is left
    // out.
    if (MIMA(c_, word, lmin, lmax) && lmin > 0)
      function_stems_.push_back(word.substr(0, static_cast<std::size_t>(lmin)));
  }
  // The binary search in is_function_stem needs this order; equal stems from several forms of a
  // word do no harm.
  std::sort(function_stems_.begin(), function_stems_.end());
}

// Equal stems only: a function word's stem is often the beginning of a
// content word's (ПРОСТ of ПРОСТО and ПРОСТУДА), so its other forms are listed.
bool TopicMeasure::is_function_stem(const std::string& stem) const {
  return std::binary_search(function_stems_.begin(), function_stems_.end(), stem);
}

// The order of the arguments doesn't matter. МУЗЫК and МУЗЫКАЛЬН agree, while ЛИС and ЛИСА don't,
// as the shorter has only 3 letters.
bool TopicMeasure::stems_agree(std::string_view a, std::string_view b) {
  const std::string_view shorter = a.size() <= b.size() ? a : b;
  const std::string_view longer = a.size() <= b.size() ? b : a;
  return shorter.size() >= kShortestStem && text::begins_with(longer, shorter);
}

std::vector<std::string> TopicMeasure::content_stems(std::string_view text) {
  std::vector<std::string> stems;
  PhraseWords words(c_.st, text);
  while (words.next()) {
    const std::string_view w = words.word();
    if (WORDLEN(c_.st, w) <= 0) continue;
    int lmin = 0, lmax = 0;
    if (!MIMA(c_, w, lmin, lmax) || lmin < static_cast<int>(kShortestStem)) continue;
    std::string stem(w.substr(0, static_cast<std::size_t>(lmin)));
    if (!is_function_stem(stem)) add_once(stems, std::move(stem));
  }
  return stems;
}

std::vector<std::string> TopicMeasure::topic_of(std::string_view phrase) {
  std::vector<std::string> topic = content_stems(phrase);
  // One state gathers the associations of all the phrase's words; being local, it carries nothing
  // over from an earlier phrase.
  AnalysisState a;
  PhraseWords words(c_.st, phrase);
  while (words.next()) {
    const std::string_view w = words.word();
    // Only content words bring their associations: a function word's triads
    // are not the phrase's topic.
    int lmin = 0, lmax = 0;
    // Unlike content_stems, this sets no minimum stem length, so a word with a 3-letter stem can
    // still bring associations though its own stem is not in the topic.
    if (WORDLEN(c_.st, w) <= 0 || !MIMA(c_, w, lmin, lmax)) continue;
    if (is_function_stem(std::string(w.substr(0, static_cast<std::size_t>(lmin))))) continue;
    // Each word enters FTRIAD with the same value, whatever the word before it left.
    a.IVESDOB = 0;
    FTRIAD(scratch_context_, a, w, true);
  }
  for (int i = 0; i < a.IMASL; ++i) {
    // Trailing spaces must go before the length test, or they would count as letters and spoil the
    // comparison of beginnings.
    std::string stem(text::trim_right_spaces(a.MASL[i]));
    if (stem.size() >= kShortestStem && !is_function_stem(stem)) add_once(topic, std::move(stem));
  }
  return topic;
}

// The answer's order decides first: its earliest stem with a match wins, even if a later one
// matches an earlier topic stem. An empty list on either side gives "".
std::string TopicMeasure::shared_stem(const std::vector<std::string>& answer_stems,
                                      const std::vector<std::string>& topic) {
  for (const std::string& a : answer_stems)
    for (const std::string& t : topic)
      if (stems_agree(a, t)) return t;
  return "";
}

}  // namespace vorna::quality
