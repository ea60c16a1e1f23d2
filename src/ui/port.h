// The user-interface port: every service the core needs from a screen.
//
// Code below app/ talks to the user only through this interface, so every
// routine runs in a test with the scripted front end. Texts crossing the port
// are CP1251 bytes ("window text"); each front end converts at its own edge.
// Implementations: the wx window (ui/wx, Linux), the Win32 window (ui/win32,
// Windows), the console (ui/console) and the scripted front end used by the
// tests (ui/scripted).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::ui {

// A file the user is asked for (the file of an import).
struct FileRequest {
  std::string title;     // CP1251: the dialog's title
  // CP1251: the yes/no question a front end without a file dialog asks
  // before it takes `folder` / `file_name`.
  std::string question;
  std::filesystem::path folder;  // where the dialog starts
  std::string file_name;         // the name proposed in it
  std::vector<std::string> patterns;  // e.g. "*.TXT"; letters match either case
};

// The sentences a merge offers, each to be checked or not (the window shows
// them as a list with a check box a row).
struct SentenceReview {
  std::string title;     // CP1251: the dialog's title
  std::string summary;   // CP1251: the counts of what is not offered, lines ended by CR LF
  std::string question;  // CP1251: asked once by a front end without a list
  std::vector<std::string> sentences;  // CP1251
  std::vector<std::string> sources;    // CP1251: where the sentences came from (archive names)
  std::vector<int> source_of;          // one a sentence: an index into `sources`
};

class Port {
 public:
  virtual ~Port() = default;

  // SOOB: modal information box, OK button, information icon, empty title.
  virtual void info(std::string_view text) = 0;
  // The same box with a title (the sentence-number box of the sentence store).
  virtual void info_titled(std::string_view text, std::string_view title) = 0;
  // Plain box: OK button, no icon, empty title (About texts, last goodbye).
  virtual void plain(std::string_view text) = 0;
  // FDANET: modal question titled "ДА-НЕТ"; true when the user chose Yes.
  virtual bool yes_no(std::string_view question) = 0;

  // Edit_1, the transcript pane: text is only ever appended.
  virtual void append_transcript(std::string_view text) = 0;
  // SHOWROWCOL: bring the end of the pane into view.
  virtual void scroll_to_end() = 0;
  virtual void focus_transcript() = 0;
  virtual void focus_input() = 0;

  // Text_2, the status line.
  virtual void set_status(std::string_view text) = 0;

  virtual void cursor_wait() = 0;
  virtual void cursor_arrow() = 0;

  // Progress of long work (imports, index rebuild): done out of total.
  virtual void progress(long done, long total) = 0;

  // The file the user picks, or nothing when the user declines. A front end
  // without a file dialog asks request.question and proposes the file named
  // in the request; front ends with a dialog (or a file given with the
  // command) override this.
  virtual std::optional<std::filesystem::path> choose_file(const FileRequest& request) {
    if (!yes_no(request.question)) return std::nullopt;
    return request.folder / request.file_name;
  }
  // Several files picked at once (the archives of a merge); none when the
  // user declines. Without a dialog that picks several: choose_file's one.
  virtual std::vector<std::filesystem::path> choose_files(const FileRequest& request) {
    std::optional<std::filesystem::path> one = choose_file(request);
    if (!one) return {};
    return {*one};
  }
  // One flag a sentence of the review, true for those to learn (all are
  // checked at first), or nothing when the user cancels. Without a list:
  // the summary in a box and the question once, for all of them.
  virtual std::optional<std::vector<bool>> review_sentences(const SentenceReview& review) {
    info(review.summary);
    if (!yes_no(review.question)) return std::nullopt;
    return std::vector<bool>(review.sentences.size(), true);
  }
  // Progress of long work the user may stop (the learning of a merge):
  // false once the user has asked to stop. Without a stop button: progress().
  virtual bool progress_or_stop(long done, long total) {
    progress(done, total);
    return true;
  }
};

}  // namespace vorna::ui
