/*
 * Shows a modal box where the user ticks the sentences to learn, and returns one flag a sentence
 * or nothing. review_in_window converts the texts, lays out the controls and runs a message loop
 * of its own; the shared state is one Review on its stack, which review_proc finds through the
 * window's user data. The list is given only a row count and gets the text of its rows from Review
 * through notifications. Buttons and the close box merely set done, which ends the loop; the
 * window is destroyed after that, while the state still lives.
 */
#include "ui/win32/review_dialog.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "ui/win32/box_window.h"
#include "ui/win32/window_text.h"

namespace vorna::ui::win32 {
namespace {

constexpr wchar_t kClassName[] = L"VornaReview";
constexpr int kWidth = 780;
constexpr int kListHeight = 360;
constexpr int kMargin = 8;

// The dialog's state for its window procedure; lives on review_in_window's stack.
struct Review {
  const SentenceReview& review;
  // Parallel to review.sentences, one flag a row; toggle changes it and the caller gets a copy as
  // the answer.
  std::vector<bool> checked;
  std::vector<std::wstring> sentences;  // as shown, converted once
  std::vector<std::wstring> sources;
  HWND dialog = nullptr;
  HWND list = nullptr;
  HWND count = nullptr;
  // Ends the message loop. learn then tells a confirmed choice from a cancelled one.
  bool done = false;
  bool learn = false;

  void show_count() {
    const auto n = std::count(checked.begin(), checked.end(), true);
    const std::wstring text = L"Отмечено для изучения: " + std::to_wstring(n) + L" из " + std::to_wstring(checked.size());
    SetWindowTextW(count, text.c_str());
  }
  void toggle(int row) {
    // ListView_GetNextItem answers -1 when no row has the focus, so the sign is tested before the
    // cast to an unsigned index.
    if (row < 0 || static_cast<std::size_t>(row) >= checked.size()) return;
    checked[static_cast<std::size_t>(row)] = !checked[static_cast<std::size_t>(row)];
    // The flag lives outside the list, which cannot know that it changed: without this the row
    // would keep its old picture until the next repaint.
    ListView_RedrawItems(list, row, row);
    show_count();
  }
  void finish(bool chosen) {
    learn = chosen;
    done = true;
  }

  // The list asks for the text and the check box of each row it draws.
  void fill(NMLVDISPINFOW& info) {
    // A negative index becomes a huge unsigned one here, so the single range test below turns it
    // away too.
    const auto row = static_cast<std::size_t>(info.item.iItem);
    if (row >= sentences.size()) return;
    if ((info.item.mask & LVIF_TEXT) && info.item.pszText && info.item.cchTextMax > 0) {
      const std::wstring* text = nullptr;
      if (info.item.iSubItem == 0) {
        text = &sentences[row];
      } else {
        // The second column goes through two tables: source_of[row] = 2 shows sources[2]. A
        // missing entry or an index out of range leaves the cell empty.
        const int source = row < review.source_of.size() ? review.source_of[row] : -1;
        if (source >= 0 && static_cast<std::size_t>(source) < sources.size()) text = &sources[static_cast<std::size_t>(source)];
      }
      const std::wstring empty;
      if (!text) text = &empty;
      // The buffer is the list's, and cchTextMax counts the closing NUL: with room for 260, at
      // most 259 characters are copied and a longer sentence is cut.
      const std::size_t n = std::min<std::size_t>(text->size(), static_cast<std::size_t>(info.item.cchTextMax - 1));
      std::copy_n(text->c_str(), n, info.item.pszText);
      info.item.pszText[n] = L'\0';
    }
    if (info.item.mask & LVIF_STATE) {
      // State images count from 1: the first is the empty box, the second the ticked one.
      info.item.state = INDEXTOSTATEIMAGEMASK(checked[row] ? 2 : 1);
      info.item.stateMask = LVIS_STATEIMAGEMASK;
    }
  }

  LRESULT notify(const NMHDR& header) {
    if (header.hwndFrom != list) return 0;
    switch (header.code) {
      // NMHDR is the first member of the larger structure, so the code decides which type to cast
      // to. The const is cast away because fill writes its answer into the same structure.
      case LVN_GETDISPINFOW: fill(*reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(&header))); break;
      case NM_CLICK: {
        const auto& click = reinterpret_cast<const NMITEMACTIVATE&>(header);
        LVHITTESTINFO hit{};
        hit.pt = click.ptAction;
        // A click elsewhere in the row only selects it. The row test is needed as well as the
        // flag, because LVHT_ABOVE has the same bit as LVHT_ONITEMSTATEICON.
        if (ListView_SubItemHitTest(list, &hit) >= 0 && (hit.flags & LVHT_ONITEMSTATEICON)) toggle(hit.iItem);
        break;
      }
      case LVN_KEYDOWN:
        if (reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey == VK_SPACE)
          toggle(ListView_GetNextItem(list, -1, LVNI_FOCUSED));
        break;
      default: break;
    }
    return 0;
  }
};

// The Review pointer arrives with WM_NCCREATE and is kept in the user data; a message that comes
// before it finds null and gets the default handling.
LRESULT CALLBACK review_proc(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE)
    SetWindowLongPtrW(dialog, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams));
  auto* review = reinterpret_cast<Review*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
  if (review) {
    switch (message) {
      case WM_COMMAND:
        if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) {
          review->finish(LOWORD(w) == IDOK);
          return 0;
        }
        break;
      case WM_NOTIFY: return review->notify(*reinterpret_cast<const NMHDR*>(l));
      case DM_GETDEFID: return MAKELRESULT(IDOK, DC_HASDEFID);  // Enter learns
      // Returning 0 keeps DefWindowProcW from destroying the window, which review_in_window does
      // itself once its loop has ended.
      case WM_CLOSE: review->finish(false); return 0;
      default: break;
    }
  }
  return DefWindowProcW(dialog, message, w, l);
}

}  // namespace

