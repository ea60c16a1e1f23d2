#include "conversation_window.h"

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/fontenum.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/time.h>
#include <wx/utils.h>

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "text/codepage.h"

#include "resources/check.xpm"
#include "resources/info.xpm"
#include "resources/vornadi.xpm"

namespace vorna::ui::wx {

namespace {

enum MenuId {
  kImportBaseId = wxID_HIGHEST + 1,
  kImportTextId,
  kExportBaseId,
  kPurposeId,
  kAuthorId,
  kThanksId,
  kForgetId,
  kForgetAnswerId,
  kMergeArchivesId,
};

wxString u(const char* utf8) { return wxString::FromUTF8(utf8); }

// Arial 9 as the window asks for; where Arial is missing, the toolkit's
// sans-serif face of the same size.
wxFont window_font(bool bold) {
  wxFontInfo info(9);
  info.Family(wxFONTFAMILY_SWISS);
  if (wxFontEnumerator::IsValidFacename("Arial")) info.FaceName("Arial");
  if (bold) info.Bold();
  return wxFont(info);
}

// wxGTK makes an item with a bitmap a GtkImageMenuItem, whose image GTK 3
// hides unless the item asks to show it always. The three calls are looked up
// in the GTK library the toolkit has already loaded, so the build needs no
// GTK headers; where one is missing the item simply shows no bitmap.
void show_menu_bitmap([[maybe_unused]] wxMenuItem* item) {
#ifdef __WXGTK__
  using GetType = unsigned long (*)();
  using IsA = int (*)(void*, unsigned long);
  using SetAlways = void (*)(void*, int);
  static const auto get_type = reinterpret_cast<GetType>(dlsym(RTLD_DEFAULT, "gtk_image_menu_item_get_type"));
  static const auto is_a = reinterpret_cast<IsA>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
  static const auto set_always =
      reinterpret_cast<SetAlways>(dlsym(RTLD_DEFAULT, "gtk_image_menu_item_set_always_show_image"));
  void* widget = item->GetMenuItem();
  if (widget && get_type && is_a && set_always && is_a(widget, get_type())) set_always(widget, 1);
#endif
}

// The client area the controls need: Edit_1 at (10, 10) 626 x 380, Text_1
// and Text_2 below it, 20 pixels each.
constexpr int kClientWidth = 646;
constexpr int kClientHeight = 436;
constexpr int kPaneWidth = 626;

// The width the pane needs to show a wrapped line whole in `font`: the
// program cuts lines at 80 characters (81 with the hyphen) and the welcome
// text ends in 84 equals signs. Lines of upper-case letters, as the answers
// are, measure wider than ordinary text; the widest of the samples counts.
int line_width(wxWindow& window, const wxFont& font) {
  static const char* const kSamples[] = {
      "ДИАЛОГ ЧЕЛОВЕКА С ПРОГРАММОЙ VORNA: МЫ ЖДЁМ ВАШИХ ШУТОК, ЩЕДРЫХ МЫСЛЕЙ И ФРАЗ! ОК-",
      "ЖИЗНЬ ШУМНАЯ, ЩЕДРАЯ, МУДРАЯ: МЫ ВЫШЛИ В ПОЛЕ, ШЛИ ДОМОЙ И ЖДАЛИ ВАС ВСЕХ ЗДЕСЬ.",
      "====================================================================================",
  };
  wxClientDC dc(&window);
  dc.SetFont(font);
  int widest = 0;
  for (const char* sample : kSamples) widest = std::max(widest, dc.GetTextExtent(u(sample)).GetWidth());
  return widest;
}

}  // namespace

wxString to_wx(std::string_view window_text) {
  std::string lf;
  lf.reserve(window_text.size());
  for (std::size_t i = 0; i < window_text.size(); ++i) {
    // The toolkit wants "\n" and converts it to the platform's break itself.
    if (window_text[i] == '\r' && i + 1 < window_text.size() && window_text[i + 1] == '\n') continue;
    lf += window_text[i];
  }
  return wxString::FromUTF8(text::cp1251_to_utf8(lf));
}

// What the window text cannot hold (emoji, other scripts) is left out, so a
// phrase never carries a "?" the user did not type into what is learned.
std::string from_wx(const wxString& s) {
  const wxScopedCharBuffer utf8 = s.utf8_str();
  return text::utf8_to_cp1251_holdable(std::string_view(utf8.data(), utf8.length()));
}

class ConversationWindow::Input final : public InputBox {
 public:
  explicit Input(wxTextCtrl* box) : box_(box) {}
  std::string text() const override { return from_wx(box_->GetValue()); }
  void clear() override { box_->Clear(); }

