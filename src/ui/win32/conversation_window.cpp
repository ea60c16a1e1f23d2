#include "ui/win32/conversation_window.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "ui/win32/resource_ids.h"
#include "ui/win32/window_text.h"

namespace vorna::ui::win32 {

namespace {

constexpr wchar_t kClassName[] = L"VornaConversation";
constexpr UINT_PTR kTimerId = 1;
// Posted to the window to put the typing back into the input box once the
// control that took the click has finished with it.
constexpr UINT kFocusInputMessage = WM_APP + 1;

// The items of the menus, in their order; an item without a label is a
// separator. Each item's command id is its index here plus kFirstItemId.
struct MenuItem {
  const wchar_t* label;
  MenuCommand command;
};
constexpr int kFirstItemId = 101;
constexpr MenuItem kModes[] = {
    {L"Импорт базы", MenuCommand::kImportBase},
    {L"Слияние архивов...", MenuCommand::kMergeArchives},
    {L"Импорт текста", MenuCommand::kImportText},
    {nullptr, {}},
    // F11, as the goodbye's reminder says, is the export's key.
    {L"Экспорт базы\tF11", MenuCommand::kExportBase},
    {nullptr, {}},
    {L"Забыть мою последнюю фразу", MenuCommand::kForget},
    {L"Забыть последний ответ VORNA", MenuCommand::kForgetAnswer},
};
constexpr MenuItem kAbout[] = {
    {L"Назначение", MenuCommand::kPurpose},
    {L"Автор", MenuCommand::kAuthor},
    {L"Благодарность", MenuCommand::kThanks},
};
constexpr int kAboutFirstId = kFirstItemId + static_cast<int>(std::size(kModes));
constexpr int kExportBaseId = kFirstItemId + 4;
static_assert(kModes[kExportBaseId - kFirstItemId].command == MenuCommand::kExportBase);

// The command of a menu item's id, or nothing for an id of no item.
std::optional<MenuCommand> command_of(int id) {
  const int modes = id - kFirstItemId, about = id - kAboutFirstId;
  if (modes >= 0 && modes < static_cast<int>(std::size(kModes)) && kModes[modes].label) return kModes[modes].command;
  if (about >= 0 && about < static_cast<int>(std::size(kAbout))) return kAbout[about].command;
  return std::nullopt;
}

// The client area the controls need: Edit_1 at (10, 10) 626 x 380, Text_1
// and Text_2 below it, 20 pixels each.
constexpr int kClientWidth = 646;
constexpr int kClientHeight = 436;
constexpr int kPaneWidth = 626;
constexpr int kPaneHeight = 380;
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

HINSTANCE instance() { return GetModuleHandleW(nullptr); }

int points_to_pixels(int points) {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return -MulDiv(points, dpi, 72);
}

// The pane's letters have one width each, so the 80 columns the program cuts
// its lines at line up as they do in the console.
HFONT make_pane_font() {
  return CreateFontW(points_to_pixels(10), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, RUSSIAN_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, FIXED_PITCH | FF_MODERN,
                     L"Courier New");
}

HFONT make_box_font() {
  return CreateFontW(points_to_pixels(9), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, RUSSIAN_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, VARIABLE_PITCH | FF_SWISS,
                     L"Arial");
}

// The width a wrapped line needs in `font`: the program cuts lines at 80
// characters (81 with the hyphen) and the welcome text ends in 84 equals
// signs. The widest of the samples counts, in case the face is not quite
// fixed-width after all (a substitute chosen by the system).
int line_width(HWND control, HFONT font) {
  static const wchar_t* const kSamples[] = {
      L"ДИАЛОГ ЧЕЛОВЕКА С ПРОГРАММОЙ VORNA: МЫ ЖДЁМ ВАШИХ ШУТОК, ЩЕДРЫХ МЫСЛЕЙ И ФРАЗ! ОК-",
      L"ЖИЗНЬ ШУМНАЯ, ЩЕДРАЯ, МУДРАЯ: МЫ ВЫШЛИ В ПОЛЕ, ШЛИ ДОМОЙ И ЖДАЛИ ВАС ВСЕХ ЗДЕСЬ.",
      L"====================================================================================",
  };
  HDC dc = GetDC(control);
  if (!dc) return 0;
  HGDIOBJ old = SelectObject(dc, font);
  int widest = 0;
  for (const wchar_t* sample : kSamples) {
    SIZE size{};
    if (GetTextExtentPoint32W(dc, sample, static_cast<int>(wcslen(sample)), &size)) widest = std::max<int>(widest, size.cx);
  }
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return widest;
}

HMENU make_popup(const MenuItem* items, std::size_t count, int first_id) {
  HMENU popup = CreatePopupMenu();
  for (std::size_t i = 0; i < count; ++i) {
    if (items[i].label) AppendMenuW(popup, MF_STRING, static_cast<UINT_PTR>(first_id + static_cast<int>(i)), items[i].label);
    else AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
  }
  return popup;
}

HMENU make_menu() {
  HMENU bar = CreateMenu();
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(make_popup(kModes, std::size(kModes), kFirstItemId)),
              L"Режимы");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(make_popup(kAbout, std::size(kAbout), kAboutFirstId)),
              L"О программе");
  return bar;
}

