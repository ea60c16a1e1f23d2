/*
 * Scrambles text by exchanging the low halves of bytes within blocks of four and reversing the
 * order of the blocks; the 0-3 bytes left over are shifted. The block step undoes itself, so the
 * direction matters only for that tail and for the code page KODER returns.
 */
#include "scramble/scrambler.h"

#include "text/codepage.h"

namespace vorna::scramble {
namespace {

constexpr std::size_t kBlock = 4;

unsigned char code(char c) { return static_cast<unsigned char>(c); }

}  // namespace

void OBMEN(char& SYM1, char& SYM2) {
  const unsigned char x = code(SYM1);
  const unsigned char y = code(SYM2);
  SYM1 = static_cast<char>((x & 0xF0) | (y & 0x0F));
  SYM2 = static_cast<char>((y & 0xF0) | (x & 0x0F));
}

char KODSYM(char SYM, Direction d) {
  const unsigned c = code(SYM);
  return static_cast<char>(d == Direction::ZAKOD ? (c + kTailShift) & 0xFF : (c - kTailShift) & 0xFF);
}

std::string KODER1(std::string_view PPSENT, Direction d) {
  const std::size_t L = PPSENT.size();
  const std::size_t M = L - L % kBlock;
  std::string R(L, '\0');
  // Block i of the text lands at block (blocks - 1 - i) of the result.
  for (std::size_t p = 0; p < M; p += kBlock) {
    // The outer bytes pair up and so do the inner ones: 41 82 43 94 becomes 91 83 42 44, and the
    // same step on that gives the start back.
    char s1 = PPSENT[p + 3], s2 = PPSENT[p];
    char s3 = PPSENT[p + 1], s4 = PPSENT[p + 2];
    OBMEN(s1, s2);
    OBMEN(s3, s4);
    const std::size_t at = M - kBlock - p;
    R[at] = s1;
    R[at + 1] = s3;
    R[at + 2] = s4;
    R[at + 3] = s2;
  }
  for (std::size_t i = M; i < L; ++i) R[i] = KODSYM(PPSENT[i], d);
  return R;
}

std::string KODER(std::string_view PSENT, Direction d) {
  std::string R = KODER1(PSENT, d);
  return d == Direction::DEKOD ? text::cp866_to_cp1251(R) : R;
}

std::string KODERTR(std::string_view wordb, std::size_t width) {
  std::size_t b = 0, e = wordb.size();
  while (b < e && wordb[b] == ' ') ++b;
  while (e > b && wordb[e - 1] == ' ') --e;
  std::string R(wordb.substr(b, e - b));
  // Blanks are trimmed before pairing so padding cannot shift the pairs. An odd last byte stays as
  // it is.
  const std::size_t n = R.size();
  for (std::size_t i = 0; i + 1 < n; i += 2) OBMEN(R[i], R[i + 1]);
  if (width > n) R.append(width - n, ' ');
  return R;
}

bool scrambles_without_zero(std::string_view plain) {
  return KODER(plain, Direction::ZAKOD).find('\0') == std::string::npos;
}

}  // namespace vorna::scramble
