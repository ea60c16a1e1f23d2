/*
 * Runs a merge from the command line, giving routines shared with the conversation a port that
 * writes to streams. run_merge() settles the file arguments first, then opens the base, gathers
 * sentences either from an accepted review file or from a survey of the archives, and teaches them
 * only if asked. The vector of texts carries the sentences from either source to the learning
 * step. The helpers that open the base and read the review file return an error text, empty on
 * success, which ends the run with status 1.
 */
#include "app/merge_command.h"

#include <memory>
#include <string>
#include <vector>

#include "app/sentence_listing.h"
#include "base/held_writes.h"
#include "base/knowledge_base.h"
#include "base/remind.h"
#include "base/stop_list_file.h"
#include "base/store_check.h"
#include "exchange/import_common.h"
#include "exchange/merge.h"
#include "exchange/text_file.h"
#include "table/workspace.h"
#include "text/codepage.h"

namespace vorna::app {
namespace {

using text::operator""_866;

// The user-interface port of a command: boxes become lines, questions are
// answered No, progress shows on a terminal only.
class CommandPort final : public ui::Port {
 public:
  CommandPort(std::ostream& out, std::ostream& err, bool show_progress)
      : out_(out), err_(err), show_progress_(show_progress) {}
  void info(std::string_view text) override { line("[i] ", text); }
  void info_titled(std::string_view text, std::string_view title) override {
    line("[i] ", std::string(title) + ": " + std::string(text));
  }
  void plain(std::string_view text) override { line("", text); }
  bool yes_no(std::string_view question) override {
    line("", std::string(question) + " [да/нет] нет");
    return false;
  }
  void append_transcript(std::string_view) override {}
  void scroll_to_end() override {}
  void focus_transcript() override {}
  void focus_input() override {}
  void set_status(std::string_view) override {}
  void cursor_wait() override {}
  void cursor_arrow() override {}
  void progress(long done, long total) override {
    // Also keeps the division below away from a total of zero.
    if (!show_progress_ || total <= 0) return;
    const long percent = done * 100 / total;
    // Redraws only when the whole percent changes: of 200000 steps, 2000 to 3999 all give 1% and
    // print one line.
    if (percent == last_percent_) return;
    last_percent_ = percent;
    err_ << "\r-- " << done << " / " << total << " (" << percent << "%)" << (done >= total ? "\n" : "")
         << std::flush;
    // Forgets the last percent so that a later run of progress prints from its first step.
    if (done >= total) last_percent_ = -1;
  }

