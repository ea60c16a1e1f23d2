/*
 * Gives the exchange tests a real base on disk, a scripted user and a file layer that can fail on
 * demand. TestBase makes or adopts a folder, and open builds the port, state, workspace and
 * context afresh each time, so a test can close the base, touch its files as bytes and open it
 * again. Helpers write and read index and body files through workspaces of their own.
 * expect_consistent checks the index files while the base is closed and then reopens it.
 */
#include "exchange/tests/exchange_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/knowledge_base.h"
#include "base/new_base.h"
#include "base/remind.h"
#include "base/schema.h"
#include "table/index_checker.h"
#include "engine/answer.h"
#include "exchange/exchange.h"
#include "exchange/zip_archive.h"
#include "scramble/scrambler.h"
#include "text/codepage.h"

namespace vorna::exchange_test {

std::string u8_of_1251(std::string_view s) { return text::cp1251_to_utf8(s); }
std::string u8_of_866(std::string_view s) { return text::cp866_to_utf8(s); }

// Each question is recorded before it is answered. Queued answers are used up from the front, and
// once they run out every further question gets otherwise.
bool ScriptedPort::yes_no(std::string_view q) {
  questions.emplace_back(q);
  if (answers.empty()) return otherwise;
  const bool a = answers.front();
  answers.pop_front();
  return a;
}

std::optional<std::filesystem::path> ScriptedPort::choose_file(const ui::FileRequest& request) {
  file_requests.push_back(request);
  // With no scripted file left, the base class decides, so a test can also exercise the port's
  // default choice.
  if (chosen_files.empty()) return Port::choose_file(request);
  std::filesystem::path chosen = chosen_files.front();
  chosen_files.pop_front();
  return chosen;
}

std::string ScriptedPort::last_info_utf8() const { return infos.empty() ? "" : u8_of_1251(infos.back()); }

namespace {

// Writes the first half of every write, then fails as a full disk does.
class HalfWritingFile final : public table::File {
 public:
  HalfWritingFile(std::unique_ptr<table::File> inner, std::string path)
      : inner_(std::move(inner)), path_(std::move(path)) {}
  std::size_t read_at(std::uint64_t o, void* b, std::size_t n) override { return inner_->read_at(o, b, n); }
  void write_at(std::uint64_t o, const void* b, std::size_t n) override {
    // Half the bytes really reach the file before the error: a 512-byte write leaves 256 behind,
    // and a 1-byte write leaves none. Tests can thus see what a torn write does.
    inner_->write_at(o, b, n / 2);
    throw table::IoError(path_, "No space left on device");
  }
  std::uint64_t size() override { return inner_->size(); }
  void truncate(std::uint64_t s) override { inner_->truncate(s); }
  bool lock(std::uint64_t s, std::uint64_t l, table::LockKind k, bool w) override { return inner_->lock(s, l, k, w); }
  void unlock(std::uint64_t s, std::uint64_t l) override { inner_->unlock(s, l); }

 private:
  std::unique_ptr<table::File> inner_;
  std::string path_;
};

std::filesystem::path make_temp_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vorna-exchange-XXXXXX").string();
  // mkdtemp replaces the XXXXXX inside pattern itself, so the string returned below is the name of
  // the folder made.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  return pattern;
}

}  // namespace

std::unique_ptr<table::File> FaultyEnv::open(const std::filesystem::path& p, table::OpenMode m) {
  auto f = files_.open(p, m);
  const std::string name = p.filename().string();
  // Decided at opening: a file opened while failing_suffix was empty goes on writing normally
  // after it is set. Read-only files are never wrapped.
  if (!failing_suffix.empty() && m != table::OpenMode::kReadOnly && text::ends_with(name, failing_suffix))
    return std::make_unique<HalfWritingFile>(std::move(f), p.string());
  return f;
}

// The base sits one level below the temporary folder, which is why the destructor removes the
// parent of folder_.
TestBase::TestBase() : folder_(make_temp_folder() / "base") {
  create_empty_base(env_, folder_);
  open();
}

// Works on a folder made elsewhere and leaves it in place when destroyed.
TestBase::TestBase(std::filesystem::path folder) : folder_(std::move(folder)), owns_folder_(false) { open(); }

TestBase::~TestBase() {
  // The base is closed before its folder is removed. The error code overload keeps a failed
  // removal from throwing out of the destructor.
  close();
  std::error_code ec;
  if (owns_folder_) std::filesystem::remove_all(folder_.parent_path(), ec);
}

Context& TestBase::open() {
  // Ends the previous run first. Context refers to the objects made below, so a Context reference
  // kept from an earlier open is dead after this.
  close();
  ui_ = std::make_unique<ScriptedPort>();
  st_ = std::make_unique<ProgramState>();
  ws_ = std::make_unique<table::Workspace>(env_, folder_);
  register_base_key_functions(*ws_);
  ws_->set_soft_seek(true);
  context_ = std::make_unique<Context>(Context{*ws_, *st_, *ui_, env_});
  OPENALL(*context_);
  if (!st_->IESTIND) throw std::runtime_error("the test base lacks an index");
  ws_->select("REFC");
  st_->KOLF = ws_->field_count() - 2;
  ws_->select("PARW");
  st_->KPAR = ws_->reccount();
  st_->MPAR.assign(static_cast<std::size_t>(st_->KPAR) + 1, 0);
  st_->LASTNAC = sentence_count();
  st_->weights.init(st_->LASTNAC);
  return *context_;
}

