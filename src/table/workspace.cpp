#include "table/workspace.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <optional>

#include "table/env_wrapper.h"
#include "table/index_checker.h"
#include "table/raw_files.h"
#include "table/work_area.h"

namespace vorna::table {
namespace {

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Whether a stored alias (upper case) is the one asked for in any case:
// upper_ascii(asked) == stored, without building the upper-case copy, since
// the engine selects a table by alias for nearly every record it reads.
bool is_alias(const std::string& stored, std::string_view asked) {
  if (stored.size() != asked.size()) return false;
  for (std::size_t k = 0; k < asked.size(); ++k) {
    char c = asked[k];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (stored[k] != c) return false;
  }
  return true;
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// A stored number: optional sign, digits, optional point and digits. Blanks
// read as 0, and so does anything else (such as the asterisks some writers
// store for a value that did not fit). `value`, the number with its
// decimals, is worked out only when asked for: most reads want the whole
// part alone, and it is the dearer half.
bool parse_stored_number(std::string_view raw, long long& whole, double* value) {
  std::string_view s = trim_blanks(raw);
  whole = 0;
  if (value) *value = 0;
  if (s.empty()) return true;
  std::size_t i = 0;
  bool negative = false;
  if (s[0] == '-' || s[0] == '+') {
    negative = s[0] == '-';
    ++i;
  }
  bool digits = false, point = false;
  for (std::size_t k = i; k < s.size(); ++k) {
    if (s[k] >= '0' && s[k] <= '9') digits = true;
    else if (s[k] == '.' && !point) point = true;
    else return false;
  }
  if (!digits) return false;
  long long w = 0;
  for (std::size_t k = i; k < s.size() && s[k] != '.'; ++k) {
    if (w > (9'223'372'036'854'775'807LL - 9) / 10) return false;
    w = w * 10 + (s[k] - '0');
  }
  whole = negative ? -w : w;
  if (!value) return true;
  std::string text(s.substr(s[0] == '+' ? 1 : 0));
  if (text.back() == '.') text.pop_back();
  if (!text.empty() && text[0] == '.') text.insert(0, "0");
  if (text.size() > 1 && text[0] == '-' && text[1] == '.') text.insert(1, "0");
  std::from_chars(text.data(), text.data() + text.size(), *value);
  return true;
}

}  // namespace

Number stored_number(std::string_view bytes) {
  long long whole;
  parse_stored_number(bytes, whole, nullptr);
  return whole;
}

struct Workspace::IndexHold::State {
  std::unique_ptr<std::optional<NtxIndex::Hold>[]> holds;
  std::size_t room = 0;   // holds made
  std::size_t taken = 0;  // holds[0 .. taken) hold an index
  const WorkArea* area = nullptr;  // whose indexes they are

  // Writes what changed under the holds and releases them.
  void finish() {
    while (taken > 0) {
      std::optional<NtxIndex::Hold>& h = holds[--taken];
      try {
        h->finish();
      } catch (...) {
        // Only reads happen under the hold; its lock is released in any case.
      }
      h.reset();
    }
  }
};

struct Workspace::Impl {
  Impl(Env& env, WorkspaceOptions opts) : options(opts), raw(env), files(env, *this) {}

  // The files of the tables opened here. While holds are kept (KeepHolds),
  // a lock that would wait is first tried without waiting; refused, the
  // kept holds go before the wait, since the copy holding that lock may be
  // waiting for one of them.
  class LetGoBeforeWait final : public FileWrapper {
   public:
    LetGoBeforeWait(std::unique_ptr<File> inner, Impl& impl) : FileWrapper(std::move(inner)), impl_(impl) {}
    bool lock(std::uint64_t start, std::uint64_t len, LockKind kind, bool wait) override {
      if (wait && !impl_.kept.empty()) {
        if (FileWrapper::lock(start, len, kind, false)) return true;
        impl_.let_go_kept();
      }
      return FileWrapper::lock(start, len, kind, wait);
    }

