#include "app/repair.h"

#include <cstdio>
#include <map>
#include <optional>
#include <system_error>
#include <vector>

#include "base/base_check.h"
#include "base/reference_chains.h"
#include "base/remind.h"
#include "base/schema.h"
#include "base/sentence_store.h"
#include "base/staging_folders.h"
#include "table/dbf_format.h"
#include "table/keep_selection.h"
#include "table/ntx_index.h"
#include "table/table_file.h"
#include "table/workspace.h"
#include "exchange/zip_archive.h"
#include "text/codepage.h"

namespace vorna::app {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBackupPrefix = "VORNA-BACKUP-";
constexpr std::size_t kShownSentences = 10;

std::string n(long long v) { return std::to_string(v); }

bool is_backup(const fs::path& p) {
  const std::string name = p.filename().string();
  return name.rfind(kBackupPrefix, 0) == 0 && p.extension() == ".zip";
}

std::string read_all(table::Env& env, const fs::path& p) {
  auto f = env.open(p, table::OpenMode::kReadOnly);
  std::string bytes(static_cast<std::size_t>(f->size()), '\0');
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
  if (ec) throw table::IoError(folder.string(), "cannot list the folder: " + ec.message());
  const table::LocalTime t = env.now();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  std::string name = std::string(kBackupPrefix) + stamp + ".zip";
  for (int k = 2; env.exists(folder / name); ++k) name = std::string(kBackupPrefix) + stamp + "-" + n(k) + ".zip";
  const std::string zip = exchange::build_zip(members);
  const fs::path temp = folder / (name + ".new");
  {
    auto f = env.open(temp, table::OpenMode::kCreate);
    f->write_at(0, zip.data(), zip.size());
    f->sync();
  }
  env.rename(temp, folder / name);
  return name;
}

// Sets a header's record count from the file's size where the table layer
// refuses the file for it (a count beyond the file). False when the header
// itself is unreadable.
bool count_from_size(table::Env& env, const fs::path& file) {
  table::TableFile f(env, file, table::OpenMode::kReadWrite);
  if (!table::take_share_lock(f, true)) return false;
  std::uint8_t prefix[32] = {};
  if (f.read_at(0, prefix, sizeof prefix) != sizeof prefix) return false;
  const std::uint64_t header = prefix[8] | prefix[9] << 8, record = prefix[10] | prefix[11] << 8;
  const std::uint64_t size = f.size();
  if (record == 0 || header < 33 || size < header) return false;
  const std::uint64_t count = (size - header) / record;
  std::uint8_t le[4] = {static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8),
                        static_cast<std::uint8_t>(count >> 16), static_cast<std::uint8_t>(count >> 24)};
  f.write_at(4, le, 4);
  return true;
}

class Repair {
 public:
  Repair(table::Env& env, const fs::path& folder) : env_(env), folder_(folder), ws_(env, folder) {
    register_base_key_functions(ws_);
    ws_.set_exclusive(true);
  }

  // Opens every table exclusively. False (with `busy_` set) when another
  // copy has one open; the tables the layer refuses go to `unreadable_`.
  bool hold_tables() {
    for (const TableLayout& t : base_tables()) {
      if (!ws_.exists(t.file)) continue;
      ws_.select_free();
      try {
        ws_.open_table(t.file);
        if (ws_.net_error()) {
          busy_ = t.file;
          return false;
        }
      } catch (const table::TableError&) {
        unreadable_.push_back(t.file);
      }
    }
    return true;
  }

