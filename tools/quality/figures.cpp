/*
 * Sums per-turn judgements into counts, turns the counts into the figures a limit can name, and
 * checks them against a limits file. The tally functions differ only in the conversations they
 * mark as chosen; tally_of does the summing for both. parse_limits accepts only names from
 * figure_names, and broken_limits relies on that when it asks Figures::value for each figure.
 */
#include "quality/figures.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>

#include "text/codepage.h"

namespace vorna::quality {
namespace {

// A share of nothing is 0, so a run without questions or without second turns does not divide by
// zero.
double percent(long part, long whole) { return whole > 0 ? 100.0 * static_cast<double>(part) / whole : 0.0; }

}  // namespace

const std::vector<std::string>& figure_names() {
  // Keep this list in step with Figures::value: a name that stands only here would pass
  // parse_limits and then be judged as 0.
  static const std::vector<std::string> names = {"on_topic", "single_word",  "echo",    "questions_answered",
                                                 "lag",      "shared_across", "repeats", "persona",
                                                 "stored_phrases"};
  return names;
}

bool Figures::value(std::string_view name, double& out) const {
  if (name == "on_topic") out = percent(on_topic, turns);
  else if (name == "single_word") out = percent(single_word, turns);
  else if (name == "echo") out = percent(echo, turns);
  else if (name == "questions_answered") out = percent(answered, questions);
  else if (name == "lag") out = percent(lag, lag_turns);
  else if (name == "shared_across") out = percent(shared_across, turns);
  else if (name == "repeats") out = static_cast<double>(repeats);
  else if (name == "persona") out = static_cast<double>(persona);
  else if (name == "stored_phrases") out = static_cast<double>(stored_phrases);
  else return false;
  return true;
}

namespace {

Figures tally_of(const std::vector<ConversationResult>& results, const std::vector<bool>& chosen);

}  // namespace

Figures tally(const std::vector<ConversationResult>& results, int conversation) {
  // A negative index chooses all conversations. An index past the end chooses none and gives a
  // tally of zeros.
  std::vector<bool> chosen(results.size(), conversation < 0);
  if (conversation >= 0 && static_cast<std::size_t>(conversation) < results.size()) chosen[conversation] = true;
  return tally_of(results, chosen);
}

Figures tally_kind(const std::vector<ConversationResult>& results, const std::string& kind) {
  std::vector<bool> chosen(results.size());
  // The dash belongs to the test, so the kind "her" does not take in a conversation named
  // "hero-1".
  for (std::size_t k = 0; k < results.size(); ++k) chosen[k] = text::begins_with(results[k].name, kind + "-");
  return tally_of(results, chosen);
}

std::vector<std::string> conversation_kinds(const std::vector<ConversationResult>& results) {
  std::vector<std::string> kinds;
  for (const ConversationResult& r : results) {
    // Only the first dash counts: "her-cat-2" is of the kind "her". A name without a dash, or one
    // that begins with it, has no kind.
    const std::size_t dash = r.name.find('-');
    if (dash == std::string::npos || dash == 0) continue;
    const std::string kind = r.name.substr(0, dash);
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
  }
  return kinds;
}

namespace {

Figures tally_of(const std::vector<ConversationResult>& results, const std::vector<bool>& chosen) {
  // Filled from all conversations before the choice is applied, so a tally of one conversation
  // still sees answers it shares with the others. The set holds a conversation once, however often
  // the answer came up in it.
  std::map<std::string, std::set<std::size_t>> given_in;  // answer -> conversations
  for (std::size_t k = 0; k < results.size(); ++k)
    for (const TurnResult& t : results[k].turns) given_in[t.answer].insert(k);

  Figures f;
  for (std::size_t k = 0; k < results.size(); ++k) {
    if (!chosen[k]) continue;
    for (std::size_t i = 0; i < results[k].turns.size(); ++i) {
      const TurnResult& t = results[k].turns[i];
      const TurnJudgement& j = t.judgement;
      ++f.turns;
      // Flags add 0 or 1. A turn with exactly one link counts here and in single_word, so
      // single_word never exceeds on_topic.
      f.on_topic += j.links >= 1;
      f.single_word += j.links == 1;
      f.echo += j.echo;
      f.questions += j.question;
      f.answered += j.answered;
      // The first turn of a conversation has no previous phrase and stays out of the base for lag.
      f.lag_turns += i > 0;
      f.lag += j.lag;
      f.shared_across += given_in[t.answer].size() > 1;
      f.repeats += t.repeated;
      f.persona += j.persona_break;
      f.variants += t.variant;
      f.stored_phrases += t.phrase_stored;
      f.random += t.random_share;
    }
  }
  return f;
}

}  // namespace

std::vector<Limit> parse_limits(std::string_view all, const std::string& file_name) {
  std::vector<Limit> limits;
  for (const auto& [number, raw] : text::numbered_lines(all)) {
    const std::string_view line = text::trim(raw);
    if (line.empty() || line.front() == '#') continue;
    const std::string where = file_name + ":" + std::to_string(number) + ": ";
    Limit l;
    l.line = number;
    // ">=" is looked for first; "<=" is tried only when it is missing, and only then does at_least
    // turn false.
    std::size_t op = line.find(">=");
    if (op == std::string_view::npos) {
      op = line.find("<=");
      l.at_least = false;
    }
    if (op == std::string_view::npos)
      throw std::runtime_error(where + "expected \"<figure> >= <value>\" or \"<figure> <= <value>\"");
    l.figure = std::string(text::trim(line.substr(0, op)));
    if (std::find(figure_names().begin(), figure_names().end(), l.figure) == figure_names().end())
      throw std::runtime_error(where + "no figure is called \"" + l.figure + "\"");
    const std::string number_text(text::trim(line.substr(op + 2)));
    std::size_t used = 0;
    try {
      // stod stops at the first character it cannot use, so "80%" sets used to 2 of 3 characters
      // and is refused below. Text it cannot read or a value out of range throws, and used = 0
      // leads to the same report.
      l.value = std::stod(number_text, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    // The test for empty text is needed because used and the size would both be 0 and look like a
    // full match.
    if (number_text.empty() || used != number_text.size())
      throw std::runtime_error(where + "\"" + number_text + "\" is not a number");
    limits.push_back(l);
  }
  return limits;
}

std::string broken_limits(const Figures& f, const std::vector<Limit>& limits) {
  std::string report;
  for (const Limit& l : limits) {
    double v = 0;
    // The result can be ignored for limits from parse_limits, which has already refused unknown
    // names.
    f.value(l.figure, v);
    // Figures are printed to one decimal: judge them as printed.
    const double shown = static_cast<double>(static_cast<long long>(v * 10 + 0.5)) / 10;
    // With a limit of >= 80, a share of 79.96 becomes 800 tenths, is shown as 80.0 and passes;
    // 79.94 becomes 799 tenths, is shown as 79.9 and is reported.
    if (l.at_least ? shown >= l.value : shown <= l.value) continue;
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s is %.1f, the limit is %s %.1f\n", l.figure.c_str(), shown,
                  l.at_least ? ">=" : "<=", l.value);
    report += buf;
  }
  return report;
}

}  // namespace vorna::quality