 private:
  // Window text may carry carriage returns, which are dropped here; the rest is turned from code
  // page 1251 into UTF-8 for the terminal.
  void line(std::string_view lead, std::string_view window_text) {
    std::string plain;
    for (char ch : window_text)
      if (ch != '\r') plain += ch;
    out_ << lead << text::cp1251_to_utf8(plain) << '\n' << std::flush;
  }
  std::ostream& out_;
  std::ostream& err_;
  bool show_progress_;
  long last_percent_ = -1;
};

// Opens the base as start-up does, as far as learning needs it, without
// marking it in use or answering. An error (UTF-8) when it cannot be used.
std::string open_base(Context& c, bool to_learn) {
  try {
    register_base_key_functions(c.ws);
    // A read-only folder is an error only when sentences are to be learned. A survey goes on in
    // read-only mode, and the settling of interrupted work, here and after OPENALL, is left out.
    if (!base_writable(c)) {
      if (to_learn) return "папка базы " + c.ws.folder().string() + " доступна только для чтения: учить некуда";
      use_read_only_base(c.ws, c.st);
    } else {
      settle_interrupted_checkpoint(c);
    }
    c.ws.set_soft_seek(true);
    c.st.IDIAL = DialogueMode::kConversation;
    OPENALL(c);
    if (!c.st.IESTIND)
      return "индексы базы в " + c.ws.folder().string() +
             " отсутствуют или устарели; запустите vorna --repair " + c.ws.folder().string();
    if (!c.st.base_read_only) settle_interrupted_appends(c.ws);
    // Seeking to the end gives the size of SENT, which is checked along with the counts. Findings
    // are thrown so that they leave through the handlers below as an error text, like any other
    // failure.
    if (auto findings = check_counts_and_store(c.ws, c.ws.raw_seek(c.st.IFSENT, 0, table::SeekFrom::kEnd)); !findings.empty())
      throw DamagedBase(std::move(findings));
    derive_run_state(c);
    load_user_stop_list(c);
    if (to_learn && !c.st.sent_writable) return "файл SENT базы не записывается: учить некуда";
  } catch (const table::TableError& e) {
    return (c.ws.folder() / e.file()).string() + ": " + e.error();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

// The lines a review file kept (window text), its comment lines left out.
// An error (UTF-8) naming the file when it cannot be read as text.
std::string read_review(table::Env& env, const std::filesystem::path& file, std::vector<std::string>& texts) {
  try {
    auto f = env.open(file, table::OpenMode::kReadOnly);
    const exchange::TextSurvey survey = exchange::survey_text_file(*f);
    if (survey.binary_fault)
      return file.string() + ": файл не текстовый (" + text::cp1251_to_utf8(*survey.binary_fault) + ")";
    long bad = 0;
    exchange::for_each_line(*f, survey, [&](std::string_view line, exchange::LineFault fault) {
      if (fault != exchange::LineFault::kNone) {
        // Reading goes on after a bad line so that the message can give the total; a single one is
        // enough to refuse the whole file.
        ++bad;
        return;
      }
      // Only a sign in the very first column makes a comment, and review_text() relies on this.
      // Blank lines are dropped, but a kept line is passed on untrimmed.
      if (!line.empty() && line.front() == kReviewComment) return;
      if (!text::trim(line).empty()) texts.emplace_back(line);
    });
    if (bad > 0)
      return file.string() + ": строк, которые не читаются (слишком длинные или не UTF-8): " +
             std::to_string(bad) + "; ничего не выучено";
  } catch (const table::IoError& e) {
    return file.string() + ": " + e.what();
  }
  return {};
}

std::string review_text(const exchange::MergeSurvey& survey) {
  std::string out =
      "# VORNA: новые фразы слияния, по одной на строке. Удалите или исправьте ненужные,\n"
      "# затем: vorna --merge --accept ЭТОТ_ФАЙЛ. Строки, начинающиеся с «#», не учатся.\n";
  // -1 matches no archive, so the first sentence gets a heading. A heading is written whenever the
  // archive changes: sentences from archives 0, 0, 2 get one before the first and one before the
  // third.
  int archive = -1;
  for (const exchange::MergeSentence& s : survey.fresh) {
    if (s.archive != archive) {
      archive = s.archive;
      out += "# архив: " + text::cp1251_to_utf8(exchange::shown_path(survey.archives[archive].path)) + "\n";
    }
    // A sentence that itself begins with the comment sign gets a leading blank; otherwise
    // read_review() would skip it when the file is accepted.
    if (!s.text.empty() && s.text.front() == kReviewComment) out += ' ';
    out += text::cp1251_to_utf8(s.text) + "\n";
  }
  return out;
}

}  // namespace

int run_merge(table::Env& env, const std::filesystem::path& folder, const CommandLine& line, std::ostream& out,
              std::ostream& err, bool show_progress) {
  // Tested before the base is opened and the archives are surveyed, so a name already taken costs
  // no work.
  if (line.review_file && env.exists(*line.review_file)) {
    err << "vorna: " << line.review_file->string() << ": файл уже есть; он не изменён. Укажите другое имя.\n";
    return 1;
  }
  std::vector<std::string> texts;
  // Read before the base is opened, so a faulty file leaves the base untouched.
  if (line.accept_file) {
    if (const std::string fault = read_review(env, *line.accept_file, texts); !fault.empty()) {
      err << "vorna: " << fault << '\n';
      return 1;
    }
  }

  table::Workspace ws(env, folder);
  ProgramState st;
  CommandPort port(out, err, show_progress);
  Context c{ws, st, port, env};
  const bool to_learn = line.accept_file || line.accept_all;
  if (const std::string fault = open_base(c, to_learn); !fault.empty()) {
    err << "vorna: " << fault << '\n';
    return 1;
  }

  // Decides the exit status. It turns false when an archive was not fully read or when the base
  // filled up during learning, so status 1 can follow a merge that did teach some sentences.
  bool all_read = true;
  try {
    // With an accepted file the archives are not surveyed: its lines are already in texts.
    if (!line.accept_file) {
      const exchange::MergeSurvey survey = exchange::survey_merge(c, line.archives);
      all_read = survey.all_read();
      out << text::cp1251_to_utf8(exchange::survey_table(survey)) << '\n';
      for (const auto& s : survey.fresh) texts.push_back(s.text);
      if (line.review_file) {
        // A review file that cannot be written ends the run here, before anything is learned.
        if (write_new_file(env, *line.review_file, review_text(survey), err) != 0) return 1;
        out << "vorna: новые фразы (" << survey.fresh.size() << ") записаны в " << line.review_file->string()
            << "; после правки: vorna --merge --accept " << line.review_file->string() << '\n';
      }
    }
    if (to_learn) {
      const exchange::MergeLearned learned =
          exchange::learn_merged(c, texts, [&](long done, long total) {
            port.progress(done, total);
            return true;
          });
      out << text::cp1251_to_utf8(exchange::learned_summary(learned)) << '\n';
      if (learned.base_full) all_read = false;
    }
    // Closed inside the try block so that a table failure on closing is also reported and gives
    // status 1.
    ws.close_all();
  } catch (const table::TableError& e) {
    err << "vorna: " << (folder / e.file()).string() << ": " << e.error() << '\n';
    return 1;
  }
  return all_read ? 0 : 1;
}

}  // namespace vorna::app
