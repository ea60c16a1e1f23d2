// Helpers of the starter tests: a small, valid set of content sources that
// each test bends to show one fault.
#pragma once

#include <string>

#include "starter/content_parser.h"

namespace vorna::starter_testing {

// Three sentences (on lines 3, 4 and 6), a few rows of every table.
inline ContentSources small_sources() {
  return {
      {"sentences.txt",
       "## a note\n# music\n"
       "Я очень люблю слушать музыку по вечерам.\n"
       "Какую музыку ты слушаешь чаще всего?\n"
       "# cats\n"
       "Моя кошка спит на теплом подоконнике.\n"},
      {"endings.tsv", "# OK TYP PAD ROD CHI IVESOK\nАЛ\tГЛ\t-\tМ\tЕ\t2\nАЛА\tГЛ\t-\tЖ\tЕ\t2\nКА\tСУ\tИ\tЖ\tЕ\t3\n"},
      {"words.tsv", "ТЕБЯ\t4\t0\nмузыка\t5\t0\n"},
      {"prefixes.txt", "ПРИ\nПОД\n"},
      {"homonyms.txt", "ЛУК\nКЛЮЧ\n"},
      {"triads.tsv", "КОШКА\tЧ\tХВОСТ\nМУЗЫКА\tА\tПЕСНЯ\n"},
      {"pairs.tsv", "СОЛНЦЕ\tЛУНА\tНЕБО\tЗВЕЗДЫ\n"},
      {"farewells.txt", "До свидания, приходи еще!\n"},
      {"samoob.txt", "ВОРНА\n"},
      {"const.tsv", "# FIELD VALUE\nIVES1\t12\nINET\tНЕТ\n"},
  };
}

}  // namespace vorna::starter_testing
