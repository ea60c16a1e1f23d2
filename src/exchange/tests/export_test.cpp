/*
 * Runs the export step PZIP on real base folders and checks that three things agree: the archive
 * written, the message shown and the mark KOLSENT1, up to which sentences count as exported. Tests
 * learn sentences through the fixture, call PZIP in the open run, read the archive back with
 * read_zip and reopen the base to see what a new run would find. SENTNEW holds the bodies back to
 * back, while NSENTNEW.DIA gives each body's end offset and, as its deletion flag, whether it is
 * scrambled. A run that returns without an archive must leave the mark where it was.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "base/sentence_store.h"
#include "exchange/exchange.h"
#include "exchange/export_names.h"
#include "exchange/tests/exchange_fixture.h"
#include "exchange/zip_archive.h"
#include "text/codepage.h"

namespace vorna::exchange_test {
namespace {

// Keeps the order of the archive, so a comparison with a list also checks which member was written
// first.
std::vector<std::string> member_names(const std::string& zip) {
  std::vector<std::string> names;
  for (const auto& m : exchange::read_zip(zip)) names.push_back(m.name);
  return names;
}

// A missing member is recorded as a failure without stopping the test; the caller goes on with an
// empty string, so further mismatches may follow from the same cause.
std::string member(const std::string& zip, std::string_view name) {
  for (const auto& m : exchange::read_zip(zip))
    if (m.name == name) return m.bytes;
  ADD_FAILURE() << "no member " << name;
  return {};
}

TEST(ExportNames, FirstFreeNameAfterTheOnesPresent) {
  struct Case {
    std::vector<std::string> present;
    std::optional<std::string> expected;
  };
  // All 100 names taken: the plain one and 01 to 99, the case in which no name can be given.
  std::vector<std::string> all = {"SENDME.ZIP"};
  for (int n = 1; n <= 99; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "SENDME%02d.ZIP", n);
    all.push_back(name);
  }
  // The plain name comes first even when a numbered one exists, and a gap is filled before
  // counting on: with SENDME.ZIP and SENDME02.ZIP present the answer is SENDME01, not SENDME03.
  const std::vector<Case> cases = {
      {{}, "SENDME"},
      {{"SENDME01.ZIP"}, "SENDME"},
      {{"SENDME.ZIP", "SENDME01.ZIP"}, "SENDME02"},
      {{"SENDME.ZIP", "SENDME02.ZIP"}, "SENDME01"},
      {all, std::nullopt},
  };
  for (const Case& c : cases) {
    // A new folder for each case, since files left by the case before would count as names in use.
    TestBase base;
    for (const auto& f : c.present) base.write_file(f, "x");
    EXPECT_EQ(exchange::free_export_name(base.c().ws), c.expected) << c.present.size() << " present";
  }
}

TEST(Export, ArchiveHoldsTheNewSentencesAndTheMarkMovesAfterIt) {
  TestBase base;
  base.learn({"Первая фраза для экспорта", "Вторая фраза, открытая всем"});
  // Learned separately because the flag holds for a whole learn() call; the base now has two plain
  // records and a scrambled third.
  base.learn({"Третья фраза тоже скрыта"}, /*scrambled=*/true);
  // Taken before the export. The mark is still 0, so all three bodies are new and SENTNEW must
  // equal this copy of SENT byte for byte.
  const std::string sent = base.read_file("SENT");
  base.write_file("SENTNEW", "stale");  // left over from an earlier exchange

  ExchangeSettings settings;
  settings.maintainer_email = "keeper@example.net";
  EXPECT_EQ(PZIP(base.c(), settings), ExchangeOutcome::Finished);
  EXPECT_EQ(base.ui().last_info_utf8(),
            "Файл экспорта " + (base.folder() / "SENDME.ZIP").string() +
                " подготовлен. Вышлите его и все файлы вида sendmeXX.zip на E-mail: "
            "keeper@example.net. Удалите их из папки VORNA. Спасибо!");
  // The pair exists in the folder only as a step towards the archive; both files must be gone
  // afterwards, the stale SENTNEW included.
  EXPECT_FALSE(base.exists("NSENTNEW.DIA"));
  EXPECT_FALSE(base.exists("SENTNEW"));
  EXPECT_EQ(base.sentence_count(), 3) << "the base stays open for the conversation";

  ASSERT_TRUE(base.exists("SENDME.ZIP"));
  const std::string zip = base.read_file("SENDME.ZIP");
  EXPECT_EQ(member_names(zip), (std::vector<std::string>{"SENTNEW", "NSENTNEW.DIA"}));
  // 8 is the ZIP method number for deflate.
  for (const auto& m : exchange::read_zip(zip)) EXPECT_EQ(m.compression, 8) << m.name;
  EXPECT_EQ(member(zip, "SENTNEW"), sent) << "scrambled bodies travel as stored";

  base.open();
  // With nothing exported before, the offsets in NSENTNEW.DIA start from the same zero as those in
  // NSENT, so the records can be compared unchanged.
  std::vector<IndexRecord> expected;
  base.c().ws.select("NSENT");
  for (long n = 1; n <= 3; ++n) {
    base.c().ws.go_to(n);
    expected.push_back({base.c().ws.num("NPOZ"), base.c().ws.deleted()});
  }
  EXPECT_EQ(records_of(member(zip, "NSENTNEW.DIA")), expected);
  // Makes sure the comparison above covered a set flag and not just three clear ones.
  EXPECT_TRUE(expected[2].deleted);
  EXPECT_EQ(base.setting("KOLSENT1"), 3);
}