// Nothing is returned on cancel and also when the dialog cannot be made. Confirming with no row
// ticked is a different answer: a vector of false flags.
std::optional<std::vector<bool>> review_in_window(HWND owner, const SentenceReview& review) {
  Review state{review, std::vector<bool>(review.sentences.size(), true), {}, {}};
  for (const std::string& s : review.sentences) state.sentences.push_back(wide_of_window_text(s));
  for (const std::string& s : review.sources) state.sources.push_back(wide_of_window_text(s));

  register_box_class(kClassName, &review_proc, IDC_ARROW);
  HFONT font = message_font();

  // The summary as tall as its lines need.
  const std::wstring summary = wide_of_window_text(review.summary);
  RECT text_box{0, 0, kWidth - 2 * kMargin, 0};
  HDC dc = GetDC(nullptr);
  // The font must be in the device context before measuring, or the height would be that of
  // another font.
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  // DT_CALCRECT draws nothing: it wraps the text to the given width and moves the rectangle's
  // bottom to fit.
  DrawTextW(dc, summary.c_str(), static_cast<int>(summary.size()), &text_box, DT_CALCRECT | DT_WORDBREAK);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // Everything below the summary shifts with its height. For 45 pixels: the count at 8 + 45 + 4 =
  // 57, the list at 77, the buttons at 77 + 360 + 8 = 445, and a box height of 445 + 28 + 8 = 481.
  const int summary_height = std::max<int>(16, text_box.bottom - text_box.top);
  const int count_top = kMargin + summary_height + 4;
  const int list_top = count_top + 20;
  const int buttons_top = list_top + kListHeight + kMargin;
  const int height = buttons_top + 28 + kMargin;

  state.dialog = create_centred_box(kClassName, wide_of_window_text(review.title), WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                    kWidth, height, owner, &state);
  if (!state.dialog) {
    if (font) DeleteObject(font);
    return std::nullopt;
  }
  add_control(state.dialog, L"STATIC", summary.c_str(), 0,
              {kMargin, kMargin, kWidth - kMargin, kMargin + summary_height}, -1, font);
  state.count = add_control(state.dialog, L"STATIC", L"", 0, {kMargin, count_top, kWidth - kMargin, count_top + 18}, -1,
                            font);
  state.list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL |
                                   LVS_SHOWSELALWAYS,
                               kMargin, list_top, kWidth - 2 * kMargin, kListHeight, state.dialog, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  ListView_SetExtendedListViewStyle(state.list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = 520;
  column.pszText = const_cast<wchar_t*>(L"Фраза");
  ListView_InsertColumn(state.list, 0, &column);
  column.cx = 220;
  column.pszText = const_cast<wchar_t*>(L"Архив");
  ListView_InsertColumn(state.list, 1, &column);
  ListView_SetItemCountEx(state.list, static_cast<int>(state.checked.size()), LVSICF_NOINVALIDATEALL);
  add_control(state.dialog, L"BUTTON", L"Выучить отмеченные", WS_TABSTOP | BS_DEFPUSHBUTTON,
              {kWidth - kMargin - 300, buttons_top, kWidth - kMargin - 120, buttons_top + 28}, IDOK, font);
  add_control(state.dialog, L"BUTTON", L"Отмена", WS_TABSTOP | BS_PUSHBUTTON,
              {kWidth - kMargin - 110, buttons_top, kWidth - kMargin, buttons_top + 28}, IDCANCEL, font);
  state.show_count();

  // EnableWindow returns nonzero when the window was already disabled, so this is true only if
  // this call did the disabling; an owner someone else had disabled stays so at the end.
  const bool owner_enabled = owner && !EnableWindow(owner, FALSE);
  ShowWindow(state.dialog, SW_SHOWNORMAL);
  SetForegroundWindow(state.dialog);
  SetFocus(state.list);
  // Space toggles the focused row, so the first one gets the focus to make the key work at once.
  if (!state.checked.empty()) ListView_SetItemState(state.list, 0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);

  // The dialog's own loop, until a button, Enter, Escape or the close box.
  MSG message;
  while (!state.done && GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Handles Tab, Enter and Escape; a message it has processed must not be dispatched again.
    if (IsDialogMessageW(state.dialog, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (!state.done) PostQuitMessage(static_cast<int>(message.wParam));  // the quit was for the outer loop

  // Enabled before the dialog goes, since a disabled owner could not take the activation back and
  // another program's window might come forward.
  if (owner_enabled) EnableWindow(owner, TRUE);
  DestroyWindow(state.dialog);
  if (font) DeleteObject(font);
  // A quit message leaves learn false, so it counts as a cancel.
  if (!state.learn) return std::nullopt;
  return state.checked;
}

}  // namespace vorna::ui::win32