 private:
  wxTextCtrl* box_;
};

ConversationWindow::ConversationWindow(ConversationEvents& events, std::exception_ptr& failure)
    : wxFrame(nullptr, wxID_ANY, "VORNA", wxPoint(0, 0), wxSize(640, 480),
              wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX)),
      events_(events),
      failure_(failure),
      Timer_1(this) {
  SetIcon(wxIcon(vornadi_xpm));
  SetFont(window_font(false));
  build_menu();

  // Where the decorations and the menu bar leave less room than the controls
  // need, the window grows just enough to show them whole.
  const wxSize client = GetClientSize();
  if (client.x < kClientWidth || client.y < kClientHeight)
    SetClientSize(std::max(client.x, kClientWidth), std::max(client.y, kClientHeight));

  // The pane is as wide as an 80-character line of its font needs, measured
  // on this system (the face and the size of its letters vary), within the
  // screen; the window and the two boxes below widen with it. It has no
  // horizontal scroll bar: a line that still does not fit (a screen too
  // small) is folded by the control, so the view never moves sideways.
  const wxFont bold = window_font(true);
  auto* panel = new wxPanel(this);
  Edit_1 = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxPoint(10, 10), wxSize(kPaneWidth, 380),
                          wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxVSCROLL | wxALWAYS_SHOW_SB);
  const int frame = Edit_1->GetSize().x - Edit_1->GetClientSize().x;
  const int margins = 16 + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, Edit_1);
  const int screen = wxDisplay::GetFromWindow(this);
  const int display = wxDisplay(screen == wxNOT_FOUND ? 0u : static_cast<unsigned>(screen)).GetClientArea().GetWidth();
  const int pane = std::min(std::max(kPaneWidth, line_width(*Edit_1, bold) + frame + margins),
                            std::max(kPaneWidth, display - 60));
  if (pane > kPaneWidth) {
    const wxSize now = GetClientSize();
    SetClientSize(std::max(now.x, pane + 20), now.y);
    Edit_1->SetSize(pane, 380);
  }
  Edit_1->SetFont(bold);
  Edit_1->SetForegroundColour(wxColour(255, 0, 0));
  Edit_1->SetDefaultStyle(wxTextAttr(wxColour(255, 0, 0), wxNullColour, bold));
  Edit_1->SetToolTip(u("Текст диалога"));

  Text_1 = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxPoint(10, 390), wxSize(pane, 20),
                          wxTE_PROCESS_ENTER);
  Text_1->SetMaxLength(255);
  Text_1->SetToolTip(u("Введите свою мысль, пожалуйста."));

  Text_2 = new wxTextCtrl(panel, wxID_ANY, u("Введите свою мысль, пожалуйста."), wxPoint(10, 410),
                          wxSize(pane, 20), wxTE_READONLY);
  status_ = from_wx(Text_2->GetValue());

  const wxSize size = GetSize();
  SetMinSize(size);
  SetMaxSize(size);
  Centre(wxBOTH);

  Text_1->Bind(wxEVT_TEXT_ENTER, &ConversationWindow::on_enter, this);
  Bind(wxEVT_TIMER, &ConversationWindow::on_timer, this);
  Bind(wxEVT_CLOSE_WINDOW, &ConversationWindow::on_close, this);
  Bind(wxEVT_MENU, &ConversationWindow::on_menu, this, kImportBaseId, kMergeArchivesId);  // every item of the bar
  // A click in the pane (to select, to scroll) leaves the typing in the input box.
  Edit_1->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
    e.Skip();
    CallAfter([this] {
      if (!ended_) Text_1->SetFocus();
    });
  });
  Timer_1.Start(100);
  Text_1->SetFocus();
}

ConversationWindow::~ConversationWindow() { Timer_1.Stop(); }

void ConversationWindow::build_menu() {
  auto* modes = new wxMenu;
  auto add = [](wxMenu* menu, int id, const char* label, const char* const* xpm) {
    auto* item = new wxMenuItem(menu, id, u(label));
    if (xpm) item->SetBitmap(wxBitmap(xpm));  // before Append, as wxGTK needs
    menu->Append(item);
    if (xpm) show_menu_bitmap(item);
  };
  add(modes, kImportBaseId, "Импорт базы", info_xpm);
  add(modes, kMergeArchivesId, "Слияние архивов...", info_xpm);
  add(modes, kImportTextId, "Импорт текста", info_xpm);
  modes->AppendSeparator();
  // F11, as the goodbye's reminder says, is the export's key.
  add(modes, kExportBaseId, "Экспорт базы\tF11", check_xpm);
  modes->AppendSeparator();
  add(modes, kForgetId, "Забыть мою последнюю фразу", nullptr);
  add(modes, kForgetAnswerId, "Забыть последний ответ VORNA", nullptr);

  auto* about = new wxMenu;
  add(about, kPurposeId, "Назначение", nullptr);
  add(about, kAuthorId, "Автор", nullptr);
  add(about, kThanksId, "Благодарность", nullptr);

  auto* bar = new wxMenuBar;
  bar->Append(modes, u("Режимы"));
  bar->Append(about, u("О программе"));
  SetMenuBar(bar);
}