TEST(Export, OnlyTheSentencesSinceTheLastExportUnderTheNextName) {
  TestBase base;
  base.learn({"Фраза, которая уже ушла", "Ещё одна ушедшая фраза"});
  // This first archive stays in the folder, which is why the second export has to take the name
  // SENDME01.
  ASSERT_EQ(PZIP(base.c()), ExchangeOutcome::Finished);
  base.open();
  base.learn({"Единственная новая фраза"});

  ASSERT_EQ(PZIP(base.c()), ExchangeOutcome::Finished);
  ASSERT_TRUE(base.exists("SENDME01.ZIP"));
  const std::string zip = base.read_file("SENDME01.ZIP");
  // Learned text is stored in capitals, one byte a letter in CP866: 24 bytes here. The exported
  // record must therefore end at 24, counted from the start of SENTNEW and not from the sentence's
  // place in SENT.
  const std::string body = text::utf8_to_cp866("ЕДИНСТВЕННАЯ НОВАЯ ФРАЗА");
  EXPECT_EQ(member(zip, "SENTNEW"), body);
  EXPECT_EQ(records_of(member(zip, "NSENTNEW.DIA")),
            (std::vector<IndexRecord>{{static_cast<long long>(body.size()), false}}));
  base.open();
  EXPECT_EQ(base.setting("KOLSENT1"), 3);
}

// Forgotten sentences do not travel: their blank bodies are left out and the
// end offsets of the others close up.
TEST(Export, ForgottenSentencesAreLeftOut) {
  TestBase base;
  base.learn({"Первая фраза, которая уйдет", "Забытая фраза не уходит"});
  base.learn({"Скрытая фраза тоже уходит"}, /*scrambled=*/true);
  base.learn({"Ещё одна забытая фраза"}, /*scrambled=*/true);
  // Leaves one plain sentence (1) and one scrambled (3) to travel, each followed by a forgotten
  // one.
  for (long n : {2L, 4L}) ASSERT_EQ(forget_sentence(base.c(), n), ForgetResult::kForgotten);
  const std::string sent = base.read_file("SENT");

  ASSERT_EQ(PZIP(base.c()), ExchangeOutcome::Finished);
  const std::string zip = base.read_file("SENDME.ZIP");
  // The bodies of sentences 1 and 3 as stored, back to back.
  std::vector<long long> ends;
  base.c().ws.select("NSENT");
  for (long n = 1; n <= 3; ++n) {
    base.c().ws.go_to(n);
    ends.push_back(base.c().ws.num("NPOZ"));
  }
  const std::string first = sent.substr(0, static_cast<std::size_t>(ends[0]));
  // A body runs from the end of the one before it to its own end. If the ends were 27, 50 and 75,
  // sentence 3 would be bytes 50 to 74, and its exported end 27 + 25 = 52, with the blank body of
  // sentence 2 closed up.
  const std::string third = sent.substr(static_cast<std::size_t>(ends[1]), static_cast<std::size_t>(ends[2] - ends[1]));
  const auto records = records_of(member(zip, "NSENTNEW.DIA"));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_FALSE(records[0].deleted);
  EXPECT_TRUE(records[1].deleted) << "the scrambled one keeps its flag";
  const std::string bodies = member(zip, "SENTNEW");
  EXPECT_EQ(bodies, first + third);
  EXPECT_EQ(records[0].NPOZ, static_cast<long long>(first.size()));
  EXPECT_EQ(records[1].NPOZ, static_cast<long long>(bodies.size()));
  base.open();
  // The mark counts records of the base, not sentences sent: it reaches 4 although two were
  // exported, so forgotten ones are not looked at again.
  EXPECT_EQ(base.setting("KOLSENT1"), 4);

  // Only forgotten ones new: nothing to export, and the mark stays.
  base.learn({"Последняя фраза, и та забыта"});
  ASSERT_EQ(forget_sentence(base.c(), 5), ForgetResult::kForgotten);
  EXPECT_EQ(PZIP(base.c()), ExchangeOutcome::Returned);
  EXPECT_EQ(base.ui().last_info_utf8(), "Пока нечего экспортировать. Поговорите с VORNой.");
  EXPECT_FALSE(base.exists("SENDME01.ZIP"));
}

