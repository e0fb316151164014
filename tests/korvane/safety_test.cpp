// What replacing a file keeps and what it never loses: permissions and owner, symbolic links,
// hard links, a full disk and Ctrl-C (the original whole, no temporary left behind).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host.h"
#include "sample_folder.h"

namespace korvane_test {
namespace {

// Each test lays out files in the fixture's scratch folder, runs korvane on them, then checks the
// exit, the messages, the bytes and the folder listing. The listing matters as much as the bytes,
// since a leftover temporary would show only there.
class KorvaneSafety : public SampleFolderTest {
 protected:
  // Repeats the cp775 sample up to the size asked for, so that a limit, a small disk or a signal
  // can stop the conversion partway.
  std::string Big(std::size_t size) const { return Repeated(bytes_, size); }
};

TEST_F(KorvaneSafety, PermissionsAndOwnerAreKept) {
  ONLY_ON_POSIX_HOST("POSIX file and process semantics");
  WriteFile("script.txt", bytes_, 0750);
  WriteFile("private.txt", bytes_, 0600);
  if (::geteuid() == 0) {
    // Only root may give a file away. The user and group ids differ, so a mix-up of the two would
    // show in the checks below.
    ASSERT_EQ(::chown(PathOf("private.txt").c_str(), 1234, 5678), 0);
  }
  EXPECT_TRUE(Printed(Run({"convert", "--to", "utf-8", "script.txt", "private.txt"}), 0,
                      "script.txt: cp775 -> utf-8\nprivate.txt: cp775 -> utf-8\n"));
  EXPECT_EQ(ModeOf("script.txt"), 0750u);
  EXPECT_EQ(ModeOf("private.txt"), 0600u);
  if (::geteuid() == 0) {
    EXPECT_EQ(StatOf("private.txt").st_uid, 1234u);
    EXPECT_EQ(StatOf("private.txt").st_gid, 5678u);
  }
  EXPECT_EQ(ReadFile("private.txt"), text_);
}

TEST_F(KorvaneSafety, ASymbolicLinkIsFollowedAndKept) {
  ONLY_ON_POSIX_HOST("POSIX file and process semantics");
  WriteFile("real/target.txt", bytes_);
  // The target is relative to the link's own folder, and the read_symlink check below expects that
  // same text back, not a resolved path.
  std::filesystem::create_symlink("real/target.txt", PathOf("link.txt"));
  EXPECT_TRUE(
      Printed(Run({"convert", "--to", "utf-8", "link.txt"}), 0, "link.txt: cp775 -> utf-8\n"));
  EXPECT_TRUE(S_ISLNK(StatOf("link.txt").st_mode));
  EXPECT_EQ(std::filesystem::read_symlink(PathOf("link.txt")), "real/target.txt");
  EXPECT_EQ(ReadFile("real/target.txt"), text_);
  // Covers both folders: a temporary left beside the link or beside its target would be an extra
  // name.
  EXPECT_EQ(Listing(), (std::set<std::string>{"link.txt", "real", "real/target.txt"}));
}

// As with sed -i, once asked: the converted name gets a new file, other hard links keep the old
// content.
TEST_F(KorvaneSafety, OtherHardLinksKeepTheOldContent) {
  WriteFile("a.txt", bytes_);
  std::filesystem::create_hard_link(PathOf("a.txt"), PathOf("b.txt"));
  EXPECT_TRUE(Printed(Run({"convert", "--split-links", "--to", "utf-8", "a.txt"}), 0,
                      "a.txt: cp775 -> utf-8, split from its other name\n"));
  EXPECT_EQ(ReadFile("a.txt"), text_);
  EXPECT_EQ(ReadFile("b.txt"), bytes_);
  // The inode had two names; a.txt now names a new one, so the count for the old falls from 2 to
  // 1.
  EXPECT_EQ(StatOf("b.txt").st_nlink, 1u);
}

// A failure of one file leaves that file whole and the run goes on with the next.
TEST_F(KorvaneSafety, AFileSizeLimitLeavesTheOriginalAndTheRunGoesOn) {
  ONLY_ON_POSIX_HOST("POSIX file and process semantics");
  const std::string big = Big(std::size_t{256} << 10);
  WriteFile("big.txt", big);
  WriteFile("next.txt", bytes_);
  RunOptions options;
  // With 262144 bytes of input the limit is 263144: the original fits, but each non-ASCII cp775
  // letter takes at least two bytes in UTF-8, and more than 1000 of them pass the limit.
  options.file_size_limit = big.size() + 1000;  // the UTF-8 form is longer
  const auto result = Run({"convert", "--to", "utf-8", "big.txt", "next.txt"}, options);
  EXPECT_TRUE(result.exited);
  // One failed file sets the status for the whole run, though next.txt is converted after it.
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "next.txt: cp775 -> utf-8\n");
  EXPECT_EQ(result.err, "korvane: big.txt: cannot write the converted file: File too large\n");
  EXPECT_TRUE(SameBytes(big, ReadFile("big.txt")));
  EXPECT_EQ(ReadFile("next.txt"), text_);
  EXPECT_EQ(Listing(), (std::set<std::string>{"big.txt", "next.txt"}));
}

TEST_F(KorvaneSafety, AFullDiskLeavesTheOriginalAndNoTemporary) {
  ONLY_ON_POSIX_HOST("POSIX file and process semantics");
  if (::geteuid() != 0) {
    GTEST_SKIP() << "mounting a small file system needs root";
  }
  MakeFolder("small");
  // Even root may be refused a mount, as in a container without the capability, so a failure here
  // skips the test.
  if (::mount("korvane-test", PathOf("small").c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  // The original's 40 KiB fit in the 64 KiB file system, but a converted file of at least that
  // size beside it would need 80 KiB or more.
  const std::string big = Big(std::size_t{40} << 10);
  WriteFile("small/f.txt", big);
  const auto result = Run({"convert", "--to", "utf-8", "small/f.txt"});
  // Read while still mounted, because a tmpfs loses its files once unmounted; the checks then work
  // on these copies.
  const std::string left = ReadFile("small/f.txt");
  const auto listing = Listing("small");
  ::umount(PathOf("small").c_str());
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err,
            "korvane: small/f.txt: cannot write the converted file: No space left on device\n");
  EXPECT_TRUE(SameBytes(big, left));
  EXPECT_EQ(listing, (std::set<std::string>{"f.txt"}));
}

TEST_F(KorvaneSafety, CtrlCLeavesTheOriginalAndNoTemporary) {
  ONLY_ON_POSIX_HOST("POSIX file and process semantics");
  // 64 MiB keeps the conversion busy long enough for the signal to land while the temporary
  // exists.
  const std::string big = Big(64u << 20);
  WriteFile("big.txt", big);
  const auto result =
      Run({"convert", "--to", "utf-8", "big.txt"}, InterruptedOnceNamed(".korvane-"));
  // The process must end by the signal itself, not by an exit status, which is how a calling shell
  // learns of the interruption.
  ASSERT_TRUE(result.signaled) << result;
  EXPECT_EQ(result.signal, SIGINT);
  EXPECT_EQ(result.err, "korvane: big.txt: interrupted, the file is left as it was\n");
  EXPECT_TRUE(SameBytes(big, ReadFile("big.txt")));
  EXPECT_EQ(Listing(), (std::set<std::string>{"big.txt"}));
}

}  // namespace
}  // namespace korvane_test
