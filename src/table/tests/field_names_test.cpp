// The field lookup by name against the plain scan over the descriptors that
// it replaces: the two must agree on every name, including the odd ones a
// foreign file may hold (a name given twice, eleven bytes, bytes above 127).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table/dbf_format.h"
#include "table/field_names.h"
#include "table/tests/table_fixture.h"

namespace vorna::table::testing {
namespace {

std::vector<FieldInfo> foreign_layout() {
  std::vector<FieldInfo> f;
  f.push_back({"WORD", 'C', 10, 0});
  for (int i = 1; i <= 20; ++i) f.push_back({(i < 10 ? "NSENT0" : "NSENT") + std::to_string(i), 'C', 2, 0});
  f.push_back({"NREC", 'C', 2, 0});
  f.push_back({"A", 'N', 3, 0});
  f.push_back({"A_1", 'N', 3, 0});
  f.push_back({"ELEVENCHARS", 'C', 1, 0});
  f.push_back({"WORD", 'N', 4, 0});                  // given twice: the first one answers
  f.push_back({std::string("\x8F\xE0", 2), 'C', 1, 0});  // bytes a C-locale toupper leaves alone
  f.push_back({std::string("\xA0", 1), 'C', 1, 0});
  // Never read from a file, but a layout may hold them: a name no lookup can
  // reach (lookups raise a-z), and names around the packed length.
  f.push_back({"lower", 'C', 1, 0});
  f.push_back({"ABCDEFGHIJKLMNOP", 'C', 1, 0});
  f.push_back({"ABCDEFGHIJKLMNOPQ", 'C', 1, 0});
  f.push_back({"ABCDEFGHIJKLMNOPQ", 'C', 1, 0});
  return f;
}

TEST(FieldNames, AgreesWithTheScanOnEveryName) {
  dbf::Header h;
  h.fields = foreign_layout();
  const FieldNames names(h.fields);

  const std::vector<std::string> cases = {
      "WORD", "word", "WoRd", "NSENT01", "nsent07", "NSENT20", "NSENT21", "NSENT0", "NSENT011", "NREC",
      "nrec ", " NREC", "A", "a", "A_1", "a_1", "B", "", "ELEVENCHARS", "elevenchars", "ELEVENCHARSX",
      std::string("\x8F\xE0", 2), std::string("\xAF\xE0", 2), std::string("\xA0", 1), std::string("\x80", 1),
      std::string("WORD\0", 5), "NSENT1", "lower", "LOWER", "abcdefghijklmnop", "ABCDEFGHIJKLMNO",
      "abcdefghijklmnopq", "ABCDEFGHIJKLMNOPQR"};
  for (const auto& name : cases) EXPECT_EQ(names.find(name), dbf::find_field(h, name)) << "name \"" << name << "\"";
  EXPECT_EQ(names.find("word"), 0);
  EXPECT_EQ(names.find("nsent07"), 7);
  EXPECT_EQ(names.find("abcdefghijklmnopq"), 30);  // the first of the two

  // Every single byte, beside and inside a name: the folding of a-z and of
  // nothing else, bytes above 127 included.
  dbf::Header bytes;
  for (int b = 1; b < 256; ++b)
    if (b < 'a' || b > 'z') bytes.fields.push_back({"N" + std::string(1, static_cast<char>(b)), 'C', 1, 0});
  const FieldNames by_byte(bytes.fields);
  for (int b = 0; b < 256; ++b)
    for (const std::string& name : {std::string(1, static_cast<char>(b)), "N" + std::string(1, static_cast<char>(b)),
                                    "n" + std::string(1, static_cast<char>(b))})
      ASSERT_EQ(by_byte.find(name), dbf::find_field(bytes, name)) << "byte " << b;

  // Every name of up to three bytes over an alphabet of both cases, digits,
  // the underscore and a byte above 127: a collision or folding fault in the
  // table shows up as a disagreement somewhere here.
  dbf::Header small;
  small.fields = {{"A", 'C', 1, 0}, {"AB", 'C', 1, 0}, {"B_1", 'C', 1, 0}, {"Z9", 'C', 1, 0},
                  {"AB", 'C', 1, 0}, {std::string("\xE0", 1), 'C', 1, 0}};
  const FieldNames few(small.fields);
  const std::string alphabet = std::string("AaBbZz19_ ") + '\xE0';
  std::vector<std::string> all = {""};
  for (std::size_t from = 0, len = 1; len <= 3; ++len) {
    const std::size_t to = all.size();
    for (std::size_t i = from; i < to; ++i)
      for (char c : alphabet) all.push_back(all[i] + c);
    from = to;
  }
  for (const auto& name : all) ASSERT_EQ(few.find(name), dbf::find_field(small, name)) << "name \"" << name << "\"";
}

// Names of every length up to past the packed one, each asked for as it is,
// in lower case and with one byte changed at each place.
TEST(FieldNames, EveryLengthAndPlace) {
  dbf::Header h;
  const std::string letters = "ABCDEFGHIJKLMNOPQRST";
  for (std::size_t n = 1; n <= letters.size(); ++n) h.fields.push_back({letters.substr(0, n), 'C', 1, 0});
  const FieldNames names(h.fields);
  for (std::size_t n = 1; n <= letters.size(); ++n) {
    const std::string name = letters.substr(0, n);
    ASSERT_EQ(names.find(name), static_cast<int>(n - 1));
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
    ASSERT_EQ(names.find(lower), static_cast<int>(n - 1));
    for (std::size_t at = 0; at < n; ++at) {
      std::string changed = name;
      changed[at] = 'Z';
      ASSERT_EQ(names.find(changed), dbf::find_field(h, changed)) << changed;
      changed[at] = '\xC1';
      ASSERT_EQ(names.find(changed), -1) << n << " " << at;
    }
  }
}

TEST(FieldNames, EmptyLayoutFindsNothing) {
  EXPECT_EQ(FieldNames().find("WORD"), -1);
  EXPECT_EQ(FieldNames(std::vector<FieldInfo>{}).find(""), -1);
}

// Through an opened table, as every caller meets it: lower case names read
// and write the same fields, and an unknown name is an error naming the table.
TEST(FieldNames, WorkspaceFieldsByAnyCase) {
  TempFolder dir;
  PosixEnv env;
  create_table(env, dir / "T.DIA", word_fields());
  Workspace ws(env, dir.path());
  ws.open_table("T.DIA");
  ASSERT_TRUE(ws.append_blank());
  ws.put("word", "CAT");
  ws.put("n", Number{42});
  EXPECT_EQ(ws.str("WORD"), "CAT  ");
  EXPECT_EQ(ws.num("N"), 42);
  EXPECT_TRUE(ws.has_char_field("Word"));
  EXPECT_FALSE(ws.has_char_field("n"));
  EXPECT_FALSE(ws.has_char_field("WORDS"));
  try {
    (void)ws.str("WORDS");
    FAIL() << "an unknown field was read";
  } catch (const TableError& e) {
    EXPECT_EQ(e.error(), "в таблице нет поля WORDS");
  }
}

}  // namespace
}  // namespace vorna::table::testing
