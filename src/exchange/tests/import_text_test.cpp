#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "base/held_writes.h"
#include "base/schema.h"
#include "base/sentence_store.h"
#include "exchange/exchange.h"
#include "exchange/import_progress.h"
#include "exchange/tests/exchange_fixture.h"
#include "table/testing/child_process.h"
#include "table/tests/table_fixture.h"
#include "text/codepage.h"

namespace vorna::exchange_test {
namespace {

using text::operator""_866;
using text::operator""_1251;

struct Imported {
  ExchangeOutcome outcome;
  std::vector<std::string> infos;  // UTF-8
  std::vector<std::string> bodies;  // UTF-8, after the import
  long long kolsent1 = 0, km = 0, kodert = 0;
};

// Runs OBEDT on FRAZ.TXT holding `bytes` (written as given) and reads the base
// back in a new run.
Imported import_text(TestBase& base, const std::string& bytes) {
  base.write_file("FRAZ.TXT", bytes);
  Imported r{OBEDT(base.c()), {}, {}};
  for (const auto& i : base.ui().infos) r.infos.push_back(u8_of_1251(i));
  base.open();
  for (long n = 1; n <= base.sentence_count(); ++n) r.bodies.push_back(base.body_utf8(n));
  r.kolsent1 = base.setting("KOLSENT1");
  r.km = base.setting("KM");
  r.kodert = base.setting("KODERT");
  return r;
}

TEST(ImportText, EveryKindOfLineEndAndALastLineWithoutOne) {
  TestBase base;
  const Imported r = import_text(base, "Первая строка с CR LF\r\nВторая строка с CR\rТретья строка с LF\n\n"
                                       "Последняя строка без конца"_1251);
  EXPECT_EQ(r.outcome, ExchangeOutcome::EndProgram);
  EXPECT_EQ(r.bodies, (std::vector<std::string>{"ПЕРВАЯ СТРОКА С CR LF", "ВТОРАЯ СТРОКА С CR",
                                                  "ТРЕТЬЯ СТРОКА С LF", "ПОСЛЕДНЯЯ СТРОКА БЕЗ КОНЦА"}));
  EXPECT_EQ(r.infos.back(), "ИМПОРТ ТЕКСТА ЗАКОНЧЕН УСПЕШНО!");
  EXPECT_EQ(r.kolsent1, 4);
  EXPECT_EQ(r.km, 204);
  EXPECT_EQ(r.kodert, 1);
  base.expect_consistent();
}

// The export mark counts this base's sentences: an import of fewer lines than
// were already exported leaves it, so the next export sends only what is new.
TEST(ImportText, NeverMovesTheExportMarkBack) {
  TestBase base;
  base.learn({"Первая своя фраза этой копии", "Вторая своя фраза этой копии", "Третья своя фраза этой копии",
              "Четвертая своя фраза этой копии", "Пятая своя фраза этой копии"});
  base.set_setting("KOLSENT1", 5);
  const Imported r = import_text(base, "Одна новая строка из файла\nДругая новая строка из файла\n"_1251);
  ASSERT_EQ(r.bodies.size(), 7u);
  EXPECT_EQ(r.kolsent1, 5);
  EXPECT_EQ(r.km, 202) << "KM still counts the lines imported";
}

TEST(ImportText, LengthEdgeFinalDotsAndBlanks) {
  TestBase base;
  const Imported r = import_text(base,
                                 "123456789Я\n"            // 10: passed over
                                 "1234567890Я\n"           // 11: learned
                                 "   1234567890   \n"      // 10 once trimmed
                                 "Коротко да.\n"           // 10 once its final "." is gone
                                 "Ну и что же...\n"        // an ellipsis stays whole
                                 "Это конец фразы.\n"      // one final "." goes
                                 "Две точки в конце..\n"   // one of two goes
                                 "много   пробелов   в   ней\n"
                                 "Latin and Русский вместе\n"_1251);
  EXPECT_EQ(r.bodies, (std::vector<std::string>{"1234567890Я", "НУ И ЧТО ЖЕ...", "ЭТО КОНЕЦ ФРАЗЫ",
                                                  "ДВЕ ТОЧКИ В КОНЦЕ.", "МНОГО ПРОБЕЛОВ В НЕЙ",
                                                  "LATIN AND РУССКИЙ ВМЕСТЕ"}));
  EXPECT_EQ(r.kolsent1, 6) << "the count is of the lines handed to the analysis";
  EXPECT_EQ(r.km, 206);
}

TEST(ImportText, Utf8FileIsLearnedAsText) {
  TestBase base;
  const Imported r = import_text(base, "\xEF\xBB\xBFПривет, мой старый друг\nКак твои дела сегодня?");
  EXPECT_EQ(r.bodies, (std::vector<std::string>{"ПРИВЕТ, МОЙ СТАРЫЙ ДРУГ", "КАК ТВОИ ДЕЛА СЕГОДНЯ?"}));
}

// A UTF-8 file with one bad line: the other lines are learned as UTF-8, the
// bad one is skipped and counted; what the code pages cannot hold is left out,
// and a line with no letter left is not learned.
TEST(ImportText, Utf8FileWithABadLineAndCharactersOutsideTheCodePage) {
  TestBase base;
  const Imported r = import_text(base,
                                 "Первая хорошая строка\n"
                                 "Испорченная \xC3\x28 строка тут\n"
                                 "Смайлик 😀 посреди фразы\n"
                                 "😀😀😀😀😀😀😀😀😀😀😀😀\n"
                                 "!!! ??? 12345 ... ---\n"
                                 "Последняя хорошая строка\n");
  EXPECT_EQ(r.bodies, (std::vector<std::string>{"ПЕРВАЯ ХОРОШАЯ СТРОКА", "СМАЙЛИК ПОСРЕДИ ФРАЗЫ",
                                                  "ПОСЛЕДНЯЯ ХОРОШАЯ СТРОКА"}));
  for (const auto& body : r.bodies) EXPECT_EQ(body.find('?'), std::string::npos) << body;
  ASSERT_GE(r.infos.size(), 2u);
  EXPECT_NE(r.infos[r.infos.size() - 2].find("CP866, в файле " + base.file("FRAZ.TXT").string() + ": 1"),
            std::string::npos)
      << r.infos[r.infos.size() - 2];
  base.expect_consistent();
}

// A file with lines in UTF-8 and CP1251 (the CP1251 ones in the majority):
// every line is learned as the words it holds, none as mojibake. A file has
// one single-byte code page: its CP866 line is skipped and counted.
TEST(ImportText, MixedEncodingsAreLearnedLineByLine) {
  TestBase base;
  const std::string cp866 = text::cp1251_to_cp866("Собака лает на почтальона"_1251);
  const Imported r = import_text(base, "Мой стол стоит у окна\n" + "Кошка спит на тёплой печке\n"_1251 +
                                           "Дождь идёт весь день\n"_1251 + cp866 + "\n");
  EXPECT_EQ(r.bodies, (std::vector<std::string>{"МОЙ СТОЛ СТОИТ У ОКНА", "КОШКА СПИТ НА ТЕПЛОЙ ПЕЧКЕ",
                                                  "ДОЖДЬ ИДЕТ ВЕСЬ ДЕНЬ"}));
  ASSERT_GE(r.infos.size(), 2u);
  EXPECT_NE(r.infos[r.infos.size() - 2].find("CP866, в файле " + base.file("FRAZ.TXT").string() + ": 1"),
            std::string::npos);
  EXPECT_EQ(r.infos.back(), "ИМПОРТ ТЕКСТА ЗАКОНЧЕН УСПЕШНО!");
}

// At the ceiling of sentence numbers the import stops: it says where and how
// many lines it learned; what it learned stays and the conversation goes on.
TEST(ImportText, StopsAtTheCeilingOfSentenceNumbersAndSaysHowFarItGot) {
  TestBase base;
  base.set_setting("KOLSENT1", 7);
  auto& ws = base.c().ws;
  ws.select("NSENT");
  while (ws.reccount() < kSentenceCeiling - 2) ws.append_blank();
  ws.unlock();
  base.write_file("FRAZ.TXT", "Первая строка этого файла\nКороткая\nВторая строка этого файла\n"
                              "Третья строка уже не войдёт\nЧетвёртая тоже не войдёт\n"_1251);
  EXPECT_EQ(OBEDT(base.c()), ExchangeOutcome::Returned);
  const std::string said = base.ui().last_info_utf8();
  EXPECT_NE(said.find("База знаний заполнена"), std::string::npos) << said;
  EXPECT_NE(said.find("остановлен на строке 4"), std::string::npos) << said;
  EXPECT_NE(said.find("Выучено строк: 2."), std::string::npos) << said;
  EXPECT_EQ(base.st().IDIAL, DialogueMode::kConversation);
  base.open();
  EXPECT_EQ(base.sentence_count(), kSentenceCeiling);
  EXPECT_EQ(base.body_utf8(kSentenceCeiling), "ВТОРАЯ СТРОКА ЭТОГО ФАЙЛА");
  EXPECT_EQ(base.setting("KOLSENT1"), 7);
  EXPECT_EQ(sentence_headroom(base.c().ws), 0);
}

TEST(ImportText, LinesWithStoppedWordsAreCountedAndNotLearned) {
  TestBase base;
  const Imported r = import_text(base,
                                 "Обычная строка про погоду\n"
                                 "Эта строка с блядским словом\n"
                                 "Ещё одна, где пиздёж сплошной\n"
                                 "Последняя приличная строка\n");
  EXPECT_EQ(r.bodies, (std::vector<std::string>{"ОБЫЧНАЯ СТРОКА ПРО ПОГОДУ", "ПОСЛЕДНЯЯ ПРИЛИЧНАЯ СТРОКА"}));
  ASSERT_GE(r.infos.size(), 2u);
  EXPECT_NE(r.infos[r.infos.size() - 2].find("стоп-списка в файле FRAZ.TXT: 2"), std::string::npos)
      << r.infos[r.infos.size() - 2];
}

TEST(ImportText, AnEnormousLineIsSkippedAndTheRestLearned) {
  TestBase base;
  const std::string enormous(4 * 1024 * 1024, static_cast<char>(0xC6));  // CP1251 "Ж", no blank, no line end
  const Imported r = import_text(base, "Нормальная строка номер один\n"_1251 + enormous +
                                           "\nНормальная строка номер два"_1251);
  EXPECT_EQ(r.outcome, ExchangeOutcome::EndProgram);
  EXPECT_EQ(r.bodies, (std::vector<std::string>{"НОРМАЛЬНАЯ СТРОКА НОМЕР ОДИН", "НОРМАЛЬНАЯ СТРОКА НОМЕР ДВА"}));
  ASSERT_GE(r.infos.size(), 2u);
  EXPECT_NE(r.infos[r.infos.size() - 2].find("FRAZ.TXT: 1"), std::string::npos) << r.infos[r.infos.size() - 2];
  EXPECT_EQ(r.kolsent1, 2);
  base.expect_consistent();
}

TEST(ImportText, ProgressCountsLinesUpToTheTotal) {
  TestBase base;
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "Строка номер " + std::to_string(i) + " для проверки\r\n";
  base.write_file("FRAZ.TXT", text::utf8_to_cp1251(text));
  ASSERT_EQ(OBEDT(base.c()), ExchangeOutcome::EndProgram);
  const auto& calls = base.ui().progress_calls;
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), (std::pair<long, long>{30, 30}));
  for (std::size_t i = 1; i < calls.size(); ++i) EXPECT_LT(calls[i - 1].first, calls[i].first);
}

