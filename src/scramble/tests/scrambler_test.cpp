#include "scramble/scrambler.h"

#include <gtest/gtest.h>

#include <random>

#include "text/codepage.h"

namespace vorna::scramble {
namespace {

using Direction::DEKOD;
using Direction::ZAKOD;

std::string bytes(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s += static_cast<char>(c);
  return s;
}

// Every byte a stored sentence may hold: printable ASCII and the CP866 letters
// (Ё/ё included).
std::string storable_bytes() {
  std::string s;
  for (int b = 0x20; b <= 0x7E; ++b) s += static_cast<char>(b);
  for (int b = 0x80; b <= 0xAF; ++b) s += static_cast<char>(b);
  for (int b = 0xE0; b <= 0xF1; ++b) s += static_cast<char>(b);
  return s;
}

TEST(Scrambler, OBMENExchangesLowHalves) {
  char a = 0x41, b = static_cast<char>(0x94);
  OBMEN(a, b);
  EXPECT_EQ(bytes({a, b}), bytes({0x44, 0x91}));
  OBMEN(a, b);
  EXPECT_EQ(bytes({a, b}), bytes({0x41, 0x94}));
}

TEST(Scrambler, KODSYMShiftsBothWaysAndNeverZeroesAStorableByte) {
  // Bases already stored hold these bytes: the shift is part of the format.
  const int stored[][2] = {{0x00, 0x2B}, {0x41, 0x6C}, {0x80, 0xAB}, {0xD4, 0xFF}, {0xD5, 0x00}, {0xFF, 0x2A}};
  for (const auto& [plain, scrambled] : stored) {
    EXPECT_EQ(static_cast<unsigned char>(KODSYM(static_cast<char>(plain), ZAKOD)), scrambled) << plain;
    EXPECT_EQ(static_cast<unsigned char>(KODSYM(static_cast<char>(scrambled), DEKOD)), plain) << plain;
  }
  for (int c = 0; c < 256; ++c) {
    const char z = KODSYM(static_cast<char>(c), ZAKOD);
    EXPECT_EQ(KODSYM(z, DEKOD), static_cast<char>(c));
    EXPECT_EQ(z == '\0', c == 0xD5) << c;  // the only byte that maps to 0
  }
  for (char c : storable_bytes()) EXPECT_NE(KODSYM(c, ZAKOD), '\0') << int(static_cast<unsigned char>(c));
}

TEST(Scrambler, WorkedExamples) {
  // АБВГ: one block sharing its high half; only the middle pair swaps.
  EXPECT_EQ(KODER(bytes({0x80, 0x81, 0x82, 0x83}), ZAKOD), bytes({0x80, 0x82, 0x81, 0x83}));
  EXPECT_EQ(KODER(bytes({0x41, 0x82, 0x43, 0x94}), ZAKOD), bytes({0x91, 0x83, 0x42, 0x44}));
  // No block: each character shifted.
  EXPECT_EQ(KODER("AB", ZAKOD), bytes({0x6C, 0x6D}));
  EXPECT_EQ(KODER("", ZAKOD), "");

  const std::string eight = "ABCDabcd";
  EXPECT_EQ(KODER1(eight, ZAKOD), KODER1("abcd", ZAKOD) + KODER1("ABCD", ZAKOD));
  const std::string nine = eight + "!";
  EXPECT_EQ(KODER1(nine, ZAKOD), KODER1(eight, ZAKOD) + KODSYM('!', ZAKOD));
}

TEST(Scrambler, RoundTripsForEveryShortLength) {
  std::mt19937 rng(6);
  for (std::size_t len = 0; len <= 12; ++len) {
    for (int round = 0; round < 50; ++round) {
      std::string t(len, ' ');
      for (char& c : t) c = static_cast<char>(rng() % 256);
      const std::string z = KODER(t, ZAKOD);
      ASSERT_EQ(z.size(), len);
      EXPECT_EQ(KODER1(z, DEKOD), t);
      EXPECT_EQ(KODER(z, DEKOD), text::cp866_to_cp1251(t));
    }
  }
  const std::string phrase = text::utf8_to_cp866("ПРИВЕТ, КАК ДЕЛА?");
  EXPECT_EQ(KODER(KODER(phrase, ZAKOD), DEKOD), text::utf8_to_cp1251("ПРИВЕТ, КАК ДЕЛА?"));
}

TEST(Scrambler, KODERTR) {
  const std::string kot = bytes({0x8A, 0x8E, 0x92});
  const std::string stored = KODERTR(kot, 10);
  EXPECT_EQ(stored, bytes({0x8E, 0x8A, 0x92}) + std::string(7, ' '));
  EXPECT_EQ(KODERTR(stored, 10), kot + std::string(7, ' '));

  EXPECT_EQ(KODERTR(std::string(10, ' '), 10), std::string(10, ' '));
  EXPECT_EQ(KODERTR("", 4), "    ");
  EXPECT_EQ(KODERTR("  AQ  ", 6), bytes({0x41, 0x51}) + "    ");  // same low halves: unchanged
  EXPECT_EQ(KODERTR(bytes({0x12, 0x34, 0x56, 0x78}), 4), bytes({0x14, 0x32, 0x58, 0x76}));
}

TEST(Scrambler, ZeroBytesComeOnlyFromControlCharacters) {
  // Any pair of storable characters exchanges halves into a non-zero byte, so
  // text of those characters always scrambles without a zero.
  const std::string ok = storable_bytes();
  for (char x : ok)
    for (char y : ok) {
      char a = x, b = y;
      OBMEN(a, b);
      ASSERT_TRUE(a != '\0' && b != '\0');
    }
  EXPECT_TRUE(scrambles_without_zero(ok));
  EXPECT_TRUE(scrambles_without_zero(""));
  // A tab closing a block that opens with a blank gives 0x00.
  EXPECT_FALSE(scrambles_without_zero(" AB\t"));
  EXPECT_FALSE(scrambles_without_zero(bytes({0xD5})));
}

}  // namespace
}  // namespace vorna::scramble
