/*
 * Runs a repair as gate, backup, mending and check. repair_base turns away a folder without a
 * base, a base that needs nothing and one held elsewhere, then copies the folder into a ZIP and
 * calls the Repair steps in turn. Repair passes the table work to TableRepair and turns the
 * returned counts and names into log lines, which repair_base adds to the text it returns. The
 * tables stay held from hold_tables() until close(), which has to come before the closing
 * check_base.
 */
#include "app/repair.h"

#include <cstdio>
#include <optional>
#include <system_error>
#include <vector>

#include "base/base_check.h"
#include "base/held_writes.h"
#include "base/staging_folders.h"
#include "base/table_repair.h"
#include "exchange/zip_archive.h"
#include "starter/starter_content.h"
#include "table/system_fault.h"

namespace vorna::app {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBackupPrefix = "VORNA-BACKUP-";
constexpr std::size_t kShownSentences = 10;

std::string n(long long v) { return std::to_string(v); }

// Keeps earlier backups out of the new one, which would otherwise grow with each run. rfind from
// position 0 can match only at the start of the name, so this is a plain prefix test.
bool is_backup(const fs::path& p) {
  const std::string name = p.filename().string();
  return name.rfind(kBackupPrefix, 0) == 0 && p.extension() == ".zip";
}

std::string read_all(table::Env& env, const fs::path& p) {
  auto f = env.open(p, table::OpenMode::kReadOnly);
  std::string bytes(static_cast<std::size_t>(f->size()), '\0');
  // read_at returns how many bytes it got; cutting the string to that leaves no tail of zeros
  // after a short read.
  bytes.resize(f->read_at(0, bytes.data(), bytes.size()));
  return bytes;
}

// Writes the ZIP of the folder beside its files; returns its name. Throws on
// any failure, before the base is touched.
std::string write_backup(table::Env& env, const fs::path& folder) {
  std::vector<exchange::ArchiveMember> members;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    if (!it->is_regular_file(kind) || is_backup(it->path())) continue;
    members.push_back({fs::relative(it->path(), folder).generic_string(), read_all(env, it->path()), 0});
  }
  // A failed step ends the loop just as the last file does, and only ec tells them apart. Throwing
  // here keeps a partial list from passing as a complete backup.
  if (ec)
    throw table::IoError(folder.string(), "не удалось прочитать список файлов папки: " + table::system_fault_text(ec));
  const table::LocalTime t = env.now();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  std::string name = std::string(kBackupPrefix) + stamp + ".zip";
  // Two backups within one second would share a name: after VORNA-BACKUP-20260305-140709.zip comes
  // the same name with -2 before .zip, then -3.
  for (int k = 2; env.exists(folder / name); ++k) name = std::string(kBackupPrefix) + stamp + "-" + n(k) + ".zip";
  const std::string zip = exchange::build_zip(members);
  const fs::path temp = folder / (name + ".new");
  try {
    {
      // The inner block lets go of f before the rename, and the final name appears only after the
      // bytes are written and synced.
      auto f = env.open(temp, table::OpenMode::kCreate);
      f->write_at(0, zip.data(), zip.size());
      f->sync();
    }
    env.rename(temp, folder / name);
  } catch (...) {
    // A full disk: the part written would only take the room a retry needs.
    env.remove(temp);
    throw;
  }
  return name;
}

// The repair of the tables (base/table_repair.h), told line by line.
class Repair {
 public:
  Repair(table::Env& env, const fs::path& folder) : env_(env), folder_(folder), tables_(env, folder) {}

  // False (with busy() set) when another copy has a table open.
  bool hold_tables() {
    busy_ = tables_.hold_tables();
    return busy_.empty();
  }

  void mend_headers() {
    const TableRepair::Headers h = tables_.mend_headers();
    for (const TableRepair::RefusedTable& t : h.refused) {
      if (t.mended) {
        changed(t.file, "число записей в заголовке взято из размера файла: " + n(t.records));
        continue;
      }
      if (t.file == "KONDIAL.DIA") {
        // Farewells are no knowledge of the base: the built-in ones stand in.
        std::vector<std::string> phrases;
        for (const StarterItem& f : built_in_starter_content().farewells) phrases.push_back(f.text);
        tables_.replace_farewells(phrases);
        changed(t.file, "заголовок не читается: таблица прощаний записана заново из встроенных прощаний (" +
                            n(static_cast<long long>(phrases.size())) + ")");
        continue;
      }
      // This table stays as it is: the repair goes on with the others, but failed_ keeps the exit
      // status at 1.
      changed(t.file, "не исправлена: заголовок таблицы не читается" + (t.error ? ": " + *t.error : std::string()));
      failed_ = true;
    }
    for (const TableRepair::UncountedRecords& u : h.uncounted)
      changed(u.file, "в число записей в заголовке включены ещё " + n(u.added) + " (всего " + n(u.total) + ")");
    if (h.settings_defaulted) changed("CONST.DIA", "запись настроек не найдена: записаны настройки по умолчанию");
  }