// In shared mode the import keeps the word tables' indexes taken across
// lines, but lets them go whenever the front end has the word (a progress
// report here, a box in general): other copies must not wait on a window.
// The import learns what it learns opened exclusively.
TEST(ImportText, SharedImportHoldsNoWordTableWhileTheFrontEndHasTheWord) {
  std::string text;
  for (int i = 1; i <= 400; ++i) text += "Строка номер " + std::to_string(i) + " для проверки импорта\r\n";
  std::vector<std::string> bodies[2];
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    TestBase base;
    if (shared) {
      write_const_settings(base.c().ws, {{"INET", "ДА"_866}});
      base.open();
    }
    std::vector<std::string> held;
    std::size_t reports = 0;
    base.ui().on_progress = [&] {
      ++reports;
      for (const char* index : {"OMONW.NTX", "PARW1.NTX", "PARW2.NTX", "PRIST.NTX", "TRIADA.NTX", "TRIADB.NTX",
                                "WORDLW.NTX"})
        if (table::testing::index_byte_held(base.file(index))) held.push_back(index);
    };
    const Imported r = import_text(base, text::utf8_to_cp1251(text));
    EXPECT_EQ(r.outcome, ExchangeOutcome::EndProgram);
    EXPECT_GT(reports, 100u);
    EXPECT_EQ(held, std::vector<std::string>{});
    bodies[shared] = r.bodies;
  }
  EXPECT_EQ(bodies[1].size(), 400u);
  EXPECT_EQ(bodies[1], bodies[0]);
}