template <class Handler>
void ConversationWindow::dispatch(Handler&& handler) {
  if (ended_) return;
  try {
    handler();
  } catch (...) {
    failure_ = std::current_exception();
    end();
    return;
  }
  if (events_.finished()) end();
}

void ConversationWindow::end() {
  if (ended_) return;
  ended_ = true;
  Timer_1.Stop();
  Destroy();
}

void ConversationWindow::on_enter(wxCommandEvent&) {
  Input input(Text_1);
  dispatch([&] { events_.enter(input); });
}

void ConversationWindow::on_timer(wxTimerEvent&) {
  dispatch([&] { events_.tick(); });
}

void ConversationWindow::on_close(wxCloseEvent& event) {
  if (!ended_ && !events_.finished()) dispatch([&] { events_.close(); });
  if (ended_ || events_.finished()) {
    end();
    return;
  }
  // The goodbye could not run now (another event is still running): stay.
  if (event.CanVeto()) {
    event.Veto();
  } else {
    end();
  }
}

void ConversationWindow::on_menu(wxCommandEvent& event) {
  MenuCommand command;
  switch (event.GetId()) {
    case kImportBaseId: command = MenuCommand::kImportBase; break;
    case kMergeArchivesId: command = MenuCommand::kMergeArchives; break;
    case kImportTextId: command = MenuCommand::kImportText; break;
    case kExportBaseId: command = MenuCommand::kExportBase; break;
    case kForgetId: command = MenuCommand::kForget; break;
    case kForgetAnswerId: command = MenuCommand::kForgetAnswer; break;
    case kPurposeId: command = MenuCommand::kPurpose; break;
    case kAuthorId: command = MenuCommand::kAuthor; break;
    case kThanksId: command = MenuCommand::kThanks; break;
    default: return;
  }
  dispatch([&] { events_.menu(command); });
}

void ConversationWindow::append_transcript(std::string_view text) {
  Edit_1->AppendText(to_wx(text));
  mirror_transcript();
}

// The start of the last line, so the pane also comes back to its left edge
// after a line wider than the pane was shown.
void ConversationWindow::scroll_to_end() {
  long column = 0, line = 0;
  const long last = Edit_1->GetLastPosition();
  if (Edit_1->PositionToXY(last, &column, &line)) Edit_1->ShowPosition(Edit_1->XYToPosition(0, line));
  else Edit_1->ShowPosition(last);
}
void ConversationWindow::focus_transcript() { Edit_1->SetFocus(); }
void ConversationWindow::focus_input() { Text_1->SetFocus(); }

void ConversationWindow::set_status(std::string_view text) {
  status_ = text;
  Text_2->ChangeValue(to_wx(text));
}

void ConversationWindow::show_progress(long done, long total) {
  if (total <= 0) return;
  Text_2->ChangeValue(to_wx(status_) + wxString::Format(" %ld%%", done * 100 / total));
  // Long work runs on this thread: let the window repaint now and then. The
  // safe yield disables input, so no gesture runs in the middle of the work.
  const wxLongLong now = wxGetLocalTimeMillis();
  if (now - last_progress_yield_ >= 100 || done >= total) {
    last_progress_yield_ = now;
    wxSafeYield(this, true);
  }
}

// Test aid: the pane's whole text, read back from the control.
void ConversationWindow::mirror_transcript() {
  const char* target = std::getenv("VORNA_TRANSCRIPT_FILE");
  if (!target || !*target) return;
  const std::filesystem::path path(target);
  std::filesystem::path temporary = path;
  temporary += ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    // The buffer may point into the string, so the string must outlive it.
    const wxString pane = Edit_1->GetValue();
    const wxScopedCharBuffer utf8 = pane.utf8_str();
    out.write(utf8.data(), static_cast<std::streamsize>(utf8.length()));
    if (!out) return;
  }
  std::error_code ignored;
  std::filesystem::rename(temporary, path, ignored);
}

}  // namespace vorna::ui::wx