   private:
    Impl& impl_;
  };
  class Files final : public EnvWrapper {
   public:
    Files(Env& base, Impl& impl) : EnvWrapper(base), impl_(impl) {}
    std::unique_ptr<File> open(const std::filesystem::path& path, OpenMode mode) override {
      return std::make_unique<LetGoBeforeWait>(EnvWrapper::open(path, mode), impl_);
    }

   private:
    Impl& impl_;
  };

  WorkspaceOptions options;
  bool exclusive = false;
  bool read_only = false;
  bool soft_seek = false;
  bool net_error = false;
  KeyFunctions functions;
  RawFiles raw;
  Files files;  // declared before the areas, which use it until they close
  std::vector<std::unique_ptr<WorkArea>> areas;  // area n at n - 1
  int current = 1;
  std::unique_ptr<IndexHold::State> spare_hold;  // the room of the last index hold, for the next
  std::vector<std::string> from_memory;  // aliases of the tables served from memory

  // The holds kept while a KeepHolds lives, and since when.
  bool keeping = false;
  std::chrono::steady_clock::duration keep_for{};
  std::chrono::steady_clock::time_point kept_since{};
  std::vector<std::unique_ptr<IndexHold::State>> kept;

  void let_go_kept() {
    for (auto& h : kept) {
      h->finish();
      if (!spare_hold) spare_hold = std::move(h);
    }
    kept.clear();
  }
  // The kept holds of `a`, taken out of the kept ones; null when none.
  std::unique_ptr<IndexHold::State> take_kept(const WorkArea& a) {
    for (auto it = kept.begin(); it != kept.end(); ++it)
      if ((*it)->area == &a) {
        std::unique_ptr<IndexHold::State> s = std::move(*it);
        kept.erase(it);
        return s;
      }
    return nullptr;
  }

  WorkArea* area(int n) const {
    return n >= 1 && static_cast<std::size_t>(n) <= areas.size() ? areas[n - 1].get() : nullptr;
  }
  WorkArea& here() const {
    WorkArea* a = area(current);
    if (!a) throw TableError("в рабочей области " + std::to_string(current) + " не открыта таблица",
                            "рабочая область " + std::to_string(current));
    return *a;
  }
  WorkArea& by_alias(std::string_view alias) const {
    for (const auto& a : areas)
      if (a && is_alias(a->alias(), alias)) return *a;
    throw TableError("не открыта таблица " + std::string(alias), std::string(alias));
  }
  // The HoldUntilWait alive, if any: the area it holds (null when none or
  // when that table closed) and the index holds taken (empty when let go).
  WorkArea* steady = nullptr;
  std::vector<std::unique_ptr<NtxIndex::Hold>> steady_holds;

  // Takes the steady hold when `a` is its table and it is not held.
  void hold_for(WorkArea& a) {
    if (&a != steady || !steady_holds.empty()) return;
    steady_holds.reserve(a.index_count());
    for (std::size_t i = 0; i < a.index_count(); ++i)
      steady_holds.push_back(std::make_unique<NtxIndex::Hold>(a.index(i)));
  }
  // Lets the steady hold go (its changed pages written, then the index bytes
  // released), to be taken again at the next lookup.
  void let_go() {
    std::vector<std::unique_ptr<NtxIndex::Hold>> holds;
    holds.swap(steady_holds);
    for (auto it = holds.rbegin(); it != holds.rend(); ++it) (*it)->finish();
  }
  // Before the indexes of `a` change or it closes.
  void let_go_of(const WorkArea* a) {
    if (a && a == steady) let_go();
    if (a) let_go_kept();
  }