  void mend_headers() {
    for (const std::string& file : unreadable_) {
      std::string why;
      try {
        if (count_from_size(env_, folder_ / file)) {
          ws_.select_free();
          ws_.open_table(file);
          if (!ws_.net_error()) {
            changed(file, "число записей в заголовке взято из размера файла: " + n(ws_.reccount()));
            continue;
          }
        }
      } catch (const table::TableError& e) {
        why = ": " + e.error();
      }
      changed(file, "не исправлена: заголовок таблицы не читается" + why);
      failed_ = true;
    }
    for (const std::string& t : counted_tables()) {
      if (ws_.area_of(t) == 0) continue;
      ws_.select(t);
      const std::uint32_t extra = ws_.uncounted_records();
      if (extra == 0) continue;
      ws_.count_uncounted_records();
      changed(t + ".DIA", "в число записей в заголовке включены ещё " + n(extra) + " (всего " + n(ws_.reccount()) + ")");
    }
    if (ws_.area_of("CONST") != 0) {
      ws_.select("CONST");
      if (ws_.reccount() == 0) {
        ws_.append_blank();
        ws_.unlock();
        write_const_settings(ws_, const_defaults());
        changed("CONST.DIA", "запись настроек не найдена: записаны настройки по умолчанию");
      }
    }
  }

  void mend_sentences() {
    if (ws_.area_of("NSENT") == 0) return;
    if (!ws_.exists("SENT")) {
      ws_.raw_close(ws_.raw_create("SENT"));
      changed("SENT", "файла не было: создан пустой");
    }
    const int h = ws_.raw_open("SENT", 0);
    const long long size = std::max(ws_.raw_seek(h, 0, 2), 0LL);
    ws_.raw_close(h);
    ws_.select("NSENT");
    long long previous = 0, previous_stored = 0;
    std::vector<long> marked;
    const std::uint32_t count = ws_.reccount();
    for (std::uint32_t r = 1; r <= count; ++r) {
      ws_.go_to(r);
      const long long end = ws_.num("NPOZ");
      const bool bad_end = end < previous || end > size;
      // A body whose start moved (the end before it was mended) is not known either.
      const bool moved_start = previous_stored != previous;
      previous_stored = end;
      if (bad_end) ws_.put("NPOZ", static_cast<table::Number>(previous));
      if ((bad_end || moved_start) && !ws_.deleted()) {
        ws_.set_deleted(true);
        marked.push_back(static_cast<long>(r));
      } else if (bad_end) {
        marked.push_back(static_cast<long>(r));
      }
      if (!bad_end) previous = end;
    }
    ws_.unlock();
    if (marked.empty()) return;
    std::string list;
    for (std::size_t i = 0; i < marked.size() && i < kShownSentences; ++i) list += (i ? ", " : "") + n(marked[i]);
    if (marked.size() > kShownSentences) list += ", ...";
    changed("NSENT.DIA", "фраз, чей текст в SENT утрачен, помечено удалёнными (с пустым текстом): " +
                             n(static_cast<long long>(marked.size())) + " (" + list + ")");
  }

  void mend_chains() {
    if (ws_.area_of("REF") == 0 || ws_.area_of("REFC") == 0) return;
    std::map<std::string, long> stems;  // REF's WORD -> record
    ws_.select("REF");
    for (std::uint32_t r = 1; r <= ws_.reccount(); ++r) {
      ws_.go_to(r);
      stems.emplace(ws_.str("WORD"), static_cast<long>(r));
    }
    ws_.select("REFC");
    const bool stem_field = ws_.has_char_field("WORD");
    long cut = 0, relinked = 0, marked = 0;
    for (int guard = 0; guard < 100000; ++guard) {
      const ChainReport report = walk_reference_chains(ws_);
      if (!report.faults.empty()) {
        for (const ChainFault& f : report.faults) {
          ws_.select(f.table);
          ws_.go_to(f.record);
          ws_.put("NREC", "  ");
          ++cut;
        }
        continue;
      }
      if (report.unchained.empty()) break;
      const long k = report.unchained.front();
      ws_.select("REFC");
      ws_.go_to(k);
      const auto owner = stem_field ? stems.find(pad_to_ref(ws_.str("WORD"))) : stems.end();
      if (owner != stems.end() && packable(k)) {
        link_at_end(owner->second, k);
        ++relinked;
      } else {
        ws_.set_deleted(true);
        ++marked;
      }
    }
    ws_.unlock();
    if (cut) changed("REFC.DIA", "разорвано неверных ссылок цепочек (петли, ссылки на несуществующие и чужие записи): " + n(cut));
    if (relinked) changed("REFC.DIA", "записей вне цепочек присоединено к цепочке своего слова: " + n(relinked));
    if (marked) changed("REFC.DIA", "записей вне цепочек без своего слова помечено удалёнными: " + n(marked));
  }