// Two copies importing into one shared base at the same time, each keeping
// the word tables across its lines while the other waits for them (and takes
// REF's index, which comes between them in the order of aliases): both
// finish, every line of both is learned once, and the indexes are sound.
TEST(ImportText, TwoCopiesImportIntoOneSharedBaseAtOnce) {
  constexpr int kLines = 300;
  TestBase base;
  write_const_settings(base.c().ws, {{"INET", "ДА"_866}});
  base.close();
  std::set<std::string> expected;
  for (int k = 0; k < 2; ++k) {
    std::string text;
    for (int i = 1; i <= kLines; ++i) {
      // In capitals, as the window shows what was learned.
      const std::string line = "КОПИЯ " + std::to_string(k) + " УЧИТ СТРОКУ " + std::to_string(i) +
                               (i % 3 ? " ПРО ПОГОДУ И МОРЕ" : " О КНИГАХ И ГОРОДАХ");
      text += line + "\r\n";
      expected.insert(line);
    }
    base.write_file("FRAZ" + std::to_string(k) + ".TXT", text::utf8_to_cp1251(text));
  }
  int pipe_fd[2];
  ASSERT_EQ(::pipe(pipe_fd), 0);
  pid_t children[2];
  for (int k = 0; k < 2; ++k) {
    children[k] = table::testing::spawn_child(
        [&, k] {
          TestBase copy(base.folder());
          copy.ui().chosen_files.push_back(base.file("FRAZ" + std::to_string(k) + ".TXT"));
          char go = 0;
          if (::read(pipe_fd[0], &go, 1) != 1) return 2;
          return OBEDT(copy.c()) == ExchangeOutcome::EndProgram ? 0 : 3;
        },
        120);
  }
  ASSERT_EQ(::write(pipe_fd[1], "GG", 2), 2);
  EXPECT_EQ(table::testing::child_exit_code(children[0]), 0);
  EXPECT_EQ(table::testing::child_exit_code(children[1]), 0);
  ::close(pipe_fd[0]);
  ::close(pipe_fd[1]);

  base.open();
  std::set<std::string> learned;
  for (long n = 1; n <= base.sentence_count(); ++n) learned.insert(base.body_utf8(n));
  EXPECT_EQ(base.sentence_count(), 2 * kLines);
  EXPECT_EQ(learned, expected);
  base.expect_consistent();
}

