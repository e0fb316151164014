// What the converted file and its backup keep of the original: the access ACL whole, the user
// attributes, owner, group and mode also when the backup is a copy, and never wider permissions
// where the ACL cannot be kept. And a dry run meets what the real run would.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host.h"
#include "sample_folder.h"

namespace korvane_test {
namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";

// An access ACL in the kernel's form: version 2, then (tag, permissions, id) entries in order.
std::string AclBytes(const std::vector<std::array<std::uint32_t, 3>>& entries) {
  std::string bytes;
  const auto put = [&bytes](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
      bytes += static_cast<char>((value >> (8 * i)) & 0xFFU);
    }
  };
  put(2, 4);
  for (const auto& [tag, permissions, id] : entries) {
    put(tag, 2);
    put(permissions, 2);
    put(id, 4);
  }
  return bytes;
}

constexpr std::uint32_t kUserObject = 0x01;
constexpr std::uint32_t kUser = 0x02;
constexpr std::uint32_t kGroupObject = 0x04;
constexpr std::uint32_t kMask = 0x10;
constexpr std::uint32_t kOther = 0x20;
constexpr std::uint32_t kNoId = 0xFFFFFFFF;

// user::rw- user:daemon:rw- group::--- mask::rw- other::---
const std::string kAcl = AclBytes({{kUserObject, 6, kNoId},
                                   {kUser, 6, 1},
                                   {kGroupObject, 0, kNoId},
                                   {kMask, 6, kNoId},
                                   {kOther, 0, kNoId}});

class KorvanePermissions : public SampleFolderTest {
 protected:
  // The attribute's bytes, or nothing when the file has none.
  std::optional<std::string> Attribute(std::string_view name, const char* attribute) const {
    std::string value(4096, '\0');
    const ssize_t size = ::lgetxattr(PathOf(name).c_str(), attribute, value.data(), value.size());
    if (size < 0) {
      return std::nullopt;
    }
    value.resize(static_cast<std::size_t>(size));
    return value;
  }

  // Gives the file the ACL and a user attribute; false where the file system keeps neither.
  bool Decorate(std::string_view name) const {
    const std::string path = PathOf(name).string();
    return ::setxattr(path.c_str(), kAccessAcl, kAcl.data(), kAcl.size(), 0) == 0 &&
           ::setxattr(path.c_str(), "user.origin", "scanner 7", 9, 0) == 0;
  }
};

TEST_F(KorvanePermissions, TheAclAndUserAttributesAreKeptWhole) {
  ONLY_ON_POSIX_HOST("ACLs and extended attributes");
  WriteFile("f.txt", bytes_, 0660);
  if (!Decorate("f.txt")) {
    GTEST_SKIP() << "this file system keeps no ACL or user attributes";
  }
  EXPECT_TRUE(Printed(Run({"convert", "--to", "utf-8", "-b", ".orig", "f.txt"}), 0,
                      "f.txt: cp775 -> utf-8\n"));
  EXPECT_EQ(ReadFile("f.txt"), text_);
  EXPECT_EQ(Attribute("f.txt", kAccessAcl), kAcl);
  EXPECT_EQ(Attribute("f.txt", "user.origin"), "scanner 7");
  EXPECT_EQ(ModeOf("f.txt"), 0660u);  // the mask in the group bits, as the ACL has it
  EXPECT_EQ(Attribute("f.txt.orig", kAccessAcl), kAcl);
}

// Where the ACL cannot be set on the new file, its group gets the ACL's own group entry (none
// here), never the mask, which would give the owning group what only daemon had.
TEST_F(KorvanePermissions, WithoutTheAclTheGroupBitsComeFromItsGroupEntry) {
  ONLY_ON_POSIX_HOST("ACLs");
  NEEDS_SHIM();
  WriteFile("f.txt", bytes_, 0660);
  if (!Decorate("f.txt")) {
    GTEST_SKIP() << "this file system keeps no ACL or user attributes";
  }
  EXPECT_TRUE(Printed(Run({"convert", "--to", "utf-8", "f.txt"}, Faulting("fsetxattr", ENOTSUP)), 0,
                      "f.txt: cp775 -> utf-8\n"));
  EXPECT_EQ(ReadFile("f.txt"), text_);
  EXPECT_EQ(ModeOf("f.txt"), 0600u);
}