void TestBase::close() {
  // The context goes first because it refers to the other three.
  context_.reset();
  ws_.reset();
  st_.reset();
  ui_.reset();
}

void TestBase::write_file(std::string_view name, std::string_view bytes) const {
  std::ofstream f(file(name), std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TestBase::read_file(std::string_view name) const {
  std::ifstream f(file(name), std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void TestBase::learn(const std::vector<std::string>& utf8, bool scrambled) {
  const std::string kod = st_->settings.KOD;
  st_->settings.KOD = scrambled ? "ZAKOD" : "DEKOD";
  {
    // The import mode lasts for this block only and ends before KOD is put back.
    TextImportMode mode(*st_);
    for (const std::string& line : utf8)
      if (!learn_text_line(*context_, text::utf8_to_cp1251(line)))
        throw std::runtime_error("the test phrase was not learned: " + line);
  }
  st_->settings.KOD = kod;
}

void TestBase::unpack(const std::string& zip_bytes) {
  for (const auto& m : exchange::read_zip(zip_bytes)) write_file(m.name, m.bytes);
}

void TestBase::write_pair(const std::vector<long long>& ends, const std::string& bodies,
                          const std::vector<bool>& scrambled) {
  // The copy is made for its table structure; zap below then drops the records that came with it.
  std::filesystem::copy_file(file("NSENT.DIA"), file("NSENTNEW.DIA"),
                             std::filesystem::copy_options::overwrite_existing);
  {
    // A separate workspace leaves the fixture's own areas and selection alone, and it is gone
    // before SENTNEW is written.
    table::PosixEnv files;
    table::Workspace ws(files, folder_);
    ws.set_exclusive(true);
    ws.open_table("NSENTNEW.DIA");
    ws.zap();
    for (std::size_t i = 0; i < ends.size(); ++i) {
      ws.append_blank();
      ws.put("NPOZ", table::Number{ends[i]});
      // The deletion mark stands for a scrambled sentence, as scrambled() reads it. A short list
      // leaves the rest unmarked: two ends with {true} mark only the first record.
      if (i < scrambled.size() && scrambled[i]) ws.set_deleted(true);
    }
  }
  write_file("SENTNEW", bodies);
}

std::vector<IndexRecord> records_of(const std::string& dia_bytes) {
  const std::filesystem::path folder = make_temp_folder();
  {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the workspace opens the file.
    std::ofstream(folder / "T.DIA", std::ios::binary).write(dia_bytes.data(), static_cast<std::streamsize>(dia_bytes.size()));
  }
  std::vector<IndexRecord> out;
  {
    table::PosixEnv files;
    table::Workspace ws(files, folder);
    ws.open_table("T.DIA");
    for (ws.go_top(); !ws.eof(); ws.skip()) out.push_back({ws.num("NPOZ"), ws.deleted()});
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return out;
}

long TestBase::sentence_count() {
  // The caller's area is put back afterwards, so counting does not disturb a test's selection.
  const int area = ws_->current_area();
  ws_->select("NSENT");
  const long n = static_cast<long>(ws_->reccount());
  ws_->select_area(area);
  return n;
}

std::string TestBase::body_utf8(long sentence) { return u8_of_1251(sentence_for_window(*context_, sentence)); }

bool TestBase::scrambled(long sentence) {
  // Leaves NSENT selected and standing on this sentence; a caller that needs another area has to
  // select it again.
  ws_->select("NSENT");
  ws_->go_to(sentence);
  return ws_->deleted();
}

long long TestBase::setting(std::string_view field) {
  return ws_->num_of("CONST", field);
}

void TestBase::set_setting(std::string_view field, long long value) {
  write_const_settings(*ws_, {{std::string(field), std::to_string(value)}});
}

void TestBase::expect_consistent() {
  // Every index file of the base checked on its own against its table, with
  // no run holding the files; then a new run must find every index again.
  close();
  table::KeyFunctions functions;
  // The checker works without a base workspace, so the key function named in the index expression
  // is supplied here, computed from the record's own WORDB field and its width.
  functions["KODERTR()"] = [](const table::RecordView& r) {
    return scramble::KODERTR(r.field("WORDB"), r.width("WORDB"));
  };
  for (const IndexLayout& index : base_indexes()) {
    const auto faults = table::check_index(env_, file(index.file), file(index.table + ".DIA"), functions);
    // ADD_FAILURE does not stop the test, so one run lists the faults of all the indexes.
    for (const std::string& fault : faults) ADD_FAILURE() << index.file << ": " << fault;
  }
  open();
  EXPECT_TRUE(st_->IESTIND);
}

}  // namespace vorna::exchange_test