TEST(ImportText, RefusedFilesChangeNothingAndTheConversationGoesOn) {
  struct Case {
    const char* what;
    std::optional<std::string> file;  // nothing: no FRAZ.TXT at all
    const char* message;              // the message must contain this (UTF-8)
    const char* special = "";         // "fifo", "/dev/zero", "folder": FRAZ.TXT is that
  };
  using namespace std::string_literals;
  const std::vector<Case> cases = {
      {"missing", std::nullopt, "FRAZ.TXT НЕ НАЙДЕН"},
      {"empty", ""s, "FRAZ.TXT пуст"},
      {"only line ends and blanks", "\r\n   \r\n\t\n"s, "FRAZ.TXT пуст"},
      {"binary", "Обычная строка текста\n"_1251 + "\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0"s,
       "FRAZ.TXT не текстовый"},
      // Opened, a pipe without a writer would hold the program for good.
      {"a named pipe", std::nullopt, "FRAZ.TXT не читается: это именованный канал (FIFO)", "fifo"},
      {"a device that never ends", std::nullopt, "FRAZ.TXT не читается: это устройство", "/dev/zero"},
      {"a folder", std::nullopt, "FRAZ.TXT не читается: это папка", "folder"},
  };
  for (const Case& c : cases) {
    TestBase base;
    base.learn({"Фраза, что была до импорта"});
    base.set_setting("KOLSENT1", 1);
    if (c.file) base.write_file("FRAZ.TXT", *c.file);
    const std::filesystem::path fraz = base.file("FRAZ.TXT");
    if (c.special == std::string("fifo")) {
      ASSERT_EQ(::mkfifo(fraz.c_str(), 0600), 0);
    }
    if (c.special == std::string("/dev/zero")) std::filesystem::create_symlink("/dev/zero", fraz);
    if (c.special == std::string("folder")) std::filesystem::create_directory(fraz);

    EXPECT_EQ(OBEDT(base.c()), ExchangeOutcome::Returned) << c.what;
    const std::string said = base.ui().last_info_utf8();
    EXPECT_NE(said.find(c.message), std::string::npos) << c.what << ": " << said;
    EXPECT_EQ(base.st().IDIAL, DialogueMode::kConversation) << c.what;
    EXPECT_EQ(u8_of_1251(base.ui().status), "Введите свою мысль, пожалуйста.") << c.what;
    EXPECT_EQ(base.sentence_count(), 1) << c.what;
    EXPECT_EQ(base.setting("KOLSENT1"), 1) << c.what;
    base.expect_consistent();
  }
}

