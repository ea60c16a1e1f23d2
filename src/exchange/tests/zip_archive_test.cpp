#include "exchange/zip_archive.h"

#include <gtest/gtest.h>

#include <string>

namespace vorna::exchange {
namespace {

TEST(ZipArchive, HoldsExactlyItsMembersDeflatedAndUnchanged) {
  std::string binary;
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
    if (!members[i].bytes.empty()) {
      EXPECT_EQ(back[i].compression, 8) << members[i].name << " is not deflated";
    }
  }
}

TEST(ZipArchive, RefusesWhatIsNotAnArchive) {
  EXPECT_THROW(read_zip("PK\x03\x04 this is not really a zip file"), ArchiveError);
  EXPECT_THROW(read_zip(""), ArchiveError);
  std::string cut = build_zip({{"SENTNEW", std::string(5000, 'A')}});
  cut.resize(cut.size() / 2);
  EXPECT_THROW(read_zip(cut), ArchiveError);
}

}  // namespace
}  // namespace vorna::exchange