// On a file system without hard links the backup is a copy, with the original's owner, group,
// mode, ACL and times.
TEST_F(KorvanePermissions, ABackupMadeByCopyingKeepsOwnerGroupAndMode) {
  ONLY_ON_POSIX_HOST("owners");
  NEEDS_SHIM();
  WriteFile("f.txt", bytes_, 0640);
  SetMtime("f.txt", {1000000000, 5});
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(PathOf("f.txt").c_str(), 1234, 5678), 0);
  }
  const bool decorated = Decorate("f.txt");
  EXPECT_TRUE(Printed(
      Run({"convert", "--to", "utf-8", "-b", ".orig", "f.txt"}, Faulting("link,linkat", EPERM)), 0,
      "f.txt: cp775 -> utf-8\n"));
  EXPECT_EQ(ReadFile("f.txt.orig"), bytes_);
  EXPECT_NE(StatOf("f.txt.orig").st_ino, StatOf("f.txt").st_ino);
  EXPECT_EQ(StatOf("f.txt.orig").st_uid, StatOf("f.txt").st_uid);
  EXPECT_EQ(StatOf("f.txt.orig").st_gid, StatOf("f.txt").st_gid);
  if (root) {
    EXPECT_EQ(StatOf("f.txt.orig").st_uid, 1234u);
    EXPECT_EQ(StatOf("f.txt.orig").st_gid, 5678u);
  }
  EXPECT_EQ(ModeOf("f.txt.orig"), ModeOf("f.txt"));
  EXPECT_EQ(MtimeOf("f.txt.orig"), (Stamp{1000000000, 5}));
  if (decorated) {
    EXPECT_EQ(Attribute("f.txt.orig", kAccessAcl), kAcl);
    EXPECT_EQ(Attribute("f.txt.orig", "user.origin"), "scanner 7");
  }
}

// A folder the user may not write: the dry run says what the real run then meets, with its
// status.
TEST_F(KorvanePermissions, ADryRunEndsWithTheRealRunsStatus) {
  ONLY_ON_POSIX_HOST("permissions");
  WriteFile("d/a.txt", bytes_);
  ASSERT_EQ(::chmod(PathOf("d").c_str(), 0555), 0);
  RunOptions options;
  if (::geteuid() == 0) {
    ASSERT_EQ(::chmod(Folder().c_str(), 0755), 0);
    ASSERT_EQ(::chown(PathOf("d/a.txt").c_str(), 1234, 1234), 0);  // the user's own file
    options.run_as_user = 1234;                                    // root may write anywhere
  }
  const std::string err =
      "korvane: d/a.txt: cannot create a temporary file beside it: "
      "Permission denied\n";
  const auto dry = Run({"convert", "-n", "--to", "utf-8", "d/a.txt"}, options);
  const auto real = Run({"convert", "--to", "utf-8", "d/a.txt"}, options);
  ::chmod(PathOf("d").c_str(), 0755);
  EXPECT_EQ(dry.status, 2) << dry;
  EXPECT_EQ(dry.err, err);
  EXPECT_EQ(real.status, 2) << real;
  EXPECT_EQ(real.err, err);
  EXPECT_EQ(dry.out, real.out);
  EXPECT_EQ(ReadFile("d/a.txt"), bytes_);
}

// A folder anyone may write (no sticky bit) lets anyone rename over another user's file; korvane
// rewrites only files that are the user's own or that the user may write.
TEST_F(KorvanePermissions, AnotherUsersReadOnlyFileInAnOpenFolderIsLeftAlone) {
  ONLY_ON_POSIX_HOST("owners and permissions");
  if (::geteuid() != 0) {
    GTEST_SKIP() << "making files of two users needs root";
  }
  WriteFile("open/theirs.txt", bytes_, 0644);
  WriteFile("open/mine.txt", bytes_, 0644);
  constexpr uid_t other = 1234;
  ASSERT_EQ(::chown(PathOf("open/mine.txt").c_str(), other, other), 0);
  ASSERT_EQ(::chmod(PathOf("open").c_str(), 0777), 0);
  ASSERT_EQ(::chmod(Folder().c_str(), 0755), 0);
  RunOptions options;
  options.run_as_user = other;
  for (const bool dryRun : {true, false}) {
    std::vector<std::string> args = {"convert", "--to", "utf-8", "-r", "open"};
    if (dryRun) {
      args.insert(args.begin() + 1, "-n");
    }
    const auto result = Run(args, options);
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_NE(result.out.find("open/theirs.txt: another user's file you may not write, not "
                              "converted\n"),
              std::string::npos)
        << result;
  }
  EXPECT_EQ(ReadFile("open/theirs.txt"), bytes_);
  EXPECT_EQ(StatOf("open/theirs.txt").st_uid, 0U);
  EXPECT_NE(ReadFile("open/mine.txt"), bytes_);
  EXPECT_EQ(Listing("open"), (std::set<std::string>{"mine.txt", "theirs.txt"}));
}

}  // namespace
}  // namespace korvane_test