// A killed import leaves a record of the lines its checkpoints put in the
// base: the next import of the same file offers to go on after them; a
// changed file, or a finished import, has no record to offer.
TEST(ImportText, AKilledImportIsOfferedToGoOnWhereItStopped) {
  const std::string lines = "Первая строка этого файла\nВторая строка этого файла\nТретья строка этого файла\n"
                            "Четвёртая строка этого файла\n"_1251;
  struct Case {
    const char* what;
    bool go_on;          // the answer to the offer
    bool file_changed;   // the file was written again after the kill
    std::vector<std::string> bodies;
  };
  const Case cases[] = {
      {"going on", true, false, {"ЧЕТВЕРТАЯ СТРОКА ЭТОГО ФАЙЛА"}},
      {"starting afresh", false, false,
       {"ПЕРВАЯ СТРОКА ЭТОГО ФАЙЛА", "ВТОРАЯ СТРОКА ЭТОГО ФАЙЛА", "ТРЕТЬЯ СТРОКА ЭТОГО ФАЙЛА",
        "ЧЕТВЕРТАЯ СТРОКА ЭТОГО ФАЙЛА"}},
      {"the file changed since", true, true,
       {"ПЕРВАЯ СТРОКА ЭТОГО ФАЙЛА", "ВТОРАЯ СТРОКА ЭТОГО ФАЙЛА", "ТРЕТЬЯ СТРОКА ЭТОГО ФАЙЛА",
        "ЧЕТВЕРТАЯ СТРОКА ЭТОГО ФАЙЛА", "ПЯТАЯ СТРОКА"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestBase base;
    base.write_file("FRAZ.TXT", lines);
    exchange::ImportProgress(base.env(), base.folder(), base.file("FRAZ.TXT")).record(3);
    if (k.file_changed) base.write_file("FRAZ.TXT", lines + "Пятая строка\n"_1251);
    base.ui().chosen_files = {base.file("FRAZ.TXT")};
    base.ui().answers = {k.go_on};
    EXPECT_EQ(OBEDT(base.c()), ExchangeOutcome::EndProgram);
    EXPECT_EQ(base.ui().questions.size(), k.file_changed ? 0u : 1u);
    if (!k.file_changed) {
      EXPECT_NE(u8_of_1251(base.ui().questions[0]).find("первые 3 строк уже в базе. Продолжить со строки 4?"),
                std::string::npos)
          << u8_of_1251(base.ui().questions[0]);
    }
    EXPECT_FALSE(base.exists(exchange::kImportProgressFile)) << "the file was read to its end";
    base.open();
    std::vector<std::string> bodies;
    for (long n = 1; n <= base.sentence_count(); ++n) bodies.push_back(base.body_utf8(n));
    EXPECT_EQ(bodies, k.bodies);
  }
}

// Each checkpoint (every 10,000 lines) leaves the record a kill would find.
TEST(ImportText, EachCheckpointRecordsTheLinesInTheBase) {
  TestBase base;
  std::string lines;
  for (int i = 0; i < 10100; ++i) lines += "Строка номер " + std::to_string(i) + " про погоду\n";
  base.write_file("FRAZ.TXT", text::utf8_to_cp1251(lines));
  base.ui().chosen_files = {base.file("FRAZ.TXT")};
  std::string seen;
  base.ui().on_progress = [&] {
    if (seen.empty() && base.exists(exchange::kImportProgressFile)) seen = base.read_file(exchange::kImportProgressFile);
  };
  EXPECT_EQ(OBEDT(base.c()), ExchangeOutcome::EndProgram);
  EXPECT_TRUE(seen.starts_with(base.file("FRAZ.TXT").string() + "\n")) << seen;
  EXPECT_TRUE(seen.ends_with("\n10000\n")) << seen;
  EXPECT_FALSE(base.exists(exchange::kImportProgressFile));
}

TEST(ImportText, DecliningTheQuestionChangesNothing) {
  TestBase base;
  base.write_file("FRAZ.TXT", "Строка, которую не возьмут\n");
  base.ui().answers = {false};
  EXPECT_EQ(OBEDT(base.c()), ExchangeOutcome::Cancelled);
  EXPECT_EQ(base.sentence_count(), 0);
  EXPECT_EQ(base.st().IDIAL, DialogueMode::kConversation);
}

}  // namespace
}  // namespace vorna::exchange_test

