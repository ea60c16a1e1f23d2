// The consistency checker finds each kind of fault it promises to find.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "table/tests/table_fixture.h"

namespace vorna::table::testing {
namespace {

// Each test starts from a sound index over five records, whose bytes are kept in `index`. In key
// order its items are ANT 4, BEE 5, CAT 2, DOG 1 and EMU 3, so item(0) is the entry for record 4.
class Checker : public ::testing::Test {
 protected:
  Checker() : ws(env, dir.path()) {
    ws.set_exclusive(true);
    open_words(ws, {"DOG", "CAT", "EMU", "ANT", "BEE"});
    ws.create_index("WORDS.NTX", "WORD");
    ws.close_all();
    index = file_bytes(dir / "WORDS.NTX");
    root = get32(index, 4);
  }
  // Item i of the (single, leaf) root page.
  std::size_t item(unsigned i) const { return root + get16(index, root + 2 + 2 * i); }

  // Puts the sound index back before each damage, but not the table: YAK in record 1 and the added
  // FOX remain for later cases and bring faults of their own. So the expected text is searched for
  // among all the faults.
  void expect_fault(const std::function<void()>& damage, const std::string& fault) {
    write_bytes(dir / "WORDS.NTX", index);
    damage();
    const auto faults = check(ws, "WORDS.NTX", "WORDS.DIA");
    std::string all;
    for (const auto& f : faults) all += f + "\n";
    EXPECT_NE(all.find(fault), std::string::npos) << all;
  }

  TempFolder dir;
  PosixEnv env;
  Workspace ws;
  Bytes index;
  unsigned root = 0;
};

TEST_F(Checker, SoundIndexHasNoFaults) { EXPECT_EQ(check(ws, "WORDS.NTX", "WORDS.DIA"), std::vector<std::string>{}); }

TEST_F(Checker, FindsEachKindOfFault) {
  expect_fault(
      [&] {
        Workspace w(env, dir.path());
        w.open_table("WORDS.DIA");  // no index open: the key goes stale
        w.go_to(1);
        ASSERT_TRUE(w.rlock());
        w.put("WORD", "YAK");
      },
      "запись 1: ключ в индексе \"DOG  \", а по записи \"YAK  \"");
  expect_fault(
      [&] {
        Workspace w(env, dir.path());
        w.open_table("WORDS.DIA");
        add_words(w, {"FOX"});
      },
      "записи 6 нет в индексе");
  expect_fault(
      [&] {
        Bytes b = index;
        // An item is a 4-byte child page, a 4-byte record number and the key, so this gives BEE
        // the record number of ANT.
        std::memcpy(b.data() + item(1) + 4, b.data() + item(0) + 4, 4);  // two items for record 4
        write_bytes(dir / "WORDS.NTX", b);
      },
      "запись 4 есть в индексе больше одного раза");
  expect_fault(
      [&] {
        Bytes b = index;
        std::swap_ranges(b.begin() + root + 2, b.begin() + root + 4, b.begin() + root + 4);  // slots 0 and 1
        write_bytes(dir / "WORDS.NTX", b);
      },
      "не больше ключа перед ним");
  expect_fault(
      [&] {
        Bytes b = index;
        // The header page and the root fill 0 to 2047, so the added page starts at 2048.
        b.resize(b.size() + 1024, 0);
        write_bytes(dir / "WORDS.NTX", b);
      },
      "страницы со смещением 2048 нет ни в дереве, ни в списке свободных");
  expect_fault(
      [&] {
        Bytes b = index;
        b[8] = 0x00;
        b[9] = 0x04;  // free list starts at the root
        write_bytes(dir / "WORDS.NTX", b);
      },
      "свободная страница со смещением 1024 есть и в дереве");
  expect_fault(
      [&] {
        Bytes b = index;
        b[14] = 4;  // key size
        // The item size goes down with the key size, 4 + 8 = 12, so that the two agree and the
        // field width is what is at odds.
        b[12] = 12;
        write_bytes(dir / "WORDS.NTX", b);
      },
      "длина ключа 4 не равна ширине 5");
  expect_fault([&] { std::filesystem::remove(dir / "WORDS.NTX"); }, "не удалось открыть файл: такого файла или папки нет");
}

}  // namespace
}  // namespace vorna::table::testing
