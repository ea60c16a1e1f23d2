#include "base/stop_list_file.h"

#include <algorithm>

#include "text/codepage.h"

namespace vorna {

using text::operator""_1251;

namespace {
// A stop list is a few hundred lines at most; anything far larger is no stop list.
constexpr std::uint64_t kLargestStopList = 1 << 20;
// At most this many bad lines are named in the box.
constexpr std::size_t kFaultsShown = 5;
}  // namespace

int load_user_stop_list(Context& c) {
  const auto path = c.ws.path_of(kUserStopListFile);
  if (!c.env.exists(path)) return 0;
  const std::string file = "Файл "_1251 + kUserStopListFile;
  std::string bytes;
  try {
    auto f = c.env.open(path, table::OpenMode::kReadOnly);
    const std::uint64_t size = f->size();
    if (size > kLargestStopList) {
      c.ui.info(file + " слишком велик (больше 1 МБ) и не прочитан; действует только встроенный стоп-список."_1251);
      return -1;
    }
    bytes.resize(static_cast<std::size_t>(size));
    bytes.resize(f->read_at(0, bytes.data(), bytes.size()));
  } catch (const table::IoError& e) {
    c.ui.info(file + " не читается: "_1251 + e.what() + "; действует только встроенный стоп-список."_1251);
    return -1;
  }
  const std::vector<std::string> faults = c.st.stop_list.add_text(bytes);
  if (faults.empty()) return 0;
  std::string message = file + ": строки, которые не взяты в стоп-список:"_1251;
  for (std::size_t i = 0; i < std::min(faults.size(), kFaultsShown); ++i) message += "\r\n" + faults[i];
  if (faults.size() > kFaultsShown)
    message += "\r\n... и ещё "_1251 + std::to_string(faults.size() - kFaultsShown);
  c.ui.info(message);
  return static_cast<int>(faults.size());
}

}  // namespace vorna
