/*
 * Reduces Russian text to comparable word stems and decides when two stems count as the same word.
 * Texts, function words and endings all pass through prepared(), so they can be compared byte for
 * byte. content_stems splits a text into words, drops short and function words and cuts endings;
 * agree then compares two stems, with a second try for a vowel that comes and goes between word
 * forms. same_words_key and is_question work on whole texts and use no stems.
 */
#include "quality/plain_stems.h"

#include <algorithm>

#include "text/codepage.h"
#include "text/window_text.h"

namespace vorna::quality {
namespace {

// Counted in bytes, which are letters here because CP866 holds a letter in one byte.
constexpr std::size_t kShortestStem = 3;

// Words that carry no topic of their own (UTF-8, any case).
constexpr const char* kFunctionWords[] = {
    // pronouns and pronoun adjectives
    "я", "ты", "он", "она", "оно", "мы", "вы", "они", "меня", "тебя", "его", "ее", "нас", "вас", "их", "мне",
    "тебе", "ему", "ей", "нам", "вам", "им", "мной", "мною", "тобой", "ним", "ней", "нами", "вами", "ними",
    "него", "нее", "нему", "себя", "себе", "собой", "мой", "моя", "мое", "мои", "моего", "моей", "моих",
    "моим", "моими", "мою", "моем", "твой", "твоя", "твое", "твои", "твоего", "твоей", "твоих", "твою",
    "твоим", "свой", "своя", "свое", "свои", "своего", "своей", "своих", "свою", "своим", "своими", "наш",
    "наша", "наше", "наши", "нашего", "нашей", "наших", "нашу", "нашем", "ваш", "ваша", "ваше", "ваши",
    "этот", "эта", "это", "эти", "этого", "этой", "этих", "этим", "этому", "этом", "эту", "тот", "та",
    "то", "те", "того", "той", "тех", "тем", "том", "ту", "весь", "вся", "все", "всего", "всей", "всех",
    "всем", "всеми", "всю", "сам", "сама", "само", "сами", "самый", "самая", "самое", "самые", "самым",
    "самого", "самому", "самом", "самую",
    "самой", "самых", "кто", "что", "чем", "чему", "кого", "кому", "какой", "какая", "какое", "какие",
    "каких", "какую", "каким", "каком", "чей", "чья", "чье", "чьи", "который", "которая", "которое",
    "которые", "которых", "котором", "которой", "которую", "такой", "такая", "такое", "такие", "таких",
    "такую", "каждый", "каждая", "каждое", "каждые", "каждую", "каждого", "каждой", "другой", "другая",
    "другое", "другие", "других", "нибудь", "ничего", "никто", "нечего", "что-то", "кто-то", "где-то",
    "когда-то", "как-то",
    "что-нибудь", "кто-нибудь", "где-нибудь", "когда-нибудь", "как-нибудь", "куда-нибудь", "какой-нибудь",
    "какая-нибудь", "какое-нибудь", "какие-нибудь", "какую-нибудь",
    // conjunctions, particles, adverbs of every topic
    "и", "а", "но", "или", "да", "нет", "не", "ни", "же", "ли", "бы", "вот", "как", "так", "там", "тут",
    "где", "когда", "куда", "откуда", "почему", "зачем", "если", "чтобы", "потому", "поэтому", "тоже",
    "также", "только", "уже", "еще", "даже", "очень", "просто", "вообще", "конечно", "наверное", "может",
    "можно", "нужно", "надо", "нельзя", "ведь", "вдруг", "раз", "потом", "тогда", "теперь", "сейчас",
    "всегда", "никогда", "иногда", "часто", "редко", "здесь", "много", "мало", "немного", "больше",
    "меньше", "лучше", "хуже", "почти", "совсем", "ну", "ладно", "хорошо", "пожалуйста", "разве", "именно",
    "вместе", "сколько", "столько", "хотя", "пока", "лишь", "чуть", "слишком", "довольно", "какой-то",
    "какая-то", "какое-то", "какие-то", "сегодня", "завтра", "вчера", "обычно", "правда", "давай",
    "давайте", "кажется", "весьма", "вроде", "по-моему", "по-твоему", "например", "дела", "дело",
    // prepositions
    "без", "для", "из", "за", "на", "над", "под", "про", "при", "через", "после", "перед", "между",
    "около", "возле", "кроме", "среди", "от", "до", "по", "со", "во", "ко", "об", "обо", "у", "в", "с",
    "к", "о",
    // verbs of every topic
    "быть", "есть", "был", "была", "было", "были", "будет", "буду", "будешь", "будем", "будут", "хочу",
    "хочешь", "хочет", "хотим", "хотят", "хотел", "хотела", "хотелось", "хочется", "могу", "можешь",
    "мог", "могла", "могут", "знать", "знаю", "знаешь", "знает", "знала", "знал", "думать", "думаю",
    "думаешь", "думает", "думала", "думал", "сказать", "скажи", "расскажи", "расскажу", "говорить",
    "говоришь", "говорю", "делать", "делаю", "делаешь", "делает", "бывает", "бывают", "люблю", "любишь",
    "любит", "любим", "любите", "любят", "любила", "любил", "нравится", "нравятся", "нравилось",
    "нравилась", "умею", "умеешь", "умеет", "уметь", "считаешь", "считаю", "кажешься",
};

// Endings the stripper takes off, longest tried first.
constexpr const char* kEndings[] = {
    "ешь", "ишь", "ете", "ите", "ами", "ями", "ьми", "ого", "его", "ому", "ему", "ыми", "ими",
    "ам",  "ям",  "ах",  "ях",  "ов",  "ев",  "ей",  "ой",  "ом",  "ем",  "ий",  "ый",
    "ая",  "яя",  "ое",  "ее",  "ие",  "ые",  "ую",  "юю",  "ым",  "им",  "ых",  "их",
    "ою",  "ею",  "ью",  "ию",  "ия",  "ии",  "ья",  "ье",  "ть",  "ти",  "ет",  "ит",
    "ут",  "ют",  "ат",  "ят",  "ла",  "ло",  "ли",  "а",   "я",   "о",   "е",   "у",
    "ю",   "ы",   "и",   "ь",   "й",
};

// The steps depend on their order: upper-casing works on CP1251 text, and only its result is
// turned into CP866. Word splitting and list look-ups expect text in this form.
std::string prepared(std::string_view utf8) {
  return text::cp1251_to_cp866(text::latin_upper(text::CONVRB(text::utf8_to_cp1251(utf8))));
}

bool is_word_byte(unsigned char ch) {
  // 0x80 to 0x9F are the Russian capitals of CP866. Lower-case letters lie outside these ranges,
  // so unprepared text would fall apart into wrong words.
  return (ch >= 0x80 && ch <= 0x9F) || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-';
}

const std::vector<std::string>& endings() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> v;
    for (const char* e : kEndings) v.push_back(prepared(e));
    // The longest ending has to come first because without_ending takes the first that fits. The
    // order among endings of one length does not matter, since a word can end in only one of them.
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    return v;
  }();
  return list;
}

