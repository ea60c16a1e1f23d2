#include "base/program_state.h"

#include <gtest/gtest.h>

#include "text/codepage.h"

namespace vorna {
namespace {

using text::operator""_866;

TEST(ProgramState, StartValues) {
  const ProgramState st;
  EXPECT_EQ(st.POLCHEL, "0");
  EXPECT_EQ(st.IOTV, "ВХ"_866);
  EXPECT_EQ(st.IDIAL, "Д"_866);
  EXPECT_EQ(st.VERSDIAL, "5.3");
  EXPECT_EQ(st.SYM1310, "\r\n");
  EXPECT_EQ(st.LWORDMIN, 3);
  EXPECT_EQ(st.ISENT, 1);
  EXPECT_EQ(st.NOMFR, 0);
  EXPECT_EQ(st.PIBLMAX, 0);
  EXPECT_EQ(st.PIMAX, 0);
  EXPECT_EQ(st.IFSENT, -1);
  EXPECT_FALSE(st.ISAM);
  EXPECT_FALSE(st.IOTL);
  EXPECT_TRUE(st.sent_writable);
  EXPECT_EQ(ProgramState::KASL, 1700);
  EXPECT_EQ(st.weights.KOLBL(), 1);
  EXPECT_EQ(st.weights.entries(), 4096);
}

TEST(ProgramState, SeparatorsInOrder) {
  const ProgramState st;
  const std::string expected = {' ', ',', '.', ':', ';', '!', '?', '-', '/', '[', ']', '{',
                                '}', '(', ')', '<', '>', '+', '_', '$', '=', '\\', '\'', '"'};
  ASSERT_EQ(expected.size(), 24u);
  EXPECT_EQ(st.SRAZD, expected);
}

}  // namespace
}  // namespace vorna
