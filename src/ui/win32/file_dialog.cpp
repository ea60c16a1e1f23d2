#include "ui/win32/file_dialog.h"

#include <commdlg.h>

#include <string>

#include "ui/win32/window_text.h"

namespace vorna::ui::win32 {
namespace {

// "*.TXT\0*.TXT\0Все файлы\0*.*\0\0": the request's patterns as one entry
// (Windows matches them in either letter case), then every file.
std::wstring filter_of(const FileRequest& request) {
  std::wstring patterns;
  for (const std::string& p : request.patterns) patterns += (patterns.empty() ? L"" : L";") + wide_of_utf8(p);
  std::wstring filter;
  if (!patterns.empty()) filter += patterns + L'\0' + patterns + L'\0';
  filter += std::wstring(L"Все файлы") + L'\0' + L"*.*" + L'\0';
  return filter;  // the string's own terminator ends the list
}

// The dialog's answer: the full path of one file, or the folder and then each
// name for several, every part ended by a NUL and the whole by two.
std::vector<std::filesystem::path> ask(HWND owner, const FileRequest& request, bool several) {
  const std::wstring title = wide_of_window_text(request.title);
  const std::wstring filter = filter_of(request);
  const std::wstring folder = request.folder.wstring();
  std::wstring buffer = several ? std::wstring() : wide_of_utf8(request.file_name);
  buffer.resize(several ? 64 * 1024 : 4096, L'\0');

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = buffer.data();
  dialog.nMaxFile = static_cast<DWORD>(buffer.size());
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrTitle = title.c_str();
  // OFN_NOCHANGEDIR: the program's current folder stays where it was.
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR |
                 (several ? OFN_ALLOWMULTISELECT : 0);
  if (!GetOpenFileNameW(&dialog)) return {};

  std::vector<std::wstring> parts;
  for (const wchar_t* part = buffer.c_str(); *part; part += wcslen(part) + 1) parts.emplace_back(part);
  if (parts.empty()) return {};
  if (parts.size() == 1) return {std::filesystem::path(parts.front())};
  std::vector<std::filesystem::path> files;
  for (std::size_t i = 1; i < parts.size(); ++i) files.push_back(std::filesystem::path(parts.front()) / parts[i]);
  return files;
}

}  // namespace

std::optional<std::filesystem::path> open_one_file(HWND owner, const FileRequest& request) {
  std::vector<std::filesystem::path> chosen = ask(owner, request, false);
  if (chosen.empty()) return std::nullopt;
  return chosen.front();
}

std::vector<std::filesystem::path> open_files(HWND owner, const FileRequest& request) {
  return ask(owner, request, true);
}

}  // namespace vorna::ui::win32
