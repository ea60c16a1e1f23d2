#include "ui/wx/window_front_end.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/utils.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iostream>

#include "conversation_window.h"
#include "merge_window.h"

namespace vorna::ui::wx {

namespace {

class VornaApp final : public wxApp {
 public:
  bool OnInit() override { return true; }
};

class WindowFrontEnd final : public FrontEnd, public Port {
 public:
  WindowFrontEnd() = default;
  ~WindowFrontEnd() override {
    progress_box_.reset();  // toolkit objects go before the toolkit
    stoppable_.close();
    if (wxTheApp) wxTheApp->OnExit();
    wxEntryCleanup();
  }

  // Port
  void info(std::string_view text) override { box(text, wxEmptyString, wxOK | wxICON_INFORMATION); }
  void info_titled(std::string_view text, std::string_view title) override {
    box(text, to_wx(title), wxOK | wxICON_INFORMATION);
  }
  void plain(std::string_view text) override { box(text, wxEmptyString, wxOK | wxICON_NONE); }
  bool yes_no(std::string_view question) override {
    wxMessageDialog dialog(window_, to_wx(question), wxString::FromUTF8("ДА-НЕТ"),
                           wxYES_NO | wxICON_QUESTION);
    dialog.SetYesNoLabels(wxString::FromUTF8("Да"), wxString::FromUTF8("Нет"));
    return dialog.ShowModal() == wxID_YES;
  }
  void append_transcript(std::string_view text) override {
    if (window_) window_->append_transcript(text);
    else pending_ += text;
  }
  void scroll_to_end() override {
    if (window_) window_->scroll_to_end();
  }
  void focus_transcript() override {
    if (window_) window_->focus_transcript();
  }
  void focus_input() override {
    if (window_) window_->focus_input();
  }
  void set_status(std::string_view text) override {
    if (window_) window_->set_status(text);
  }
  void cursor_wait() override {
    if (!busy_) wxBeginBusyCursor();
    busy_ = true;
  }
  void cursor_arrow() override {
    if (busy_) wxEndBusyCursor();
    busy_ = false;
  }
  // The toolkit's file dialog, in the request's folder with its file
  // proposed.
  std::optional<std::filesystem::path> choose_file(const FileRequest& request) override {
    wxString patterns;
    for (const std::string& p : request.patterns) {
      // GTK matches patterns by letter case: offer both.
      wxString upper = wxString::FromUTF8(p).Upper(), lower = wxString::FromUTF8(p).Lower();
      patterns += (patterns.empty() ? "" : ";") + upper + ";" + lower;
    }
    wxString wildcard = patterns.empty() ? wxString() : patterns + "|" + patterns + "|";
    wildcard += wxString::FromUTF8("Все файлы") + "|*";
    wxFileDialog dialog(window_, to_wx(request.title), wxString::FromUTF8(request.folder.string()),
                        wxString::FromUTF8(request.file_name), wildcard, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    // utf8_string() copies: a buffer from utf8_str() of the temporary
    // GetPath() would point into that string's storage, gone at the semicolon.
    return std::filesystem::path(dialog.GetPath().utf8_string());
  }

  std::vector<std::filesystem::path> choose_files(const FileRequest& request) override {
    return pick_files(window_, request);
  }
  std::optional<std::vector<bool>> review_sentences(const SentenceReview& review) override {
    return review_in_window(window_, review);
  }
  bool progress_or_stop(long done, long total) override { return stoppable_.report(window_, done, total); }

  // Before the window exists (the first run writing its base), long work
  // shows a progress box of its own.
  void progress(long done, long total) override {
    if (window_) {
      window_->show_progress(done, total);
      return;
    }
    if (total <= 0) return;
    if (!progress_box_ || progress_total_ != total) {
      progress_box_.reset();
      progress_box_ = std::make_unique<wxProgressDialog>(
          "VORNA", wxString::FromUTF8("Идет подготовка базы знаний. Подождите, пожалуйста."),
          static_cast<int>(std::min<long>(total, INT_MAX)), nullptr, wxPD_APP_MODAL | wxPD_AUTO_HIDE);
      progress_total_ = total;
    }
    progress_box_->Update(static_cast<int>(std::min({done, total, static_cast<long>(INT_MAX)})));
    if (done >= total) progress_box_.reset();
  }

  // FrontEnd
  Port& port() override { return *this; }

  void run(ConversationEvents& events, std::string_view initial_transcript) override {
    progress_box_.reset();
    std::exception_ptr failure;
    window_ = new ConversationWindow(events, failure);
    window_->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
      if (e.GetEventObject() == window_) window_ = nullptr;
      e.Skip();
    });
    const std::string start = pending_ + std::string(initial_transcript);
    pending_.clear();
    window_->append_transcript(start);
    window_->scroll_to_end();
    window_->Show();
    window_->focus_input();
    wxTheApp->SetTopWindow(window_);
    wxTheApp->OnRun();  // until the window is gone
    window_ = nullptr;
    cursor_arrow();
    if (failure) std::rethrow_exception(failure);
  }

  void report_fatal(std::string_view message_utf8) override {
    progress_box_.reset();
    cursor_arrow();
    std::cerr << "vorna: " << message_utf8 << std::endl;
    wxMessageDialog dialog(window_, wxString::FromUTF8(message_utf8.data(), message_utf8.size()),
                           "VORNA", wxOK | wxICON_ERROR);
    dialog.ShowModal();
  }

 private:
  void box(std::string_view text, const wxString& title, long style) {
    wxMessageDialog dialog(window_, to_wx(text), title, style);
    dialog.ShowModal();
  }

  ConversationWindow* window_ = nullptr;
  std::unique_ptr<wxProgressDialog> progress_box_;
  long progress_total_ = 0;
  StoppableProgress stoppable_;
  std::string pending_;
  bool busy_ = false;
};

}  // namespace

std::unique_ptr<FrontEnd> open_window_front_end(int& argc, char** argv, std::string& why_not) {
  // The transcript pane has both scroll bars for good; GTK's overlay scroll
  // bars would hide them until the pointer comes near. A user's own setting
  // of the variable wins.
  setenv("GTK_OVERLAY_SCROLLING", "0", 0);
  wxApp::SetInstance(new VornaApp);
  bool started = false;
  {
    // The toolkit's own complaint about a missing display is replaced by the
    // caller's one-line note.
    wxLogNull quiet;
    started = wxEntryStart(argc, argv) && wxTheApp && wxTheApp->CallOnInit();
  }
  if (!started) {
    why_not = "не удалось открыть дисплей";
    wxEntryCleanup();
    return nullptr;
  }
  return std::make_unique<WindowFrontEnd>();
}

}  // namespace vorna::ui::wx
