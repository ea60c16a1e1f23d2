// A base the user may only read (a read-only share, files without write
// permission): the conversation goes on, nothing is learned or counted, the
// user is told once, and imports and the export say why they do nothing.
//
// The tests run as root in CI, where permissions are not enforced, so the
// folder is made read only through the Env: every open for writing and every
// change to the folder fails as the system would fail it. The real program on
// a folder without write permission is in tests/e2e/read_only_base_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "app/exchange_wiring.h"
#include "app/sentence_listing.h"
#include "app/start_up.h"
#include "app/tests/fixture.h"
#include "base/base_check.h"
#include "base/knowledge_base.h"
#include "table/env_wrapper.h"
#include "table/tests/table_fixture.h"
#include "text/codepage.h"

namespace vorna::app::testing {
namespace {

using table::testing::folder_bytes;

// The real files and clock of `base`, with the folder read only: opens for
// writing fail as on a read-only mount, and nothing can be removed, copied
// into it or renamed.
class ReadOnlyFolderEnv final : public table::EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;

  std::unique_ptr<table::File> open(const std::filesystem::path& path, table::OpenMode mode) override {
    if (mode != table::OpenMode::kReadOnly) {
      throw table::IoError(path.string(), "cannot open: Read-only file system");
    }
    return base().open(path, mode);
  }
  bool remove(const std::filesystem::path&) override {
    return false;
  }
  void copy(const std::filesystem::path&, const std::filesystem::path& to) override {
    throw table::IoError(to.string(), "cannot copy: Read-only file system");
  }
  void rename(const std::filesystem::path&, const std::filesystem::path& to) override {
    throw table::IoError(to.string(), "cannot rename: Read-only file system");
  }
};

int count_of(const std::vector<std::string>& texts, const std::string& text) {
  return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

TEST(ReadOnlyBase, AnswersLearnsNothingAndSaysSoOnce) {
  TestBase base;
  base.add_sentences({w("Звёзды светят ночью над тихим морем"), w("Море шумит у старого маяка весь вечер"),
                      w("Летом мы ходили к морю каждый день")});
  {
    std::ofstream fraz(base.path() / "FRAZ.TXT", std::ios::binary);
    fraz << w("Фраза, которую импорт не сможет сохранить\r\n");
  }
  const auto before = folder_bytes(base.path());

  ReadOnlyFolderEnv env(base.env);
  ui::ScriptedFrontEnd ui;
  ui.default_answer = true;  // phrases with words the base lacks pass the spelling question
  ConversationOptions options;
  options.exchange = exchange_commands(options.lines);
  Conversation conversation(env, base.path(), ui, options);
  ui.transcript = conversation.start();
  EXPECT_TRUE(conversation.state().base_read_only);
  EXPECT_FALSE(conversation.state().sent_writable);

  ui.type(conversation, w("Расскажи мне что-нибудь про море и маяк"));
  ui.type(conversation, w("А ночью над морем видны звёзды?"));
  EXPECT_EQ(conversation.state().NOMFR, 2);
  const std::string pane = text::cp1251_to_utf8(ui.transcript);
  EXPECT_NE(pane.find("\r\nVORNA: "), std::string::npos) << "it answers:\n" << pane;

  conversation.menu(ui::MenuCommand::kImportText);
  conversation.menu(ui::MenuCommand::kExportBase);
  EXPECT_FALSE(conversation.finished());
  ui.type(conversation, w("И всё-таки разговор продолжается дальше"));
  EXPECT_EQ(conversation.state().NOMFR, 3);
  conversation.close();
  EXPECT_TRUE(conversation.finished());

  const auto infos = ui.infos();
  EXPECT_EQ(count_of(infos, read_only_base_message()), 1);
  const auto said = [&](const char* utf8) {
    return std::any_of(infos.begin(), infos.end(), [&](const std::string& t) {
      return text::cp1251_to_utf8(t).find(utf8) != std::string::npos;
    });
  };
  EXPECT_TRUE(said("доступна только для чтения: новые фразы некуда сохранить. Импорт не выполнен."));
  EXPECT_TRUE(said("доступна только для чтения: файл экспорта некуда записать. Экспорт не выполнен."));
  EXPECT_FALSE(said("SENT")) << "no second word about SENT alone";
  for (const std::string& q : ui.questions())
    EXPECT_EQ(text::cp1251_to_utf8(q).find("ЗАНЯТ"), std::string::npos) << "no lock is asked for: " << q;
  EXPECT_TRUE(ui.fatal_reports.empty());
  EXPECT_EQ(folder_bytes(base.path()), before);

  // The check reads only: it finds the read-only base sound.
  const CheckReport check = check_base(env, base.path());
  EXPECT_TRUE(check.sound()) << (check.findings.empty() ? "" : check.findings.front().file);
}

// Nothing can be rebuilt on a read-only base: a missing index, a damaged
// one or the marker that says they are out of date stop the run with a
// message that names the folder and the repair.
TEST(ReadOnlyBase, IndexesThatNeedRebuildingAreRefused) {
  const struct {
    const char* what;
    void (*harm)(const std::filesystem::path&);
  } cases[] = {
      {"missing", [](const std::filesystem::path& dir) { std::filesystem::remove(dir / "REFW.NTX"); }},
      {"cut short", [](const std::filesystem::path& dir) { std::filesystem::resize_file(dir / "WORDLW.NTX", 100); }},
      {"marked out of date", [](const std::filesystem::path& dir) { std::ofstream(dir / "NTX") << ""; }},
  };
  for (const auto& k : cases) {
    TestBase base;
    k.harm(base.path());
    const auto before = folder_bytes(base.path());
    ReadOnlyFolderEnv env(base.env);
    ui::ScriptedFrontEnd ui;
    Conversation conversation(env, base.path(), ui);
    try {
      conversation.start();
      ADD_FAILURE() << k.what << ": started";
    } catch (const ReadOnlyBaseWithoutIndexes& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(base.path().string()), std::string::npos) << message;
      EXPECT_NE(message.find("vorna --repair"), std::string::npos) << message;
    }
    EXPECT_EQ(folder_bytes(base.path()), before) << k.what;
  }
}

// A folder whose files open for writing is no read-only base; one whose
// CONST.DIA is missing is left to the open that reports it.
TEST(ReadOnlyBase, OnlyAnUnwritableConstMakesTheBaseReadOnly) {
  TestBase base;
  table::Workspace ws(base.env, base.path());
  ProgramState st;
  ui::ScriptedFrontEnd ui;
  Context c{ws, st, ui, base.env};
  EXPECT_TRUE(base_writable(c));
  ReadOnlyFolderEnv ro(base.env);
  Context read_only{ws, st, ui, ro};
  EXPECT_FALSE(base_writable(read_only));
  base.remove("CONST.DIA");
  EXPECT_TRUE(base_writable(read_only));
}

// --list and --export-text only read the base: a read-only one lists and
// exports (to a place that may be written) like any other.
class ReadOnlyBaseFolderEnv final : public table::EnvWrapper {
 public:
  ReadOnlyBaseFolderEnv(table::Env& base, std::filesystem::path folder) : EnvWrapper(base), folder_(std::move(folder)) {}
  std::unique_ptr<table::File> open(const std::filesystem::path& path, table::OpenMode mode) override {
    if (mode != table::OpenMode::kReadOnly && path.parent_path() == folder_)
      throw table::IoError(path.string(), "cannot open: Read-only file system");
    return base().open(path, mode);
  }

