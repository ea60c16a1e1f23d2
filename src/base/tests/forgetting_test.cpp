// Forgetting a stored sentence, and reading the stored sentences outside a
// conversation.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "base/base_check.h"
#include "base/sentence_store.h"
#include "base/stored_sentences.h"
#include "base/tests/test_support.h"
#include "scramble/scrambler.h"

namespace vorna {
namespace {

using namespace vorna::testing;

// Reads the file itself through a fresh stream, so the tests see what reached it, not what a
// workspace holds.
std::string file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives the new sentence's number, or 0 when nothing was stored. NSENT is unlocked at once so that
// the other copy is not kept out.
long store(Copy& copy, const std::string& plain_866, bool scrambled) {
  const std::string body = scrambled ? scramble::KODER(plain_866, scramble::Direction::ZAKOD) : plain_866;
  const auto n = store_sentence(copy.c, body, scrambled);
  copy.ws.select("NSENT");
  copy.ws.unlock();
  return n.value_or(0);
}

TEST(ForgottenBody, OnlyAFlaggedBlankBodyIsForgotten) {
  const struct {
    bool flag;
    std::string body;
    bool forgotten;
  } cases[] = {
      {true, "    ", true},  {true, "", true},  // a body the repair gave zero length
      {false, "    ", false},                  // plain blanks: a half-done forgetting, never said either
      {true, "ПРИВЕТ"_866, false},             // a scrambled body
      {false, "ПРИВЕТ"_866, false},
  };
  for (const auto& c : cases) EXPECT_EQ(forgotten_body(c.flag, c.body), c.forgotten) << c.body;
  // Scrambling never makes a blank body of a phrase with a letter.
  const std::string scrambled = scramble::KODER("А Б В Г ДЕ"_866, scramble::Direction::ZAKOD);
  EXPECT_FALSE(forgotten_body(true, scrambled));
}

// Two copies sharing a base, one of them storing plain and scrambled bodies.
class Forgetting : public ::testing::Test {
 protected:
  // Both copies can be open because INET asks for shared mode. Sentence 2 is the scrambled one, 1
  // and 3 are plain.
  void SetUp() override {
    first = base.opened();
    second = base.opened();
    ASSERT_EQ(store(*first, "ПЕРВАЯ ФРАЗА О МОРЕ"_866, false), 1);
    ASSERT_EQ(store(*first, "ВТОРАЯ ФРАЗА О ГОРАХ"_866, true), 2);
    ASSERT_EQ(store(*first, "ТРЕТЬЯ ФРАЗА О ЛЕСЕ"_866, false), 3);
  }

