/*
 * Recognises Russian greetings, thanks and goodbyes in text, builds conversations that end in such
 * a phrase, and counts how often the last answer returned the courtesy. Patterns and texts pass
 * through the same splitter, so they are compared in one normal form, and the kinds found are
 * or-ed into a mask. The mask parts courteous phrases from filler and gives each conversation its
 * name. Once the conversations have been played, the tally reads kind and turn back from that
 * name, so builder and tally must agree on its format.
 */
#include "quality/courtesy.h"

#include <algorithm>
#include <tuple>

#include "quality/plain_stems.h"
#include "text/codepage.h"

namespace vorna::quality {
namespace {

// The words of a text (CP866 upper case), with "" standing for each mark
// that ends a clause (, . ! ? ; : )), so that "пока" can be told from "пока
// не знаю". A hyphen only parts words (пока-пока).
std::vector<std::string> words_and_stops(std::string_view utf8) {
  std::vector<std::string> out;
  std::string w;
  // A word is stored only when a character outside it arrives, so the added space flushes the last
  // one.
  for (const char ch : same_words_key(utf8) + " ") {
    const auto b = static_cast<unsigned char>(ch);
    if ((b >= 0x80 && b <= 0x9F) || (b >= 'A' && b <= 'Z')) {
      w += ch;
      continue;
    }
    if (!w.empty()) out.push_back(std::move(w)), w.clear();
    // The word before the mark is already stored, so the empty entry follows it: "пока, друг"
    // gives ПОКА, "", ДРУГ. Pattern words are not empty, so a sequence cannot match across a mark.
    if (std::string_view(",.!?;:)").find(ch) != std::string_view::npos) out.emplace_back();
  }
  return out;
}

struct Sequence {
  Courtesy kind;
  std::vector<std::string> words;  // CP866 upper case; a final "*" matches any ending
  bool at_clause_end = false;      // the last word ends a clause (or repeats)
};

std::vector<Sequence> make_sequences() {
  struct Written {
    Courtesy kind;
    const char* words;
    bool at_clause_end;
  };
  static const Written written[] = {
      {kGoodbye, "пока", true},          {kGoodbye, "до свидания", false},  {kGoodbye, "до свиданья", false},
      {kGoodbye, "до завтра", false},    {kGoodbye, "до встречи", false},   {kGoodbye, "до скорого", false},
      {kGoodbye, "до связи", false},     {kGoodbye, "спокойной ночи", false}, {kGoodbye, "доброй ночи", false},
      {kGoodbye, "сладких снов", false}, {kGoodbye, "увидимся", false},     {kGoodbye, "прощай*", false},
      {kGoodbye, "мне пора", false},     {kGoodbye, "пора спать", false},   {kGoodbye, "пора идти", false},
      {kGoodbye, "пойду", false},        {kGoodbye, "побегу", false},       {kGoodbye, "всего доброго", false},
      {kGoodbye, "всего хорошего", false}, {kGoodbye, "счастливо", false},
      {kThanks, "спасибо", false},       {kThanks, "благодар*", false},
      {kGreeting, "привет*", false},     {kGreeting, "здравствуй*", false}, {kGreeting, "добрый вечер", false},
      {kGreeting, "добрый день", false}, {kGreeting, "доброе утро", false},
      {kThanksReply, "пожалуйста", false}, {kThanksReply, "не за что", false}, {kThanksReply, "рада", false},
  };
  std::vector<Sequence> out;
  for (const Written& w : written) {
    Sequence s{w.kind, {}, w.at_clause_end};
    for (std::string& word : words_and_stops(w.words))
      if (!word.empty()) s.words.push_back(std::move(word));
    // The splitter drops the asterisk as a non-letter, so it is put back here. back() needs a word
    // to exist: each table entry must hold at least one.
    if (std::string_view(w.words).back() == '*') s.words.back() += '*';
    out.push_back(std::move(s));
  }
  return out;
}

bool word_matches(const std::string& pattern, const std::string& word) {
  if (!pattern.empty() && pattern.back() == '*') return text::begins_with(word, pattern.substr(0, pattern.size() - 1));
  return word == pattern;
}

}  // namespace

unsigned courtesy_kinds(std::string_view utf8) {
  static const std::vector<Sequence> sequences = make_sequences();
  const std::vector<std::string> words = words_and_stops(utf8);
  unsigned kinds = 0;
  for (const Sequence& s : sequences) {
    // Adding to i, rather than subtracting from words.size(), keeps the unsigned bound right when
    // the text is shorter than the sequence.
    for (std::size_t i = 0; i + s.words.size() <= words.size(); ++i) {
      bool same = true;
      for (std::size_t k = 0; k < s.words.size() && same; ++k) same = word_matches(s.words[k], words[i + k]);
      if (!same) continue;
      const std::size_t next = i + s.words.size();
      // In "пока не знаю, пока" the first ПОКА is refused because НЕ follows it; the search goes
      // on and accepts the last one, which ends the text.
      if (s.at_clause_end && next < words.size() && !words[next].empty() && words[next] != words[next - 1]) continue;
      kinds |= s.kind;
      break;
    }
  }
  return kinds;
}

bool courtesy_met(unsigned phrase_kinds, std::string_view answer_utf8) {
  const unsigned answer = courtesy_kinds(answer_utf8);
  return ((phrase_kinds & kGoodbye) && (answer & kGoodbye)) || ((phrase_kinds & kGreeting) && (answer & kGreeting)) ||
         ((phrase_kinds & kThanks) && (answer & (kThanks | kThanksReply | kGoodbye)));
}

const std::vector<int>& courtesy_turns() {
  static const std::vector<int> turns = {1, 5, 10, 15, 20};
  return turns;
}

namespace {

// The order of the tests puts a mixed phrase in one tally row: mask 6, thanks and goodbye, counts
// as goodbye, though courtesy_met accepts an answer to either.
const char* kind_name(unsigned kinds) {
  if (kinds & kGoodbye) return "goodbye";
  if (kinds & kThanks) return "thanks";
  return "greeting";
}

}  // namespace

std::vector<DevConversation> courtesy_conversations(const std::vector<DevConversation>& set) {
  std::vector<std::vector<DevPhrase>> others(set.size());  // per conversation, the phrases of no courtesy
  std::vector<DevPhrase> courteous;
  for (std::size_t k = 0; k < set.size(); ++k)
    for (const DevPhrase& p : set[k].phrases) {
      if (courtesy_kinds(text::cp1251_to_utf8(p.text)) != 0) courteous.push_back(p);
      else others[k].push_back(p);
    }
  long filler_phrases = 0;
  for (const auto& o : others) filler_phrases += static_cast<long>(o.size());

  std::vector<DevConversation> out;
  for (std::size_t i = 0; i < courteous.size(); ++i) {
    const unsigned kinds = courtesy_kinds(text::cp1251_to_utf8(courteous[i].text));
    for (const int turn : courtesy_turns()) {
      DevConversation c{std::string(kind_name(kinds)) + "@" + std::to_string(turn), {}};
      // With 3 filler phrases and turn 5, the four earlier places take all three and then the
      // first again. Without the filler_phrases test the loop would never end when there is no
      // filler.
      for (std::size_t k = i % set.size(); filler_phrases > 0 && static_cast<int>(c.phrases.size()) < turn - 1;
           k = (k + 1) % set.size())
        for (const DevPhrase& p : others[k])
          if (static_cast<int>(c.phrases.size()) < turn - 1) c.phrases.push_back(p);
      c.phrases.push_back(courteous[i]);
      out.push_back(std::move(c));
    }
  }
  return out;
}

std::vector<CourtesyTally> tally_courtesy(const std::vector<ConversationResult>& results) {
  std::vector<CourtesyTally> tallies;
  for (const ConversationResult& r : results) {
    if (r.turns.empty()) continue;
    const std::size_t at = r.name.find('@');
    const std::string kind = r.name.substr(0, at);
    // "goodbye@10" splits into "goodbye" and 10; a name without "@" is kept whole with turn 0.
    // std::stoi throws when no number follows the "@".
    const int turn = at == std::string::npos ? 0 : std::stoi(r.name.substr(at + 1));
    auto it = std::find_if(tallies.begin(), tallies.end(),
                           [&](const CourtesyTally& t) { return t.kind == kind && t.turn == turn; });
    if (it == tallies.end()) it = tallies.insert(tallies.end(), {kind, turn, 0, 0});
    // Only the last turn is judged, because courtesy_conversations puts the courtesy phrase there.
    const TurnResult& last = r.turns.back();
    ++it->played;
    it->met += courtesy_met(courtesy_kinds(last.phrase), last.answer);
  }
  // Turns compare as numbers, so 5 comes before 10 within a kind.
  std::sort(tallies.begin(), tallies.end(),
            [](const CourtesyTally& a, const CourtesyTally& b) { return std::tie(a.kind, a.turn) < std::tie(b.kind, b.turn); });
  return tallies;
}

}  // namespace vorna::quality