namespace vorna::exchange_test {
namespace {

// Lines of a few common words in many orders: stems listed in many
// sentences (chains of several REFC records) and new stems (index splits).
std::vector<std::string> many_lines(int count) {
  static const char* const kWords[] = {"погода", "сегодня", "хорошая", "книга", "интересная", "дом",
                                       "большой", "город", "красивый", "солнце", "светит", "ярко"};
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    std::string line = "Строка" + std::to_string(i % 40);
    for (int k = 0, rest = i; k < 5; ++k, rest /= 12) line += std::string(" ") + kWords[rest % 12];
    out.push_back(line);
  }
  return out;
}

// Held in memory and written back at checkpoints, or written through at
// every unlock: the same learning leaves the same bytes in every file.
TEST(ImportText, HeldWritesLeaveTheFilesWritingThroughLeaves) {
  const std::vector<std::string> lines = many_lines(400);
  TestBase through, held;
  through.learn(lines);
  {
    Context& c = held.c();
    TextImportMode mode(held.st());
    HeldWrites writes(c);
    ASSERT_TRUE(writes.active());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      ASSERT_TRUE(learn_text_line(c, text::utf8_to_cp1251(lines[i])));
      if (i == 150) writes.checkpoint();
    }
    writes.end();
    EXPECT_FALSE(held.exists(kCheckpointJournal));
  }
  through.close();
  held.close();
  const auto a = table::testing::folder_bytes(through.folder()), b = table::testing::folder_bytes(held.folder());
  ASSERT_EQ(a.size(), b.size());
  for (const auto& [name, bytes] : a) {
    ASSERT_TRUE(b.count(name)) << name;
    EXPECT_TRUE(bytes == b.at(name)) << name;
  }
  EXPECT_GT(std::filesystem::file_size(held.file("REFC.DIA")), 4'000u);  // chains were made and extended
}

}  // namespace
}  // namespace vorna::exchange_test