std::string_view without_ending(std::string_view w) {
  // Takes off one ending at most. An ending that would leave fewer than 3 letters is passed over
  // for a shorter one: УШАМИ cannot lose АМИ, so it loses only И and becomes УШАМ.
  for (const std::string& e : endings())
    if (w.size() >= e.size() + kShortestStem && text::ends_with(w, e)) return w.substr(0, w.size() - e.size());
  return w;
}

bool is_consonant(char ch) {
  static const std::string vowels_and_signs = prepared("аеиоуыэюяьъ") + "E";
  const auto b = static_cast<unsigned char>(ch);
  // Й counts as a consonant, as it is not in the list above; Latin letters, digits and the hyphen
  // fall outside the range and do not.
  return b >= 0x80 && b <= 0x9F && vowels_and_signs.find(ch) == std::string::npos;
}

// The stem without a fleeting О or Е before its last consonant (КОШЕК and
// КОШК, ПЕСЕН and ПЕСН, ВЕТЕР and ВЕТР), or the stem itself.
std::string without_fleeting_vowel(std::string_view s) {
  static const std::string o_e = prepared("ое");
  std::string t(s);
  const std::size_t n = t.size();
  // The vowel must stand between two consonants, and the stem needs 4 letters so that 3 are left
  // after the cut. The length test comes first because it also keeps the index n - 3 in range.
  if (n >= kShortestStem + 1 && is_consonant(t[n - 1]) && o_e.find(t[n - 2]) != std::string::npos &&
      is_consonant(t[n - 3]))
    t.erase(n - 2, 1);
  return t;
}

// `slack`: letters the longer may have beyond a shorter stem of 3 letters.
bool stems_meet(std::string_view a, std::string_view b, std::size_t slack) {
  const std::string_view shorter = a.size() <= b.size() ? a : b;
  const std::string_view longer = a.size() <= b.size() ? b : a;
  // For stems of equal length this prefix test is a test for equality. Stems under 3 letters meet
  // nothing, not even themselves.
  if (shorter.size() < kShortestStem || !text::begins_with(longer, shorter)) return false;
  // From 4 letters on, the longer stem may go on for any length. With 3 letters and a slack of 1,
  // ИГР meets ИГРА but not ИГРУШ, which has two letters more.
  return shorter.size() >= 4 || longer.size() - shorter.size() <= slack;
}

