/*
 * Runs the dialogs of a merge: a file picker for several archives, a list in which sentences are
 * ticked, and a progress box that can be stopped. The review keeps its ticks in one vector owned
 * by review_in_window; the list holds only a reference to it, reads it when drawing and writes it
 * on each toggle, then calls back so the count above is renewed. The progress box lives across
 * calls to report, which creates, updates and drops it. File patterns, the folder and chosen paths
 * are UTF-8, while the review's texts pass through to_wx.
 */
#include "merge_window.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>

#include "conversation_window.h"

namespace vorna::ui::wx {
namespace {

wxString u(const char* utf8) { return wxString::FromUTF8(utf8); }

// The sentences as a virtual list: the control asks for the text and the
// check state of the rows it draws, and the flags live here.
class ReviewList final : public wxListView {
 public:
  // Keeps references to both arguments, so they must outlive the list. The row count is taken once
  // here; `checked` needs one flag per sentence, since the Space handler indexes it by row.
  ReviewList(wxWindow* parent, const SentenceReview& review, std::vector<bool>& checked)
      : wxListView(parent, wxID_ANY, wxDefaultPosition, wxSize(760, 360),
                   wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL),
        review_(review),
        checked_(checked) {
    EnableCheckBoxes(true);
    AppendColumn(u("Фраза"), wxLIST_FORMAT_LEFT, 520);
    AppendColumn(u("Архив"), wxLIST_FORMAT_LEFT, 220);
    SetItemCount(static_cast<long>(review.sentences.size()));
    Bind(wxEVT_LIST_ITEM_CHECKED, [this](wxListEvent& e) { set(e.GetIndex(), true); });
    Bind(wxEVT_LIST_ITEM_UNCHECKED, [this](wxListEvent& e) { set(e.GetIndex(), false); });
    Bind(wxEVT_LIST_KEY_DOWN, [this](wxListEvent& e) {
      const long row = GetFocusedItem();
      if (e.GetKeyCode() == WXK_SPACE && row >= 0) {
        set(row, !checked_[static_cast<std::size_t>(row)]);
        return;  // handled: the list does not act on it too
      }
      // Enter in the list presses the default button, as it does elsewhere
      // in a dialog: learn the checked ones.
      if (e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == WXK_NUMPAD_ENTER) {
        wxCommandEvent learn(wxEVT_BUTTON, wxID_OK);
        // Posted, not called directly, so the dialog handles it after this key handler has
        // returned, just as if its wxID_OK button had been pressed.
        wxPostEvent(GetParent(), learn);
        return;
      }
      // Other keys, such as the arrows, still need the list's own handling.
      e.Skip();
    });
  }
  std::function<void()> on_change;

 private:
  void set(long row, bool on) {
    if (row < 0 || static_cast<std::size_t>(row) >= checked_.size()) return;
    checked_[static_cast<std::size_t>(row)] = on;
    // A virtual list stores no check state itself; the redraw makes it ask OnGetItemIsChecked
    // again.
    RefreshItem(row);
    if (on_change) on_change();
  }
  wxString OnGetItemText(long item, long column) const override {
    const auto i = static_cast<std::size_t>(item);
    if (i >= review_.sentences.size()) return {};
    if (column == 0) return to_wx(review_.sentences[i]);
    // A sentence with no source entry gets -1, and a source index out of range is treated alike:
    // the archive cell stays empty.
    const int source = i < review_.source_of.size() ? review_.source_of[i] : -1;
    if (source < 0 || static_cast<std::size_t>(source) >= review_.sources.size()) return {};
    return to_wx(review_.sources[static_cast<std::size_t>(source)]);
  }
  bool OnGetItemIsChecked(long item) const override {
    const auto i = static_cast<std::size_t>(item);
    return i < checked_.size() && checked_[i];
  }

