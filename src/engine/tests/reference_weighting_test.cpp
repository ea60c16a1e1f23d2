// Reference weighting: the weight formula, the growth of reference lists from
// REF into a chain of REFC records, packed-number limits and refused locks.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/knowledge_base.h"
#include "base/sentence_store.h"
#include "table/posix_env.h"
#include "engine/engine.h"
#include "engine/tests/engine_fixture.h"
#include "text/codepage.h"

namespace vorna::engine_test {
namespace {

// Sentences that hold only the word КНИГА, each stored once: the commas
// after it part no word differently, and keep it from being a twin of the
// one before (no sentence is stored twice).
std::string book(int i) { return "КНИГА" + std::string(static_cast<std::size_t>(i - 1), ','); }

using text::operator""_866;

struct GainCase {
  const char* name;
  double ISENT;
  long IVES, IVESDL, OCVIH;
  bool own_phrase;
  int LPARW;
  long KOLISP;
  long sentence;  // LASTNAC is 1000: sentences above 900 are among the last hundred
  long long gain;
};

TEST(ReferenceGainTest, FormulaWithEveryDivisor) {
  const GainCase cases[] = {
      // The two worked examples: 42 / 3 / 10 = 1.4 -> 1; 42 / 4 = 10.5 -> 10.
      {"recent used sentence", 3, 5, 2, 4, false, 6, 1, 950, 1},
      {"own phrase, old sentence", 3, 5, 2, 4, true, 6, 0, 10, 10},
      {"no length bonus below 6", 3, 5, 2, 4, false, 5, 0, 10, 30},
      {"used twice divides by 5", 1, 10, 0, 1, false, 3, 2, 10, 4},
      {"own phrase with OCVIH 0 adds nothing", 3, 5, 2, 0, true, 6, 0, 10, 0},
      {"tiny positive weight counts as 1", 1, 1, 0, 9, true, 3, 9, 999, 1},
      {"negative entry weight adds nothing", 1, -5, 0, 1, false, 3, 0, 10, 0},
      {"zero entry weight adds nothing", 1, 0, 0, 1, false, 3, 0, 10, 0},
      {"last hundred starts above LASTNAC - 100", 1, 10, 0, 1, false, 3, 0, 900, 20},
      {"first of the last hundred", 1, 10, 0, 1, false, 3, 0, 901, 2},
  };
  for (const auto& k : cases) {
    ProgramState st;
    st.LASTNAC = 1000;
    st.ISENT = k.ISENT;
    st.settings.IVESDL = k.IVESDL;
    st.settings.OCVIH = k.OCVIH;
    AnalysisState a;
    a.IVES = k.IVES;
    a.IOTV = k.own_phrase ? Direction::kOutgoing : Direction::kIncoming;
    EXPECT_EQ(reference_gain(st, a, k.sentence, k.LPARW, k.KOLISP), k.gain) << k.name;
  }
}

// Reads the packed slots of the current record: "" for an empty one.
std::vector<long> slots(table::Workspace& ws, int count) {
  std::vector<long> v;
  for (int i = 1; i <= count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "NSENT%02d", i);
    const std::string s = ws.str(name);
    if (s == "  ") break;
    v.push_back(NUMNSENT(s));
  }
  return v;
}

bool empty_link(table::Workspace& ws) { return ws.str("NREC") == "  "; }

class ReferenceListTest : public ::testing::Test {
 protected:
  TestBase b;
  table::Workspace& ws = b.ws();

