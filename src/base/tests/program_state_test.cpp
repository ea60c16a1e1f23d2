/*
 * Pins the 24 separators a new ProgramState holds in SRAZD, including their order, so a lost,
 * added or moved character fails the test.
 */
#include "base/program_state.h"

#include <gtest/gtest.h>

#include "text/codepage.h"

namespace vorna {
namespace {

using text::operator""_866;

TEST(ProgramState, SeparatorsInOrder) {
  const ProgramState st;
  const std::string expected = {' ', ',', '.', ':', ';', '!', '?', '-', '/', '[', ']', '{',
                                '}', '(', ')', '<', '>', '+', '_', '$', '=', '\\', '\'', '"'};
  ASSERT_EQ(expected.size(), 24u);
  EXPECT_EQ(st.SRAZD, expected);
}

}  // namespace
}  // namespace vorna