void register_class(WNDPROC procedure) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance();
  wc.hIcon = static_cast<HICON>(LoadImageW(instance(), MAKEINTRESOURCEW(VORNA_ICON_ID), IMAGE_ICON,
                                           GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
  wc.hIconSm = static_cast<HICON>(LoadImageW(instance(), MAKEINTRESOURCEW(VORNA_ICON_ID), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);  // a second window of the process finds it there
}

}  // namespace

ConversationWindow::ConversationWindow(ConversationEvents& events, std::exception_ptr& failure)
    : events_(events), failure_(failure) {
  register_class(&ConversationWindow::window_proc);
  RECT frame{0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&frame, kStyle, TRUE, 0);
  window_ = CreateWindowExW(0, kClassName, L"VORNA", kStyle, CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                            frame.bottom - frame.top, nullptr, make_menu(), instance(), this);
  if (!window_) throw std::runtime_error("окно VORNA не создаётся (ошибка Windows " + std::to_string(GetLastError()) + ")");
  make_controls();

  ACCEL export_key{FVIRTKEY, VK_F11, kExportBaseId};
  keys_ = CreateAcceleratorTableW(&export_key, 1);
  SetTimer(window_, kTimerId, 100, nullptr);
}

ConversationWindow::~ConversationWindow() {
  if (window_) {
    ended_ = true;
    DestroyWindow(window_);
  }
  if (keys_) DestroyAcceleratorTable(keys_);
  if (pane_font_) DeleteObject(pane_font_);
  if (box_font_) DeleteObject(box_font_);
  if (pane_brush_) DeleteObject(pane_brush_);
}

void ConversationWindow::make_controls() {
  pane_font_ = make_pane_font();
  box_font_ = make_box_font();
  pane_brush_ = CreateSolidBrush(GetSysColor(COLOR_WINDOW));

  // The pane is as wide as an 80-character line of its font needs, measured
  // on this system, within the screen; the window and the two boxes below
  // widen with it. No horizontal scroll bar: a line that still does not fit
  // (a screen too small) is folded by the control, so the view never moves
  // sideways.
  Edit_1 = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                           WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 10, 10,
                           kPaneWidth, kPaneHeight, window_, nullptr, instance(), nullptr);
  SendMessageW(Edit_1, WM_SETFONT, reinterpret_cast<WPARAM>(pane_font_), FALSE);
  SendMessageW(Edit_1, EM_SETLIMITTEXT, 0, 0);  // no limit but memory
  RECT outer{}, inner{};
  GetWindowRect(Edit_1, &outer);
  GetClientRect(Edit_1, &inner);
  const int frame = (outer.right - outer.left) - (inner.right - inner.left);
  const LRESULT margins = SendMessageW(Edit_1, EM_GETMARGINS, 0, 0);
  const int slack = LOWORD(margins) + HIWORD(margins) + 8 + GetSystemMetrics(SM_CXVSCROLL);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int screen = work.right - work.left;
  const int pane = std::min(std::max(kPaneWidth, line_width(Edit_1, pane_font_) + frame + slack),
                            std::max(kPaneWidth, screen - 60));
  SetWindowPos(Edit_1, nullptr, 10, 10, pane, kPaneHeight, SWP_NOZORDER);

  Text_1 = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 10,
                           kPaneHeight + 10, pane, 20, window_, nullptr, instance(), nullptr);
  SendMessageW(Text_1, WM_SETFONT, reinterpret_cast<WPARAM>(box_font_), FALSE);
  SendMessageW(Text_1, EM_SETLIMITTEXT, 255, 0);

  Text_2 = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"Введите свою мысль, пожалуйста.",
                           WS_CHILD | WS_VISIBLE | ES_READONLY | ES_AUTOHSCROLL, 10, kPaneHeight + 30, pane, 20,
                           window_, nullptr, instance(), nullptr);
  SendMessageW(Text_2, WM_SETFONT, reinterpret_cast<WPARAM>(box_font_), FALSE);
  status_ = window_text_of_wide(L"Введите свою мысль, пожалуйста.");

  SetWindowSubclass(Text_1, &ConversationWindow::input_proc, 1, reinterpret_cast<DWORD_PTR>(this));
  SetWindowSubclass(Edit_1, &ConversationWindow::pane_proc, 1, reinterpret_cast<DWORD_PTR>(this));

  // The window as wide as the pane needs, centred on the work area.
  RECT frame_rect{0, 0, std::max(kClientWidth, pane + 20), kClientHeight};
  AdjustWindowRectEx(&frame_rect, kStyle, TRUE, 0);
  const int width = frame_rect.right - frame_rect.left, height = frame_rect.bottom - frame_rect.top;
  SetWindowPos(window_, nullptr, work.left + std::max(0L, (work.right - work.left - width) / 2),
               work.top + std::max(0L, (work.bottom - work.top - height) / 2), width, height, SWP_NOZORDER);
  // Where the menu bar takes two rows, the client area is short of the
  // controls' height: grow it once by what is missing.
  RECT client{};
  GetClientRect(window_, &client);
  if (client.bottom < kClientHeight)
    SetWindowPos(window_, nullptr, 0, 0, width, height + (kClientHeight - client.bottom), SWP_NOZORDER | SWP_NOMOVE);
}