  void go_ref(std::string_view stem_utf8) {
    ws.select("REF");
    ws.seek(cp(stem_utf8));
    ASSERT_TRUE(ws.found()) << stem_utf8;
  }
};

// Every sentence holds only "КНИГА", so the one reference list is that of its
// stem; KOLF is 20, so 23 sentences fill REF and one REFC record and start a
// second.
TEST_F(ReferenceListTest, GrowsIntoChainAndWeightsEveryMemberLater) {
  const int kolf = b.st().KOLF;
  ASSERT_EQ(kolf, 20);
  const int n = 2 + kolf + 1;
  for (int i = 1; i <= n; ++i) ASSERT_EQ(b.learn(book(i)), i);

  ws.select("REF");
  ASSERT_EQ(ws.reccount(), 1u);
  ws.go_to(1);
  const std::string stem(text::trim_right_spaces(ws.str("WORD")));
  EXPECT_TRUE(text::begins_with(cp("КНИГА"), stem)) << u8(stem);
  EXPECT_EQ(slots(ws, 2), (std::vector<long>{1, 2}));
  ASSERT_FALSE(empty_link(ws));
  const long first = NUMNSENT(ws.str("NREC"));

  ws.select("REFC");
  ASSERT_EQ(ws.reccount(), 2u);
  ws.go_to(first);
  std::vector<long> expected;
  for (int i = 3; i < 3 + kolf; ++i) expected.push_back(i);
  EXPECT_EQ(slots(ws, kolf), expected);
  ASSERT_FALSE(empty_link(ws));
  const long second = NUMNSENT(ws.str("NREC"));
  ws.go_to(second);
  EXPECT_EQ(slots(ws, kolf), std::vector<long>{n});
  EXPECT_TRUE(empty_link(ws));
  EXPECT_EQ(text::trim_right_spaces(ws.str("WORD")), stem);

  // A later run: a phrase with the word reaches every sentence of the list.
  b.begin_run();
  b.st().weights.FSENTW(5, WeightTable::kExcluded);
  b.st().SENTINMAL = cp("КНИГА");
  DIFSENT(b.c(), cp("КНИГА"), Direction::kIncoming);
  const long long gain = b.st().weights.FSENTR(1);
  EXPECT_GT(gain, 0);
  for (int i = 1; i <= n; ++i) {
    if (i == 5) {
      EXPECT_EQ(b.st().weights.FSENTR(i), WeightTable::kExcluded) << "excluded sentence gained";
    } else {
      EXPECT_EQ(b.st().weights.FSENTR(i), gain) << "sentence " << i;
    }
  }
}

// A chain the weighting has walked and that then gains a reference is
// walked again with it: the second weighting reaches sentence 7 twice.
TEST_F(ReferenceListTest, ReferenceAddedToAWalkedChainIsWeighted) {
  const int n = 2 + b.st().KOLF + 1;
  for (int i = 1; i <= n; ++i) ASSERT_EQ(b.learn(book(i)), i);
  b.begin_run();
  ws.select("REF");
  ws.go_to(1);
  const std::string stem(text::trim_right_spaces(ws.str("WORD")));
  const auto weigh = [&] {
    b.st().SENTINMAL = cp("КНИГА");
    DIFSENT(b.c(), cp("КНИГА"), Direction::kIncoming);
  };
  weigh();
  const long long first7 = b.st().weights.FSENTR(7), first8 = b.st().weights.FSENTR(8);
  ASSERT_GT(first8, 0);
  ASSERT_TRUE(DOBREF(b.c(), stem, 7));
  weigh();
  const long long gain8 = b.st().weights.FSENTR(8) - first8;
  EXPECT_GT(gain8, 0);
  EXPECT_EQ(b.st().weights.FSENTR(7) - first7, 2 * gain8);
}

TEST_F(ReferenceListTest, SentencesLearnedThisRunAreNotWeighted) {
  b.learn("КНИГА");
  b.begin_run();  // LASTNAC = 1
  const std::string phrase = cp("КНИГА НА СТОЛЕ");  // long enough to be learned in conversation
  b.st().SENTINMAL = phrase;
  AnalysisState a;
  DIFSENT(b.c(), phrase, Direction::kIncoming, &a);
  EXPECT_EQ(a.LASTSENT, 2);
  EXPECT_EQ(b.st().weights.entries(), 1);  // sentence 2 has no entry: nothing to corrupt
  EXPECT_GT(b.st().weights.FSENTR(1), 0);
  go_ref("КНИГ");
  EXPECT_EQ(slots(ws, 2), (std::vector<long>{1, 2}));
}

// An import weighs nothing (its weights would never be read) and still
// records the new sentence in the stem's list.
TEST_F(ReferenceListTest, ImportsRecordReferencesWithoutWeighting) {
  b.learn("КНИГА");
  b.begin_run();  // LASTNAC = 1
  int copy = 1;
  for (const DialogueMode mode : {DialogueMode::kTextImport, DialogueMode::kBaseImport}) {
    b.st().IDIAL = mode;
    b.st().SENTINMAL = cp(book(++copy));
    AnalysisState a;
    DIFSENT(b.c(), b.st().SENTINMAL, Direction::kIncoming, &a);
    EXPECT_GT(a.LASTSENT, 1) << static_cast<int>(mode);
    EXPECT_EQ(b.st().weights.FSENTR(1), 0) << static_cast<int>(mode);
  }
  go_ref("КНИГ");
  EXPECT_EQ(slots(ws, 2), (std::vector<long>{1, 2}));
  ws.select("REFC");
  ws.go_to(1);
  EXPECT_EQ(slots(ws, b.st().KOLF), std::vector<long>{3});
}

TEST_F(ReferenceListTest, UnpackableSentenceNumbersGetNoReference) {
  for (long number : {8224L, 65536L, 70000L, 0L}) {
    EXPECT_FALSE(DOBREF(b.c(), cp("ЛЕС"), number)) << number;
  }
  ws.select("REF");
  EXPECT_EQ(ws.reccount(), 0u);

  ASSERT_TRUE(DOBREF(b.c(), cp("ЛЕС"), 8223));
  ASSERT_TRUE(DOBREF(b.c(), cp("ЛЕС"), 65535));
  EXPECT_FALSE(DOBREF(b.c(), cp("ЛЕС"), 8224));
  go_ref("ЛЕС");
  EXPECT_EQ(slots(ws, 2), (std::vector<long>{8223, 65535}));
  EXPECT_TRUE(empty_link(ws));
}

// A word listed twice in REF (two copies learned it at once): DOBREF fills
// the record the weighting's scan stopped on, and without one the record a
// seek finds. The area selected before the call is the caller's after it.
TEST_F(ReferenceListTest, ReferenceGoesWhereTheScanStopped) {
  ASSERT_TRUE(DOBREF(b.c(), cp("ЛЕС"), 1));
  table::Cursor ref(ws, "REF");
  ASSERT_EQ(APPENDREF(b.c(), ref, cp("ЛЕС"), 2), 2);

  ws.select("PARW");
  ASSERT_TRUE(DOBREF(b.c(), cp("ЛЕС"), 3, {2, cp("ЛЕС")}));
  ASSERT_TRUE(DOBREF(b.c(), cp("ЛЕС"), 4, {2, cp("ЛЕСА")}));  // stopped on another word: sought
  EXPECT_EQ(ws.alias(), "PARW");

  ws.select("REF");
  ws.go_to(1);
  EXPECT_EQ(slots(ws, 2), (std::vector<long>{1, 4}));
  ws.go_to(2);
  EXPECT_EQ(slots(ws, 2), (std::vector<long>{2, 3}));
}

TEST(ReferenceChainLimitTest, RecordNumber8224IsSkippedWithAFiller) {
  TestBase b(false, [](const std::filesystem::path& folder) {
    add_blank_records(folder / "REFC.DIA", 8223);
  });
  auto& ws = b.ws();
  for (long s = 1; s <= 3; ++s) ASSERT_TRUE(DOBREF(b.c(), cp("ЛЕС"), s));
  ws.select("REF");
  ws.go_to(1);
  EXPECT_EQ(NUMNSENT(ws.str("NREC")), 8225);
  EXPECT_NE(ws.str("NREC"), "  ");
  ws.select("REFC");
  EXPECT_EQ(ws.reccount(), 8225u);
  ws.go_to(8224);
  EXPECT_EQ(ws.str("NSENT01"), "  ");
  EXPECT_EQ(ws.str("NREC"), "  ");
  ws.go_to(8225);
  EXPECT_EQ(NUMNSENT(ws.str("NSENT01")), 3);
}

TEST(ReferenceChainLimitTest, RefcDoesNotGrowPast65535Records) {
  TestBase b(false, [](const std::filesystem::path& folder) {
    add_blank_records(folder / "REFC.DIA", 65535);
  });
  auto& ws = b.ws();
  ASSERT_TRUE(DOBREF(b.c(), cp("ЛЕС"), 1));
  ASSERT_TRUE(DOBREF(b.c(), cp("ЛЕС"), 2));
  EXPECT_FALSE(DOBREF(b.c(), cp("ЛЕС"), 3));
  ws.select("REFC");
  EXPECT_EQ(ws.reccount(), 65535u);
  ws.select("REF");
  ws.go_to(1);
  EXPECT_EQ(ws.str("NREC"), "  ");
}

// Another copy holds the REF record: the user refuses both the slot and the
// link, so the sentence lands in a REFC record outside the chain, and the list
// itself is left whole. Once the copy lets go, the free slot is used.
TEST(ReferenceLocksTest, RefusedLocksLeaveTheListWhole) {
  TestBase b(true);
  auto& ws = b.ws();
  ASSERT_TRUE(DOBREF(b.c(), cp("ЛЕС"), 1));

  table::PosixEnv other_env;
  table::Workspace other(other_env, b.folder());
  other.open_table("REF.DIA");
  other.go_to(1);
  ASSERT_TRUE(other.rlock());

  EXPECT_TRUE(DOBREF(b.c(), cp("ЛЕС"), 2));
  EXPECT_EQ(b.ui().questions().size(), 2u);  // the slot, then the link
  ASSERT_EQ(b.ui().infos().size(), 1u);     // the record left outside is told
  EXPECT_NE(b.ui().infos()[0].find(text::utf8_to_cp1251("ЗАПИСЬ 1 ТАБЛИЦЫ REFC ОСТАЛАСЬ ВНЕ ЦЕПОЧКИ")),
            std::string::npos);
  ws.select("REF");
  ws.go_to(1);
  EXPECT_EQ(slots(ws, 2), std::vector<long>{1});
  EXPECT_TRUE(empty_link(ws));
  ws.select("REFC");
  ASSERT_EQ(ws.reccount(), 1u);
  ws.go_to(1);
  EXPECT_EQ(slots(ws, 20), std::vector<long>{2});

  other.unlock();
  EXPECT_TRUE(DOBREF(b.c(), cp("ЛЕС"), 3));
  ws.select("REF");
  ws.go_to(1);
  EXPECT_EQ(slots(ws, 2), (std::vector<long>{1, 3}));
}

// A damaged chain (a link back into itself, or to a record that is not
// there) is reported naming REFC.DIA instead of hanging or writing anywhere.
TEST_F(ReferenceListTest, DamagedChainIsAClearError) {
  const long full = 2 + b.st().KOLF;  // REF and the one REFC record full
  for (long s = 1; s <= full; ++s) ASSERT_TRUE(DOBREF(b.c(), cp("ЛЕС"), s));
  AnalysisState a;
  a.IOTV = Direction::kIncoming;
  a.IVES = 10;
  for (long bad_link : {1L, 7L}) {
    ws.select("REFC");
    ws.go_to(1);
    ASSERT_TRUE(ws.rlock());
    ws.put("NREC", STRNSENT(bad_link));
    ws.unlock();
    try {
      PREF2(b.c(), a, cp("ЛЕС"), 3, 3, b.st().KOLF);
      ADD_FAILURE() << "no error for a link to " << bad_link;
    } catch (const table::TableError& e) {
      EXPECT_EQ(e.file(), "REFC.DIA");
    }
    EXPECT_THROW(DOBREF(b.c(), cp("ЛЕС"), full + 1), table::TableError) << bad_link;
  }
  ws.select("REFC");
  EXPECT_EQ(ws.reccount(), 1u);
}

// A list whose REF record has no continuation ends the search: a longer REF
// word after it in index order is not looked at.
TEST_F(ReferenceListTest, ListWithoutContinuationEndsTheSearch) {
  const long s1 = b.learn("КНИГА");
  const long s2 = b.learn("КНИГОНОША");
  b.begin_run();
  b.st().IDOB = false;
  AnalysisState a;
  a.IOTV = Direction::kIncoming;
  a.IVES = 10;
  PREF2(b.c(), a, cp("КНИГ"), 4, 4, b.st().KOLF);
  EXPECT_GT(b.st().weights.FSENTR(s1), 0);
  EXPECT_EQ(b.st().weights.FSENTR(s2), 0);
}

// Weight goes through FZAPVES to the sentence in each slot; a sentence reached
// by two stems gains from each.
TEST_F(ReferenceListTest, SentenceReachedByTwoStemsGainsFromEach) {
  const long both = b.learn("ЗЕЛЕНЫЙ ПАРК");
  const long one = b.learn("ЗЕЛЕНЫЙ ЦВЕТОК");
  b.begin_run();
  b.st().SENTINMAL = cp("ЗЕЛЕНЫЙ ПАРК ШУМИТ");
  // The test base has no endings, so both words weigh the same.
  DIFSENT(b.c(), cp("ЗЕЛЕНЫЙ ПАРК ШУМИТ"), Direction::kIncoming);
  EXPECT_GT(b.st().weights.FSENTR(one), 0);
  EXPECT_GT(b.st().weights.FSENTR(both), b.st().weights.FSENTR(one));
}

// A listener of the gains is told of every weight added, once, with the
// entry that added it, and of nothing else: its sums are the weight table.
TEST_F(ReferenceListTest, GainListenerIsToldOfEveryWeightAdded) {
  const long both = b.learn("ЗЕЛЕНЫЙ ПАРК");
  const long one = b.learn("ЗЕЛЕНЫЙ ЦВЕТОК");
  const long out = b.learn("ПАРК КУЛЬТУРЫ");
  b.begin_run();
  b.st().weights.FSENTW(out, WeightTable::kExcluded);
  std::map<long, long long> sums;
  std::vector<WeightGain> told;
  std::vector<std::pair<std::string, std::string>> entries;  // entry, prefix looked up
  b.st().on_weight_gain = [&](const WeightGain& g) {
    sums[g.sentence] += g.gain;
    told.push_back(g);  // its views die with the call: kept below as text
    entries.emplace_back(g.entry, g.looked_up);
  };
  b.st().SENTINMAL = cp("ЗЕЛЕНЫЙ ПАРК ШУМИТ");
  DIFSENT(b.c(), cp("ЗЕЛЕНЫЙ ПАРК ШУМИТ"), Direction::kIncoming);
  DIFSENT(b.c(), cp("ПАРК ЗЕЛЕНЫЙ"), Direction::kOutgoing);
  for (const long s : {both, one}) EXPECT_EQ(sums[s], b.st().weights.FSENTR(s)) << "sentence " << s;
  EXPECT_EQ(sums.count(out), 0u) << "an excluded sentence gains nothing";
  ASSERT_FALSE(told.empty());
  for (std::size_t i = 0; i < told.size(); ++i) {
    const auto& [entry, looked_up] = entries[i];
    EXPECT_TRUE(told[i].whole_word) << u8(entry);
    EXPECT_TRUE(!looked_up.empty() && text::begins_with(entry, looked_up)) << u8(entry) << " " << u8(looked_up);
    EXPECT_GT(told[i].gain, 0);
  }
  EXPECT_FALSE(told.front().own_phrase);
  EXPECT_TRUE(told.back().own_phrase);  // the second analysis is her own phrase
}

// A second copy of the program on the same shared base, with a state of its own.
class OtherCopy {
 public:
  explicit OtherCopy(const std::filesystem::path& folder) : ws_(env_, folder) {
    ws_.set_soft_seek(true);
    OPENALL(c_);
    derive_run_state(c_);
  }
  long learn(std::string_view utf8) {
    st_.IDIAL = DialogueMode::kTextImport;
    st_.SENTINMAL = cp(utf8);
    AnalysisState a;
    DIFSENT(c_, st_.SENTINMAL, Direction::kIncoming, &a);
    return a.LASTSENT;
  }
  void set_uses(long sentence, long uses) {
    ws_.select("NSENT");
    ws_.go_to(sentence);
    ASSERT_TRUE(ws_.rlock());
    ws_.put("KOLISP", uses);
    ws_.unlock();
  }

