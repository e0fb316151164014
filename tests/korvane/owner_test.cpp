// What a run by a user other than root keeps of a file's owner, group and set-id bits: what the
// user may set is kept, and a set-id bit stays only with the owner and group it was given for, so
// a converted file never runs with the rights of a group (or user) its original did not have.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "host.h"
#include "sample_folder.h"

namespace korvane_test {
namespace {

constexpr uid_t kNobody = 65534;
constexpr uid_t kOther = 1234;

class KorvaneOwners : public SampleFolderTest {};

TEST_F(KorvaneOwners, ASetIdBitStaysOnlyWithTheOwnerAndGroupItWasFor) {
  ONLY_ON_POSIX_HOST("owners and set-id bits");
  if (::geteuid() != 0) {
    GTEST_SKIP() << "giving files owners and groups their user is not in needs root";
  }
  struct Case {
    const char* what;
    uid_t owner;
    gid_t group;
    mode_t mode;
    // What the converted file has, converted by nobody.
    uid_t ownerAfter;
    gid_t groupAfter;
    mode_t modeAfter;
  };
  const Case cases[] = {
      {"nobody's own file, set-uid and set-gid", kNobody, kNobody, 06755, kNobody, kNobody, 06755},
      {"nobody's file of a group nobody is not in: the group is lost, and its set-gid bit", kNobody,
       kOther, 02775, kNobody, kNobody, 0775},
      {"another user's file nobody may write: the owner is lost, and the set-uid bit", kOther,
       kNobody, 04775, kNobody, kNobody, 0775},
  };
  ASSERT_EQ(::chmod(Folder().c_str(), 0755), 0);
  MakeFolder("shared");
  ASSERT_EQ(::chown(PathOf("shared").c_str(), kNobody, kNobody), 0);
  RunOptions asNobody;
  asNobody.run_as_user = kNobody;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("shared/f.txt", bytes_);
    ASSERT_EQ(::chown(PathOf("shared/f.txt").c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(PathOf("shared/f.txt").c_str(), c.mode), 0);
    EXPECT_TRUE(Printed(Run({"convert", "--to", "utf-8", "shared/f.txt"}, asNobody), 0,
                        "shared/f.txt: cp775 -> utf-8\n"));
    EXPECT_EQ(ReadFile("shared/f.txt"), text_);
    const struct stat st = StatOf("shared/f.txt");
    EXPECT_EQ(st.st_uid, c.ownerAfter);
    EXPECT_EQ(st.st_gid, c.groupAfter);
    EXPECT_EQ(st.st_mode & 07777, c.modeAfter);
  }
}

}  // namespace
}  // namespace korvane_test
