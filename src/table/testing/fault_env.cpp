/*
 * Wraps an Env so that table code meets errors and held locks on demand. In each of the two
 * wrappers the Env and the files it opens share one State through a shared_ptr, so a change made
 * on the Env reaches files already open. One path counts an operation and may throw before the
 * wrapped Env or file is touched. The other compares a lock request with a list of made-up holds
 * and passes it on when none stands in the way.
 */
#include "table/testing/fault_env.h"

#include <vector>

namespace vorna::table {

// --- FaultEnv ----------------------------------------------------------------

struct FaultEnv::State {
  struct Arm {
    int at = 0;  // fails when the count reaches this; 0 = not armed
    bool sticky = false;
  };
  Arm arms[4];
  int counts[4] = {0, 0, 0, 0};

  // Counts first and throws after, so a failed operation takes up a number too. A one-time failure
  // is not disarmed when it fires; the count simply moves past `at`. With at = 6 the sixth call
  // throws and the seventh goes through, unless sticky is set.
  void tick(Op op, const std::string& path) {
    const int k = static_cast<int>(op);
    const int n = ++counts[k];
    const Arm& a = arms[k];
    if (a.at != 0 && (n == a.at || (a.sticky && n > a.at))) {
      static const char* names[] = {"open", "read", "write", "lock"};
      throw IoError(path, std::string("injected ") + names[k] + " failure");
    }
  }
};

namespace {

// Counts the reads, writes and byte locks of the table layer's work; syncs
// and whole-file locks pass uncounted, since that work does not change them.
class FaultFile final : public FileWrapper {
 public:
  FaultFile(std::unique_ptr<File> inner, std::shared_ptr<FaultEnv::State> st, std::string path)
      : FileWrapper(std::move(inner)), st_(std::move(st)), path_(std::move(path)) {}
  std::size_t read_at(std::uint64_t offset, void* buf, std::size_t n) override {
    st_->tick(FaultEnv::Op::kRead, path_);
    return FileWrapper::read_at(offset, buf, n);
  }
  void write_at(std::uint64_t offset, const void* buf, std::size_t n) override {
    st_->tick(FaultEnv::Op::kWrite, path_);
    FileWrapper::write_at(offset, buf, n);
  }
  void truncate(std::uint64_t size) override {
    st_->tick(FaultEnv::Op::kWrite, path_);
    FileWrapper::truncate(size);
  }
  bool lock(std::uint64_t start, std::uint64_t len, LockKind kind, bool wait) override {
    st_->tick(FaultEnv::Op::kLock, path_);
    return FileWrapper::lock(start, len, kind, wait);
  }

 private:
  std::shared_ptr<FaultEnv::State> st_;
  std::string path_;
};

}  // namespace

FaultEnv::FaultEnv(Env& base) : EnvWrapper(base), state_(std::make_shared<State>()) {}
FaultEnv::~FaultEnv() = default;

void FaultEnv::fail(Op op, int nth, bool sticky) {
  const int k = static_cast<int>(op);
  // Turns the relative nth into a count from the start: after 5 reads, nth = 1 gives at = 6, the
  // next read. Arming the same kind again replaces the earlier failure.
  state_->arms[k] = {state_->counts[k] + nth, sticky};
}

void FaultEnv::heal() {
  for (auto& a : state_->arms) a = {};
}

int FaultEnv::count(Op op) const { return state_->counts[static_cast<int>(op)]; }

std::unique_ptr<File> FaultEnv::open(const std::filesystem::path& path, OpenMode mode) {
  state_->tick(Op::kOpen, path.string());
  return std::make_unique<FaultFile>(base().open(path, mode), state_, path.string());
}
void FaultEnv::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Ticks before the rename, so an injected failure leaves the file under its old name, though the
  // error names the new one.
  state_->tick(Op::kWrite, to.string());
  base().rename(from, to);
}

// --- OtherCopyEnv ------------------------------------------------------------

struct OtherCopyEnv::State {
  struct Held {
    std::string path;
    std::uint64_t start, len;
    LockKind kind;
  };
  std::vector<Held> held;
  WaitHook hook;
  int waits = 0;
  // Files renamed through this Env: the locks of a file opened under the
  // old name are looked up under the new one.
  std::vector<std::pair<std::string, std::string>> renamed;

  static std::string key(const std::filesystem::path& p) { return p.lexically_normal().string(); }
  std::string current(std::string k) const {
    // One pass in the order of the renames follows a chain: after A to B and B to C, A becomes B
    // and then C.
    for (const auto& [from, to] : renamed)
      if (k == from) k = to;
    return k;
  }

  const Held* conflict(const std::string& path, std::uint64_t start, std::uint64_t len, LockKind kind) const {
    // Ranges are half-open: start 10 with length 5 covers 10 to 14, so a request from 15 does not
    // meet it. Two read locks may overlap. The result points into `held` and is good only until
    // that list changes.
    for (const auto& h : held)
      if (h.path == path && start < h.start + h.len && h.start < start + len &&
          (kind == LockKind::kWrite || h.kind == LockKind::kWrite))
        return &h;
    return nullptr;
  }
};

namespace {

class OtherCopyFile final : public FileWrapper {
 public:
  OtherCopyFile(std::unique_ptr<File> inner, std::shared_ptr<OtherCopyEnv::State> st, std::filesystem::path path)
      : FileWrapper(std::move(inner)), st_(std::move(st)), path_(std::move(path)), key_(OtherCopyEnv::State::key(path_)) {}
  bool lock(std::uint64_t start, std::uint64_t len, LockKind kind, bool wait) override {
    const std::string key = st_->current(key_);
    if (st_->conflict(key, start, len, kind)) {
      if (!wait) return false;
      ++st_->waits;
      if (st_->hook) st_->hook(key, start);
      if (st_->conflict(key, start, len, kind))
        throw IoError(path_.string(), "would wait for ever for a lock the other copy keeps");
    }
    return FileWrapper::lock(start, len, kind, wait);
  }

 private:
  std::shared_ptr<OtherCopyEnv::State> st_;
  std::filesystem::path path_;
  // Must be declared after path_, because its initializer reads path_ once the parameter has been
  // moved from.
  std::string key_;
};

}  // namespace

OtherCopyEnv::OtherCopyEnv(Env& base) : EnvWrapper(base), state_(std::make_shared<State>()) {}
OtherCopyEnv::~OtherCopyEnv() = default;

void OtherCopyEnv::hold(const std::filesystem::path& path, std::uint64_t start, std::uint64_t len, LockKind kind) {
  state_->held.push_back({State::key(path), start, len, kind});
}

void OtherCopyEnv::release(const std::filesystem::path& path, std::uint64_t start) {
  const std::string k = State::key(path);
  auto& h = state_->held;
  for (auto it = h.begin(); it != h.end();) {
    if (it->path == k && it->start == start) it = h.erase(it); else ++it;
  }
}

void OtherCopyEnv::release_all() { state_->held.clear(); }
void OtherCopyEnv::on_wait(WaitHook hook) { state_->hook = std::move(hook); }
int OtherCopyEnv::waits() const { return state_->waits; }

std::unique_ptr<File> OtherCopyEnv::open(const std::filesystem::path& path, OpenMode mode) {
  return std::make_unique<OtherCopyFile>(base().open(path, mode), state_, path);
}
void OtherCopyEnv::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Renames first: if that throws, no pair is noted and locks are still looked up under the old
  // name.
  base().rename(from, to);
  state_->renamed.emplace_back(State::key(from), State::key(to));
}

}  // namespace vorna::table
