// Russian sentences from text that Debian packages install, for the
// benchmarks on real bases. Owns nothing on disk: it only reads.
//
// The fortune collection of fortunes-ru comes first (it is conversational
// text); the Russian manual pages and the Russian documentation in HTML of
// a few packages follow, since the fortunes alone hold fewer distinct
// sentences than the largest base needs. Every source is optional except
// the fortunes: a package that is not installed is skipped and reported.
//
// A sentence is cut at ".", "!", "?" or "..." followed by a blank and a
// capital, a dash or an opening quote; kept when it is 11..300 characters
// long, mostly Cyrillic letters, and CP1251 holds every character of it;
// kept once (compared upper-cased).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vorna::bench {

struct SourceReport {
  std::string package;    // the Debian package the text comes from
  std::string folder;     // where it was read
  bool present = false;   // installed (the folder held files of its kind)
  std::size_t files = 0;
  std::size_t sentences = 0;  // new distinct sentences it added
};

struct RealText {
  std::vector<std::string> sentences;  // window text (CP1251), distinct, in source order
  std::size_t fortune_sentences = 0;   // the first ones, from fortunes-ru
  std::vector<SourceReport> sources;
};

// The folder and package of the required text, for the message when it is missing.
inline constexpr const char* kFortunePackage = "fortunes-ru";
inline constexpr const char* kFortuneFolder = "/usr/share/games/fortunes/ru";

// Reads every source. Returns no sentences when the fortunes are missing.
RealText read_real_text();

}  // namespace vorna::bench
