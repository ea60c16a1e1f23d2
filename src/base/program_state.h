// The program state: the named program-wide values that start-up creates and
// every routine of the core reads or sets by name (one object, passed by
// reference; no globals). Text values are CP866 bytes unless noted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/modes.h"
#include "base/reference_cache.h"
#include "base/sentence_twins.h"
#include "base/use_counts.h"
#include "base/weight_table.h"
#include "text/stop_list.h"

namespace vorna {

// The engine's settings from the single CONST record, read once by OPENALL
// (the window program never writes them).
struct ConstSettings {
  std::string KOD;  // stored bytes, trailing blanks kept ("ZAKOD" must equal exactly)
  long ISHSENT = 1, IVES1 = 0, IVESTR1 = 0, IVESTR2 = 0, IOMON = 0, IVESTRAD = 0,
       IVESPRI = 0, IVESPAR = 0, IVESVOPR = 0, IVESDL = 0, OCVIH = 0;
};

// One weight added to a stored sentence by the weighting, as told to a
// listener that explains answers afterwards (the quality tool's --why). The
// views live only for the call.
struct WeightGain {
  long sentence = 0;
  long long gain = 0;          // what was added (after every divisor)
  std::string_view entry;      // the word-array stem that reached the sentence (CP866)
  std::string_view looked_up;  // the prefix of it that was sought in REF
  long entry_weight = 0;       // the entry's IVES
  bool whole_word = false;     // the entry's whole-word flag
  bool own_phrase = false;     // weighed by the program's own phrase
  long use_count = 0;          // KOLISP of the sentence
};

struct ProgramState {
  ProgramState();

  std::string SENTIN;     // phrase of the current turn, upper case
  std::string SENTINMAL;  // phrase as handed to the engine: the body to store
  bool IESTIND = false;   // every index file was found at start-up
  bool IDOB = false;      // learn-this-phrase flag of the sentence in analysis
  bool IRAZRSAM = false;  // base was not marked in use: SAMOOB is open
  int IVESKOR = 0;        // bonus of every word match, never changed
  static constexpr int KASL = 1700;  // capacity of the word array
  std::string OTVETD;     // last answer line shown (CP1251)
  int LWORDMIN = 3;
  int PIBLMAX = 0, PIMAX = 0;  // runner-up of the last maximum search
  Gender POLCHEL = Gender::kUnknown;
  std::string VERSDIAL = "5.3";
  std::string SRAZD;      // the 24 word separators
  Direction IOTV = Direction::kIncoming;
  std::string SYM1310 = "\r\n";
  long NOMFR = 0;         // phrases answered
  DialogueMode IDIAL = DialogueMode::kConversation;
  int IFSENT = -1;        // raw handle of SENT
  int KOLF = 0;           // slots of a REFC record
  double ISENT = 1;       // turn factor
  long KPAR = 0;
  std::vector<int> MPAR;  // word-pair marks, index = PARW record number (0 unused)
  long LASTNAC = 0;       // sentences at start-up: size of the weight table
  WeightTable weights;    // MSENTnnn blocks, KOLBL, KSENTnnn
  ConstSettings settings;
  bool sent_writable = true;  // SENT could be opened for writing at start-up
  // The base's files could not be opened for writing at start-up (a
  // read-only share): every table is open for reading only, nothing is
  // learned or counted, and every lock taken to write is given up unasked.
  bool base_read_only = false;
  // The user was told that a REFC record stayed outside every chain (a lock
  // given up); told once a run.
  bool told_unlinked_refc = false;
  bool told_base_full = false;  // the conversation has said the base is full
  // The sentences the person taught in this run, oldest first: forgetting
  // takes back the last one still remembered.
  std::vector<long> taught;
  // The sentence VORNA last answered with (0: none, or already forgotten).
  long last_answer = 0;
  // Stems never learned and never said: the built-in list, and the user's
  // STOPLIST.TXT once start-up has read it.
  text::StopList stop_list = text::StopList::built_in();
  // What the run keeps of the base to read it fast: the use counts of the
  // sentences and the reference lists (each says when it reads again).
  UseCounts use_counts;
  ReferenceCache references;
  // The prepared text of every stored sentence: a phrase already in the base
  // is not stored again.
  SentenceTwins twins;
  // The spoken part of every sentence VORNA has said in this run (twin_key):
  // a twin of one of them is passed over in the answer choice.
  std::unordered_set<std::string> said;
  // Told of every weight the weighting adds; empty in the program. Only
  // listens: the weights come out the same with or without it.
  std::function<void(const WeightGain&)> on_weight_gain;
};

}  // namespace vorna