  const SentenceReview& review_;
  std::vector<bool>& checked_;
};

}  // namespace

std::vector<std::filesystem::path> pick_files(wxWindow* parent, const FileRequest& request) {
  std::vector<std::filesystem::path> files;
  wxString patterns;
  for (const std::string& p : request.patterns) {
    // GTK matches patterns by letter case: offer both.
    const wxString upper = wxString::FromUTF8(p).Upper(), lower = wxString::FromUTF8(p).Lower();
    patterns += (patterns.empty() ? "" : ";") + upper + ";" + lower;
  }
  // The filter is pairs of label and patterns split by "|". For "*.txt" this gives
  // "*.TXT;*.txt|*.TXT;*.txt|", and the all-files pair follows; with no patterns only that pair
  // remains.
  wxString wildcard = patterns.empty() ? wxString() : patterns + "|" + patterns + "|";
  wildcard += u("Все файлы") + "|*";
  wxFileDialog dialog(parent, to_wx(request.title), wxString::FromUTF8(request.folder.string()), wxString(),
                      wildcard, wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
  if (dialog.ShowModal() != wxID_OK) return files;
  wxArrayString paths;
  dialog.GetPaths(paths);
  for (const wxString& p : paths) {
    const wxScopedCharBuffer utf8 = p.utf8_str();
    files.emplace_back(std::string(utf8.data(), utf8.length()));
  }
  return files;
}

std::optional<std::vector<bool>> review_in_window(wxWindow* parent, const SentenceReview& review) {
  // Every sentence starts ticked, so accepting at once learns them all. Declared before the
  // dialog, so it is destroyed after the list that refers to it.
  std::vector<bool> checked(review.sentences.size(), true);
  wxDialog dialog(parent, wxID_ANY, to_wx(review.title), wxDefaultPosition, wxDefaultSize,
                  wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(&dialog, wxID_ANY, to_wx(review.summary)), 0, wxALL | wxEXPAND, 8);
  auto* count = new wxStaticText(&dialog, wxID_ANY, wxString());
  sizer->Add(count, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
  auto* list = new ReviewList(&dialog, review, checked);
  sizer->Add(list, 1, wxALL | wxEXPAND, 8);
  const auto show_count = [&] {
    const auto n = std::count(checked.begin(), checked.end(), true);
    count->SetLabel(u("Отмечено для изучения: ") + wxString::Format("%ld", static_cast<long>(n)) + u(" из ") +
                    wxString::Format("%ld", static_cast<long>(checked.size())));
  };
  list->on_change = show_count;
  show_count();
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* learn = new wxButton(&dialog, wxID_OK, u("Выучить отмеченные"));
  buttons->Add(learn, 0, wxRIGHT, 8);
  buttons->Add(new wxButton(&dialog, wxID_CANCEL, u("Отмена")), 0);
  sizer->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 8);
  learn->SetDefault();
  dialog.SetSizerAndFit(sizer);
  list->SetFocus();
  // Space acts on the focused row, so the first one is focused from the start; an empty list has
  // no row 0.
  if (!checked.empty()) {
    list->Focus(0);
    list->Select(0);
  }
  // Cancelling gives nullopt, distinct from a vector of all false, which means accepted with
  // nothing ticked. Flags are in the order of review.sentences.
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return checked;
}

StoppableProgress::StoppableProgress() = default;
// Defined here, where wxProgressDialog is a complete type; the header only forward-declares it,
// and unique_ptr needs the full type to delete it.
StoppableProgress::~StoppableProgress() = default;
void StoppableProgress::close() { box_.reset(); }

bool StoppableProgress::report(wxWindow* parent, long done, long total) {
  if (total <= 0) return true;
  if (!box_ || total_ != total) {
    // The old box goes first; assignment alone would build the new modal box while the old one
    // still stood.
    box_.reset();
    box_ = std::make_unique<wxProgressDialog>(
        "VORNA", u("Идет изучение отмеченных фраз. Подождите, пожалуйста."),
        static_cast<int>(std::min<long>(total, INT_MAX)), parent, wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_CAN_ABORT);
    total_ = total;
  }
  // Clamped to the range given at creation: done 120 of total 100 is shown as 100.
  const bool go_on = box_->Update(static_cast<int>(std::min({done, total, static_cast<long>(INT_MAX)})));
  // After a stop the box is gone, so another report would open a new one; the caller has to end
  // its work on false.
  if (!go_on || done >= total) box_.reset();
  return go_on;
}

}  // namespace vorna::ui::wx
