// RenameFile on real files: it renames, never replaces whatever stands at the new name, and
// leaves both names as they were when it fails, also when the old name cannot be removed after
// the new one was linked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "file_services.h"
#include "temp_folder.h"

namespace {

#if KORVANE_WRAPPED_UNLINK
// The linker sends the backend's calls of unlink here (--wrap=unlink); the name set here fails.
const char* failingUnlink = nullptr;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

extern "C" int __real_unlink(const char* path);   // NOLINT(bugprone-reserved-identifier)
// Compares the path by its text, so only the exact string set by the test fails. Other paths reach
// the real unlink, which lets the backend still remove the new link while the old name is stuck.
extern "C" int __wrap_unlink(const char* path) {  // NOLINT(bugprone-reserved-identifier)
  if (failingUnlink != nullptr && std::strcmp(path, failingUnlink) == 0) {
    errno = EPERM;
    return -1;
  }
  return __real_unlink(path);
}
#endif

namespace fs = std::filesystem;

class RenameFileTest : public korvane_test::TempFolderTest {
 protected:
  RenameFileTest() : TempFolderTest("vrk-rename") {}

  void Write(const char* name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }

  // symlink_status does not follow links, so a link whose target is missing still counts as
  // existing.
  bool Exists(const char* name) const { return fs::exists(fs::symlink_status(Path(name))); }
};

TEST_F(RenameFileTest, MovesTheFileToTheNewName) {
  Write("laiskas.txt", "Labas\r\n");
  EXPECT_TRUE(korvane::platform::RenameFile(Path("laiskas.txt"), Path("laiskas.bak")));
  EXPECT_FALSE(Exists("laiskas.txt"));
  EXPECT_EQ(Read("laiskas.bak"), "Labas\r\n");
  // One link means that no second name for the same file was left behind, as a link without its
  // unlink would leave.
  EXPECT_EQ(fs::hard_link_count(Path("laiskas.bak")), 1U);
}

TEST_F(RenameFileTest, NeverReplacesAFileOrALinkAtTheNewName) {
  Write("laiskas.txt", "naujas");
  Write("laiskas.bak", "senas");
  // The target does not exist, so a check that followed the link would take the new name for a
  // free one.
  fs::create_symlink("niekur", Path("nuoroda.bak"));
  EXPECT_FALSE(korvane::platform::RenameFile(Path("laiskas.txt"), Path("laiskas.bak")));
  // Relies on the failed call before it having left laiskas.txt in place; otherwise this would
  // fail for want of a source and prove nothing about the link.
  EXPECT_FALSE(korvane::platform::RenameFile(Path("laiskas.txt"), Path("nuoroda.bak")));
  EXPECT_EQ(Read("laiskas.txt"), "naujas");
  EXPECT_EQ(Read("laiskas.bak"), "senas");
  EXPECT_EQ(fs::read_symlink(Path("nuoroda.bak")), "niekur");
}

TEST_F(RenameFileTest, FailsWhenTheOldNameIsMissing) {
  EXPECT_FALSE(korvane::platform::RenameFile(Path("nera.txt"), Path("nera.bak")));
  EXPECT_FALSE(Exists("nera.bak"));
}

#if KORVANE_WRAPPED_UNLINK
TEST_F(RenameFileTest, WhenTheOldNameCannotBeRemovedTheNewLinkIsUndone) {
  Write("laiskas.txt", "Labas");
  const std::string old = Path("laiskas.txt");
  // Only the pointer is kept, so old must outlive its use and stay unchanged until the reset
  // below.
  failingUnlink = old.c_str();
  const bool renamed = korvane::platform::RenameFile(old, Path("laiskas.bak"));
  // Cleared before the checks, so that no later unlink compares against a string that is gone once
  // the test returns.
  failingUnlink = nullptr;
  EXPECT_FALSE(renamed);
  EXPECT_EQ(Read("laiskas.txt"), "Labas");
  EXPECT_FALSE(Exists("laiskas.bak"));
  // The count was 2 while both names stood; back at 1, it shows that the new link was really
  // removed and the old name is the file's only one.
  EXPECT_EQ(fs::hard_link_count(old), 1U);
}
#endif

}  // namespace
