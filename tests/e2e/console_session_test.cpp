// End to end through the `vorna` executable: a conversation fed through
// standard input on a fresh base, then the base reopened and checked (every
// index against its table, every learned body in place); and the first run
// with no base anywhere and no display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/knowledge_base.h"
#include "base/program_state.h"
#include "base/schema.h"
#include "base/sentence_store.h"
#include "table/index_checker.h"
#include "table/posix_env.h"
#include "table/tests/temp_folder.h"
#include "program_runs.h"
#include "table/workspace.h"
#include "scramble/scrambler.h"
#include "text/codepage.h"
#include "ui/scripted/scripted_front_end.h"

namespace {

namespace fs = std::filesystem;

using vorna::table::testing::TempFolder;

using vorna::e2e::Outcome;
using vorna::e2e::read_file;
using vorna::e2e::run_vorna;

bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// Every phrase holds a word no base knows, so each one is asked about once
// and the "да" after it answers that question.
const std::vector<std::string> kPhrases = {
    "Здравствуй, Ворна! Меня зовут Кракозябрик.",
    "Я очень люблю читать книги про бузявок и звёзды.",
    "Расскажи мне что-нибудь интересное про \"шмурдяков\".",
    "Сегодня хорошая погода, и мы гуляли с глокой куздрой.",
};

TEST(ConsoleSession, ConversationOnAFreshBaseLeavesASoundBase) {
  TempFolder dir;
  const fs::path base = dir.path() / "base";
  const Outcome made = run_vorna(dir.path(), "", "--new-base base", "");
  ASSERT_EQ(made.status, 0) << made.err;

  std::string input;
  for (const std::string& p : kPhrases) input += p + "\nда\n";
  input += "\n:purpose\n";  // an empty phrase is refused; then a menu box
  const Outcome talk = run_vorna(dir.path(), "", "--console --base base", input);
  ASSERT_EQ(talk.status, 0) << talk.err;
  EXPECT_EQ(talk.err, "");
  EXPECT_TRUE(contains(talk.out, "ДИАЛОГ ЧЕЛОВЕКА С ПРОГРАММОЙ VORNA V5.3\n")) << talk.out;
  for (const std::string& p : kPhrases)
    EXPECT_TRUE(contains(talk.out, "\n" + p + "\nVORNA: ")) << p << "\n" << talk.out;
  EXPECT_TRUE(contains(talk.out, "[i] ВЫ НИЧЕГО НЕ СКАЗАЛИ!\n"));
  EXPECT_TRUE(contains(talk.out, "Программа VORNA ведет диалог с человеком"));
  // A build given no contact lines names no address anywhere.
  EXPECT_TRUE(contains(talk.out, "Автор программы VORNA: "));
  EXPECT_FALSE(contains(talk.out, "INTERNET")) << talk.out;
  EXPECT_FALSE(contains(talk.out, "E-mail")) << talk.out;
  const std::string last_box = "Спасибо! Спасибо! Спасибо!\n";
  EXPECT_TRUE(talk.out.size() >= last_box.size() &&
              talk.out.compare(talk.out.size() - last_box.size(), last_box.size(), last_box) == 0);

  // The base, reopened: every index agrees with its table.
  vorna::table::PosixEnv env;
  vorna::table::KeyFunctions keys;
  keys.emplace("KODERTR()", [](const vorna::table::RecordView& r) {
    return vorna::scramble::KODERTR(r.field("WORDB"), r.width("WORDB"));
  });
  for (const vorna::IndexLayout& ix : vorna::base_indexes()) {
    const auto faults = vorna::table::check_index(env, base / ix.file, base / (ix.table + ".DIA"), keys);
    EXPECT_TRUE(faults.empty()) << ix.file << ": " << (faults.empty() ? "" : faults.front());
  }

  // Every phrase was learned, its body stored exactly as the analysis got it.
  vorna::table::Workspace ws(env, base);
  vorna::ProgramState st;
  vorna::ui::ScriptedFrontEnd ui;
  vorna::Context c{ws, st, ui, env};
  vorna::OPENALL(c);
  ws.select("NSENT");
  const long count = static_cast<long>(ws.reccount());
  ASSERT_GE(count, static_cast<long>(kPhrases.size()));
  std::vector<std::string> last;
  for (long n = count - static_cast<long>(kPhrases.size()) + 1; n <= count; ++n) {
    ws.select("NSENT");
    ws.go_to(n);
    const bool scrambled = ws.deleted();
    std::string body = vorna::RSENT(c, n, st.IFSENT);
    last.push_back(scrambled ? vorna::text::cp1251_to_utf8(vorna::scramble::KODER(body, vorna::scramble::Direction::DEKOD))
                             : vorna::text::cp866_to_utf8(body));
  }
  const std::vector<std::string> expected = {
      "ЗДРАВСТВУЙ, ВОРНА! МЕНЯ ЗОВУТ КРАКОЗЯБРИК.",
      "Я ОЧЕНЬ ЛЮБЛЮ ЧИТАТЬ КНИГИ ПРО БУЗЯВОК И ЗВЕЗДЫ.",
      "РАССКАЖИ МНЕ ЧТО-НИБУДЬ ИНТЕРЕСНОЕ ПРО \"ШМУРДЯКОВ\".",
      "СЕГОДНЯ ХОРОШАЯ ПОГОДА, И МЫ ГУЛЯЛИ С ГЛОКОЙ КУЗДРОЙ.",
  };
  EXPECT_EQ(last, expected);
}

TEST(ConsoleSession, FirstRunWithoutABaseOrADisplayWritesOneAndTalks) {
  TempFolder dir;
  const std::string environment =
      "-u DISPLAY -u WAYLAND_DISPLAY -u VORNA_BASE -u XDG_DATA_HOME HOME='" + dir.path().string() + "'";
  const Outcome first = run_vorna(dir.path(), environment, "", kPhrases[0] + "\nда\n");
  ASSERT_EQ(first.status, 0) << first.err;
  const fs::path data = dir.path() / ".local" / "share" / "vorna";
  EXPECT_TRUE(fs::exists(data / "CONST.DIA"));
  EXPECT_TRUE(contains(first.err, "разговор пойдёт в терминале")) << first.err;
  EXPECT_TRUE(contains(first.out, "\n" + kPhrases[0] + "\nVORNA: ")) << first.out;
  EXPECT_TRUE(contains(first.out, "Спасибо! Спасибо! Спасибо!"));

  // The second run finds the same base and goes on from it.
  const Outcome second = run_vorna(dir.path(), environment, "--console", ":quit\n");
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_FALSE(contains(second.err, "начальная база знаний записывается"));
}

TEST(ConsoleSession, CommandLineErrorsAndInformation) {
  TempFolder dir;
  const Outcome version = run_vorna(dir.path(), "", "--version", "");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "5.3\n");
  const Outcome help = run_vorna(dir.path(), "", "--help", "");
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(contains(help.out, "--new-base ПАПКА"));
  const Outcome bad = run_vorna(dir.path(), "", "--bogus", "");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "vorna: неизвестный параметр --bogus\nСправка: vorna --help\n");
  const Outcome nobase = run_vorna(dir.path(), "", "--console --base nowhere", "");
  EXPECT_EQ(nobase.status, 1);
  EXPECT_TRUE(contains(nobase.err, "nowhere")) << nobase.err;
  const Outcome twice = run_vorna(dir.path(), "", "--new-base b", "");
  ASSERT_EQ(twice.status, 0) << twice.err;
  const Outcome again = run_vorna(dir.path(), "", "--new-base b", "");
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "vorna: отказ: в папке уже есть база знаний (b/CONST.DIA). Новая база не записана, "
                       "в папке ничего не изменено.\n");
  std::ofstream(dir.path() / "plain-file") << "not a folder";
  const Outcome file = run_vorna(dir.path(), "", "--console --base plain-file", "");
  EXPECT_EQ(file.status, 1);
  EXPECT_TRUE(contains(file.err, "plain-file (из --base) — не папка")) << file.err;
}

