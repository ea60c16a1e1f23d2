// The lines that name the people behind the program and the base: the
// maintainer's addresses in the goodbye, the author and acknowledgement boxes
// of the "О программе" menu. Kept here, in one place, so a maintainer who
// distributes a base changes them without touching the code that shows them.
// UTF-8; converted to window text where they are used.
#pragma once

#include <string_view>

namespace vorna::app {

struct PersonalLines {
  // Goodbye: "Моя страничка в INTERNET: " + web_page.
  std::string_view web_page = "https://vorna.example.org";
  // Goodbye: "Мой E-mail: " + e_mail + ", ICQ " + messenger.
  std::string_view e_mail = "vorna.base@example.org";
  std::string_view messenger = "000000000";
  // Goodbye: the author line, shown after the export reminder.
  std::string_view author_line = "Автор программы VORNA: команда разработчиков VORNA.";
  // "Автор" box, after its first line "VORNA 5.3": author, addresses, place
  // and years of writing.
  std::string_view author_box =
      "Разработчики: команда VORNA.\n"
      "E-mail: vorna.base@example.org\n"
      "Страничка: https://vorna.example.org\n"
      "Написано в 2026 году.";
  // "Благодарность" box: two lines.
  std::string_view thanks_box =
      "Спасибо всем, кто помог перенести VORNA\n"
      "в оконную среду wxWidgets.";
};

}  // namespace vorna::app
