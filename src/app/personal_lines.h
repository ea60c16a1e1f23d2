// The lines that name the people behind the program and the base: the
// contact lines of the goodbye, the author and acknowledgement boxes of the
// "О программе" menu. Kept here, in one place, so a maintainer who
// distributes a base changes them without touching the code that shows them.
// UTF-8; converted to window text where they are used.
#pragma once

#include <string>
#include <string_view>

namespace vorna::app {

struct PersonalLines {
  // Where whoever keeps the shared base is reached. Empty: not set, and every
  // line that would name it is left out (an address nobody reads is worse
  // than none). A build sets them with the CMake settings
  // VORNA_CONTACT_WEB_PAGE and VORNA_CONTACT_EMAIL.
  // Goodbye and "Автор" box: "Моя страничка в INTERNET: " + web_page.
  std::string web_page;
  // Goodbye and "Автор" box: "Мой E-mail: " + e_mail; the export message and
  // the export reminder ask to send the archive there.
  std::string e_mail;
  // Goodbye: the author line, shown after the export reminder.
  std::string_view author_line = "Автор программы VORNA: команда разработчиков VORNA.";
  // "Автор" box, after its first line "VORNA 5.3": the author, then the
  // contact lines that are set, then the years of writing.
  std::string_view author_box = "Разработчики: команда VORNA.";
  std::string_view author_years = "Написано в 2026 году.";
  // "Благодарность" box: two lines.
  std::string_view thanks_box =
      "Спасибо всем, кто помог перенести VORNA\n"
      "в оконную среду wxWidgets.";
};

}  // namespace vorna::app
