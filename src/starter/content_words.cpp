#include "starter/content_words.h"

#include <stdlib.h>

#include <system_error>

#include "analysis/grammar.h"
#include "analysis/words.h"
#include "base/new_base.h"
#include "base/program_state.h"
#include "base/schema.h"
#include "starter/starter_base.h"
#include "table/env_wrapper.h"
#include "table/posix_env.h"
#include "table/workspace.h"

namespace vorna {

namespace fs = std::filesystem;

namespace {

// The scratch base is thrown away, so nothing of it is made durable: on a
// busy disk the syncs of a new base would take most of the check's time.
class ScratchEnv final : public table::EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  std::unique_ptr<table::File> open(const fs::path& path, table::OpenMode mode) override {
    return std::make_unique<UnsyncedFile>(EnvWrapper::open(path, mode));
  }
  // Without the sync of the folder that Env::rename makes.
  void rename(const fs::path& from, const fs::path& to) override {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) throw table::IoError(to.string(), "cannot rename " + from.string() + " to it: " + ec.message());
  }

 private:
  class UnsyncedFile final : public table::FileWrapper {
   public:
    using FileWrapper::FileWrapper;
    void sync() override {}
  };
};

}  // namespace

struct ContentWords::Open {
  explicit Open(const fs::path& folder) : env(posix), ws(env, folder) {}

  // A table of the base with every index the base keeps on it, seeking as
  // the engine seeks (soft seek).
  void open_with_indexes(const std::string& alias) {
    ws.set_soft_seek(true);
    ws.select_free();
    ws.open_table(alias + ".DIA");
    for (const IndexLayout& ix : base_indexes())
      if (ix.table == alias) ws.open_index(ix.file);
  }

  table::PosixEnv posix;
  ScratchEnv env;
  table::Workspace ws;
  ProgramState st;
};

namespace {

// The Env seam has no folder calls: the scratch folder is made and removed
// outside it, as the staging folder of a new base is.
fs::path make_scratch_folder() {
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) throw table::TableError("no folder for temporary files: " + ec.message(), "");
  std::string pattern = (temp / "vorna-content-words-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw table::TableError("cannot make a scratch folder", pattern);
  return pattern;
}

}  // namespace

ContentWords::ContentWords(const StarterContent& content) : folder_(make_scratch_folder()) {
  try {
    // The word routines read the word tables only; the settings are left at
    // their defaults, so a faulty const.tsv cannot get in the way.
    StarterContent tables = content;
    tables.settings.clear();
    open_ = std::make_unique<Open>(folder_);
    create_empty_base(open_->env, folder_);
    write_content_tables(open_->env, folder_, tables);
    open_->open_with_indexes("WORDL");  // MIMA
    open_->open_with_indexes("OKON");
  } catch (...) {
    open_.reset();
    std::error_code ec;
    fs::remove_all(folder_, ec);
    throw;
  }
}

ContentWords::~ContentWords() {
  open_.reset();  // closes every file before the folder goes
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

int ContentWords::stem_length(std::string_view word) {
  int lmin = 0, lmax = 0;
  return MIMA(open_->ws, open_->st, word, lmin, lmax) ? lmin : 0;
}

std::string ContentWords::stem(std::string_view word) {
  return std::string(trim_spaces(word).substr(0, static_cast<std::size_t>(stem_length(word))));
}

std::string ContentWords::ending_class(std::string_view word) {
  std::string cls;
  long bonus = 0;
  OKON(open_->ws, word, cls, bonus);
  return cls;
}

std::string ContentWords::phrase_gender(std::string_view phrase) { return POLFRAZ(open_->st, phrase); }

int ContentWords::significant_length(std::string_view word) const { return WORDLEN(open_->st, word); }

const ProgramState& ContentWords::state() const { return open_->st; }

}  // namespace vorna