  BaseFolder base{{{"INET", "ДА"_866}, {"IZANJAT", "Д"_866}, {"KOD", "ZAKOD"}}};
  std::unique_ptr<Copy> first, second;
};

TEST_F(Forgetting, BlanksTheBodyFlagsTheRecordAndLeavesTheOthers) {
  const std::string before = file_bytes(base.file("SENT"));
  // One scrambled and one plain body. first forgets and second checks, so the result has to come
  // from the shared files, not from first's memory.
  for (long n : {2L, 3L}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(forget_sentence(first->c, n), ForgetResult::kForgotten);
    // The other copy sees it at once, without opening anything again.
    EXPECT_TRUE(is_forgotten(second->c, n));
    EXPECT_EQ(forget_sentence(second->c, n), ForgetResult::kAlreadyForgotten);
  }
  EXPECT_FALSE(is_forgotten(second->c, 1));
  const std::string after = file_bytes(base.file("SENT"));
  // Blanks overwrite the body in place; a change of length would make the end offsets in NPOZ
  // wrong for the sentences after it.
  ASSERT_EQ(after.size(), before.size());
  // CP866 takes one byte a letter, so the first body is bytes 0 to 18 and must be untouched; from
  // byte 19 on only blanks remain.
  const std::size_t first_end = "ПЕРВАЯ ФРАЗА О МОРЕ"_866.size();
  EXPECT_EQ(after.substr(0, first_end), before.substr(0, first_end));
  EXPECT_EQ(after.find_first_not_of(' ', first_end), std::string::npos);

  auto& ws = second->ws;
  ws.select("NSENT");
  ws.go_to(1);
  EXPECT_FALSE(ws.deleted());
  ws.go_to(3);
  EXPECT_TRUE(ws.deleted());  // a plain body's record gets the flag too
  EXPECT_EQ(ws.num("NPOZ"), static_cast<long long>(after.size()));

  // Numbers run from 1 to 3 here: 4 is just past the end and 0 just before the start.
  EXPECT_EQ(forget_sentence(first->c, 4), ForgetResult::kNoSuchSentence);
  EXPECT_EQ(forget_sentence(first->c, 0), ForgetResult::kNoSuchSentence);
}

TEST_F(Forgetting, NothingChangesWhenSentCannotBeWritten) {
  const std::string before = file_bytes(base.file("SENT"));
  // The state OPENALL leaves when SENT cannot be opened for writing, set by hand here. Neither the
  // bytes nor what second sees may change.
  first->st.sent_writable = false;
  EXPECT_EQ(forget_sentence(first->c, 1), ForgetResult::kNotWritable);
  EXPECT_EQ(file_bytes(base.file("SENT")), before);
  EXPECT_FALSE(is_forgotten(second->c, 1));
}

TEST_F(Forgetting, ListingShowsEverySentencePlainAndMarksTheForgotten) {
  forget_sentence(first->c, 2);
  std::vector<StoredSentence> seen;
  const auto counts = for_each_stored_sentence(base.env, base.path(), 1,
                                               [&](const StoredSentence& s) { seen.push_back(s); });
  // A forgotten sentence still counts as stored and still reaches the callback, with empty text,
  // so the numbers after it do not shift.
  EXPECT_EQ(counts.stored, 3);
  EXPECT_EQ(counts.shown, 3);
  EXPECT_EQ(counts.forgotten, 1);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].text, "ПЕРВАЯ ФРАЗА О МОРЕ"_1251);
  EXPECT_TRUE(seen[1].forgotten);
  EXPECT_EQ(seen[1].text, "");
  EXPECT_EQ(seen[2].number, 3);

  // From a number on; a number past the end shows nothing.
  seen.clear();
  EXPECT_EQ(for_each_stored_sentence(base.env, base.path(), 3, [&](const StoredSentence& s) { seen.push_back(s); }).shown, 1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, "ТРЕТЬЯ ФРАЗА О ЛЕСЕ"_1251);
  EXPECT_EQ(for_each_stored_sentence(base.env, base.path(), 9, [](const StoredSentence&) {}).shown, 0);
}

TEST_F(Forgetting, TheBaseCheckCountsWhatIsStillKnown) {
  forget_sentence(first->c, 3);
  first.reset();
  second.reset();
  const CheckReport report = check_base(base.env, base.path());
  std::string notes;
  // Notes come in CP1251 and are converted to match the literals below: 3 stored less 1 forgotten
  // leaves 2 known.
  for (const std::string& note : report.notes) notes += text::cp1251_to_utf8(note) + "\n";
  EXPECT_NE(notes.find("фраз в базе: 3 из 65535"), std::string::npos) << notes;
  EXPECT_NE(notes.find("из них забытых: 1, знает фраз: 2"), std::string::npos) << notes;
}

TEST(StoredSentences, ADamagedStoreIsNamed) {
  BaseFolder base;
  // Body 2 would run from 10 back to 4. SENT has the full 10 bytes, so the falling offset is the
  // one fault.
  base.append("NSENT.DIA", {{{"NPOZ", "10"}}, {{"NPOZ", "4"}}});
  base.write_file("SENT", std::string(10, 'A'));
  const auto read_all = [&] { for_each_stored_sentence(base.env, base.path(), 1, [](const StoredSentence&) {}); };
  try {
    read_all();
    FAIL() << "an end offset going down was read";
  } catch (const StoreReadError& e) {
    EXPECT_NE(std::string(e.what()).find("NSENT.DIA"), std::string::npos) << e.what();
  }
  // Now body 1 already ends at 10 in a file of 3 bytes, so SENT is named before the falling offset
  // is met.
  base.write_file("SENT", "AAA");
  try {
    read_all();
    FAIL() << "a body beyond SENT was read";
  } catch (const StoreReadError& e) {
    EXPECT_NE(std::string(e.what()).find((base.path() / "SENT").string()), std::string::npos) << e.what();
  }
  // A missing SENT is an error too, not an empty store.
  std::filesystem::remove(base.file("SENT"));
  EXPECT_THROW(read_all(), StoreReadError);
}

}  // namespace
}  // namespace vorna
