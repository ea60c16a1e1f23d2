/*
 * Drives the console front end over string streams and checks both ends of it: which calls the
 * input lines produce on the conversation's side, and what text reaches the output and error
 * streams. The event loop tests pass run() a handler that logs its calls and answers back through
 * the port; the others call the front end's methods directly. Window text goes in as CP1251 and is
 * expected back as UTF-8, so the conversion is exercised too.
 */
#include "ui/console/console_front_end.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <vector>

#include "text/codepage.h"

namespace vorna::ui {
namespace {

using text::operator""_1251;

// Records the gestures the console turns its input into; each phrase is
// answered in the pane, and close() says goodbye through the port.
class RecordingEvents final : public ConversationEvents {
 public:
  explicit RecordingEvents(Port& port) : port_(port) {}
  void enter(InputBox& input) override {
    // Logged as UTF-8, so the expectations can be plain literals without the _1251 suffix.
    calls.push_back("enter:" + text::cp1251_to_utf8(input.text()));
    // Opens with a line break and ends without one, so the console itself must end the answer's
    // line before whatever it prints next.
    port_.append_transcript("\r\n"_1251 + input.text() + "\r\nVORNA: ответ"_1251);
    input.clear();
  }
  void tick() override { calls.push_back("tick"); }
  // The number is the command's position in MenuCommand, counted from 0: kAuthor gives "menu:4",
  // and an item inserted before it would shift that.
  void menu(MenuCommand c) override { calls.push_back("menu:" + std::to_string(static_cast<int>(c))); }
  void close() override {
    calls.push_back("close");
    port_.plain("Пока!"_1251);
    done = true;
  }
  bool finished() const override { return done; }

  std::vector<std::string> calls;
  bool done = false;