void ConversationWindow::show() {
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  SetForegroundWindow(window_);
  SetFocus(Text_1);
}

void ConversationWindow::run_messages() {
  MSG message;
  while (window_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (window_ && TranslateAcceleratorW(window_, keys_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

LRESULT CALLBACK ConversationWindow::window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<ConversationWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<ConversationWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, w, l);
  return self->on_message(message, w, l);
}

// Enter in the input box is the turn; its character is swallowed, so the
// control does not beep.
LRESULT CALLBACK ConversationWindow::input_proc(HWND box, UINT message, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR self) {
  auto* window = reinterpret_cast<ConversationWindow*>(self);
  if (message == WM_KEYDOWN && w == VK_RETURN) {
    window->dispatch([&] {
      struct Input final : InputBox {
        HWND box;
        explicit Input(HWND b) : box(b) {}
        std::string text() const override {
          std::wstring typed(static_cast<std::size_t>(GetWindowTextLengthW(box)) + 1, L'\0');
          typed.resize(static_cast<std::size_t>(GetWindowTextW(box, typed.data(), static_cast<int>(typed.size()))));
          return window_text_of_wide(typed);
        }
        void clear() override { SetWindowTextW(box, L""); }
      } input(box);
      window->events_.enter(input);
    });
    return 0;
  }
  if (message == WM_CHAR && (w == L'\r' || w == L'\n')) return 0;
  return DefSubclassProc(box, message, w, l);
}

// A click in the pane (to select, to scroll) leaves the typing in the input box.
LRESULT CALLBACK ConversationWindow::pane_proc(HWND box, UINT message, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR self) {
  const LRESULT result = DefSubclassProc(box, message, w, l);
  if (message == WM_LBUTTONUP) {
    auto* window = reinterpret_cast<ConversationWindow*>(self);
    if (window->window_) PostMessageW(window->window_, kFocusInputMessage, 0, 0);
  }
  return result;
}

LRESULT ConversationWindow::on_message(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_COMMAND:
      if (l == 0) {  // a menu item or the accelerator, not a control's notice
        on_menu(LOWORD(w));
        return 0;
      }
      break;
    case WM_TIMER:
      if (w == kTimerId) {
        dispatch([&] { events_.tick(); });
        return 0;
      }
      break;
    case WM_CLOSE:
      on_close();
      return 0;
    case WM_CTLCOLORSTATIC:
      // The read-only pane writes in red on the window colour.
      if (reinterpret_cast<HWND>(l) == Edit_1) {
        HDC dc = reinterpret_cast<HDC>(w);
        SetTextColor(dc, RGB(255, 0, 0));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(pane_brush_);
      }
      break;
    case WM_SETCURSOR:
      if (busy_) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_ACTIVATE:
      // Back from a box or another program: the typing goes to the input box.
      if (LOWORD(w) != WA_INACTIVE && !ended_ && Text_1) {
        SetFocus(Text_1);
        return 0;
      }
      break;
    case kFocusInputMessage:
      if (!ended_ && Text_1) SetFocus(Text_1);
      return 0;
    case WM_DESTROY:
      KillTimer(window_, kTimerId);
      RemoveWindowSubclass(Text_1, &ConversationWindow::input_proc, 1);
      RemoveWindowSubclass(Edit_1, &ConversationWindow::pane_proc, 1);
      SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      window_ = nullptr;
      Edit_1 = Text_1 = Text_2 = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, w, l);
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
  if (window_) {
    KillTimer(window_, kTimerId);
    DestroyWindow(window_);
  }
}

// The goodbye runs; when it cannot run now (another event is still running
// under a box), the window stays.
void ConversationWindow::on_close() {
  if (!ended_ && !events_.finished()) dispatch([&] { events_.close(); });
  if (ended_ || events_.finished()) end();
}

void ConversationWindow::on_menu(int id) {
  const std::optional<MenuCommand> command = command_of(id);
  if (command) dispatch([&] { events_.menu(*command); });
}

void ConversationWindow::append_transcript(std::string_view text) {
  if (!Edit_1) return;
  const std::wstring wide = wide_of_window_text(text);
  const LRESULT end = GetWindowTextLengthW(Edit_1);
  // The selection moves to the end and the new text replaces it; the view
  // stays where it was until scroll_to_end asks.
  SendMessageW(Edit_1, EM_SETSEL, static_cast<WPARAM>(end), end);
  SendMessageW(Edit_1, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(wide.c_str()));
  mirror_transcript();
}

// The start of the last line in view.
void ConversationWindow::scroll_to_end() {
  if (!Edit_1) return;
  const LRESULT length = GetWindowTextLengthW(Edit_1);
  const LRESULT line = SendMessageW(Edit_1, EM_LINEFROMCHAR, static_cast<WPARAM>(length), 0);
  const LRESULT start = SendMessageW(Edit_1, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
  SendMessageW(Edit_1, EM_SETSEL, static_cast<WPARAM>(start), start);
  SendMessageW(Edit_1, EM_SCROLLCARET, 0, 0);
}

void ConversationWindow::focus_transcript() {
  if (Edit_1) SetFocus(Edit_1);
}
void ConversationWindow::focus_input() {
  if (Text_1) SetFocus(Text_1);
}

void ConversationWindow::set_status(std::string_view text) {
  status_ = text;
  if (Text_2) SetWindowTextW(Text_2, wide_of_window_text(text).c_str());
}

void ConversationWindow::show_progress(long done, long total) {
  if (total <= 0 || !Text_2) return;
  const std::wstring percent = L" " + std::to_wstring(done * 100 / total) + L"%";
  SetWindowTextW(Text_2, (wide_of_window_text(status_) + percent).c_str());
  UpdateWindow(Text_2);
  // Long work runs on this thread: let the rest of the window repaint now and
  // then. Only paint messages are taken, so no gesture runs in the middle of
  // the work.
  const DWORD now = GetTickCount();
  if (now - last_progress_paint_ >= 100 || done >= total) {
    last_progress_paint_ = now;
    MSG message;
    for (int i = 0; i < 64 && PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i)
      DispatchMessageW(&message);
  }
}

void ConversationWindow::set_busy(bool busy) {
  busy_ = busy;
  SetCursor(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
}

// Test aid: when VORNA_TRANSCRIPT_FILE names a file, the pane's whole text is
// written there (UTF-8, LF breaks) after every change, read back from the
// control.
void ConversationWindow::mirror_transcript() {
  const wchar_t* target = _wgetenv(L"VORNA_TRANSCRIPT_FILE");
  if (!target || !*target || !Edit_1) return;
  std::wstring pane(static_cast<std::size_t>(GetWindowTextLengthW(Edit_1)) + 1, L'\0');
  pane.resize(static_cast<std::size_t>(GetWindowTextW(Edit_1, pane.data(), static_cast<int>(pane.size()))));
  std::erase(pane, L'\r');
  const std::string utf8 = utf8_of_wide(pane);
  const std::filesystem::path path(target);
  std::filesystem::path temporary = path;
  temporary += L".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(utf8.data(), static_cast<std::streamsize>(utf8.size()));
    if (!out) return;
  }
  std::error_code ignored;
  std::filesystem::rename(temporary, path, ignored);
}

}  // namespace vorna::ui::win32