  void rebuild_indexes() {
    long built = 0;
    for (const IndexLayout& ix : base_indexes()) {
      const fs::path temp = table::temporary_index_path(ix.file);
      if (ws_.exists(temp.string()) && ws_.erase(temp.string())) changed(temp.string(), "недописанный файл удалён");
      if (ws_.area_of(ix.table) == 0) continue;
      ws_.select(ix.table);
      ws_.create_index(ix.file, ix.expression);
      ++built;
    }
    changed("*.NTX", "все индексы построены заново: " + n(built));
  }

  void remove_staging() {
    for (const fs::path& p : remove_stale_staging_folders(env_, folder_))
      changed(p.filename().string(), "брошенная папка незаконченного создания базы удалена");
  }

  void close() { ws_.close_all(); }

  const std::string& busy() const { return busy_; }
  bool failed() const { return failed_; }
  const std::string& log() const { return log_; }

 private:
  void changed(const std::string& file, const std::string& what) { log_ += file + ": " + what + "\n"; }

  // REFC's WORD as REF's WORD field holds it (REF's width).
  std::string pad_to_ref(const std::string& word) {
    table::KeepSelection keep(ws_);
    ws_.select("REF");
    const unsigned width = ws_.field_width("WORD");
    keep.restore();
    std::string w(text::trim_right_spaces(word));
    w.resize(width, ' ');
    return w;
  }

  // Links REFC record `k` after the last record of REF record `ref`'s chain.
  void link_at_end(long ref, long k) {
    ws_.select("REF");
    ws_.go_to(ref);
    if (ws_.str("NREC") == "  ") {
      ws_.put("NREC", STRNSENT(k));
      return;
    }
    long at = NUMNSENT(ws_.str("NREC"));
    ws_.select("REFC");
    for (ws_.go_to(at); ws_.str("NREC") != "  "; ws_.go_to(at)) at = NUMNSENT(ws_.str("NREC"));
    ws_.put("NREC", STRNSENT(k));
  }

  table::Env& env_;
  fs::path folder_;
  table::Workspace ws_;
  std::vector<std::string> unreadable_;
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
  try {
    Repair repair(env, folder);
    if (!repair.hold_tables()) {
      return {1, "База в " + folder.string() + " открыта другой копией VORNA (" + repair.busy() +
                     "): закройте её и повторите. Ничего не изменено.\n"};
    }
    std::string backup;
    try {
      backup = write_backup(env, folder);
    } catch (const std::exception& e) {
      return {1, std::string("Не удалось сделать копию базы, поэтому ничего не изменено: ") + e.what() + "\n"};
    }
    out.text = "Копия базы сохранена: " + (folder / backup).string() + "\n";
    repair.mend_headers();
    repair.mend_sentences();
    repair.mend_chains();
    repair.rebuild_indexes();
    repair.remove_staging();
    repair.close();
    out.text += repair.log();
    if (repair.failed()) out.status = 1;
  } catch (const table::TableError& e) {
    out.text += "Исправление прервано: " + e.error() + " (" + e.file() + ")\n";
    return {1, out.text};
  }
  const CheckReport after = check_base(env, folder);
  out.text += check_report_text(after, folder);
  if (!after.sound()) out.status = 1;
  return out;
}

}  // namespace vorna::app
