#include "quality/turn_judgement.h"

#include <algorithm>
#include <vector>

#include "text/codepage.h"

namespace vorna::quality {
namespace {

using text::operator""_866;

// Upper-case words of a UTF-8 text in CP866, punctuation dropped.
std::vector<std::string> upper_words(std::string_view utf8) {
  std::vector<std::string> words;
  std::string w;
  for (const char ch : same_words_key(utf8) + " ") {
    const auto b = static_cast<unsigned char>(ch);
    if ((b >= 0x80 && b <= 0x9F) || (b >= 'A' && b <= 'Z')) {
      w += ch;
    } else if (!w.empty()) {
      words.push_back(std::move(w));
      w.clear();
    }
  }
  return words;
}

bool listed(const std::vector<std::string>& list, const std::string& w) {
  return std::find(list.begin(), list.end(), w) != list.end();
}

std::vector<std::string> prepared_list(std::initializer_list<const char*> utf8) {
  std::vector<std::string> v;
  for (const char* w : utf8) v.push_back(same_words_key(w));
  return v;
}

// Words that turn a question to the person.
bool addresses_the_person(const std::vector<std::string>& words) {
  static const std::vector<std::string> you = prepared_list(
      {"ты", "тебя", "тебе", "тобой", "твой", "твоя", "твое", "твоё", "твои", "твоего", "твоей", "твоему",
       "твою", "твоих", "твоим", "твоими", "твоем", "твоём", "вы", "вас", "вам", "вами", "ваш", "ваша", "ваше",
       "ваши", "вашего", "вашей", "вашему", "вашу", "ваших", "вашим", "вашими", "вашем"});
  return std::any_of(words.begin(), words.end(), [](const std::string& w) { return listed(you, w); });
}

// The questions of an answer that are put to the person: the one that ends
// it, and any other that addresses the person. A question she puts in her
// own words and answers at once ("Кто меня создал? Люди, которые ...") is
// part of her statement, not a question to the person. Each is given as its
// upper-case words.
std::vector<std::vector<std::string>> questions_to_the_person(std::string_view answer) {
  std::vector<std::vector<std::string>> asked;
  const bool ends_asking = is_question(answer);
  std::size_t start = 0, last_question = std::string_view::npos;
  for (std::size_t i = 0; i < answer.size(); ++i)
    if (answer[i] == '?') last_question = i;
  for (std::size_t i = 0; i < answer.size(); ++i) {
    if (answer[i] != '?' && answer[i] != '.' && answer[i] != '!') continue;
    const std::string_view sentence = answer.substr(start, i - start);
    start = i + 1;
    if (answer[i] != '?') continue;
    std::vector<std::string> words = upper_words(sentence);
    if ((ends_asking && i == last_question) || addresses_the_person(words)) asked.push_back(std::move(words));
  }
  return asked;
}

// The phrase's question handed back: a question put to the person whose words
// (function words too) are, two in three or more and at least two, words of
// the phrase ("Что ты обычно ешь на завтрак?" to "Что ты любишь есть на
// завтрак?").
bool asks_the_phrase_back(std::string_view phrase, std::string_view answer) {
  const std::vector<std::string> said = upper_words(phrase);
  for (const std::vector<std::string>& asked : questions_to_the_person(answer)) {
    const auto matched =
        std::count_if(asked.begin(), asked.end(), [&](const std::string& w) { return listed(said, w); });
    if (matched >= 2 && 3 * matched >= 2 * static_cast<long>(asked.size())) return true;
  }
  return false;
}

}  // namespace

bool speaks_as_a_man(std::string_view utf8) {
  static const std::string I = "Я"_866;
  static const std::string L = "Л"_866, LSYA = "ЛСЯ"_866;
  static const std::vector<std::string> in_between = prepared_list(
      {"не", "же", "тоже", "уже", "еще", "бы", "ведь", "вот", "так", "очень", "всегда", "никогда", "иногда",
       "часто", "давно", "недавно", "вчера", "сегодня", "тогда", "однажды", "раньше", "только", "просто",
       "сейчас", "сразу", "и", "там", "тут", "здесь", "вообще", "правда", "всего", "лишь"});
  static const std::vector<std::string> masculine = prepared_list(
      {"рад", "должен", "готов", "уверен", "согласен", "сам", "занят", "счастлив", "доволен", "благодарен",
       "знаком", "прав", "жив", "здоров", "один", "спокоен", "влюблен", "обязан", "нужен", "голоден",
       "способен", "мог", "смог", "помог", "лег", "лёг", "шел", "пришел", "ушел", "нашел", "пошел", "вырос",
       "привык", "замерз", "принес", "умер"});
  const std::vector<std::string> words = upper_words(utf8);
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] != I) continue;
    std::size_t j = i + 1;
    while (j < words.size() && j <= i + 3 && listed(in_between, words[j])) ++j;
    if (j >= words.size()) continue;
    const std::string& w = words[j];
    if (listed(masculine, w)) return true;
    if (w.size() >= 3 && (text::ends_with(w, L) || text::ends_with(w, LSYA))) return true;
  }
  return false;
}

bool restates(const PlainStems& stems, std::string_view answer, std::string_view earlier) {
  if (same_words_key(answer) == same_words_key(earlier)) return true;
  const std::vector<std::string> a = stems.content_stems(answer);
  const int shared = PlainStems::agreeing(a, stems.content_stems(earlier));
  return shared >= 2 && 2 * shared > static_cast<int>(a.size());
}

TurnJudgement judge_turn(const PlainStems& stems, std::string_view phrase, std::string_view answer,
                         const std::string* previous) {
  TurnJudgement j;
  const std::vector<std::string> p = stems.content_stems(phrase);
  const std::vector<std::string> a = stems.content_stems(answer);
  j.links = PlainStems::agreeing(p, a);
  j.phrase_stems = static_cast<int>(p.size());
  if (previous) j.previous_links = PlainStems::agreeing(stems.content_stems(*previous), a);

  const int own = PlainStems::agreeing(a, p);  // the answer's stems that are the phrase's
  const bool same_words = same_words_key(answer) == same_words_key(phrase);
  j.question = is_question(phrase);
  const bool asks_the_person = !questions_to_the_person(answer).empty();
  j.echo = same_words || (own >= 2 && 2 * own > static_cast<int>(a.size())) ||
           (j.question && asks_the_person &&
            ((own >= 1 && 2 * own > static_cast<int>(a.size())) || asks_the_phrase_back(phrase, answer)));
  // A statement about something else answers nothing; a question without a
  // content word of its own ("Как дела?") takes any statement.
  j.answered = j.question && !asks_the_person && !j.echo && (j.links > 0 || p.empty());
  j.lag = previous && j.previous_links > j.links;
  const std::string key = same_words_key(answer);
  j.persona_break = key.empty() || speaks_as_a_man(answer);
  return j;
}

}  // namespace vorna::quality
