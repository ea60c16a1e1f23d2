// The Windows seam against the system itself: share modes that Windows
// enforces, record locks at the bytes every copy agrees on, the crash-safe
// rename, and names in Cyrillic. Built only for Windows (run under Wine).
#include <windows.h>

#include <gtest/gtest.h>

#include "table/lock_layout.h"
#include "table/tests/table_fixture.h"
#include "table/win_env.h"

namespace vorna::table::testing {
namespace {

// Opens `path` as another program would, with the access and share mode
// given; returns the error code (0 when the open succeeded).
DWORD foreign_open(const std::filesystem::path& path, DWORD access, DWORD share) {
  HANDLE h = CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(h);
  return 0;
}

// Whether another program could take an exclusive lock on byte `at` now.
bool byte_free(const std::filesystem::path& path, std::uint64_t at) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path.string());
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(at & 0xFFFFFFFF);
  o.OffsetHigh = static_cast<DWORD>(at >> 32);
  const bool free = LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o);
  if (free) UnlockFileEx(h, 0, 1, 0, &o);
  CloseHandle(h);
  return free;
}

// Wine answers for Windows here, and a few things it does not do as Windows does.
bool under_wine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

class WinSeam : public ::testing::Test {
 protected:
  WinSeam() {
    Workspace ws(env, dir.path());
    open_words(ws, {"ONE", "TWO", "THREE"});
    ws.create_index("WORDS.NTX", "WORD");
  }
  TempFolder dir;
  WinEnv env;
};

