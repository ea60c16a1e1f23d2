#include <gtest/gtest.h>

#include <functional>

#include "base/sentence_store.h"
#include "exchange/exchange.h"
#include "exchange/tests/exchange_fixture.h"
#include "scramble/scrambler.h"
#include "text/codepage.h"

namespace vorna::exchange_test {
namespace {

using text::operator""_866;

// Stores exact bodies (UTF-8 in, CP866 stored) in the source base, scrambled
// where asked, as another copy's conversation would have left them.
void store(TestBase& base, const std::string& utf8, bool scrambled) {
  const std::string body = text::utf8_to_cp866(utf8);
  const auto n = store_sentence(base.c(), scrambled ? scramble::KODER(body, scramble::Direction::ZAKOD) : body,
                                scrambled);
  ASSERT_TRUE(n.has_value());
  base.c().ws.select("NSENT");  // the new record is still locked
  base.c().ws.unlock();
}

std::vector<std::string> bodies_of(TestBase& base) {
  std::vector<std::string> out;
  for (long n = 1; n <= base.sentence_count(); ++n) out.push_back(base.body_utf8(n));
  return out;
}

TEST(ImportBase, ExportedSentencesArriveInOrderUnscrambledAsTheUserChose) {
  TestBase source;
  store(source, "ПЕРВАЯ ФРАЗА ИЗ ДРУГОЙ КОПИИ.", false);
  store(source, "ВТОРАЯ ФРАЗА БЫЛА СКРЫТА...", true);
  store(source, "ТРЕТЬЮ ФРАЗУ ПОЛЬЗОВАТЕЛЬ НЕ ВОЗЬМЕТ", false);
  store(source, "КОРОТКАЯ", true);
  ASSERT_EQ(PZIP(source.c()), ExchangeOutcome::Finished);

  TestBase target;
  target.learn({"Своя фраза этой копии"});
  target.unpack(source.read_file("SENDME.ZIP"));
  target.ui().answers = {true, true, true, false, true};  // unpacked? yes; then each sentence

  EXPECT_EQ(OBED(target.c()), ExchangeOutcome::EndProgram);
  auto& ui = target.ui();
  EXPECT_EQ(ui.last_info_utf8(), "ИМПОРТ БАЗ ЗАКОНЧЕН УСПЕШНО!");
  ASSERT_EQ(ui.questions.size(), 5u);
  EXPECT_EQ(u8_of_1251(ui.questions[0]),
            "Импорт данных из другой программы VORNA. Распакован ли файл SENDME.ZIP в папку с программой VORNA?");
  EXPECT_EQ(u8_of_1251(ui.questions[1]), "Включить эту фразу в базу данных?");
  // Shown as the window shows text: one final "." dropped, "..." kept whole.
  EXPECT_EQ(u8_of_1251(ui.transcript),
            "\r\nПЕРВАЯ ФРАЗА ИЗ ДРУГОЙ КОПИИ\r\nВТОРАЯ ФРАЗА БЫЛА СКРЫТА...\r\n"
            "ТРЕТЬЮ ФРАЗУ ПОЛЬЗОВАТЕЛЬ НЕ ВОЗЬМЕТ\r\nКОРОТКАЯ");
  EXPECT_EQ(ui.progress_calls.back(), (std::pair<long, long>{4, 4}));

  target.open();
  EXPECT_EQ(bodies_of(target), (std::vector<std::string>{"СВОЯ ФРАЗА ЭТОЙ КОПИИ", "ПЕРВАЯ ФРАЗА ИЗ ДРУГОЙ КОПИИ",
                                                       "ВТОРАЯ ФРАЗА БЫЛА СКРЫТА...", "КОРОТКАЯ"}));
  EXPECT_FALSE(target.scrambled(3)) << "stored as this base's KOD says";
  // The counters count the records of the pair, not this base's sentences.
  EXPECT_EQ(target.setting("KOLSENT1"), 4);
  EXPECT_EQ(target.setting("KM"), 204);
  EXPECT_EQ(target.setting("KODERT"), 1);
  target.expect_consistent();
}

// A zero byte inside a body is damage: the body is not offered (only a piece
// of it could be read), and the closing message counts it.
TEST(ImportBase, BodiesWithAZeroByteAreSkippedAndCounted) {
  using namespace std::string_literals;
  TestBase base;
  const std::vector<std::string> stored = {"ПЕРВАЯ ЦЕЛАЯ ФРАЗА"_866, "ПОЛОВИНА"_866 + "\0"s + "ФРАЗЫ"_866,
                                           "\0"s + "НАЧАЛО ПОТЕРЯНО"_866, "ПОСЛЕДНЯЯ ЦЕЛАЯ ФРАЗА"_866};
  std::string bodies;
  std::vector<long long> ends;
  for (const auto& body : stored) ends.push_back(static_cast<long long>((bodies += body).size()));
  base.write_pair(ends, bodies);
  base.ui().otherwise = true;
  EXPECT_EQ(OBED(base.c()), ExchangeOutcome::EndProgram);
  EXPECT_EQ(base.ui().questions.size(), 3u) << "the opening question and the two whole sentences";
  const auto& infos = base.ui().infos;
  ASSERT_GE(infos.size(), 2u);
  EXPECT_NE(u8_of_1251(infos[infos.size() - 2]).find("SENTNEW: 2"), std::string::npos)
      << u8_of_1251(infos[infos.size() - 2]);
  base.open();
  EXPECT_EQ(bodies_of(base), (std::vector<std::string>{"ПЕРВАЯ ЦЕЛАЯ ФРАЗА", "ПОСЛЕДНЯЯ ЦЕЛАЯ ФРАЗА"}));
}

TEST(ImportBase, DecliningTheFirstQuestionChangesNothing) {
  TestBase base;
  base.write_pair({10}, "ABCDEFGHIJ");
  base.ui().answers = {false};
  EXPECT_EQ(OBED(base.c()), ExchangeOutcome::Cancelled);
  EXPECT_EQ(base.ui().questions.size(), 1u);
  EXPECT_EQ(base.sentence_count(), 0);
  EXPECT_EQ(base.setting("KOLSENT1"), 0);
}

TEST(ImportBase, AMissingOrDamagedPairIsRefusedBeforeAnythingIsLearned) {
  struct Case {
    const char* what;
    std::function<void(TestBase&)> prepare;
    const char* names;  // the file the message must name
  };
  const std::string ten = "ФРАЗА ОДИН ФРАЗА ДВА."_866;  // 21 bytes
  const std::vector<Case> cases = {
      {"no NSENTNEW.DIA", [&](TestBase& b) { b.write_file("SENTNEW", ten); }, "NSENTNEW.DIA"},
      {"no SENTNEW", [&](TestBase& b) { b.write_pair({10, 21}, ten); std::filesystem::remove(b.file("SENTNEW")); },
       "SENTNEW"},
      {"end offset going backwards", [&](TestBase& b) { b.write_pair({10, 5, 21}, ten); }, "NSENTNEW.DIA"},
      {"end offset past the end of SENTNEW", [&](TestBase& b) { b.write_pair({10, 40}, ten); }, "SENTNEW"},
      {"not a dBASE III table", [&](TestBase& b) {
         b.write_file("NSENTNEW.DIA", "This is a note, not a table: unpack SENDME.ZIP here.");
         b.write_file("SENTNEW", ten);
       }, "NSENTNEW.DIA"},
      {"table cut inside its header", [&](TestBase& b) {
         b.write_pair({10, 21}, ten);
         b.write_file("NSENTNEW.DIA", b.read_file("NSENTNEW.DIA").substr(0, 40));
       }, "NSENTNEW.DIA"},
      {"table without records", [&](TestBase& b) { b.write_pair({}, ten); }, "NSENTNEW.DIA"},
  };
  for (const Case& c : cases) {
    TestBase base;
    base.learn({"Фраза, что была до импорта"});
    base.set_setting("KOLSENT1", 1);
    c.prepare(base);
    base.ui().otherwise = true;

    EXPECT_EQ(OBED(base.c()), ExchangeOutcome::Returned) << c.what;
    const std::string said = base.ui().last_info_utf8();
    EXPECT_NE(said.find(c.names), std::string::npos) << c.what << ": " << said;
    EXPECT_NE(said.find("Импорт не выполнен"), std::string::npos) << c.what << ": " << said;
    EXPECT_EQ(base.ui().questions.size(), 1u) << c.what << ": no sentence may be offered";
    EXPECT_EQ(base.ui().transcript, "") << c.what;
    EXPECT_EQ(base.st().IDIAL, "Д"_866) << c.what;
    EXPECT_EQ(u8_of_1251(base.ui().status), "Введите свою мысль, пожалуйста.") << c.what;
    EXPECT_EQ(base.sentence_count(), 1) << c.what;
    EXPECT_EQ(base.setting("KOLSENT1"), 1) << c.what;
    base.expect_consistent();
  }
}

}  // namespace
}  // namespace vorna::exchange_test