// The words of a prepared text; a hyphen joins words only between letters.
std::vector<std::string_view> words_of(std::string_view s) {
  // The words are views into s, so the text must outlive the list.
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (!is_word_byte(static_cast<unsigned char>(s[i])) || s[i] == '-')) ++i;
    std::size_t j = i;
    while (j < s.size() && is_word_byte(static_cast<unsigned char>(s[j]))) ++j;
    // Leading hyphens were skipped above and trailing ones are cut below: "-КТО-ТО-" gives КТО-ТО,
    // and a dash standing alone gives no word.
    std::string_view w = s.substr(i, j - i);
    while (!w.empty() && w.back() == '-') w.remove_suffix(1);
    if (!w.empty()) words.push_back(w);
    i = j;
  }
  return words;
}

}  // namespace

PlainStems::PlainStems() {
  for (const char* w : kFunctionWords) function_words_.push_back(prepared(w));
  // content_stems looks words up by binary search, which needs this order.
  std::sort(function_words_.begin(), function_words_.end());
}

std::string PlainStems::stem(std::string_view w) {
  // The reflexive ending stands after the verb's own ending and has to go first. КАТАЕТСЯ loses СЯ
  // and then ЕТ, КАТАТЬСЯ loses СЯ and then ТЬ, and both become КАТА.
  static const std::string reflexive[] = {prepared("ся"), prepared("сь")};
  for (const std::string& r : reflexive)
    if (w.size() >= r.size() + kShortestStem && text::ends_with(w, r)) {
      w.remove_suffix(r.size());
      break;
    }
  return std::string(without_ending(w));
}

std::vector<std::string> PlainStems::content_stems(std::string_view utf8) const {
  std::vector<std::string> stems;
  // Kept in a local variable because the words below point into it.
  const std::string text = prepared(utf8);
  for (const std::string_view w : words_of(text)) {
    if (w.size() < kShortestStem) continue;
    // The whole word is looked up before its ending is cut, since the list holds full forms; a
    // hyphenated word is one entry, such as КТО-ТО.
    if (std::binary_search(function_words_.begin(), function_words_.end(), w)) continue;
    std::string s = stem(w);
    // A stem repeated in the text is kept once, so a word said twice cannot count as two shared
    // stems.
    if (std::find(stems.begin(), stems.end(), s) == stems.end()) stems.push_back(std::move(s));
  }
  return stems;
}

bool PlainStems::agree(std::string_view a, std::string_view b) {
  if (stems_meet(a, b, 1)) return true;
  const std::string a2 = without_fleeting_vowel(a), b2 = without_fleeting_vowel(b);
  // The second try counts only if a vowel was really taken out. Its slack is 0 because the cut
  // already brings stems closer: КОТОР becomes КОТР, one letter longer than КОТ, and a slack of 1
  // would join them.
  return (a2.size() != a.size() || b2.size() != b.size()) && stems_meet(a2, b2, 0);
}

int PlainStems::agreeing(const std::vector<std::string>& from, const std::vector<std::string>& with) {
  // Counts stems of the first list only, so swapping the lists can change the result: one stem of
  // the second may agree with several of the first.
  return static_cast<int>(std::count_if(from.begin(), from.end(), [&](const std::string& f) {
    return std::any_of(with.begin(), with.end(), [&](const std::string& w) { return agree(f, w); });
  }));
}

std::string same_words_key(std::string_view utf8) {
  std::string key = prepared(text::trim(utf8));
  std::string folded;
  for (const char ch : key) {
    const bool blank = ch == ' ' || ch == '\t';
    // Drops a blank at the start or after another blank, so a run of spaces and tabs becomes one
    // space.
    if (blank && (folded.empty() || folded.back() == ' ')) continue;
    folded += blank ? ' ' : ch;
  }
  // The space is in the set so that "ДА !" and "ДА" give the same key. Marks inside the text stay
  // and still tell two texts apart; a text of marks alone gives an empty key.
  while (!folded.empty() && std::string_view(" .!?,;:").find(folded.back()) != std::string_view::npos)
    folded.pop_back();
  return folded;
}

bool is_question(std::string_view utf8) {
  // Closing marks are taken off until something else ends the text, so "Что?!" and "Правда? )" are
  // questions. A text with nothing left is not.
  std::string_view t = text::trim(utf8);
  while (!t.empty() && (t.back() == '!' || t.back() == '.' || t.back() == ' ' || t.back() == ')')) t.remove_suffix(1);
  return !t.empty() && t.back() == '?';
}

}  // namespace vorna::quality