  void mend_sentences() {
    const TableRepair::Sentences s = tables_.mend_sentences();
    if (s.sent_created) changed("SENT", "файла не было: создан пустой");
    if (s.marked.empty()) return;
    std::string list;
    // With 12 sentences marked, the first ten numbers are listed, then ", ..."; the count in the
    // message is still the full 12.
    for (std::size_t i = 0; i < s.marked.size() && i < kShownSentences; ++i) list += (i ? ", " : "") + n(s.marked[i]);
    if (s.marked.size() > kShownSentences) list += ", ...";
    changed("NSENT.DIA", "фраз, чей текст в SENT утрачен, помечено удалёнными (с пустым текстом): " +
                             n(static_cast<long long>(s.marked.size())) + " (" + list + ")");
  }

  void mend_chains() {
    // Each count is logged only when it is not zero, so sound chains leave no line in the log.
    const TableRepair::Chains c = tables_.mend_chains();
    if (c.cut) changed("REFC.DIA", "разорвано неверных ссылок цепочек (петли, ссылки на несуществующие и чужие записи): " + n(c.cut));
    if (c.relinked) changed("REFC.DIA", "записей вне цепочек присоединено к цепочке своего слова: " + n(c.relinked));
    if (c.marked) changed("REFC.DIA", "записей вне цепочек без своего слова помечено удалёнными: " + n(c.marked));
  }

  void mend_references() {
    const TableRepair::References r = tables_.mend_references();
    if (r.slots)
      changed("REF.DIA, REFC.DIA", "убрано ссылок на фразы за последней фразой базы (" + n(r.last_sentence) +
                                       "): " + n(r.slots));
  }

  void rebuild_indexes() {
    const TableRepair::Indexes ix = tables_.rebuild_indexes();
    for (const std::string& temp : ix.removed_temporaries) changed(temp, "недописанный файл удалён");
    changed("*.NTX", "все индексы построены заново: " + n(ix.built));
  }

  void remove_staging() {
    for (const fs::path& p : remove_stale_staging_folders(env_, folder_))
      changed(p.filename().string(), "брошенная папка незаконченного создания базы удалена");
  }

  void close() { tables_.close(); }

  const std::string& busy() const { return busy_; }
  bool failed() const { return failed_; }
  const std::string& log() const { return log_; }

 private:
  void changed(const std::string& file, const std::string& what) { log_ += file + ": " + what + "\n"; }

  table::Env& env_;
  fs::path folder_;
  TableRepair tables_;
  std::string busy_;
  bool failed_ = false;
  std::string log_;
};

}  // namespace

RepairOutcome repair_base(table::Env& env, const fs::path& folder) {
  RepairOutcome out;
  if (!env.exists(folder / "CONST.DIA")) {
    return {1, "В папке " + folder.string() + " нет базы знаний (нет CONST.DIA): исправлять нечего.\n"};
  }
  // A sound base needs no repair: no backup, no rebuilt index.
  if (!env.exists(folder / kCheckpointJournal) && check_base(env, folder).sound())
    return {0, "База знаний в " + folder.string() + " исправна: исправлять нечего, ничего не изменено.\n"};
  try {
    Repair repair(env, folder);
    // Taken before the backup, so that no other copy can change the tables between the ZIP and the
    // mending.
    if (!repair.hold_tables()) {
      return {1, "База в " + folder.string() + " открыта другой копией VORNA (" + repair.busy() +
                     "): закройте её и повторите. Ничего не изменено.\n"};
    }
    // An import killed half-way through writing a checkpoint is finished
    // first, as a start would finish it, so the repair works on the tables
    // the program will see: left, the journal would be written back at the
    // next start over tables and indexes the repair had changed. No other
    // copy has the base open (the hold above), so no one is writing it.
    if (env.exists(folder / kCheckpointJournal)) {
      // Lets the tables go so that the journal can be written into them and the nested call can
      // hold them itself.
      repair.close();
      settle_interrupted_checkpoint(env, folder);
      // Starts over from the top: if the tables are sound once the journal is written in, the
      // nested call stops there without a backup. It counts on the journal being gone by then, or
      // this branch would be taken again.
      RepairOutcome rest = repair_base(env, folder);
      rest.text = std::string(kCheckpointJournal) + ": прерванная запись импорта текста дописана в таблицы\n" +
                  rest.text;
      return rest;
    }
    std::string backup;
    // Has its own handler for any standard exception, so a failed backup ends the run while
    // nothing is changed; the outer one takes only TableError.
    try {
      backup = write_backup(env, folder);
    } catch (const std::exception& e) {
      return {1, std::string("Не удалось сделать копию базы, поэтому ничего не изменено: ") + e.what() + "\n"};
    }
    // Put into out.text before the first change, so that an interrupted repair still tells where
    // the copy is.
    out.text = "Копия базы сохранена: " + (folder / backup).string() + "\n";
    repair.mend_headers();
    repair.mend_sentences();
    repair.mend_chains();
    repair.mend_references();
    // Comes after the steps that change records, so that the indexes are built from the mended
    // tables.
    repair.rebuild_indexes();
    repair.remove_staging();
    repair.close();
    out.text += repair.log();
    // This and the check below can each raise the status to 1 and neither sets it back, so 0 needs
    // both to pass.
    if (repair.failed()) out.status = 1;
  } catch (const table::TableError& e) {
    out.text += "Исправление прервано: " + e.error() + " (" + e.file() + ")\n";
    return {1, out.text};
  }
  const CheckReport after = check_base(env, folder);
  out.text += check_report_text(after, folder, true);
  if (!after.sound()) out.status = 1;
  return out;
}

}  // namespace vorna::app
