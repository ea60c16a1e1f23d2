/*
 * Builds an empty base in a temporary folder, opens it as a conversation would, and lets a test
 * fill it, start runs on it and read its sentence records back. The engine calls and the test work
 * on the same workspace and program state, joined by one context. Sentences learned after a run
 * has begun stay outside its weights until begin_run is called again, so a test fills the base
 * first and then begins the run.
 */
#include "engine/tests/engine_fixture.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "base/knowledge_base.h"
#include "base/new_base.h"
#include "base/remind.h"
#include "base/schema.h"
#include "base/sentence_store.h"
#include "engine/engine.h"
#include "scramble/scrambler.h"
#include "text/codepage.h"

namespace vorna::engine_test {

using text::operator""_866;

std::string u8(std::string_view cp866) { return text::cp866_to_utf8(cp866); }
std::string cp(std::string_view utf8) { return text::utf8_to_cp866(utf8); }

namespace {

// The top byte is widened before the shift, because 128 or more shifted by 24 would not fit a
// signed int.
std::uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

// Bytes 4-7 of the header hold the record count, 8-9 the header size and 10-11 the record size,
// all low byte first. Adding 8223 records to an empty table writes the count as 1F 20 00 00.
void add_blank_records(const std::filesystem::path& table_file, long count) {
  std::fstream f(table_file, std::ios::in | std::ios::out | std::ios::binary);
  if (!f) throw std::runtime_error("cannot open " + table_file.string());
  unsigned char header[32];
  f.read(reinterpret_cast<char*>(header), 32);
  const std::uint32_t records = le32(header + 4);
  const std::uint16_t header_size = le16(header + 8);
  const std::uint16_t record_size = le16(header + 10);
  const std::uint32_t total = records + static_cast<std::uint32_t>(count);
  for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<unsigned char>(total >> (8 * i));
  f.seekp(0);
  f.write(reinterpret_cast<const char*>(header), 32);
  // Writing starts right after the last record, over any old end mark; a new mark follows the
  // blanks. The record size includes the leading deletion flag, and a space there means not
  // deleted.
  f.seekp(static_cast<std::streamoff>(header_size) + static_cast<std::streamoff>(records) * record_size);
  const std::string blanks(static_cast<std::size_t>(record_size) * count, ' ');
  f.write(blanks.data(), static_cast<std::streamsize>(blanks.size()));
  f.put('\x1A');
  if (!f) throw std::runtime_error("cannot grow " + table_file.string());
}

TestBase::TestBase(bool shared, const std::function<void(const std::filesystem::path&)>& prepare)
    : folder_(temp_ / "base") {
  create_empty_base(files_, folder_);
  // Runs while no table is open, as add_blank_records requires.
  if (prepare) prepare(folder_);
  // The setting must be in the files before OPENALL reads it. The block closes this helper
  // workspace before the real one is made.
  if (shared) {
    table::Workspace setup(files_, folder_);
    write_const_settings(setup, {{"INET", "ДА"_866}});
  }
  // Uses the test's clock as its environment, not files_, so the engine sees the time the test
  // sets.
  ws_ = std::make_unique<table::Workspace>(clock_, folder_);
  register_base_key_functions(*ws_);
  ws_->set_soft_seek(true);
  context_ = std::make_unique<Context>(Context{*ws_, st_, ui_, clock_});
  OPENALL(c());
  if (!st_.IESTIND) throw std::runtime_error("the fixture base lacks an index");
  begin_run();
}

// The context refers to the workspace, so it goes first; both are gone before temp_ is destroyed.
TestBase::~TestBase() {
  context_.reset();
  ws_.reset();
}

void TestBase::add_row(std::string_view table, const Row& row) {
  auto& ws = *ws_;
  ws.select(table);
  ws.append_blank();
  for (const auto& [field, value] : row) {
    const auto& fields = ws.fields();
    bool numeric = false;
    for (const auto& f : fields)
      if (f.name == field) numeric = f.type == 'N';
    // Numeric fields take decimal text; std::stoll throws on anything that does not start with a
    // number.
    if (numeric)
      ws.put(field, static_cast<table::Number>(std::stoll(value)));
    else
      ws.put(field, value);
  }
  ws.unlock();
  // Keeps the state in step with the table: three rows give KPAR 3 and four marks, the new ones 0.
  if (table == "PARW") {
    st_.KPAR = ws.reccount();
    st_.MPAR.resize(static_cast<std::size_t>(st_.KPAR) + 1, 0);
  }
}

long TestBase::learn(std::string_view utf8) {
  const DialogueMode mode = st_.IDIAL;
  // Import mode lifts the length rule and adds no weights; the caller's mode is put back
  // afterwards.
  st_.IDIAL = DialogueMode::kTextImport;
  const std::string phrase = cp(utf8);
  // The stored body keeps its outer spaces, while the analysis gets the trimmed phrase.
  st_.SENTINMAL = phrase;
  AnalysisState a;
  DIFSENT(c(), text::trim(phrase), Direction::kIncoming, &a);
  st_.IDIAL = mode;
  return a.LASTSENT;
}

void TestBase::begin_run() {
  st_.IDIAL = DialogueMode::kConversation;
  st_.ISENT = 1;
  st_.NOMFR = 0;
  st_.POLCHEL = Gender::kUnknown;
  st_.PIBLMAX = st_.PIMAX = 0;
  // Without clearing these, sentences said in the previous run, and their twins, could still be
  // passed over.
  st_.said.clear();
  st_.twins = SentenceTwins();
  derive_run_state(c());
}

long TestBase::sentence_count() {
  ws_->select("NSENT");
  return static_cast<long>(ws_->reccount());
}

long TestBase::KOLISP(long sentence) {
  ws_->select("NSENT");
  ws_->go_to(sentence);
  return static_cast<long>(ws_->num("KOLISP"));
}

bool TestBase::scrambled(long sentence) {
  ws_->select("NSENT");
  ws_->go_to(sentence);
  // The deletion flag of a sentence record marks a scrambled body here, not a removed sentence.
  return ws_->deleted();
}

std::string TestBase::body_utf8(long sentence) {
  return text::cp1251_to_utf8(sentence_for_window(c(), sentence));
}

}  // namespace vorna::engine_test
