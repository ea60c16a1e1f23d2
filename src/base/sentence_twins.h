// No sentence stored twice: the prepared text of every sentence the base
// holds, so that learning can tell a phrase already there in one lookup.
//
// A text is prepared as the learning prepares a phrase before storing it
// (twin_key): upper case and CONVRB's letters, runs of blanks folded to one,
// blanks at either end dropped, and one final "." dropped unless the text
// ends in "..." (the imports store a sentence without its full stop, a
// conversation stores it as typed). Two texts with the same key are twins.
//
// Owns the keys of sentences 1..known() of NSENT with how many sentences
// hold each (an old base may hold twins; forgetting one leaves the other).
// Built on first use from NSENT + SENT, then kept up to date by this copy's
// own stores (stored()) and by reading what other copies appended since
// (NSENT grown past known()), before every lookup. A forgotten sentence
// counts for nothing. Two copies storing the same new phrase in the same
// instant can still both store it: the lookup is not made under NSENT's
// append lock. The answer choice passes over the second all the same.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace vorna {

struct Context;

// The key of a text in window text (CP1251, as typed or as an archive shows
// it), and of one in the storage code page (CP866, as stored plain).
std::string twin_key(std::string_view window_text);
std::string twin_key_of_stored(std::string_view cp866_text);

class SentenceTwins {
 public:
  // Whether a sentence whose key is `key` stands in the base now (another
  // copy's included). REQUIRES: the base is open (NSENT, st.IFSENT).
  bool holds(Context& c, const std::string& key);
  // This copy has just stored sentence `number` with key `key`.
  void stored(Context& c, long number, const std::string& key);
  // This copy has forgotten sentence `number`, whose key was `key`.
  void forgotten(long number, const std::string& key);
  // Sentences read into the keys so far.
  long known() const { return known_; }

 private:
  // Reads the sentences NSENT holds beyond known_.
  void catch_up(Context& c);

  std::unordered_map<std::string, int> count_of_key_;
  long known_ = 0;
  long long known_end_ = 0;  // end offset of sentence known_ in SENT
};

}  // namespace vorna