  void close(int n) {
    let_go_of(area(n));
    if (area(n) == steady) steady = nullptr;
    if (area(n)) {
      std::unique_ptr<WorkArea> gone = std::move(areas[n - 1]);
      gone->close();
    }
  }
};

Workspace::Workspace(Env& env, std::filesystem::path folder, WorkspaceOptions options)
    : env_(env), folder_(std::move(folder)), impl_(std::make_unique<Impl>(env, options)) {}

Workspace::~Workspace() {
  try {
    close_all();
  } catch (...) {
    // Closing at the end of the program has no one left to tell.
  }
}

std::filesystem::path Workspace::path_of(std::string_view file_name) const { return folder_ / std::string(file_name); }

void Workspace::set_exclusive(bool on) { impl_->exclusive = on && !impl_->read_only; }
bool Workspace::exclusive() const { return impl_->exclusive; }
void Workspace::set_read_only(bool on) {
  impl_->read_only = on;
  if (on) impl_->exclusive = false;
}
bool Workspace::read_only() const { return impl_->read_only; }
void Workspace::set_soft_seek(bool on) { impl_->soft_seek = on; }
bool Workspace::soft_seek() const { return impl_->soft_seek; }
bool Workspace::net_error() const { return impl_->net_error; }

void Workspace::register_key_function(std::string expression, KeyFunction fn) {
  impl_->functions[normal_expression(expression)] = std::move(fn);
}

// --- work areas ------------------------------------------------------------

void Workspace::select(std::string_view alias) {
  // The routines select the table they work on before every few reads, most
  // often the one already selected.
  if (const WorkArea* a = impl_->area(impl_->current); a && is_alias(a->alias(), alias)) return;
  for (std::size_t i = 0; i < impl_->areas.size(); ++i) {
    if (impl_->areas[i] && is_alias(impl_->areas[i]->alias(), alias)) {
      impl_->current = static_cast<int>(i + 1);
      return;
    }
  }
  throw TableError("не открыта таблица " + std::string(alias), std::string(alias));
}

void Workspace::select_free() {
  int n = 1;
  while (impl_->area(n)) ++n;
  impl_->current = n;
}

void Workspace::select_area(int number) {
  if (number == 0) return select_free();
  if (number < 0 || number > 65535)
    throw TableError("нет рабочей области " + std::to_string(number), "рабочая область " + std::to_string(number));
  impl_->current = number;
}

int Workspace::area_of(std::string_view alias) const {
  for (std::size_t i = 0; i < impl_->areas.size(); ++i)
    if (impl_->areas[i] && is_alias(impl_->areas[i]->alias(), alias)) return static_cast<int>(i + 1);
  return 0;
}

int Workspace::current_area() const { return impl_->current; }

std::string Workspace::alias() const {
  const WorkArea* a = impl_->area(impl_->current);
  return a ? a->alias() : std::string();
}

void Workspace::open_table(std::string_view file_name) {
  impl_->net_error = false;
  close_area();
  const std::filesystem::path path = path_of(file_name);
  const std::string alias = upper_ascii(path.stem().string());
  if (const int other = area_of(alias))
    throw TableError("таблица " + alias + " уже открыта в рабочей области " + std::to_string(other), path.string());
  std::unique_ptr<WorkArea> area;
  try {
    area = std::make_unique<WorkArea>(impl_->files, path, alias, impl_->exclusive, impl_->options.index_cache_pages,
                                      impl_->options.record_cache_bytes, impl_->read_only);
  } catch (const SharingViolation&) {
    impl_->net_error = true;
    return;
  }
  auto& areas = impl_->areas;
  if (areas.size() < static_cast<std::size_t>(impl_->current)) areas.resize(impl_->current);
  areas[impl_->current - 1] = std::move(area);
}

void Workspace::close_area() { impl_->close(impl_->current); }

void Workspace::close_all() {
  std::exception_ptr first;
  for (std::size_t i = 0; i < impl_->areas.size(); ++i) {
    try {
      impl_->close(static_cast<int>(i + 1));
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  impl_->areas.clear();
  impl_->current = 1;
  if (first) std::rethrow_exception(first);
}

// --- structure ----------------------------------------------------------------

int Workspace::field_count() const { return static_cast<int>(impl_->here().table().fields().size()); }

bool Workspace::has_char_field(std::string_view name) const {
  const WorkArea& a = impl_->here();
  const int f = a.table().field_index(name);
  return f >= 0 && a.table().fields()[f].type == 'C';
}

const std::vector<FieldInfo>& Workspace::fields() const { return impl_->here().table().fields(); }

unsigned Workspace::field_width(std::string_view name) const {
  const WorkArea& a = impl_->here();
  return a.table().fields()[a.field(name)].width;
}

int Workspace::field_number(std::string_view name) const { return impl_->here().field(name); }

unsigned Workspace::field_offset(int number) const {
  const WorkArea& a = impl_->here();
  if (number < 0 || static_cast<std::size_t>(number) >= a.table().fields().size())
    throw TableError("в таблице нет поля номер " + std::to_string(number), a.table().name());
  return a.table().field_offset(static_cast<std::size_t>(number));
}

std::size_t Workspace::record_length() const { return impl_->here().table().record_length(); }
bool Workspace::opened_exclusive() const { return impl_->here().exclusive(); }

// --- records -----------------------------------------------------------------

std::uint32_t Workspace::reccount() { return impl_->here().reccount(); }
std::uint32_t Workspace::known_reccount() const { return impl_->here().known_count(); }
std::uint32_t Workspace::uncounted_records() const { return impl_->here().table().uncounted(); }
void Workspace::count_uncounted_records() { impl_->here().count_uncounted(); }
void Workspace::set_write_back(bool on) { impl_->here().set_write_back(on); }
void Workspace::flush_area() { impl_->here().flush(); }
void Workspace::owed_writes(std::vector<OwedWrite>& out) { impl_->here().owed_writes(out); }
std::uint32_t Workspace::recno() const { return impl_->here().recno(); }
void Workspace::go_to(long long number) { impl_->here().go_to(number); }
void Workspace::go_top() {
  WorkArea& a = impl_->here();
  if (a.order() != 0) impl_->hold_for(a);
  a.go_top();
}
void Workspace::go_bottom() {
  WorkArea& a = impl_->here();
  if (a.order() != 0) impl_->hold_for(a);
  a.go_bottom();
}
void Workspace::skip(long long count) {
  WorkArea& a = impl_->here();
  if (a.order() != 0) impl_->hold_for(a);
  a.skip(count);
}
bool Workspace::bof() const { return impl_->here().bof(); }
bool Workspace::eof() const { return impl_->here().eof(); }
bool Workspace::found() const { return impl_->here().found(); }
bool Workspace::deleted() const { return impl_->here().deleted(); }
void Workspace::set_deleted(bool on) { impl_->here().set_deleted(on); }

std::string Workspace::str(std::string_view field) const {
  WorkArea& a = impl_->here();
  return std::string(a.field_bytes(a.field(field)));
}

Number Workspace::num(std::string_view field) const {
  WorkArea& a = impl_->here();
  long long whole;
  parse_stored_number(a.field_bytes(a.field(field)), whole, nullptr);
  return whole;
}

double Workspace::real(std::string_view field) const {
  WorkArea& a = impl_->here();
  long long whole;
  double value;
  parse_stored_number(a.field_bytes(a.field(field)), whole, &value);
  return value;
}

std::string Workspace::str_of(std::string_view alias, std::string_view field) const {
  WorkArea& a = impl_->by_alias(alias);
  return std::string(a.field_bytes(a.field(field)));
}

Number Workspace::num_of(std::string_view alias, std::string_view field) const {
  WorkArea& a = impl_->by_alias(alias);
  long long whole;
  parse_stored_number(a.field_bytes(a.field(field)), whole, nullptr);
  return whole;
}

std::string_view Workspace::field_view(int number) const {
  WorkArea& a = impl_->here();
  if (number < 0 || static_cast<std::size_t>(number) >= a.table().fields().size())
    throw TableError("в таблице нет поля номер " + std::to_string(number), a.table().name());
  return a.field_bytes(number);
}

std::string_view Workspace::record_view() const { return impl_->here().record_bytes(); }

std::string_view Workspace::index_key() const { return impl_->here().index_key(); }

std::uint32_t Workspace::read_records(std::uint32_t first, std::uint32_t n, std::uint8_t* out) {
  return impl_->here().read_records(first, n, out);
}

void Workspace::put(std::string_view field, std::string_view value) { put_field(impl_->here().field(field), value); }

void Workspace::put_field(int f, std::string_view value) {
  WorkArea& a = impl_->here();
  const FieldInfo& info = a.table().fields()[f];
  if (info.type != 'N' && info.type != 'F') return a.put_padded(f, value);
  const std::string_view text = trim_blanks(value);
  long long whole;
  if (!parse_stored_number(text, whole, nullptr) || text.size() > info.width)
    throw TableError("значение \"" + std::string(value) + "\" не подходит числовому полю " + info.name + " (ширина " +
                         std::to_string(info.width) + ")",
                     a.table().name());
  a.put_padded(f, std::string(info.width - text.size(), ' ') + std::string(text));
}

void Workspace::put(std::string_view field, Number value) {
  WorkArea& a = impl_->here();
  const int f = a.field(field);
  const FieldInfo& info = a.table().fields()[f];
  if (info.type != 'N' && info.type != 'F')
    throw TableError("число записывается в поле " + info.name + " типа " + std::string(1, info.type),
                     a.table().name());
  std::string text = std::to_string(value);
  if (info.decimals > 0) text += "." + std::string(info.decimals, '0');
  if (text.size() > info.width)
    throw TableError("значение " + std::to_string(value) + " не помещается в числовое поле " + info.name + " (ширина " +
                         std::to_string(info.width) + ")",
                     a.table().name());
  a.put_padded(f, std::string(info.width - text.size(), ' ') + text);
}

bool Workspace::append_blank(const std::function<void()>& under_append_lock) {
  impl_->net_error = false;
  WorkArea& a = impl_->here();
  // The append waits for its byte. A copy holding that byte waits, if at
  // all, for the table's own indexes (the keys its append owes): the hold is
  // kept while a table without one is appended to, and let go otherwise.
  const bool held_table = &a == impl_->steady;
  if (a.index_count() > 0) impl_->let_go();
  const bool ok = a.append_blank(under_append_lock);
  // Refused, the caller may try again or ask the user: nothing stays held.
  if (!ok) {
    impl_->let_go();
    impl_->let_go_kept();
  }
  // Taken back at once: the new record's keys go into these indexes next.
  if (ok && held_table) impl_->hold_for(a);
  impl_->net_error = !ok;
  return ok;
}

void Workspace::zap() {
  WorkArea& a = impl_->here();
  impl_->let_go_of(&a);
  a.zap();
}

// --- locks -------------------------------------------------------------------

bool Workspace::rlock() {
  if (impl_->here().rlock()) return true;
  // The caller may try again or ask the user.
  impl_->let_go();
  impl_->let_go_kept();
  return false;
}
void Workspace::unlock() { impl_->here().unlock(); }

// --- indexes -----------------------------------------------------------------

void Workspace::open_index(std::string_view file_name) {
  WorkArea& a = impl_->here();
  impl_->let_go_of(&a);
  a.open_index(path_of(file_name), impl_->functions);
}
void Workspace::clear_indexes() {
  WorkArea& a = impl_->here();
  impl_->let_go_of(&a);
  a.clear_indexes();
}
void Workspace::set_order(int order) { impl_->here().set_order(order); }
int Workspace::order() const { return impl_->here().order(); }
Workspace::IndexHold::IndexHold(Workspace& ws, std::string_view alias) : ws_(ws) {
  const int n = ws.area_of(alias);
  if (n == 0) return;
  WorkArea& a = *ws.impl_->area(n);
  ws.impl_->hold_for(a);
  // A copy in memory answers without the files: nothing to hold.
  if (a.index_count() == 0 || a.served_from_memory()) return;
  // Kept since the last hold ended: nothing was let go, so no other copy
  // can have changed the indexes, and they are ours as they stand.
  if ((state_ = ws.impl_->take_kept(a))) return;
  // Holds are taken for every stem of every phrase: the room of the last
  // one is used again rather than allocated anew.
  state_ = std::move(ws.impl_->spare_hold);
  if (!state_) state_ = std::make_unique<State>();
  if (state_->room < a.index_count()) {
    state_->holds = std::make_unique<std::optional<NtxIndex::Hold>[]>(a.index_count());
    state_->room = a.index_count();
  }
  state_->area = &a;
  for (; state_->taken < a.index_count(); ++state_->taken) state_->holds[state_->taken].emplace(a.index(state_->taken));
}

Workspace::IndexHold::~IndexHold() {
  if (!state_) return;
  Impl& impl = *ws_.impl_;
  if (impl.keeping && !state_->area->exclusive()) {
    const auto now = std::chrono::steady_clock::now();
    if (impl.kept.empty()) impl.kept_since = now;
    if (now - impl.kept_since < impl.keep_for) {
      impl.kept.push_back(std::move(state_));
      return;
    }
    impl.let_go_kept();
  }
  state_->finish();
  if (!impl.spare_hold) impl.spare_hold = std::move(state_);
}

Workspace::KeepHolds::KeepHolds(Workspace& ws, std::chrono::milliseconds longest) : ws_(ws) {
  if (ws.impl_->keeping) return;
  ws.impl_->keeping = true;
  ws.impl_->keep_for = longest;
  active_ = true;
}

Workspace::KeepHolds::~KeepHolds() {
  if (!active_) return;
  ws_.impl_->let_go_kept();
  ws_.impl_->keeping = false;
}

void Workspace::KeepHolds::let_go() {
  if (active_) ws_.impl_->let_go_kept();
}

void Workspace::seek(std::string_view key) {
  WorkArea& a = impl_->here();
  impl_->hold_for(a);
  a.seek(key, impl_->soft_seek);
}

Workspace::HoldUntilWait::HoldUntilWait(Workspace& ws, std::string_view alias) : ws_(ws) {
  if (ws.impl_->steady) return;
  const int n = ws.area_of(alias);
  WorkArea* a = ws.impl_->area(n);
  if (!a || a->exclusive()) return;
  ws.impl_->steady = a;
  active_ = true;
}

Workspace::HoldUntilWait::~HoldUntilWait() {
  if (!active_) return;
  try {
    ws_.impl_->let_go();
  } catch (...) {
    // The locks go with the holds in any case; a failed write of a changed
    // page was dropped by its hold and is read again from the file.
  }
  ws_.impl_->steady = nullptr;
}

void Workspace::serve_from_memory(std::string_view alias) {
  const std::string name = upper_ascii(alias);
  auto& list = impl_->from_memory;
  if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
  if (WorkArea* a = impl_->area(area_of(name)); a && !a->served_from_memory()) a->take_memory_copy();
}

void Workspace::refresh_memory_copies() {
  for (const std::string& alias : impl_->from_memory) {
    WorkArea* a = impl_->area(area_of(alias));
    if (!a) continue;
    if (a->served_from_memory() && (a->exclusive() || a->memory_copy_current())) continue;
    a->take_memory_copy();
  }
}

bool Workspace::served_from_memory(std::string_view alias) const {
  const WorkArea* a = impl_->area(area_of(alias));
  return a && a->served_from_memory();
}

void Workspace::create_index(std::string_view file_name, std::string_view expression) {
  impl_->let_go_of(&impl_->here());
  impl_->here().create_index(path_of(file_name), expression, impl_->functions);
}

std::vector<std::string> Workspace::check_index(std::string_view index_file) {
  WorkArea& a = impl_->here();
  a.flush();  // the checker reads the table's header from the file
  // The table's name is UTF-8 text; read as a narrow path it would lose
  // non-ASCII folder names on Windows.
  const std::string& table = a.table().name();
  return table::check_index(env_, path_of(index_file), std::filesystem::path(std::u8string(table.begin(), table.end())),
                            impl_->functions);
}

// --- raw files -----------------------------------------------------------------

int Workspace::raw_open(std::string_view file_name, RawMode mode) { return impl_->raw.open(path_of(file_name), mode); }
int Workspace::raw_create(std::string_view file_name) { return impl_->raw.create(path_of(file_name)); }
long long Workspace::raw_seek(int handle, long long offset, SeekFrom origin) { return impl_->raw.seek(handle, offset, origin); }
std::string Workspace::raw_read(int handle, std::size_t n) { return impl_->raw.read(handle, n); }
bool Workspace::raw_write(int handle, std::string_view bytes) { return impl_->raw.write(handle, bytes); }
void Workspace::raw_close(int handle) { impl_->raw.close(handle); }
bool Workspace::erase(std::string_view file_name) { return env_.remove(path_of(file_name)); }
bool Workspace::exists(std::string_view file_name) { return env_.exists(path_of(file_name)); }

}  // namespace vorna::table
