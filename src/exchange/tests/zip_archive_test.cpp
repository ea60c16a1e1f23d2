/*
 * Builds archives in memory and reads them back with read_zip, checking that names, bytes and
 * order survive, that non-empty members are deflated, and that bad input ends in an ArchiveError
 * with a Russian message. No file on disk takes part.
 */
#include "exchange/zip_archive.h"

#include <gtest/gtest.h>

#include <string>

namespace vorna::exchange {
namespace {

TEST(ZipArchive, HoldsExactlyItsMembersDeflatedAndUnchanged) {
  std::string binary;
  // 7 is odd, so i * 7 % 256 runs through all 256 byte values, zero included, before it repeats;
  // 4096 steps make 16 such rounds.
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>(i * 7 % 256));
  const std::string repetitive(20000, '\x8F');
  const std::vector<ArchiveMember> members = {{"SENTNEW", repetitive}, {"NSENTNEW.DIA", binary}, {"EMPTY", ""}};

  const std::string zip = build_zip(members);
  EXPECT_LT(zip.size(), repetitive.size() / 10) << "the repetitive member is not compressed";

  const std::vector<ArchiveMember> back = read_zip(zip);
  ASSERT_EQ(back.size(), members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    EXPECT_EQ(back[i].name, members[i].name);
    EXPECT_EQ(back[i].bytes, members[i].bytes) << members[i].name;
    // An empty member has nothing to deflate, so its method is left open.
    if (!members[i].bytes.empty()) {
      EXPECT_EQ(back[i].compression, 8) << members[i].name << " is not deflated";
    }
  }
}

// The refusal reaches the user inside the import's message, so it is said in
// Russian whatever the archive code underneath (libzip or zlib) found.
TEST(ZipArchive, RefusesWhatIsNotAnArchiveInRussian) {
  std::string cut = build_zip({{"SENTNEW", std::string(5000, 'A')}});
  // A ZIP keeps its directory at the end, so the first half lacks the list of members.
  cut.resize(cut.size() / 2);
  const std::string not_zip = "PK\x03\x04 this is not really a zip file";
  for (const std::string& bytes : {not_zip, std::string(), cut}) {
    try {
      read_zip(bytes);
      ADD_FAILURE() << "accepted " << bytes.size() << " bytes";
    } catch (const ArchiveError& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find("\xD0"), std::string::npos) << text;  // a Cyrillic letter
      for (const char* english : {"the ", "not ", "read", "damaged", "archive", "member"})
        EXPECT_EQ(text.find(english), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace vorna::exchange