 private:
  Port& port_;
};

// The streams are declared before the console because members are built in that order and the
// console is given references to them. With the default options there is no prompt and no status
// line, so `out` holds just the conversation's text.
struct Session {
  std::istringstream in;
  std::ostringstream out, err;
  ConsoleFrontEnd console;
  explicit Session(std::string input, ConsoleOptions options = {})
      : in(std::move(input)), console(in, out, err, options) {}
};

// What the window text cannot hold never reaches the phrase as "?": emoji and
// other scripts are left out, a typed "?" stays.
TEST(ConsoleFrontEnd, CharactersOutsideTheWindowCodePageAreLeftOut) {
  Session s("Привет 😀 мир ☃ 中文?\n😀😀😀\n");
  RecordingEvents events(s.console);
  // The spaces around a dropped character stay, hence the double ones. A line of nothing but emoji
  // still arrives, as an empty phrase.
  s.console.run(events, "");
  EXPECT_EQ(events.calls, (std::vector<std::string>{"tick", "enter:Привет  мир  ?", "enter:", "close"}));
}

TEST(ConsoleFrontEnd, PhrasesCommandsAndEndOfInputBecomeGestures) {
  Session s("привет, Ворна\r\n:author\n:bogus\nещё\n");
  RecordingEvents events(s.console);
  s.console.run(events, "ПРИВЕТСТВИЕ\r\n"_1251);
  EXPECT_EQ(events.calls, (std::vector<std::string>{"tick", "enter:привет, Ворна", "menu:4",
                                                    "enter:ещё", "close"}));
  // The greeting's own line end plus the break that opens the answer give one empty line. After
  // the "[i]" note that opening break is dropped, so "ещё" follows directly.
  EXPECT_EQ(s.out.str(),
            "ПРИВЕТСТВИЕ\n\nпривет, Ворна\nVORNA: ответ\n"
            "[i] неизвестная команда :bogus; список команд: :help\n"
            "ещё\nVORNA: ответ\nПока!\n");
}

// :help and :помощь list every command of the table in Russian; a command
// that takes a file hands it to the file request instead of asking.
TEST(ConsoleFrontEnd, HelpListsTheCommandsAndAFileGoesWithItsCommand) {
  // Six lines but five commands: "нет" is read by the question that :import-base raises, not by
  // the command loop.
  Session s(":help\n:помощь\n:export now\n:import-text /tmp/фразы.txt\n:import-base\nнет\n");
  std::vector<std::optional<std::filesystem::path>> chosen;
  struct FileEvents final : ConversationEvents {
    Port& port;
    std::vector<std::optional<std::filesystem::path>>& chosen;
    FileEvents(Port& p, std::vector<std::optional<std::filesystem::path>>& c) : port(p), chosen(c) {}
    void enter(InputBox&) override {}
    void tick() override {}
    void menu(MenuCommand) override {
      FileRequest request;
      request.question = "Взять FRAZ.TXT?"_1251;
      request.folder = "/base";
      request.file_name = "FRAZ.TXT";
      chosen.push_back(port.choose_file(request));
    }
    void close() override {}
    // Stays false even after close(), so here the loop has to stop because the input ended.
    bool finished() const override { return false; }
  } events(s.console, chosen);
  s.console.run(events, "");
  const std::string out = s.out.str();
  const std::size_t first = out.find("[i] Команды");
  // Must stop the test here: npos + 1 wraps to 0, and the next search would then start from the
  // beginning.
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_NE(out.find("[i] Команды", first + 1), std::string::npos) << ":помощь lists them too";
  for (const char* line : {"  :import-text [ФАЙЛ]", "  :help или :помощь", "  :quit", "  :export"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_NE(out.find("[i] команда :export пишется без продолжения"), std::string::npos) << out;
  // ":export now" is refused before it reaches menu(), so just the two imports leave an entry.
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[0], std::filesystem::path("/tmp/фразы.txt"));
  EXPECT_EQ(chosen[1], std::nullopt) << "no file given: the question, answered no";
  EXPECT_NE(out.find("Взять FRAZ.TXT? [да/нет]"), std::string::npos) << out;
}

TEST(ConsoleFrontEnd, QuitClosesAndStopsReading) {
  Session s(":quit\nне читается\n");
  RecordingEvents events(s.console);
  s.console.run(events, "");
  EXPECT_EQ(events.calls, (std::vector<std::string>{"tick", "close"}));
}

TEST(ConsoleFrontEnd, YesNoAnswers) {
  // "дак" shows that the whole word must match, not its beginning. An empty line is no answer and
  // asks again, while end of input counts as No, also after a failed try ("может быть").
  const struct {
    const char* lines;
    bool yes;
    int asked;  // times the question's " [да/нет] " was shown
  } cases[] = {
      {"д\n", true, 1},     {"Да\n", true, 1},      {"ДА\n", true, 1},        {" y \n", true, 1},
      {"YES\n", true, 1},   {"yes\r\n", true, 1},   {"нет\n", false, 1},      {"Н\n", false, 1},
      {"n\n", false, 1},    {"No\n", false, 1},     {"", false, 1},           {"может быть\n", false, 2},
      {"дак\nда\n", true, 2}, {"\nнет\n", false, 2}, {"?\nпотом\nY\n", true, 3},
  };
  for (const auto& c : cases) {
    Session s(c.lines);
    EXPECT_EQ(s.console.yes_no("ФАЙЛ ЗАНЯТ?"_1251), c.yes) << c.lines;
    std::string expected = "ФАЙЛ ЗАНЯТ?";
    // A retry prints the hint in place of the question. With asked = 3 the loop adds two hints,
    // and the comparison below supplies the last " [да/нет] ".
    for (int i = 1; i < c.asked; ++i) expected += " [да/нет] \nОтветьте «да» или «нет» (д/н, y/n):";
    EXPECT_EQ(s.out.str(), expected + " [да/нет] \n") << c.lines;
  }
}

TEST(ConsoleFrontEnd, BoxesPrintWithoutReadingInput) {
  Session s("не трогать\n");
  s.console.append_transcript("VORNA: начало"_1251);
  s.console.info("ВЫ НИЧЕГО НЕ СКАЗАЛИ!"_1251);
  s.console.plain("Спасибо!"_1251);
  EXPECT_EQ(s.out.str(), "VORNA: начало\n[i] ВЫ НИЧЕГО НЕ СКАЗАЛИ!\nСпасибо!\n");
  // Reads from the console's own input stream: the line is still there if neither box consumed it.
  std::string rest;
  std::getline(s.in, rest);
  EXPECT_EQ(rest, "не трогать");
}

TEST(ConsoleFrontEnd, StatusOnlyOnATerminal) {
  Session pipe("");
  pipe.console.set_status("Подождите пожалуйста!"_1251);
  EXPECT_EQ(pipe.out.str(), "");
  Session tty("", ConsoleOptions{true, false});
  tty.console.set_status("Подождите пожалуйста!"_1251);
  EXPECT_EQ(tty.out.str(), "-- Подождите пожалуйста!\n");
}

// The window's input box takes 255 characters: a longer line is refused whole
// (a cut one would be learned ending mid-word); the next line is taken.
TEST(ConsoleFrontEnd, LineLongerThanTheInputBoxIsRefused) {
  // The second line is 200 + 1 + 55 = 256 characters, one over the limit; the first, at exactly
  // 255, must pass.
  Session s(std::string(255, 'a') + "\n" + std::string(200, 'b') + " " + std::string(55, 'c') + "\nдальше\n");
  RecordingEvents events(s.console);
  s.console.run(events, "");
  EXPECT_EQ(events.calls,
            (std::vector<std::string>{"tick", "enter:" + std::string(255, 'a'), "enter:дальше", "close"}));
  EXPECT_NE(s.out.str().find("[i] Фраза длиннее 255 знаков (в ней 256), VORNA её не приняла."), std::string::npos)
      << s.out.str();
}

TEST(ConsoleFrontEnd, FatalErrorGoesToTheErrorStream) {
  Session s("");
  // Leaves a line unfinished on `out`, which report_fatal has to end there before the message goes
  // to `err`.
  s.console.append_transcript("VORNA: полстроки"_1251);
  s.console.report_fatal("damaged header (REF.DIA)");
  EXPECT_EQ(s.out.str(), "VORNA: полстроки\n");
  EXPECT_EQ(s.err.str(), "vorna: damaged header (REF.DIA)\n");
}

}  // namespace
}  // namespace vorna::ui