TEST_F(WinSeam, AnExclusiveOpenLetsNobodyElseWrite) {
  Workspace a(env, dir.path());
  a.set_exclusive(true);
  a.open_table("WORDS.DIA");
  ASSERT_TRUE(a.opened_exclusive());

  // Windows itself refuses every other program that would write; readers
  // may look (this program's own index check is one).
  const auto table = dir / "WORDS.DIA";
  const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  EXPECT_EQ(foreign_open(table, GENERIC_READ | GENERIC_WRITE, all), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(foreign_open(table, GENERIC_WRITE, all), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(foreign_open(table, GENERIC_READ, all), 0u);

  // A second copy, shared or exclusive, meets the table layer's sharing error.
  for (bool exclusive : {false, true}) {
    Workspace b(env, dir.path());
    b.set_exclusive(exclusive);
    b.open_table("WORDS.DIA");
    EXPECT_TRUE(b.net_error()) << "exclusive=" << exclusive;
    EXPECT_EQ(b.alias(), "");
  }
  a.close_all();
  EXPECT_EQ(foreign_open(table, GENERIC_READ | GENERIC_WRITE, all), 0u) << "the share mode outlived the close";
}

TEST_F(WinSeam, SharedCopiesLockRecordsAtTheAgreedBytes) {
  Workspace a(env, dir.path()), b(env, dir.path());
  a.open_table("WORDS.DIA");
  b.open_table("WORDS.DIA");
  ASSERT_FALSE(a.net_error());
  ASSERT_FALSE(b.net_error());
  const auto table = dir / "WORDS.DIA";
  // A shared open leaves reading and writing to others...
  EXPECT_EQ(foreign_open(table, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE),
            0u);
  // ...but not an exclusive hold: the share-mode byte is held for reading.
  EXPECT_FALSE(byte_free(table, lock_layout::kShareModeByte));

  a.go_to(2);
  ASSERT_TRUE(a.rlock());
  EXPECT_FALSE(byte_free(table, lock_layout::record_byte(2)));
  EXPECT_TRUE(byte_free(table, lock_layout::record_byte(1)));
  b.go_to(2);
  EXPECT_FALSE(b.rlock());
  a.unlock();
  EXPECT_TRUE(byte_free(table, lock_layout::record_byte(2)));
  EXPECT_TRUE(b.rlock());
  b.put("WORD", "TOO");
  b.unlock();
  a.go_to(2);
  EXPECT_EQ(a.str("WORD"), "TOO  ");

  // An exclusive open is refused while shared copies hold the file.
  Workspace c(env, dir.path());
  c.set_exclusive(true);
  c.open_table("WORDS.DIA");
  EXPECT_TRUE(c.net_error());
}

TEST_F(WinSeam, ALockHeldTwiceOrConvertedBehavesAsOnPosix) {
  auto f = env.open(dir / "WORDS.DIA", OpenMode::kReadWrite);
  auto g = env.open(dir / "WORDS.DIA", OpenMode::kReadWrite);
  const auto at = lock_layout::record_byte(7);
  EXPECT_TRUE(f->lock(at, 1, LockKind::kWrite, false));
  EXPECT_TRUE(f->lock(at, 1, LockKind::kWrite, false)) << "a second take of a held lock is not a conflict";
  EXPECT_FALSE(g->lock(at, 1, LockKind::kRead, false));
  EXPECT_TRUE(f->lock(at, 1, LockKind::kRead, false)) << "write lock turned into a read lock";
  EXPECT_TRUE(g->lock(at, 1, LockKind::kRead, false));
  g->unlock(at, 1);
  f->unlock(at, 1);
  f->unlock(at, 1);  // not held: no error, as with fcntl
  EXPECT_TRUE(g->lock(at, 1, LockKind::kWrite, false));
}

TEST_F(WinSeam, TheRebuildRenamesOverAFileInUse) {
  // Windows 10 replaces a file still open (sharing deletion) with a POSIX
  // rename; Wine 8 refuses it (access denied) whichever way it is asked.
  if (under_wine()) GTEST_SKIP() << "Wine cannot rename over a file in use; this test is for Windows";
  Workspace a(env, dir.path());
  a.set_exclusive(true);
  a.open_table("WORDS.DIA");
  // The rebuild writes beside the held index and renames over it.
  a.create_index("WORDS.NTX", "WORD");
  a.seek("TWO");
  EXPECT_TRUE(a.found());
  EXPECT_TRUE(check(a, "WORDS.NTX", "WORDS.DIA").empty());
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().extension().string().find('$'), std::string::npos) << e.path().string() << " left behind";

}

TEST_F(WinSeam, ARenameReplacesWhatIsThereInOneStep) {
  auto f = env.open(dir / "NEW.TMP", OpenMode::kCreate);
  f->write_at(0, "new", 3);
  f.reset();
  env.rename(dir / "NEW.TMP", dir / "WORDS.DIA.OLD");
  auto g = env.open(dir / "OTHER.TMP", OpenMode::kCreate);
  g->write_at(0, "newer", 5);
  g.reset();
  env.rename(dir / "OTHER.TMP", dir / "WORDS.DIA.OLD");
  EXPECT_EQ(file_bytes(dir / "WORDS.DIA.OLD"), (Bytes{'n', 'e', 'w', 'e', 'r'}));
  EXPECT_FALSE(env.exists(dir / "OTHER.TMP"));
}

TEST_F(WinSeam, FoldersAndFilesNamedInCyrillic) {
  const std::filesystem::path folder = dir.path() / std::filesystem::path(u8"База Ёлки");
  std::filesystem::create_directory(folder);
  {
    Workspace ws(env, folder);
    open_words(ws, {"FIR", "HOUSE"});
    ws.create_index("WORDS.NTX", "WORD");
  }
  Workspace ws(env, folder);
  ws.open_table("WORDS.DIA");
  ws.open_index("WORDS.NTX");
  ws.seek("HOUSE");
  EXPECT_TRUE(ws.found());

  // A fault names the file in UTF-8, Cyrillic intact.
  const std::filesystem::path missing = folder / std::filesystem::path(u8"Нет.DIA");
  try {
    env.open(missing, OpenMode::kReadOnly);
    FAIL() << "a missing file opened";
  } catch (const IoError& e) {
    EXPECT_NE(std::string(e.what()).find("База Ёлки"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("Нет.DIA"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(env.remove(missing));
}

}  // namespace
}  // namespace vorna::table::testing
