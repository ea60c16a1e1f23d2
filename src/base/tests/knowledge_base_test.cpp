#include "base/knowledge_base.h"

#include <gtest/gtest.h>
#include <functional>

#include "base/sentence_store.h"
#include "table/lock_layout.h"
#include "base/tests/test_support.h"

namespace vorna {
namespace {

using namespace vorna::testing;

// Another copy on the same folder: its own workspace, so its opens and locks
// conflict with ours exactly as a second process's would.
bool other_copy_can_open(BaseFolder& base, std::string_view table) {
  table::Workspace other(base.env, base.path());
  other.open_table(table);
  return !other.alias().empty() && !other.net_error();
}

struct ModeCase {
  const char* inet;  // UTF-8
  bool shared;
};

TEST(OpenAll, NetworkSettingChoosesSharedOrExclusive) {
  const ModeCase cases[] = {{"ДА", true}, {"ДАА", true}, {"НЕТ", false}, {"", false}};
  for (const ModeCase& m : cases) {
    SCOPED_TRACE(m.inet);
    BaseFolder base({{"INET", text::utf8_to_cp866(m.inet)}, {"IZANJAT", "Д"_866}});
    auto copy = base.opened();
    EXPECT_EQ(copy->ws.exclusive(), !m.shared);
    EXPECT_EQ(other_copy_can_open(base, "NSENT.DIA"), m.shared);
    EXPECT_EQ(other_copy_can_open(base, "TRIAD.DIA"), m.shared);
    EXPECT_TRUE(other_copy_can_open(base, "CONST.DIA"));  // always shared
    EXPECT_TRUE(copy->st.IESTIND);
    EXPECT_EQ(copy->ws.alias(), "PARW");
  }
}

TEST(OpenAll, InUseMarkDecidesAboutSamoob) {
  {
    BaseFolder base({{"INET", "ДА"_866}, {"IZANJAT", "Д"_866}});
    std::filesystem::remove(base.file("SAMOOBW.NTX"));  // not needed when in use
    auto copy = base.opened();
    EXPECT_FALSE(copy->st.IRAZRSAM);
    EXPECT_EQ(copy->ws.area_of("SAMOOB"), 0);
    EXPECT_TRUE(copy->st.IESTIND);
  }
  {
    BaseFolder base({{"INET", "ДА"_866}, {"IZANJAT", " "}});
    auto copy = base.opened();
    EXPECT_TRUE(copy->st.IRAZRSAM);
    ASSERT_NE(copy->ws.area_of("SAMOOB"), 0);
    EXPECT_FALSE(other_copy_can_open(base, "SAMOOB.DIA"));  // exclusive even in network mode
    EXPECT_TRUE(other_copy_can_open(base, "NSENT.DIA"));
    copy->ws.select("SAMOOB");
    EXPECT_EQ(copy->ws.order(), 1);
    EXPECT_TRUE(copy->st.IESTIND);
  }
}

// A copy that holds the base exclusively holds it for its whole run: a
// second copy is told once, in Russian, and asks nothing.
TEST(OpenAll, ABaseAnotherCopyHoldsExclusivelyIsRefusedWithoutAQuestion) {
  BaseFolder base({{"INET", "НЕТ"_866}, {"IZANJAT", "Д"_866}});
  auto first = base.opened();
  auto second = base.copy();
  try {
    OPENALL(second->c);
    ADD_FAILURE() << "the second copy opened the base";
  } catch (const BaseHeldByAnotherCopy& e) {
    EXPECT_NE(std::string(e.what()).find("открыта другой копией VORNA"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("NSENT.DIA"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(second->ui.questions().empty());
}

// Copies started together on a base never used: the one that got SAMOOB
// rebuilds its index; the others go on without it, asking nothing.
TEST(OpenAll, AFreshBaseStartedByTwoCopiesAtOnce) {
  BaseFolder base({{"INET", "ДА"_866}, {"IZANJAT", " "}});
  auto first = base.opened();
  ASSERT_TRUE(first->st.IRAZRSAM);
  auto second = base.opened();
  EXPECT_TRUE(second->ui.questions().empty());
  EXPECT_FALSE(second->st.IRAZRSAM);
  EXPECT_EQ(second->ws.area_of("SAMOOB"), 0);
  EXPECT_EQ(second->ws.alias(), "PARW");
  let_go_of_samoob(first->c);
  EXPECT_TRUE(other_copy_can_open(base, "SAMOOB.DIA"));
}

TEST(OpenAll, LoadsTheSettingsAndOpensTheIndexOrders) {
  BaseFolder base({{"IVES1", "12"}, {"OCVIH", "-4"}, {"KOD", "ZAKOD"}});
  auto copy = base.opened();
  const ConstSettings& s = copy->st.settings;
  EXPECT_EQ(s.KOD, "ZAKOD");
  EXPECT_EQ(s.ISHSENT, 1);
  EXPECT_EQ(s.IVES1, 12);
  EXPECT_EQ(s.IVESTR1, 4);
  EXPECT_EQ(s.IVESTR2, 2);
  EXPECT_EQ(s.IOMON, 3);
  EXPECT_EQ(s.IVESTRAD, 2);
  EXPECT_EQ(s.IVESPRI, 1);
  EXPECT_EQ(s.IVESPAR, 3);
  EXPECT_EQ(s.IVESVOPR, 2);
  EXPECT_EQ(s.IVESDL, 3);
  EXPECT_EQ(s.OCVIH, -4);
  for (const char* t : {"WORDL", "TRIAD", "PRIST", "OMON", "OKON", "REF", "PARW"}) {
    copy->ws.select(t);
    EXPECT_EQ(copy->ws.order(), 1) << t;
  }
  for (const char* t : {"CONST", "NSENT", "REFC"}) {
    copy->ws.select(t);
    EXPECT_EQ(copy->ws.order(), 0) << t;
  }
  EXPECT_GE(copy->st.IFSENT, 0);
  EXPECT_TRUE(copy->st.sent_writable);
  EXPECT_TRUE(copy->ui.infos().empty());
}

TEST(OpenF, AnOpenTableIsOnlySelectedAndItsLocksReleased) {
  BaseFolder base({{"INET", "ДА"_866}});
  base.append("NSENT.DIA", {{{"NPOZ", "1"}}, {{"NPOZ", "2"}}});
  auto copy = base.opened();
  copy->ws.select("NSENT");
  copy->ws.go_to(2);
  ASSERT_TRUE(copy->ws.rlock());
  copy->ws.select("PARW");
  OPENF(copy->c, "NSENT.DIA");
  EXPECT_EQ(copy->ws.alias(), "NSENT");
  EXPECT_EQ(copy->ws.recno(), 2u);
  table::Workspace other(base.env, base.path());
  other.open_table("NSENT.DIA");
  other.go_to(2);
  EXPECT_TRUE(other.rlock());
}

// Opening SENT: created when missing, read-only (and learning off) when it
// cannot be written.
TEST(OpenAll, MissingSentIsCreated) {
  BaseFolder base;
  std::filesystem::remove(base.file("SENT"));
  auto copy = base.opened();
  EXPECT_TRUE(base.exists("SENT"));
  EXPECT_TRUE(copy->st.sent_writable);
  EXPECT_TRUE(copy->ui.infos().empty());
  EXPECT_EQ(store_sentence(copy->c, "ABC", false), 1);
  EXPECT_EQ(std::filesystem::file_size(base.file("SENT")), 3u);
}

TEST(OpenAll, MissingSentOfABaseWithSentencesIsReported) {
  BaseFolder base;
  base.append("NSENT.DIA", {{{"NPOZ", "5"}}});
  std::filesystem::remove(base.file("SENT"));
  auto copy = base.opened();
  EXPECT_TRUE(base.exists("SENT"));
  EXPECT_EQ(copy->ui.infos().size(), 1u);
}

// Refuses to open SENT for writing, as a read-only file or share would.
class ReadOnlySentEnv : public table::Env {
 public:
  std::unique_ptr<table::File> open(const std::filesystem::path& p, table::OpenMode m) override {
    if (p.filename() == "SENT" && m != table::OpenMode::kReadOnly)
      throw table::IoError(p.string(), "permission denied");
    return inner.open(p, m);
  }
  bool exists(const std::filesystem::path& p) override { return inner.exists(p); }
  bool remove(const std::filesystem::path& p) override { return inner.remove(p); }
  void copy(const std::filesystem::path& a, const std::filesystem::path& b) override { inner.copy(a, b); }
  table::LocalTime now() override { return inner.now(); }
  table::PosixEnv inner;
};

TEST(OpenAll, UnwritableSentIsReportedOnceAndLearningStops) {
  BaseFolder base;
  base.append("NSENT.DIA", {{{"NPOZ", "5"}}});
  base.write_file("SENT", "HELLO");
  ReadOnlySentEnv env;
  Copy copy(env, base.path());
  OPENALL(copy.c);
  EXPECT_FALSE(copy.st.sent_writable);
  ASSERT_EQ(copy.ui.infos().size(), 1u);
  EXPECT_NE(copy.ui.infos()[0].find("SENT"), std::string::npos);
  // Stored sentences still read; nothing new is appended.
  copy.ws.select("NSENT");
  copy.ws.go_to(1);
  EXPECT_EQ(RSENT(copy.c, 1, copy.st.IFSENT), "HELLO");
  EXPECT_FALSE(store_sentence(copy.c, "A NEW SENTENCE", false));
  copy.ws.select("NSENT");
  EXPECT_EQ(copy.ws.reccount(), 1u);
  EXPECT_EQ(copy.ui.infos().size(), 1u);
}

TEST(IndexResetMarker, RecordsTheCountAndForcesTheRebuild) {
  BaseFolder base;
  base.append("NSENT.DIA", {{{"NPOZ", "1"}}, {{"NPOZ", "2"}}, {{"NPOZ", "3"}}});
  base.write_file("NTX", "");
  auto copy = base.copy();
  consume_index_reset_marker(copy->c);
  EXPECT_FALSE(base.exists("NTX"));
  EXPECT_FALSE(base.exists("TRIADA.NTX"));
  EXPECT_EQ(copy->ws.num_of("CONST", "KOLSENT1"), 3);
  OPENALL(copy->c);  // finds CONST and NSENT open and keeps them
  EXPECT_FALSE(copy->st.IESTIND);
  EXPECT_EQ(copy->ws.num_of("CONST", "KOLSENT1"), 3);
}

TEST(IndexResetMarker, WithoutTheFileNothingHappens) {
  BaseFolder base;
  base.append("NSENT.DIA", {{{"NPOZ", "1"}}});
  auto copy = base.copy();
  consume_index_reset_marker(copy->c);
  EXPECT_TRUE(base.exists("TRIADA.NTX"));
  EXPECT_EQ(copy->ws.area_of("CONST"), 0);
  OPENALL(copy->c);
  EXPECT_TRUE(copy->st.IESTIND);
  EXPECT_EQ(copy->ws.num_of("CONST", "KOLSENT1"), 0);
}

// --- the retry questions, against another copy in this process --------------

TEST(Retries, OpenOfATableHeldExclusively) {
  BaseFolder base;
  table::Workspace holder(base.env, base.path());
  holder.set_exclusive(true);
  holder.open_table("NSENT.DIA");
  ASSERT_FALSE(holder.alias().empty());

  auto copy = base.copy();
  copy->ui.answers = {true, false};  // one more series, then give up
  EXPECT_FALSE(USENET(copy->c, "NSENT.DIA"));
  EXPECT_EQ(copy->ws.alias(), "");
  ASSERT_EQ(copy->ui.questions().size(), 2u);
  EXPECT_EQ(copy->ui.questions()[0],
            "ФАЙЛ NSENT.DIA ЗАНЯТ ДРУГИМ ПОЛЬЗОВАТЕЛЕМ СЕТИ.КОД:0.ПОПРОБОВАТЬ СНОВА "_1251);

  // A given-up open leaves the area empty.
  copy->ui.answers = {false};
  OPENF(copy->c, "NSENT.DIA");
  EXPECT_EQ(copy->ws.alias(), "");
  EXPECT_EQ(copy->ws.area_of("NSENT"), 0);

  holder.close_all();
  EXPECT_TRUE(USENET(copy->c, "NSENT.DIA"));
  EXPECT_EQ(copy->ui.questions().size(), 3u);
}

TEST(Retries, RecordLockRefusedReleasesOurOtherLocks) {
  BaseFolder base({{"INET", "ДА"_866}});
  base.append("NSENT.DIA", {{{"NPOZ", "1"}}, {{"NPOZ", "2"}}});
  auto copy = base.opened();
  copy->ws.select("NSENT");
  copy->ws.go_to(2);
  ASSERT_TRUE(copy->ws.rlock());

  table::Workspace other(base.env, base.path());
  other.open_table("NSENT.DIA");
  other.go_to(1);
  ASSERT_TRUE(other.rlock());

  copy->ws.go_to(1);
  copy->ui.answers = {false};
  EXPECT_FALSE(RLOCK_WAIT(copy->c));
  ASSERT_EQ(copy->ui.questions().size(), 1u);
  EXPECT_EQ(copy->ui.questions()[0],
            "ЗАПИСЬ ФАЙЛА NSENT ЗАНЯТА ДРУГИМ ПОЛЬЗОВАТЕЛЕМ СЕТИ.КОД:0.ПОПРОБОВАТЬ СНОВА RLOCK?"_1251);
  other.go_to(2);
  EXPECT_TRUE(other.rlock());  // our lock on record 2 went with the refusal
}

TEST(Retries, AppendRefusedThenGranted) {
  BaseFolder base({{"INET", "ДА"_866}});
  base.append("NSENT.DIA", {{{"NPOZ", "1"}}});
  auto copy = base.opened();
  copy->ws.select("NSENT");
  copy->ws.go_to(1);

  // The other copy holds the lock of the record an append would add (2).
  auto file = base.env.open(base.file("NSENT.DIA"), table::OpenMode::kReadWrite);
  ASSERT_TRUE(file->lock(table::lock_layout::record_byte(2), 1, table::LockKind::kWrite, false));

  copy->ui.answers = {false};
  EXPECT_FALSE(APPEND_BLA(copy->c));
  ASSERT_EQ(copy->ui.questions().size(), 1u);
  EXPECT_EQ(copy->ui.questions()[0],
            "ФАЙЛ NSENT ЗАНЯТ ДРУГИМ ПОЛЬЗОВАТЕЛЕМ СЕТИ.КОД:0.ПОПРОБОВАТЬ СНОВА APPEND BLANK?"_1251);
  EXPECT_EQ(copy->ws.reccount(), 1u);
  EXPECT_EQ(copy->ws.recno(), 1u);

  // The other copy lets go while the question is open; Yes then succeeds.
  copy->ui.default_answer = true;
  copy->ui.during_modal = [&] { file->unlock(table::lock_layout::record_byte(2), 1); };
  EXPECT_TRUE(APPEND_BLA(copy->c));
  EXPECT_EQ(copy->ui.questions().size(), 2u);
  EXPECT_EQ(copy->ws.recno(), 2u);
  EXPECT_EQ(copy->ws.reccount(), 2u);
}

TEST(Retries, ExclusiveModeNeverAsks) {
  BaseFolder base;  // INET "НЕТ"
  base.append("NSENT.DIA", {{{"NPOZ", "1"}}});
  auto copy = base.opened();
  copy->ws.select("NSENT");
  copy->ws.go_to(1);
  EXPECT_TRUE(RLOCK_WAIT(copy->c));
  EXPECT_TRUE(APPEND_BLA(copy->c));
  EXPECT_TRUE(copy->ui.questions().empty());
}

}  // namespace
}  // namespace vorna

namespace vorna {
namespace {

using namespace vorna::testing;

// The real files, with the waits between attempts counted instead of slept;
// `after_pause` plays the other copy, which may finish during a wait.
class CountedPauses final : public table::Env {
 public:
  std::function<void(int pauses)> after_pause;
  int pauses = 0, waited_ms = 0;

  std::unique_ptr<table::File> open(const std::filesystem::path& p, table::OpenMode m) override {
    return files_.open(p, m);
  }
  bool exists(const std::filesystem::path& p) override { return files_.exists(p); }
  bool remove(const std::filesystem::path& p) override { return files_.remove(p); }
  void copy(const std::filesystem::path& f, const std::filesystem::path& t) override { files_.copy(f, t); }
  table::LocalTime now() override { return files_.now(); }
  void pause(int ms) override {
    ++pauses;
    waited_ms += ms;
    if (after_pause) after_pause(pauses);
  }

 private:
  table::PosixEnv files_;
};

// A lock another copy holds for a moment is outlasted by the spaced attempts
// of one series, with no question; one held longer than the series (about a
// second) is asked about once.
TEST(Retries, AttemptsAreSpacedOverAboutASecond) {
  for (const int released_after : {3, 0}) {
    SCOPED_TRACE(released_after);
    BaseFolder base({{"INET", "ДА"_866}});
    base.append("NSENT.DIA", {{{"NPOZ", "1"}}});
    CountedPauses env;
    Copy copy(env, base.path());
    OPENALL(copy.c);
    copy.ws.select("NSENT");
    copy.ws.go_to(1);
    auto other = base.env.open(base.file("NSENT.DIA"), table::OpenMode::kReadWrite);
    ASSERT_TRUE(other->lock(table::lock_layout::record_byte(1), 1, table::LockKind::kWrite, false));
    env.after_pause = [&](int pauses) {
      if (pauses == released_after) other->unlock(table::lock_layout::record_byte(1), 1);
    };
    copy.ui.answers = {false};
    EXPECT_EQ(RLOCK_WAIT(copy.c), released_after != 0);
    if (released_after != 0) {
      EXPECT_TRUE(copy.ui.questions().empty());
      EXPECT_EQ(env.pauses, released_after);
    } else {
      EXPECT_EQ(copy.ui.questions().size(), 1u);
      EXPECT_EQ(env.pauses, 9);  // between the ten attempts
      EXPECT_GE(env.waited_ms, 800);
      EXPECT_LE(env.waited_ms, 1500);
    }
  }
}

}  // namespace
}  // namespace vorna
