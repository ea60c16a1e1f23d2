// Envs for tests: one that fails chosen operations, one in which a make-
// believe second copy of the program holds byte-range locks.
//
// Both wrap another Env (usually a PosixEnv on a temporary folder) and pass
// everything else through. They live in the test-support library, never in
// the program. Files they open may outlive them.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "table/env.h"
#include "table/env_wrapper.h"

namespace vorna::table {

// Fails the Nth read, write, lock or open (counted over every file opened
// through it, from when the failure is armed) with an IoError, once or from
// then on. A failed lock is an OS error, not a refusal.
class FaultEnv final : public EnvWrapper {
 public:
  enum class Op { kOpen, kRead, kWrite, kLock };
  explicit FaultEnv(Env& base);
  ~FaultEnv() override;

  // nth = 1 is the next one. `sticky`: every later one fails too.
  void fail(Op op, int nth, bool sticky = false);
  void heal();  // no failure armed any more
  // Operations of that kind seen so far (failed ones included).
  int count(Op op) const;

  std::unique_ptr<File> open(const std::filesystem::path& path, OpenMode mode) override;
  void rename(const std::filesystem::path& from, const std::filesystem::path& to) override;  // counts as a write

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// Plays a second copy that holds locks on files by path: this copy's lock
// requests that overlap a held range (and one of the two is a write lock)
// are refused, or, when they would wait, call the wait hook first (which may
// release the lock, as the other copy finishing) and fail with IoError if
// the lock is still held, rather than hang.
class OtherCopyEnv final : public EnvWrapper {
 public:
  explicit OtherCopyEnv(Env& base);
  ~OtherCopyEnv() override;

  void hold(const std::filesystem::path& path, std::uint64_t start, std::uint64_t len, LockKind kind);
  void release(const std::filesystem::path& path, std::uint64_t start);
  void release_all();
  using WaitHook = std::function<void(const std::filesystem::path& path, std::uint64_t start)>;
  void on_wait(WaitHook hook);
  int waits() const;  // how often this copy waited for the other

  std::unique_ptr<File> open(const std::filesystem::path& path, OpenMode mode) override;
  void rename(const std::filesystem::path& from, const std::filesystem::path& to) override;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace vorna::table