// Folders that cannot take what is asked: one Russian message naming the
// user's own path and what to do, never a folder of the program's own.
TEST(ConsoleSession, FoldersThatCannotBeWrittenAreNamedInRussian) {
  TempFolder dir;
  std::ofstream(dir.path() / "plain-file") << "not a folder";
  ASSERT_EQ(run_vorna(dir.path(), "", "--new-base b", "").status, 0);
  const std::string data_under_a_file = "-u VORNA_BASE XDG_DATA_HOME='" + (dir.path() / "plain-file").string() + "'";
  const struct {
    const char* arguments;
    std::string environment;
    std::string message;  // the last line of the error output
  } cases[] = {
      {"--new-base plain-file", "",
       "vorna: plain-file — это файл, а не папка. Базу знаний можно записать только в папку: укажите папку "
       "(её создаст VORNA) или другое имя.\n"},
      {"--new-base plain-file/base", "",
       "vorna: Папку plain-file/base создать нельзя: часть пути — файл, а не папка. Укажите другую папку для базы "
       "знаний.\n"},
      {"--export-text nodir/x --base b", "",
       "vorna: nodir/x не записан: папки nodir нет. Укажите файл в существующей папке.\n"},
      {"--console", data_under_a_file,
       "vorna: VORNA не может продолжать: Папку " + (dir.path() / "plain-file" / "vorna").string() +
           " создать нельзя: часть пути — файл, а не папка. Укажите другую папку для базы знаний.\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = run_vorna(dir.path(), c.environment, c.arguments, "");
    EXPECT_EQ(o.status, 1) << c.arguments;
    EXPECT_TRUE(o.err.size() >= c.message.size() &&
                o.err.compare(o.err.size() - c.message.size(), c.message.size(), c.message) == 0)
        << c.arguments << "\n" << o.err;
  }
}

// The menu's exchange commands through the real program: a text import ends
// the program with its box; the export packs what was learned since; another
// base imports the archive's sentences after unpacking it.
TEST(ConsoleSession, ExchangeCommandsMoveSentencesBetweenTwoBases) {
  TempFolder dir;
  ASSERT_EQ(run_vorna(dir.path(), "", "--new-base a", "").status, 0);
  ASSERT_EQ(run_vorna(dir.path(), "", "--new-base b", "").status, 0);
  const fs::path a = dir.path() / "a";
  std::ofstream(a / "FRAZ.TXT", std::ios::binary)
      << vorna::text::utf8_to_cp1251("Мне нравится гулять в осеннем парке.\r\nКороче\nЗавтра поедем собирать яблоки...");

  const Outcome imported = run_vorna(dir.path(), "", "--console --base a", ":import-text\nда\n");
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_TRUE(contains(imported.out, "[i] ИМПОРТ ТЕКСТА ЗАКОНЧЕН УСПЕШНО!\n")) << imported.out;
  // The conversation starts again on the grown base and goes on until the end of input.
  EXPECT_TRUE(contains(imported.out, "ИМПОРТ ЗАКОНЧЕН. РАЗГОВОР НАЧИНАЕТСЯ ЗАНОВО НА ПОПОЛНЕННОЙ БАЗЕ.\n"
                                     "ДИАЛОГ ЧЕЛОВЕКА С ПРОГРАММОЙ VORNA V5.3\n"))
      << imported.out;
  EXPECT_TRUE(contains(imported.out, "Спасибо! Спасибо! Спасибо!"));

  const Outcome exported = run_vorna(dir.path(), "", "--console --base a", ":export\n");
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_TRUE(contains(exported.out, "Файл экспорта " + (a / "SENDME.ZIP").string() + " подготовлен."))
      << exported.out;
  ASSERT_TRUE(fs::exists(a / "SENDME.ZIP"));

  // The user unpacks the archive into the other base's folder.
  const std::string unzip = "cd '" + (dir.path() / "b").string() + "' && unzip -q -o ../a/SENDME.ZIP";
  ASSERT_EQ(std::system(unzip.c_str()), 0);
  const Outcome merged = run_vorna(dir.path(), "", "--console --base b", ":import-base\nда\n" + std::string(3000, '\n'));
  ASSERT_EQ(merged.status, 0) << merged.err;
  EXPECT_TRUE(contains(merged.out, "\nМНЕ НРАВИТСЯ ГУЛЯТЬ В ОСЕННЕМ ПАРКЕ\n")) << merged.out;
  EXPECT_TRUE(contains(merged.out, "\nЗАВТРА ПОЕДЕМ СОБИРАТЬ ЯБЛОКИ...\n")) << merged.out;
  EXPECT_TRUE(contains(merged.out, "[i] ИМПОРТ БАЗ ЗАКОНЧЕН УСПЕШНО!\n"));
}

// Forgetting in the terminal, then the base seen from the command line: the
// listing marks what was forgotten, the text export leaves it out.
TEST(ConsoleSession, ForgettingListingAndExportingAsText) {
  TempFolder dir;
  ASSERT_EQ(run_vorna(dir.path(), "", "--new-base base", "").status, 0);
  const Outcome before = run_vorna(dir.path(), "", "--list --base base", "");
  ASSERT_EQ(before.status, 0) << before.err;
  long starter = 0;
  for (char ch : before.out) starter += ch == '\n';
  ASSERT_GT(starter, 1000);
  EXPECT_TRUE(contains(before.err, "из них забытых: 0")) << before.err;

  // VORNA's answer to the first phrase is never that phrase (she does not
  // hand a phrase back), so the two forgotten sentences are told apart.
  const std::string input = ":help\n" + kPhrases[0] + "\nда\n" +
                            ":forget-answer\nда\n"  // her answer to it
                            ":forget-answer\n"       // nothing left to take back
                            + kPhrases[1] + "\nда\n" +
                            ":forget\nда\n"         // the second phrase
                            ":forget extra\n";       // refused: no argument
  const Outcome talk = run_vorna(dir.path(), "", "--console --base base", input);
  ASSERT_EQ(talk.status, 0) << talk.err;
  EXPECT_TRUE(contains(talk.out, "  :forget  ")) << talk.out;
  EXPECT_TRUE(contains(talk.out, "  :forget-answer")) << talk.out;
  EXPECT_TRUE(contains(talk.out, "Забыть последнюю фразу, которой вы научили VORNA: "
                                 "«Я ОЧЕНЬ ЛЮБЛЮ ЧИТАТЬ КНИГИ ПРО БУЗЯВОК И ЗВЕЗДЫ.»? [да/нет] "))
      << talk.out;
  EXPECT_TRUE(contains(talk.out, "[i] VORNA забыла фразу «Я ОЧЕНЬ ЛЮБЛЮ")) << talk.out;
  EXPECT_TRUE(contains(talk.out, "Забыть последний ответ VORNA, чтобы она больше так не отвечала: «"));
  EXPECT_TRUE(contains(talk.out, "[i] Забывать нечего")) << talk.out;
  EXPECT_TRUE(contains(talk.out, "[i] команда :forget пишется без продолжения")) << talk.out;

  const Outcome list = run_vorna(dir.path(), "", "--list --base base", "");
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_TRUE(contains(list.out, std::to_string(starter + 1) + "\tЗДРАВСТВУЙ, ВОРНА! МЕНЯ ЗОВУТ КРАКОЗЯБРИК.\n"))
      << list.out.substr(list.out.size() > 300 ? list.out.size() - 300 : 0);
  EXPECT_TRUE(contains(list.out, std::to_string(starter + 2) + "\t[забыта]\n"));
  EXPECT_TRUE(contains(list.err, "из них забытых: 2")) << list.err;
  const Outcome since = run_vorna(dir.path(), "", "--list --since " + std::to_string(starter + 1) + " --base base", "");
  ASSERT_EQ(since.status, 0) << since.err;
  EXPECT_EQ(since.out, std::to_string(starter + 1) + "\tЗДРАВСТВУЙ, ВОРНА! МЕНЯ ЗОВУТ КРАКОЗЯБРИК.\n" +
                           std::to_string(starter + 2) + "\t[забыта]\n");

  const Outcome exported = run_vorna(dir.path(), "", "--export-text phrases.txt --base base", "");
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_TRUE(contains(exported.out, "phrases.txt записано фраз: " + std::to_string(starter) +
                                         "; забытые (2) пропущены"))
      << exported.out;
  const std::string text = read_file(dir.path() / "phrases.txt");
  EXPECT_TRUE(contains(text, "\nЗДРАВСТВУЙ, ВОРНА! МЕНЯ ЗОВУТ КРАКОЗЯБРИК.\n"));
  EXPECT_FALSE(contains(text, "БУЗЯВОК"));
  const Outcome again = run_vorna(dir.path(), "", "--export-text phrases.txt --base base", "");
  EXPECT_EQ(again.status, 1);
  EXPECT_TRUE(contains(again.err, "phrases.txt: файл уже есть")) << again.err;
  EXPECT_EQ(read_file(dir.path() / "phrases.txt"), text);
  const Outcome nobase = run_vorna(dir.path(), "", "--list --base nowhere", "");
  EXPECT_EQ(nobase.status, 1);
  EXPECT_TRUE(contains(nobase.err, "nowhere")) << nobase.err;
}

}  // namespace