 private:
  FixedClockEnv env_;
  table::Workspace ws_;
  ProgramState st_;
  ui::ScriptedFrontEnd ui_;
  Context c_{ws_, st_, ui_, env_};
};

// Shared: what this copy keeps of the base between reads (the use counts,
// where each reference list ends) follows what another copy changed between
// two turns.
TEST(SharedCopiesTest, AnotherCopysChangesBetweenTurnsAreSeen) {
  TestBase b(true);
  for (int i = 1; i <= 8; ++i) ASSERT_EQ(b.learn(book(i)), i);
  b.begin_run();
  // Each turn sentence 1 is drawn out of play (the clock stands at midnight)
  // and the phrase, too short to be learned, weights the stem of КНИГА.
  OTVETVORNA(b.c(), cp("КНИГА"));
  ASSERT_EQ(b.st().weights.FSENTR(5), b.st().weights.FSENTR(6));
  const long long before = b.st().weights.FSENTR(6);

  OtherCopy other(b.folder());
  other.set_uses(5, 9);
  OTVETVORNA(b.c(), cp("КНИГА"));
  EXPECT_LT(b.st().weights.FSENTR(5) - before, b.st().weights.FSENTR(6) - before)
      << "the use count the other copy set was not read";

  // REF holds 2 references, the first REFC record 20: the other copy's 15th
  // goes into the record where this copy's last reference went, and this
  // copy's 16th beside it; the 22nd fills it, the other copy's 23rd starts a
  // second record, and this copy's next one goes beside it rather than into
  // a third.
  for (int i = 9; i <= 14; ++i) ASSERT_EQ(b.learn(book(i)), i);
  ASSERT_EQ(other.learn(book(15)), 15);
  for (int i = 16; i <= 22; ++i) ASSERT_EQ(b.learn(book(i)), i);
  ASSERT_EQ(other.learn(book(23)), 23);
  ASSERT_EQ(b.learn(book(24)), 24);
  auto& ws = b.ws();
  ws.select("REFC");
  ASSERT_EQ(ws.reccount(), 2u);
  ws.go_to(1);
  std::vector<long> first;
  for (long s = 3; s <= 22; ++s) first.push_back(s);
  EXPECT_EQ(slots(ws, b.st().KOLF), first);
  ws.go_to(2);
  EXPECT_EQ(slots(ws, b.st().KOLF), (std::vector<long>{23, 24}));
}

}  // namespace
}  // namespace vorna::engine_test
