#include "base/knowledge_base.h"

#include <initializer_list>
#include <vector>

#include "base/remind.h"
#include "base/start_check.h"
#include "table/keep_selection.h"
#include "text/codepage.h"

namespace vorna {
namespace {

using text::operator""_866;
using text::operator""_1251;

constexpr int kAttempts = 10;  // one series of tries before the user is asked

// The waits between the attempts of a series, growing, about a second in
// all: another copy's lock is held for one write, so a short wait usually
// outlasts it, and the user is asked only when the base stays busy.
constexpr int kPauseMs[kAttempts - 1] = {5, 10, 20, 40, 70, 110, 160, 250, 335};

// Runs `attempt` up to kAttempts times, pausing between tries; true at the
// first success.
template <typename Attempt>
bool try_series(Context& c, Attempt attempt) {
  for (int i = 0; i < kAttempts; ++i) {
    if (i > 0) c.env.pause(kPauseMs[i - 1]);
    if (attempt()) return true;
  }
  return false;
}

std::string alias_of(std::string_view name) {
  const std::size_t dot = name.rfind(".DIA");
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// " ЗАНЯТ ДРУГИМ ПОЛЬЗОВАТЕЛЕМ СЕТИ" and friends, CP1251, one question each.
std::string busy_file_question(std::string_view name) {
  return "ФАЙЛ "_1251 + std::string(name) + " ЗАНЯТ ДРУГИМ ПОЛЬЗОВАТЕЛЕМ СЕТИ"_1251 + ERRORKOD();
}

// Opens the table's index files when every one of them exists; otherwise
// opens none and reports the base's indexes as incomplete. An area left
// empty because the user gave up its open is not touched here: its first use
// is the fatal error the rest of the program expects.
//
// A damaged index (one a crash cut short, say) counts as missing: none of
// the table's indexes stays open, the rebuild replaces them all, and its
// name goes to `damaged` for the user to be told. Opened exclusively, each
// index is also checked whole against its table (nobody else can be writing
// it), so a tree a crash left half-changed is rebuilt too.
void open_indexes_if_complete(Context& c, std::initializer_list<const char*> files,
                              std::vector<std::string>& damaged, std::vector<std::string>& settled) {
  if (c.ws.alias().empty()) return;
  // An append a crash stopped before its count: the record is counted
  // before the index is judged against the table, so the check below finds
  // its keys missing if the crash also came before they were added.
  if (c.ws.uncounted_records() == 1 && !c.ws.read_only()) {
    c.ws.count_uncounted_records();
    settled.push_back(c.ws.alias() + ".DIA");
  }
  for (const char* f : files) {
    if (!c.ws.exists(f)) {
      c.st.IESTIND = false;
      return;
    }
  }
  c.ws.clear_indexes();
  for (const char* f : files) {
    bool sound = true;
    try {
      c.ws.open_index(f);
      if (c.ws.exclusive() && !c.ws.check_index(f).empty()) sound = false;
    } catch (const table::TableError&) {
      sound = false;
    }
    if (!sound) {
      damaged.emplace_back(f);
      c.ws.clear_indexes();
      c.st.IESTIND = false;
      return;
    }
  }
}

void read_settings(table::Workspace& ws, ConstSettings& s) {
  s.KOD = ws.str("KOD");
  // An older base may lack a setting; it then keeps its start value.
  const auto read = [&](const char* field, long& into) {
    for (const table::FieldInfo& f : ws.fields())
      if (f.name == field) into = static_cast<long>(ws.num(field));
  };
  read("ISHSENT", s.ISHSENT);
  read("IVES1", s.IVES1);
  read("IVESTR1", s.IVESTR1);
  read("IVESTR2", s.IVESTR2);
  read("IOMON", s.IOMON);
  read("IVESTRAD", s.IVESTRAD);
  read("IVESPRI", s.IVESPRI);
  read("IVESPAR", s.IVESPAR);
  read("IVESVOPR", s.IVESVOPR);
  read("IVESDL", s.IVESDL);
  read("OCVIH", s.OCVIH);
}

// SENT is opened for reading and writing. A base without SENT gets an empty
// one (otherwise every body written would vanish). One that exists but cannot
// be written is opened for reading so stored sentences still answer, and the
// user is told once that nothing new will be learned. NSENT is current.
void open_sentence_file(Context& c) {
  table::Workspace& ws = c.ws;
  if (c.st.base_read_only) {
    // Told once, with the rest of the base: no second word about SENT.
    c.st.IFSENT = ws.exists("SENT") ? ws.raw_open("SENT", table::RawMode::kReadOnly) : -1;
    return;
  }
  if (!ws.exists("SENT")) {
    c.st.IFSENT = ws.raw_create("SENT");
    if (c.st.IFSENT >= 0) {
      if (!ws.alias().empty() && ws.reccount() > 0)
        c.ui.info("ФАЙЛ SENT НЕ НАЙДЕН: ТЕКСТЫ ЗАПОМНЕННЫХ ФРАЗ ПОТЕРЯНЫ. СОЗДАН НОВЫЙ ФАЙЛ SENT."_1251);
      return;
    }
  } else {
    c.st.IFSENT = ws.raw_open("SENT", table::RawMode::kReadWrite);
    if (c.st.IFSENT >= 0) return;
    c.st.IFSENT = ws.raw_open("SENT", table::RawMode::kReadOnly);
  }
  c.st.sent_writable = false;
  c.ui.info("ФАЙЛ SENT НЕДОСТУПЕН ДЛЯ ЗАПИСИ: НОВЫЕ ФРАЗЫ ЗАПОМИНАТЬСЯ НЕ БУДУТ."_1251);
}

}  // namespace

std::string ERRORKOD() {
  // The recorded DOS error code never changes from 0 in this program.
  return ".КОД:0.ПОПРОБОВАТЬ СНОВА "_1251;
}

bool base_writable(Context& c) {
  const std::filesystem::path path = c.ws.path_of("CONST.DIA");
  try {
    c.env.open(path, table::OpenMode::kReadWrite);
    return true;
  } catch (const table::IoError&) {
  }
  try {
    c.env.open(path, table::OpenMode::kReadOnly);
    return false;
  } catch (const table::IoError&) {
    return true;
  }
}

void use_read_only_base(table::Workspace& ws, ProgramState& st) {
  st.base_read_only = true;
  st.sent_writable = false;
  ws.set_read_only(true);
}

const std::string& read_only_base_message() {
  static const std::string s =
      "БАЗА ЗНАНИЙ ДОСТУПНА ТОЛЬКО ДЛЯ ЧТЕНИЯ: VORNA ОТВЕЧАЕТ, НО НОВЫЕ ФРАЗЫ ЗАПОМИНАТЬСЯ НЕ БУДУТ."_1251;
  return s;
}

bool USENET(Context& c, std::string_view name) {
  for (;;) {
    if (try_series(c, [&] {
          c.ws.close_area();
          c.ws.open_table(name);
          return !c.ws.alias().empty() && !c.ws.net_error();
        }))
      return true;
    if (!c.ui.yes_no(busy_file_question(name))) return false;
  }
}

bool APPEND_BLA(Context& c) { return APPEND_BLA(c, {}); }

bool APPEND_BLA(Context& c, const std::function<void()>& under_append_lock) {
  table::Cursor t = table::Cursor::current(c.ws);
  return APPEND_BLA(c, t, under_append_lock);
}

bool APPEND_BLA(Context& c, table::Cursor& t, const std::function<void()>& under_append_lock) {
  if (c.st.base_read_only) return false;
  for (;;) {
    if (try_series(c, [&] { return t.append_blank(under_append_lock) && !t.net_error(); })) return true;
    if (!c.ui.yes_no(busy_file_question(t.alias()) + "APPEND BLANK?")) return false;
    t.unlock();
  }
}

bool RLOCK_WAIT(Context& c) {
  table::Cursor t = table::Cursor::current(c.ws);
  return RLOCK_WAIT(c, t);
}

bool RLOCK_WAIT(Context& c, table::Cursor& t) {
  if (c.st.base_read_only) {
    t.unlock();
    return false;
  }
  for (;;) {
    if (try_series(c, [&] { return t.rlock(); })) return true;
    const std::string question = "ЗАПИСЬ ФАЙЛА "_1251 + t.alias() +
                                 " ЗАНЯТА ДРУГИМ ПОЛЬЗОВАТЕЛЕМ СЕТИ"_1251 + ERRORKOD() + "RLOCK?";
    if (!c.ui.yes_no(question)) {
      t.unlock();
      return false;
    }
  }
}

void OPENF(Context& c, std::string_view name) {
  const std::string alias = alias_of(name);
  if (c.ws.area_of(alias) != 0) {
    c.ws.select(alias);
  } else {
    c.ws.select_free();
    USENET(c, name);
  }
  // A given-up open leaves the area empty: there are no locks to release.
  if (!c.ws.alias().empty()) c.ws.unlock();
}

namespace {
constexpr const char* kWordTables[] = {"WORDL", "TRIAD", "PRIST", "OMON", "OKON", "PARW"};
}  // namespace

BaseHeldByAnotherCopy::BaseHeldByAnotherCopy(const std::string& folder, const std::string& file)
    : std::runtime_error("база знаний в папке " + folder + " открыта другой копией VORNA, которая держит её только "
                         "для себя (занят файл " + file + "). Закройте ту копию и запустите VORNA снова; "
                         "в базе ничего не изменено.") {}

namespace {

// A table of the base at start-up: another copy that holds it exclusively
// holds it for its whole run, so asking the user to try again would only
// repeat the question; the tries of one series outlast a short hold.
void open_base_table(Context& c, std::string_view name) {
  const std::string alias = alias_of(name);
  if (c.ws.area_of(alias) != 0) {
    OPENF(c, name);
    return;
  }
  c.ws.select_free();
  const bool opened = try_series(c, [&] {
    c.ws.close_area();
    c.ws.open_table(name);
    return !c.ws.alias().empty() && !c.ws.net_error();
  });
  if (!opened) {
    c.ws.close_area();
    throw BaseHeldByAnotherCopy(c.ws.folder().string(), std::string(name));
  }
  c.ws.unlock();
}

}  // namespace

void settle_and_check(Context& c, std::vector<std::string>& settled) {
  if (!c.st.base_read_only)
    for (std::string& t : settle_interrupted_appends(c.ws)) settled.push_back(std::move(t));
  if (auto findings = check_learning_ground(c.ws, c.ws.raw_seek(c.st.IFSENT, 0, table::SeekFrom::kEnd)); !findings.empty())
    throw DamagedBase(std::move(findings));
  if (settled.empty()) return;
  std::string names;
  for (const std::string& f : settled)
    if (names.find(f) == std::string::npos) names += (names.empty() ? "" : ", ") + f;
  c.ui.info("ЗАПИСЬ, КОТОРУЮ ПРЕРВАННЫЙ ЗАПУСК VORNA ДОБАВИЛ, НО НЕ УСПЕЛ УЧЕСТЬ, ТЕПЕРЬ УЧТЕНА В ФАЙЛЕ "_1251 + names +
            "."_1251);
}

void let_go_of_samoob(Context& c) {
  if (c.ws.area_of("SAMOOB") == 0) return;
  table::KeepSelection keep(c.ws);
  c.ws.select("SAMOOB");
  c.ws.close_area();
}

bool OPENALL(Context& c, const std::function<void(std::vector<std::string>& settled)>& judge) {
  table::Workspace& ws = c.ws;
  ProgramState& st = c.st;
  register_base_key_functions(ws);

  ws.set_exclusive(false);
  st.IESTIND = true;
  // The index-reset marker a read-only base cannot consume: its indexes
  // are out of date.
  if (st.base_read_only && ws.exists("NTX")) st.IESTIND = false;
  std::vector<std::string> damaged;
  std::vector<std::string> settled;  // tables whose last append a killed copy left uncounted

  OPENF(c, "CONST.DIA");  // always shared: copies must read it and mark the base
  const std::string in_use = "Д"_866;
  const std::string network = "ДА"_866;
  st.IRAZRSAM = !text::begins_with(ws.str("IZANJAT"), in_use);
  read_settings(ws, st.settings);
  const bool shared = text::begins_with(ws.str("INET"), network);

  if (st.IRAZRSAM) {
    ws.set_exclusive(true);
    // Another copy on its first run of this base holds SAMOOB for a moment
    // and marks the base in use: this copy goes on as on a base in use.
    if (ws.area_of("SAMOOB") == 0) {
      ws.select_free();
      if (!try_series(c, [&] {
            ws.close_area();
            ws.open_table("SAMOOB.DIA");
            return !ws.alias().empty() && !ws.net_error();
          })) {
        ws.close_area();
        st.IRAZRSAM = false;
      }
    }
    if (st.IRAZRSAM) {
      OPENF(c, "SAMOOB.DIA");
      open_indexes_if_complete(c, {"SAMOOBW.NTX"}, damaged, settled);
    }
  }

  ws.set_exclusive(!shared);
  open_base_table(c, "NSENT.DIA");
  open_sentence_file(c);

  open_base_table(c, "WORDL.DIA");
  open_indexes_if_complete(c, {"WORDLW.NTX"}, damaged, settled);
  open_base_table(c, "TRIAD.DIA");
  open_indexes_if_complete(c, {"TRIADA.NTX", "TRIADB.NTX"}, damaged, settled);
  open_base_table(c, "PRIST.DIA");
  open_indexes_if_complete(c, {"PRIST.NTX"}, damaged, settled);
  open_base_table(c, "OMON.DIA");
  open_indexes_if_complete(c, {"OMONW.NTX"}, damaged, settled);
  open_base_table(c, "OKON.DIA");
  open_indexes_if_complete(c, {"OKONOK.NTX"}, damaged, settled);
  open_base_table(c, "REF.DIA");
  open_indexes_if_complete(c, {"REFW.NTX"}, damaged, settled);
  open_base_table(c, "REFC.DIA");
  open_base_table(c, "PARW.DIA");
  open_indexes_if_complete(c, {"PARW1.NTX", "PARW2.NTX"}, damaged, settled);

  // Judged before anything is written or erased: a refused start leaves the
  // base as it found it, indexes included.
  if (judge) judge(settled);

  // The word tables: no run of this program writes them, and the analysis
  // looks each word up in them several times. Served from memory, checked
  // against their files once a turn (refresh_word_tables).
  for (const char* alias : kWordTables) ws.serve_from_memory(alias);

  // Nothing can be rebuilt or erased in a read-only base: start-up refuses
  // it when an index is missing or damaged.
  if (st.base_read_only) return true;
  if (!damaged.empty()) {
    std::string names;
    for (const std::string& f : damaged) names += (names.empty() ? "" : ", ") + f;
    c.ui.info("ИНДЕКС "_1251 + names + " ПОВРЕЖДЕН И БУДЕТ ПОСТРОЕН ЗАНОВО."_1251);
  }
  if (!st.IESTIND) {
    // TRIADB.NTX, OMONW.NTX and SAMOOBW.NTX stay: the rebuild replaces every
    // index anyway. An index still open may refuse to go; that is fine too.
    for (const char* f : {"PARW1.NTX", "PARW2.NTX", "REFW.NTX", "OKONOK.NTX", "PRIST.NTX",
                          "TRIADA.NTX", "WORDLW.NTX"})
      ws.erase(f);
  }
  return true;
}

void refresh_word_tables(Context& c) { c.ws.refresh_memory_copies(); }

void derive_run_state(Context& c) {
  c.ws.select("REFC");
  c.st.KOLF = c.ws.field_count() - 2;
  c.ws.select("PARW");
  c.st.KPAR = c.ws.reccount();
  c.st.MPAR.assign(static_cast<std::size_t>(c.st.KPAR) + 1, 0);  // index = record number
  c.ws.select("NSENT");
  c.st.LASTNAC = c.ws.reccount();
  c.st.weights.init(c.st.LASTNAC);
  c.st.use_counts.reset();
  c.st.references.reset();
}

void consume_index_reset_marker(Context& c) {
  table::Workspace& ws = c.ws;
  if (c.st.base_read_only || !ws.exists("NTX")) return;
  ws.erase("TRIADA.NTX");
  ws.erase("NTX");
  // Opened shared: OPENALL finds both open and keeps them for the run.
  ws.set_exclusive(false);
  OPENF(c, "NSENT.DIA");
  const auto count = static_cast<table::Number>(ws.reccount());
  OPENF(c, "CONST.DIA");
  if (RLOCK_WAIT(c)) {
    ws.put("KOLSENT1", count);
    ws.unlock();
  }
}

}  // namespace vorna
