#include "starter/starter_base.h"

#include <unistd.h>

#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/context.h"
#include "base/new_base.h"
#include "base/program_state.h"
#include "base/remind.h"
#include "base/schema.h"
#include "base/sentence_store.h"
#include "base/staging_folders.h"
#include "table/table_file.h"
#include "table/workspace.h"
#include "exchange/exchange.h"
#include "scramble/scrambler.h"
#include "starter/open_base.h"
#include "text/codepage.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;
using table::TableError;

// Every file of a base: the tables (CONST.DIA last), SENT and the indexes.
std::vector<std::string> files_of_a_base() {
  std::vector<std::string> files;
  for (const IndexLayout& ix : base_indexes()) files.push_back(ix.file);
  files.push_back("SENT");
  for (const TableLayout& t : base_tables()) files.push_back(t.file);
  return files;
}

void refuse_a_folder_with_a_base(table::Env& env, const fs::path& folder) {
  if (env.exists(folder / "CONST.DIA"))
    throw NewBaseRefused("в папке уже есть база знаний", (folder / "CONST.DIA").string());
  for (const TableLayout& t : base_tables())
    if (env.exists(folder / t.file))
      throw NewBaseRefused("в папке уже есть файл базы знаний, он был бы перезаписан", (folder / t.file).string());
  if (env.exists(folder / "SENT"))
    throw NewBaseRefused("в папке уже есть файл базы знаний, он был бы перезаписан", (folder / "SENT").string());
}

// Opens `file` into a free area of an exclusive workspace, without indexes.
void open_alone(table::Workspace& ws, const char* file) {
  ws.select_free();
  ws.open_table(file);
}

template <class Rows, class Fill>
void append_rows(table::Workspace& ws, const char* file, const Rows& rows, Fill fill) {
  open_alone(ws, file);
  for (const auto& row : rows) {
    ws.append_blank();
    fill(row);
  }
  ws.unlock();
}

// Reports progress in whole percents only: a front end may redraw on every call.
class Progress {
 public:
  Progress(ui::Port& ui, long total) : ui_(ui), total_(total) {}
  void done(long n) {
    const long percent = total_ > 0 ? n * 100 / total_ : 100;
    if (percent == last_) return;
    last_ = percent;
    ui_.progress(n, total_);
  }

 private:
  ui::Port& ui_;
  long total_;
  long last_ = -1;
};

void learn_sentences(table::Env& env, const fs::path& folder, ui::Port& ui, const StarterContent& content) {
  table::Workspace ws(env, folder);
  ProgramState st;
  Context c{ws, st, ui, env};
  open_base_for_engine(c);
  if (!st.sent_writable)
    throw TableError("файл фраз новой базы не записывается", (folder / "SENT").string(), table::TableFault::kSystem);

  Progress progress(ui, static_cast<long>(content.sentences.size()));
  {
    TextImportMode mode(st);
    long stored = 0;
    for (const StarterSentence& s : content.sentences) {
      learn_text_line(c, s.text);
      if (stored_sentence_count(c.ws) != stored + 1)
        throw std::runtime_error("data/starter/sentences.txt:" + std::to_string(s.line) +
                                 ": the sentence was not learned: " + text::cp1251_to_utf8(s.text));
      ++stored;
      progress.done(stored);
    }
    write_const_settings(ws, {{"KOLSENT1", std::to_string(stored)}, {"IZANJAT", " "}});
  }
}

// Moves every file of the base from `from` into `to`, CONST.DIA last; the
// names moved so far go to `moved`, so a failure can take them back. Each
// move is made durable (the files themselves were flushed when closed).
void move_into_place(table::Env& env, const fs::path& from, const fs::path& to, std::vector<fs::path>& moved) {
  for (const std::string& f : files_of_a_base()) {
    try {
      env.rename(from / f, to / f);
    } catch (const table::IoError& e) {
      throw TableError("файл новой базы не удалось перенести на место: " + table::io_fault(e), (to / f).string(),
                       table::TableFault::kSystem);
    }
    moved.push_back(to / f);
  }
}

}  // namespace

// Filling with no index open and building each index once afterwards is
// much quicker than keeping the indexes up to date record by record.
void write_content_tables(table::Env& env, const fs::path& folder, const StarterContent& content) {
  table::Workspace ws(env, folder);
  register_base_key_functions(ws);
  ws.set_exclusive(true);

  append_rows(ws, "WORDL.DIA", content.words, [&](const StarterWord& r) {
    ws.put("WORD", r.WORD);
    ws.put("LEN", table::Number{r.LEN});
    ws.put("VES", table::Number{r.VES});
  });
  append_rows(ws, "TRIAD.DIA", content.triads, [&](const StarterTriad& r) {
    ws.put("WORDA", r.WORDA);
    ws.put("WORDB", scramble::KODERTR(r.WORDB, ws.field_width("WORDB")));
    ws.put("WORDS", r.WORDS);
  });
  append_rows(ws, "PRIST.DIA", content.prefixes, [&](const StarterItem& r) { ws.put("PRIST", r.text); });
  append_rows(ws, "OMON.DIA", content.homonyms, [&](const StarterItem& r) { ws.put("WORD", r.text); });
  append_rows(ws, "OKON.DIA", content.endings, [&](const StarterEnding& r) {
    ws.put("OK", r.OK);
    ws.put("TYP", r.TYP);
    ws.put("PAD", r.PAD);
    ws.put("ROD", r.ROD);
    ws.put("CHI", r.CHI);
    ws.put("IVESOK", table::Number{r.IVESOK});
  });
  append_rows(ws, "PARW.DIA", content.pairs, [&](const StarterPair& r) {
    ws.put("WORD1", r.WORD1);
    ws.put("WORD2", r.WORD2);
    ws.put("WORDA", r.WORDA);
    ws.put("WORDB", r.WORDB);
  });
  append_rows(ws, "SAMOOB.DIA", content.samoob, [&](const StarterItem& r) { ws.put("WORD", r.text); });
  append_rows(ws, "KONDIAL.DIA", content.farewells, [&](const StarterItem& r) { ws.put("SENT", r.text); });

  for (const IndexLayout& ix : base_indexes()) {
    if (ws.area_of(ix.table) == 0) open_alone(ws, (ix.table + ".DIA").c_str());
    ws.select(ix.table);
    ws.create_index(ix.file, ix.expression);
  }
  write_const_settings(ws, content.settings);
}

void write_starter_base(table::Env& env, const fs::path& folder, ui::Port& ui) {
  write_starter_base(env, folder, ui, built_in_starter_content());
}

void write_starter_base(table::Env& env, const fs::path& folder, ui::Port& ui, const StarterContent& content) {
  refuse_a_folder_with_a_base(env, folder);
  std::vector<fs::path> moved;
  try {
    std::optional<StagingFolder> staging;
    staging.emplace(env, folder, static_cast<long>(::getpid()));
    try {
      create_empty_base(env, staging->path());
      write_content_tables(env, staging->path(), content);
      learn_sentences(env, staging->path(), ui, content);
    } catch (const TableError& e) {
      // The staging folder is the program's own: the user is told of the
      // file in the folder they chose.
      throw TableError(e.error(), (folder / fs::path(e.file()).filename()).string(), e.kind());
    }
    refuse_a_folder_with_a_base(env, folder);  // another copy may have written one meanwhile
    move_into_place(env, staging->path(), folder, moved);
    staging.reset();
    // Those that runs killed half-way left behind go now.
    remove_stale_staging_folders(env, folder);
  } catch (...) {
    for (const fs::path& f : moved) env.remove(f);
    throw;
  }
}

}  // namespace vorna