 private:
  std::filesystem::path folder_;
};

TEST(ReadOnlyBase, ListAndExportReadIt) {
  TestBase base;
  base.add_sentences({w("Звёзды светят ночью над тихим морем")});
  ReadOnlyBaseFolderEnv ro(base.env, base.path());
  std::ostringstream out, err;
  EXPECT_EQ(list_sentences(ro, base.path(), 1, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("1\tЗвёзды светят"), std::string::npos) << out.str();
  table::testing::TempFolder elsewhere;
  EXPECT_EQ(export_text(ro, base.path(), elsewhere.path() / "out.txt", out, err), 0) << err.str();
  EXPECT_TRUE(std::filesystem::exists(elsewhere.path() / "out.txt"));
}

// A base named by a relative path is named once in a table's fault.
TEST(ReadOnlyBase, ARelativeBaseFolderIsNamedOnce) {
  TestBase base;
  base.add_sentences({w("Звёзды светят ночью над тихим морем")});
  table::testing::Bytes b = table::testing::file_bytes(base.path() / "NSENT.DIA");
  table::testing::le32(b, 4, 1000);
  table::testing::write_bytes(base.path() / "NSENT.DIA", b);
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(base.path().parent_path());
  const std::filesystem::path relative = base.path().filename();
  std::ostringstream out, err;
  EXPECT_EQ(list_sentences(base.env, relative, 1, out, err), 1);
  std::filesystem::current_path(was);
  EXPECT_NE(err.str().find(" " + (relative / "NSENT.DIA").string() + ":"), std::string::npos) << err.str();
  EXPECT_EQ(err.str().find((relative / relative).string()), std::string::npos) << err.str();
}

}  // namespace
}  // namespace vorna::app::testing
