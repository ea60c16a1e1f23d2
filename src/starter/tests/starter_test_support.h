// Helpers of the starter tests: a clock that stands still (the engine's only
// source of chance), and a small, valid set of content sources that each
// test bends to show one fault.
#pragma once

#include <filesystem>
#include <string>

#include "base/table/posix_env.h"
#include "starter/content_parser.h"

namespace vorna::starter_testing {

class FixedClockEnv final : public table::Env {
 public:
  explicit FixedClockEnv(int second_of_day) {
    time_.hour = second_of_day / 3600;
    time_.minute = second_of_day / 60 % 60;
    time_.second = second_of_day % 60;
  }
  std::unique_ptr<table::File> open(const std::filesystem::path& p, table::OpenMode m) override {
    return base_.open(p, m);
  }
  bool exists(const std::filesystem::path& p) override { return base_.exists(p); }
  bool remove(const std::filesystem::path& p) override { return base_.remove(p); }
  void copy(const std::filesystem::path& from, const std::filesystem::path& to) override { base_.copy(from, to); }
  table::LocalTime now() override { return time_; }

 private:
  table::PosixEnv base_;
  table::LocalTime time_;
};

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
