// A knowledge base in a temporary folder, opened for a conversation as
// start-up opens it, with a port that records what the user would see and
// answers the questions from a script, and an Env that can be told to fail
// the writing of one kind of file (a full disk, say).
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "table/env.h"
#include "table/posix_env.h"
#include "table/workspace.h"
#include "ui/port.h"

namespace vorna::exchange_test {

class ScriptedPort final : public ui::Port {
 public:
  std::vector<std::string> infos;      // CP1251, in order
  std::vector<std::string> questions;  // CP1251, in order
  std::deque<bool> answers;            // answers to give; `otherwise` when none is left
  bool otherwise = true;
  std::string transcript;
  std::string status;
  std::vector<std::pair<long, long>> progress_calls;
  std::function<void()> on_progress;  // called at each progress report, when set
  // Files the user picks in the file dialog, in order; when none is left the
  // port asks the request's question as a front end without a dialog does.
  std::deque<std::filesystem::path> chosen_files;
  std::vector<ui::FileRequest> file_requests;

  std::optional<std::filesystem::path> choose_file(const ui::FileRequest& request) override;
  void info(std::string_view t) override { infos.emplace_back(t); }
  void info_titled(std::string_view t, std::string_view) override { infos.emplace_back(t); }
  void plain(std::string_view t) override { infos.emplace_back(t); }
  bool yes_no(std::string_view q) override;
  void append_transcript(std::string_view t) override { transcript += t; }
  void scroll_to_end() override {}
  void focus_transcript() override {}
  void focus_input() override {}
  void set_status(std::string_view t) override { status = t; }
  void cursor_wait() override {}
  void cursor_arrow() override {}
  void progress(long done, long total) override {
    progress_calls.emplace_back(done, total);
    if (on_progress) on_progress();
  }

  std::string last_info_utf8() const;
};

// The real file system; writes to files whose name ends in `failing_suffix`
// write half their bytes and then fail as a full disk would.
class FaultyEnv final : public table::Env {
 public:
  std::string failing_suffix;  // empty: nothing fails

  std::unique_ptr<table::File> open(const std::filesystem::path& p, table::OpenMode m) override;
  bool exists(const std::filesystem::path& p) override { return files_.exists(p); }
  bool remove(const std::filesystem::path& p) override { return files_.remove(p); }
  void copy(const std::filesystem::path& a, const std::filesystem::path& b) override { files_.copy(a, b); }
  table::LocalTime now() override { return files_.now(); }

 private:
  table::PosixEnv files_;
};

// One base folder; open() starts a run on it as start-up does, close() ends it.
class TestBase {
 public:
  TestBase();
  // Another run on the base in `folder` (a second copy), which it leaves there.
  explicit TestBase(std::filesystem::path folder);
  ~TestBase();
  TestBase(const TestBase&) = delete;
  TestBase& operator=(const TestBase&) = delete;

  // A new run (workspace, program state and port) on the base as it now is.
  Context& open();
  void close();
  Context& c() { return *context_; }
  ProgramState& st() { return *st_; }
  ScriptedPort& ui() { return *ui_; }
  FaultyEnv& env() { return env_; }
  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path file(std::string_view name) const { return folder_ / name; }
  bool exists(std::string_view name) const { return std::filesystem::exists(file(name)); }
  void write_file(std::string_view name, std::string_view bytes) const;
  std::string read_file(std::string_view name) const;

  // Learns phrases (UTF-8) through the text-import step, scrambled when
  // `scrambled`; the open run stays open.
  void learn(const std::vector<std::string>& utf8, bool scrambled = false);

  // Writes every member of a ZIP archive (bytes) into the base folder, as the
  // user unpacks SENDME.ZIP before an import.
  void unpack(const std::string& zip_bytes);
  // A pair written with the table layer: NSENTNEW.DIA with these end offsets
  // (and scrambled flags, when given) and SENTNEW holding `bodies`.
  void write_pair(const std::vector<long long>& ends, const std::string& bodies,
                  const std::vector<bool>& scrambled = {});

  // Reading the base back (through the open run).
  long sentence_count();
  std::string body_utf8(long sentence);  // as the window shows it, unscrambled
  bool scrambled(long sentence);
  long long setting(std::string_view field);  // a numeric field of CONST
  void set_setting(std::string_view field, long long value);
  // Every index of the base passes the consistency checker (a failure names
  // the index and the fault); ends the run and starts a new one.
  void expect_consistent();

 private:
  std::filesystem::path folder_;
  bool owns_folder_ = true;
  FaultyEnv env_;
  std::unique_ptr<ScriptedPort> ui_;
  std::unique_ptr<ProgramState> st_;
  std::unique_ptr<table::Workspace> ws_;
  std::unique_ptr<Context> context_;
};

// The records of a table given as file bytes: NPOZ and the deletion flag.
struct IndexRecord {
  long long NPOZ;
  bool deleted;
  bool operator==(const IndexRecord&) const = default;
};
std::vector<IndexRecord> records_of(const std::string& dia_bytes);

std::string u8_of_1251(std::string_view s);
std::string u8_of_866(std::string_view s);

}  // namespace vorna::exchange_test
