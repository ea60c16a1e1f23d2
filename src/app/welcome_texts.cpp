/*
 * Joins the fixed window texts from two kinds of source: literals turned into CP1251 one by one as
 * they are appended, and personal lines gathered as UTF-8 and converted in one go by window_lines.
 */
#include "app/welcome_texts.h"

#include "text/codepage.h"

namespace vorna::app {

using text::operator""_1251;

std::string STRONAC(std::string_view version) {
  const std::string crlf = "\r\n";
  std::string s;
  s += "ДИАЛОГ ЧЕЛОВЕКА С ПРОГРАММОЙ VORNA V"_1251 + std::string(version) + crlf;
  s += "СТАРАЙТЕСЬ ПОДДЕРЖИВАТЬ VORNочкину ТЕМУ"_1251 + crlf;
  s += "КАЖДАЯ ФРАЗА ДОЛЖНА ВЫРАЖАТЬ ЗАКОНЧЕННУЮ МЫСЛЬ"_1251 + crlf;
  s += "НЕ ГОВОРИТЕ СЛИШКОМ КОРОТКИМИ ФРАЗАМИ!"_1251 + crlf;
  s += "НЕ УЧИТЕ ПРОГРАММУ \"ПЛОХИМ\" СЛОВАМ!"_1251 + crlf;
  s += "НЕ МЕНЯЙТЕ ТЕМУ НЕОБОСНОВАНО И РЕЗКО!"_1251 + crlf;
  s += "ПОМНИТЕ, ИНТЕЛЛЕКТУАЛЬНЫЙ УРОВЕНЬ ДИАЛОГА ЗАВИСИТ И ОТ ВАС!"_1251 + crlf;
  s += std::string(84, '=') + crlf;
  return s;
}

// Converts first and widens the breaks after, so "a\nb" becomes a, CR, LF, b. Breaks must come in
// as a bare "\n", since a CR already present is copied too.
std::string window_lines(std::string_view utf8) {
  std::string out;
  for (char ch : text::utf8_to_cp1251(utf8)) {
    if (ch == '\n') out += "\r\n";
    else out += ch;
  }
  return out;
}

AboutTexts about_texts(std::string_view version, const PersonalLines& lines) {
  AboutTexts t;
  t.ONAZN = "  Программа VORNA ведет диалог с человеком на любую тему,"_1251 + "\r\n" +
            "пытаясь имитировать искусственный интеллект. Посоревнуйтесь!"_1251;
  // Stays UTF-8 until window_lines below, so the literals added here carry no _1251. An empty
  // e-mail or web page adds no line.
  std::string author(lines.author_box);
  if (!lines.e_mail.empty()) author += "\nE-mail: " + lines.e_mail;
  if (!lines.web_page.empty()) author += "\nСтраничка: " + lines.web_page;
  author += "\n" + std::string(lines.author_years);
  t.OPROG = "VORNA " + std::string(version) + "\r\n" + window_lines(author);
  t.BLAG = window_lines(lines.thanks_box);
  return t;
}

// Unlike STRONAC, the notice ends without a line break.
std::string restart_notice() {
  return text::utf8_to_cp1251("ИМПОРТ ЗАКОНЧЕН. РАЗГОВОР НАЧИНАЕТСЯ ЗАНОВО НА ПОПОЛНЕННОЙ БАЗЕ.");
}

}  // namespace vorna::app
