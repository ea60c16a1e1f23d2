/*
 * Exercises sentence storage, where an NSENT record holds only the end offset of its body in SENT
 * and the body starts where the previous record's ends. The tests prepare both files, open the
 * base through OPENALL, then store with store_sentence or WSENT and read back with RSENT. Later
 * tests bring in a second copy or a held lock, because a start offset is right only if no other
 * copy appends between reading it and writing the new end. store_sentence leaves its new record
 * locked, so callers here unlock NSENT before others may lock it.
 */
#include "base/sentence_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "table/lock_layout.h"
#include "base/tests/test_support.h"

namespace vorna {
namespace {

using namespace vorna::testing;

// The high byte comes first: 300 is 1 * 256 + 44, hence 01 2C. Numbers wrap at 65536, so 65537
// packs exactly like 1.
TEST(PackedNumbers, Packing) {
  const struct {
    long number;
    // Values with a zero byte are built with an explicit length, since a plain literal would end
    // at the zero.
    std::string packed;
  } cases[] = {
      {0, std::string("\0\0", 2)}, {1, std::string("\0\1", 2)}, {300, "\x01\x2C"},
      {8224, "  "},                {65535, "\xFF\xFF"},        {65536, std::string("\0\0", 2)},
      {65537, std::string("\0\1", 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(STRNSENT(c.number), c.packed);
  }
  EXPECT_EQ(NUMNSENT(STRNSENT(300)), 300);
  EXPECT_EQ(NUMNSENT(""), 0);
  // Byte 3 is used as high and low byte alike: 3 * 256 + 3 = 771.
  EXPECT_EQ(NUMNSENT("\x03"), 257 * 3);  // one character counts as both bytes
  for (long n = 1; n <= 65535; ++n) {
    if (packable(n)) {
      ASSERT_EQ(NUMNSENT(STRNSENT(n)), n);
    }
  }
}

// Two bytes limit the range to 65535, and 0 is refused too. Inside the range 8224 is the
// exception, as 32 * 256 + 32 is two spaces; its neighbours 8223 and 8225 have only one space and
// pass. 73760 is 65536 + 8224, so it wraps to the same two spaces.
TEST(PackedNumbers, OnlyNumbersThatReadBackArePackable) {
  const struct {
    long number;
    bool packable;
  } cases[] = {{-1, false},  {0, false},    {1, true},     {8223, true},
               {8224, false}, {8225, true}, {65535, true}, {65536, false}, {73760, false}};
  for (const auto& c : cases) EXPECT_EQ(packable(c.number), c.packable) << c.number;
}

// NSENT with end offsets 25, 40, 40 and a SENT that holds one more byte.
class StoredBodies : public ::testing::Test {
 protected:
  // Both files get their contents before OPENALL, so the copy opens SENT with the bodies already
  // in it.
  void SetUp() override {
    base.append("NSENT.DIA", {{{"NPOZ", "25"}}, {{"NPOZ", "40"}}, {{"NPOZ", "40"}}});
    base.write_file("SENT", kSent);
    copy = base.opened();
  }
  // Puts NSENT on record n before reading, which is what keeps RSENT from showing its information
  // box.
  std::string read(long n) {
    copy->ws.select("NSENT");
    copy->ws.go_to(n);
    return RSENT(copy->c, n, copy->st.IFSENT);
  }

  // 25 + 15 + 1 = 41 bytes, with Z at offset 40, the end offset of records 2 and 3.
  const std::string kSent = std::string(25, 'A') + std::string(15, 'B') + "Z";
  BaseFolder base;
  std::unique_ptr<Copy> copy;
};

TEST_F(StoredBodies, BodiesRunFromThePreviousEndOffset) {
  EXPECT_EQ(read(1), std::string(25, 'A'));
  EXPECT_EQ(read(2), std::string(15, 'B'));
  // Equal end offsets: the length becomes 1, the byte at that offset.
  EXPECT_EQ(read(3), "Z");
  // The phantom record: one byte at the end offset of the last body.
  EXPECT_EQ(read(4), "Z");
  EXPECT_TRUE(copy->ui.infos().empty());
}

// RSENT is asked for sentences NSENT does not stand on. It still returns the right body, but shows
// a box titled with the number, then puts back both the current table and NSENT's record. Number 7
// lies past the three records and reads the byte at offset 40, as the phantom record does.
TEST_F(StoredBodies, UnpositionedNumberShowsTheBoxAndRestoresTheTable) {
  copy->ws.select("NSENT");
  copy->ws.go_to(1);
  copy->ws.select("PARW");
  EXPECT_EQ(RSENT(copy->c, 2, copy->st.IFSENT), std::string(15, 'B'));
  EXPECT_EQ(RSENT(copy->c, 7, copy->st.IFSENT), "Z");
  const auto boxes = copy->ui.boxes_of(ui::ScriptedFrontEnd::BoxKind::kInfo);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "ФРАЗЫ С НОМЕРОМ"_1251);
  EXPECT_EQ(boxes[0].title, "2");
  EXPECT_EQ(boxes[1].title, "7");
  EXPECT_EQ(copy->ws.alias(), "PARW");
  copy->ws.select("NSENT");
  EXPECT_EQ(copy->ws.recno(), 1u);
}

// WSENT overwrites in place and leaves the end offsets alone: two bytes written at the start of
// sentence 1 leave 23 of its 25 old ones.
TEST_F(StoredBodies, WriteGoesToTheStartOfTheSentence) {
  EXPECT_EQ(WSENT(copy->c, "XYZ", 4, copy->st.IFSENT), "XYZ");  // after the last: at 40
  EXPECT_EQ(read(3), "X");
  WSENT(copy->c, "QQ", 1, copy->st.IFSENT);
  EXPECT_EQ(read(1), "QQ" + std::string(23, 'A'));
  WSENT(copy->c, "RR", 2, copy->st.IFSENT);
  EXPECT_EQ(read(2), "RR" + std::string(13, 'B'));
}

// Record 1 covers bytes 0 to 5, but its body is cut at the zero byte in position 2. Record 2
// starts at 6 and claims billions of bytes, of which the file has three.
TEST(SentenceStore, ZeroByteAndDamagedOffsetsAreReadSafely) {
  BaseFolder base;
  base.append("NSENT.DIA", {{{"NPOZ", "6"}}, {{"NPOZ", "9999999999"}}});
  base.write_file("SENT", std::string("AB\0CDEFGH", 9));
  auto copy = base.opened();
  copy->ws.select("NSENT");
  copy->ws.go_to(1);
  EXPECT_EQ(RSENT(copy->c, 1, copy->st.IFSENT), "AB");
  copy->ws.go_to(2);
  EXPECT_EQ(RSENT(copy->c, 2, copy->st.IFSENT), "FGH");  // the rest of the file, no more
}

TEST(SentenceStore, ExchangePairIsReadThroughItsOwnHandle) {
  BaseFolder base;
  base.append("NSENT.DIA", {{{"NPOZ", "3"}}});
  base.write_file("SENT", "ABC");
  // The copied table gives the same end offset, 3, so only the handle passed to RSENT can decide
  // between ABC and XYZ.
  std::filesystem::copy_file(base.file("NSENT.DIA"), base.file("NSENTNEW.DIA"));
  base.write_file("SENTNEW", "XYZ");
  auto copy = base.opened();
  copy->ws.select_free();
  copy->ws.open_table("NSENTNEW.DIA");
  const int h = copy->ws.raw_open("SENTNEW", table::RawMode::kReadOnly);
  ASSERT_GE(h, 0);
  copy->ws.go_to(1);
  EXPECT_EQ(RSENT(copy->c, 1, h), "XYZ");
}

TEST(SentenceStore, StoreAppendsRecordAndBodyInOneStep) {
  BaseFolder base({{"INET", "ДА"_866}});
  auto copy = base.opened();
  copy->ws.select("PARW");
  const std::string first = "ПЕРВАЯ ФРАЗА"_866;
  const std::string second = "scrambled bytes";

  ASSERT_EQ(store_sentence(copy->c, first, false), 1);
  EXPECT_EQ(copy->ws.alias(), "PARW");  // the caller's table stays current
  copy->ws.select("NSENT");
  // Releases the lock that storing the first sentence left on its record.
  copy->ws.unlock();
  ASSERT_EQ(store_sentence(copy->c, second, true), 2);

  // The new record stays locked for the caller: another copy cannot lock it.
  auto other = base.copy();
  other->ws.open_table("NSENT.DIA");
  other->ws.go_to(2);
  EXPECT_FALSE(other->ws.rlock());
  copy->ws.select("NSENT");
  copy->ws.unlock();
  EXPECT_TRUE(other->ws.rlock());

  copy->ws.go_to(1);
  EXPECT_EQ(copy->ws.num("NPOZ"), 12);
  EXPECT_FALSE(copy->ws.deleted());
  EXPECT_EQ(RSENT(copy->c, 1, copy->st.IFSENT), first);
  copy->ws.go_to(2);
  EXPECT_EQ(copy->ws.num("NPOZ"), 12 + 15);
  EXPECT_TRUE(copy->ws.deleted());  // the scrambled flag
  EXPECT_EQ(RSENT(copy->c, 2, copy->st.IFSENT), second);
}

// The end offset must reach the file before the append lock is let go, not
// when the caller unlocks: a second copy appending in between reads it.
TEST(SentenceStore, SecondCopyStartsWhereTheFirstEndsEvenBeforeItUnlocks) {
  BaseFolder base({{"INET", "ДА"_866}, {"IZANJAT", "Д"_866}});
  auto first = base.opened();
  auto second = base.opened();
  ASSERT_EQ(store_sentence(first->c, "FIRST BODY", false), 1);  // still locked
  ASSERT_EQ(store_sentence(second->c, "SECOND", false), 2);
  second->ws.select("NSENT");
  second->ws.unlock();
  second->ws.go_to(2);
  // FIRST BODY takes 10 bytes and SECOND 6. Had the second copy missed the first one's end offset,
  // it would have started at 0 and overwritten it.
  EXPECT_EQ(second->ws.num("NPOZ"), 16);
  EXPECT_EQ(RSENT(second->c, 2, second->st.IFSENT), "SECOND");
  second->ws.go_to(1);
  EXPECT_EQ(RSENT(second->c, 1, second->st.IFSENT), "FIRST BODY");
}

// Runs `before_append` once, just before this copy waits for NSENT's append
// byte: the moment another copy's whole append can slip in.
class InterleavingEnv : public table::Env {
 public:
  std::function<void()> before_append;

  std::unique_ptr<table::File> open(const std::filesystem::path& p, table::OpenMode m) override {
    auto file = inner_.open(p, m);
    // Only NSENT.DIA is wrapped, since the append lock of interest is taken on that file.
    if (p.filename() != "NSENT.DIA") return file;
    return std::make_unique<HookedFile>(std::move(file), before_append);
  }
  bool exists(const std::filesystem::path& p) override { return inner_.exists(p); }
  bool remove(const std::filesystem::path& p) override { return inner_.remove(p); }
  void copy(const std::filesystem::path& a, const std::filesystem::path& b) override { inner_.copy(a, b); }
  table::LocalTime now() override { return inner_.now(); }

 private:
  class HookedFile : public table::File {
   public:
    HookedFile(std::unique_ptr<table::File> f, std::function<void()>& hook) : f_(std::move(f)), hook_(hook) {}
    std::size_t read_at(std::uint64_t o, void* b, std::size_t n) override { return f_->read_at(o, b, n); }
    void write_at(std::uint64_t o, const void* b, std::size_t n) override { f_->write_at(o, b, n); }
    std::uint64_t size() override { return f_->size(); }
    void truncate(std::uint64_t n) override { f_->truncate(n); }
    bool lock(std::uint64_t start, std::uint64_t len, table::LockKind k, bool wait) override {
      // The hook is emptied before it is called, so it runs once and the test can tell from the
      // empty function that it fired.
      if (start == table::lock_layout::kAppendByte && hook_) std::exchange(hook_, nullptr)();
      return f_->lock(start, len, k, wait);
    }
    void unlock(std::uint64_t start, std::uint64_t len) override { f_->unlock(start, len); }

   private:
    std::unique_ptr<table::File> f_;
    // Held by reference so that a hook set after NSENT was opened still takes effect; the
    // environment must therefore outlive its files.
    std::function<void()>& hook_;
  };
  table::PosixEnv inner_;
};

TEST(SentenceStore, AnotherCopyAppendingJustBeforeUsDoesNotShareOurStart) {
  BaseFolder base({{"INET", "ДА"_866}, {"IZANJAT", "Д"_866}});
  base.append("NSENT.DIA", {{{"NPOZ", "4"}}});
  base.write_file("SENT", "ZERO");
  InterleavingEnv env;
  Copy ours(env, base.path());
  OPENALL(ours.c);
  auto theirs = base.opened();
  // Set only after OPENALL, so that no lock taken during opening can use up the hook.
  env.before_append = [&] {
    ASSERT_EQ(store_sentence(theirs->c, "THEIR SENTENCE", false), 2);
    theirs->ws.select("NSENT");
    theirs->ws.unlock();
  };
  ASSERT_EQ(store_sentence(ours.c, "OUR SENTENCE", false), 3);
  ours.ws.select("NSENT");
  ours.ws.unlock();
  EXPECT_FALSE(env.before_append);  // the other copy did slip in

  ours.ws.go_to(2);
  EXPECT_EQ(RSENT(ours.c, 2, ours.st.IFSENT), "THEIR SENTENCE");
  ours.ws.go_to(3);
  // The other copy's 14 bytes follow the first 4, so ours must start at 18 and end at 30. A start
  // read before waiting for the lock would be 4, and would overwrite their sentence.
  EXPECT_EQ(ours.ws.num("NPOZ"), 4 + 14 + 12);
  EXPECT_EQ(RSENT(ours.c, 3, ours.st.IFSENT), "OUR SENTENCE");
}

// The start comes from the last end offset, 3, and not from the file size of 11, so the new body
// ends at 6.
TEST(SentenceStore, NewBodyOverwritesBytesBeyondTheLastEndOffset) {
  BaseFolder base;
  base.append("NSENT.DIA", {{{"NPOZ", "3"}}});
  base.write_file("SENT", "ABCjunkjunk");
  auto copy = base.opened();
  ASSERT_EQ(store_sentence(copy->c, "DEF", false), 2);
  copy->ws.select("NSENT");
  copy->ws.go_to(2);
  EXPECT_EQ(copy->ws.num("NPOZ"), 6);
  EXPECT_EQ(RSENT(copy->c, 2, copy->st.IFSENT), "DEF");
}

TEST(SentenceStore, NothingIsStoredWhenSentCannotBeWritten) {
  BaseFolder base;
  auto copy = base.opened();
  copy->st.sent_writable = false;
  EXPECT_FALSE(store_sentence(copy->c, "A SENTENCE OF SOME LENGTH", false));
  copy->ws.select("NSENT");
  EXPECT_EQ(copy->ws.reccount(), 0u);
}

TEST(SentenceStore, RefusedAppendStoresNothing) {
  BaseFolder base({{"INET", "ДА"_866}});
  auto copy = base.opened();
  // Another copy holds the lock of the record the append would add.
  auto file = base.env.open(base.file("NSENT.DIA"), table::OpenMode::kReadWrite);
  // The table is empty, so record 1 is the one an append would create.
  ASSERT_TRUE(file->lock(table::lock_layout::record_byte(1), 1, table::LockKind::kWrite, false));
  EXPECT_FALSE(store_sentence(copy->c, "A SENTENCE OF SOME LENGTH", false));
  EXPECT_EQ(copy->ui.questions().size(), 1u);
  copy->ws.select("NSENT");
  EXPECT_EQ(copy->ws.reccount(), 0u);
  // A refused lock must not be taken for an unwritable SENT, which would block later sentences
  // too.
  EXPECT_TRUE(copy->st.sent_writable);
}

}  // namespace
}  // namespace vorna
