/*
 * Swaps the buffers of the standard streams for ones that talk to the console in UTF-16, while the
 * program keeps reading and writing UTF-8. Each stream is tested by itself, so output may go to a
 * file while input still comes from the console. The same two conversions also serve the command
 * line and the environment, and the same console test decides the front end's options.
 */
#include "ui/win32/console_streams.h"

#include <windows.h>
#include <shellapi.h>

#include <iostream>
#include <memory>
#include <streambuf>

namespace vorna::ui::win32 {
namespace {

// Asks for the size first, then converts into a string of exactly that size. The length is
// explicit, so no terminator is needed or counted; a failed conversion gives an empty string.
std::string utf8_of(const wchar_t* text, std::size_t length) {
  if (length == 0) return {};
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), bytes, nullptr, nullptr);
  return out;
}

std::wstring wide_of(const std::string& text) {
  if (text.empty()) return {};
  const int chars = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(chars > 0 ? chars : 0), L'\0');
  if (chars > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), chars);
  return out;
}

// GetConsoleMode succeeds only for a console handle, which tells a console from a file or a pipe.
// A process may also have no standard handle at all, hence the two checks before it.
bool is_console(HANDLE h) {
  DWORD mode = 0;
  return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode) != 0;
}

// Bytes of UTF-8 written to the console as UTF-16. A character cut at the
// end of the buffer waits for its remaining bytes.
class ConsoleWriter final : public std::streambuf {
 public:
  explicit ConsoleWriter(HANDLE h) : handle_(h) {}

 protected:
  // No put area is ever set, so each single character arrives here. It waits for a line end, 4096
  // bytes, a block write or a flush.
  int_type overflow(int_type ch) override {
    if (ch != traits_type::eof()) pending_.push_back(static_cast<char>(ch));
    if (ch == '\n' || pending_.size() >= 4096) flush_whole_characters();
    // Called with eof there is no character to store; not_eof turns it into another value, since
    // returning eof would report failure.
    return traits_type::not_eof(ch);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending_.append(s, static_cast<std::size_t>(n));
    flush_whole_characters();
    return n;
  }
  // A cut character stays in `pending_` even after a flush, and the flush still reports success.
  int sync() override {
    flush_whole_characters();
    return 0;
  }

 private:
  void flush_whole_characters() {
    std::size_t end = pending_.size();
    // Step back over a trailing multibyte sequence that is not complete yet.
    std::size_t lead = end;
    while (lead > 0 && end - lead < 4 && (static_cast<unsigned char>(pending_[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead > 0) {
      const auto first = static_cast<unsigned char>(pending_[lead - 1]);
      // The lead byte tells the length of its sequence. With only D0 pending, 2 bytes are needed
      // and 1 is there, so `end` becomes 0 and D0 waits; after E2 82, 3 are needed and 2 are
      // there, so both wait.
      const std::size_t need = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
      if (need > 1 && end - (lead - 1) < need) end = lead - 1;
    }
    const std::wstring wide = wide_of(pending_.substr(0, end));
    DWORD written = 0;
    if (!wide.empty()) WriteConsoleW(handle_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    pending_.erase(0, end);
  }

  HANDLE handle_;
  std::string pending_;
};

// Lines typed at the console, read as UTF-16 and handed on as UTF-8.
class ConsoleReader final : public std::streambuf {
 public:
  explicit ConsoleReader(HANDLE h) : handle_(h) {}

 protected:
  // Runs when the last chunk is used up. ReadConsoleW hands over at most 1024 units at a time, so
  // a longer line arrives over several calls.
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    wchar_t chunk[1024];
    DWORD got = 0;
    if (!ReadConsoleW(handle_, chunk, 1024, &got, nullptr) || got == 0) return traits_type::eof();
    std::wstring typed(chunk, got);
    // Ctrl+Z at the start of a line is the console's end of input.
    if (typed.rfind(L"\x1A", 0) == 0) return traits_type::eof();
    line_.clear();
    // The console ends a line with CR LF; dropping the CR leaves the single LF that std::getline
    // expects.
    for (wchar_t c : typed)
      if (c != L'\r') line_.push_back(c);
    buffer_ = utf8_of(line_.data(), line_.size());
    // The get area points into `buffer_`, which must stay unchanged until the next call refills
    // it.
    setg(buffer_.data(), buffer_.data(), buffer_.data() + buffer_.size());
    // A chunk of nothing but CR leaves no bytes; reading again keeps it from being taken for the
    // end of input.
    return buffer_.empty() ? underflow() : traits_type::to_int_type(*gptr());
  }

 private:
  HANDLE handle_;
  std::wstring line_;
  std::string buffer_;
};

}  // namespace

void use_unicode_console() {
  // Installed once and kept for the life of the program, as the streams are.
  static std::unique_ptr<std::streambuf> in, out, err;
  // A redirected stream fails the test and keeps the buffer it had, so its bytes pass through
  // unconverted.
  if (HANDLE h = GetStdHandle(STD_INPUT_HANDLE); is_console(h)) {
    in = std::make_unique<ConsoleReader>(h);
    std::cin.rdbuf(in.get());
  }
  if (HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE); is_console(h)) {
    // The console front end moves the cursor up over the line the console
    // echoed; consoles since Windows 10 follow such sequences when asked to.
    DWORD mode = 0;
    // The new flag is added to the current mode, so the console's other settings stay as they are.
    if (GetConsoleMode(h, &mode)) SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    out = std::make_unique<ConsoleWriter>(h);
    std::cout.rdbuf(out.get());
  }
  if (HANDLE h = GetStdHandle(STD_ERROR_HANDLE); is_console(h)) {
    err = std::make_unique<ConsoleWriter>(h);
    std::cerr.rdbuf(err.get());
  }
}

std::vector<std::string> utf8_arguments() {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> out;
  // Starts at 1 to skip the program's name; when the split fails, `words` is null and the list
  // stays empty.
  for (int i = 1; words && i < count; ++i) out.push_back(utf8_of(words[i], wcslen(words[i])));
  // The array and its strings are one block, so a single call frees them.
  if (words) LocalFree(words);
  return out;
}

std::optional<std::string> environment_variable(const char* name) {
  const std::wstring wide_name = wide_of(name);
  // The size asked for counts the terminator, so a variable set to nothing gives 1 and only a
  // failed lookup gives 0. The second call returns the length without the terminator, and the
  // resize cuts it off.
  const DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD got = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
  value.resize(got);
  return utf8_of(value.data(), value.size());
}

bool input_is_console() { return is_console(GetStdHandle(STD_INPUT_HANDLE)); }

ConsoleOptions terminal_options() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  ConsoleOptions options{is_console(out), input_is_console()};
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (options.show_status && GetConsoleScreenBufferInfo(out, &info)) {
    // Both edges are inclusive: a window from column 0 to 119 has 120 columns. The visible window
    // is measured, not the screen buffer, which can be wider.
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    if (columns > 0) options.terminal_columns = columns;
  }
  return options;
}

}  // namespace vorna::ui::win32