TEST(Export, NothingNewLeavesTheConversationAsItWas) {
  struct Case {
    const char* what;
    int sentences;
    long long kolsent1;
  };
  // The last case has a mark of 5 over two sentences. It must count as nothing new, and the mark
  // must not be pulled down to 2.
  for (const Case& c : {Case{"empty base", 0, 0}, Case{"all exported", 2, 2}, Case{"mark past the end", 2, 5}}) {
    TestBase base;
    for (int i = 0; i < c.sentences; ++i) base.learn({"Достаточно длинная фраза " + std::to_string(i)});
    // Set directly instead of by a real export, so no earlier archive lies in the folder and the
    // check for SENDME.ZIP below means something.
    base.set_setting("KOLSENT1", c.kolsent1);

    EXPECT_EQ(PZIP(base.c()), ExchangeOutcome::Returned) << c.what;
    EXPECT_EQ(base.ui().last_info_utf8(), "Пока нечего экспортировать. Поговорите с VORNой.") << c.what;
    EXPECT_EQ(base.setting("KOLSENT1"), c.kolsent1) << c.what;
    EXPECT_EQ(base.sentence_count(), c.sentences) << c.what << ": the base stays open";
    EXPECT_FALSE(base.exists("SENDME.ZIP")) << c.what;
    EXPECT_FALSE(base.exists("NSENTNEW.DIA")) << c.what;
  }
}

TEST(Export, AnArchiveThatCannotBeWrittenKeepsTheSentencesForNextTime) {
  TestBase base;
  base.learn({"Фраза, которую нельзя потерять", "И эту тоже нельзя терять"});
  // The fixture writes half of the bytes before failing, so PZIP has a partial archive to clear
  // away, not just a file it could not open.
  base.env().failing_suffix = ".ZIP";

  EXPECT_EQ(PZIP(base.c()), ExchangeOutcome::Returned);
  const std::string said = base.ui().last_info_utf8();
  EXPECT_NE(said.find("SENDME.ZIP не создан"), std::string::npos) << said;
  EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
  EXPECT_EQ(said.find("подготовлен"), std::string::npos) << "a failure is not reported as success";
  EXPECT_FALSE(base.exists("SENDME.ZIP")) << "no half-written archive is left to be sent";
  EXPECT_FALSE(base.exists("NSENTNEW.DIA"));
  EXPECT_EQ(base.setting("KOLSENT1"), 0);

  // The second attempt runs in the same run without reopening, and gets the plain name again
  // because the failed archive was removed.
  base.env().failing_suffix.clear();
  EXPECT_EQ(PZIP(base.c()), ExchangeOutcome::Finished) << "the conversation went on with the base open";
  EXPECT_EQ(records_of(member(base.read_file("SENDME.ZIP"), "NSENTNEW.DIA")).size(), 2u);
  base.open();
  EXPECT_EQ(base.setting("KOLSENT1"), 2);
}

// No address set for the build: the message names no address, only where the
// archive lies and whom to give it to.
TEST(Export, WithoutAnAddressTheMessageSaysWhereTheArchiveIsAndWhoTakesIt) {
  TestBase base;
  // PZIP is called without settings here; the test above that sets maintainer_email expects the
  // other wording.
  base.learn({"Фраза для того, кто ведет базу"});
  EXPECT_EQ(PZIP(base.c()), ExchangeOutcome::Finished);
  EXPECT_EQ(base.ui().last_info_utf8(),
            "Файл экспорта " + (base.folder() / "SENDME.ZIP").string() +
                " подготовлен. Передайте его и все файлы вида sendmeXX.zip тому, кто ведет общую базу VORNA. "
                "Удалите их из папки VORNA. Спасибо!");
}

TEST(Export, RefusesWhenNoNameIsFreeOrTheBaseIsDamaged) {
  {
    TestBase base;
    base.learn({"Фраза, ждущая свободного имени"});
    base.write_file("SENDME.ZIP", "x");
    for (int n = 1; n <= 99; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "SENDME%02d.ZIP", n);
      base.write_file(name, "x");
    }
    EXPECT_EQ(PZIP(base.c()), ExchangeOutcome::Returned);
    EXPECT_NE(base.ui().last_info_utf8().find("SENDME99.ZIP. Передайте их тому, кто ведет общую базу VORNA, удалите"),
              std::string::npos)
        << base.ui().last_info_utf8();
    EXPECT_EQ(base.setting("KOLSENT1"), 0);
    // The file that held the name keeps its single byte: a full set of names must not lead to
    // overwriting one.
    EXPECT_EQ(base.read_file("SENDME.ZIP"), "x");
  }
  {
    // An end offset that goes backwards: the bodies cannot be cut apart.
    TestBase base;
    base.learn({"Первая фраза до порчи", "Вторая фраза до порчи"});
    auto& ws = base.c().ws;
    ws.select("NSENT");
    ws.go_to(2);
    ASSERT_TRUE(ws.rlock());
    // Sentence 1 ends at 21, so an end of 3 would give sentence 2 a length of -18. PZIP must
    // refuse before any archive is made.
    ws.put("NPOZ", table::Number{3});
    ws.unlock();

    EXPECT_EQ(PZIP(base.c()), ExchangeOutcome::Returned);
    const std::string said = base.ui().last_info_utf8();
    EXPECT_NE(said.find("NSENT.DIA"), std::string::npos) << said;
    EXPECT_FALSE(base.exists("SENDME.ZIP"));
    EXPECT_EQ(base.setting("KOLSENT1"), 0);
  }
}

}  // namespace
}  // namespace vorna::exchange_test
