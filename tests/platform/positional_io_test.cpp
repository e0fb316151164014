// The positional calls of the POSIX backend on real files: reads and writes at offsets leave the
// file position alone, a read past the end returns nothing, and a regular file tells its size and
// position where a pipe tells nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>

#include "file_services.h"
#include "temp_folder.h"

namespace {

using korvane::platform::File;

// The fixture gives each test a fresh folder with one 20-byte text, whose known offsets the
// expected counts rest on. The first test works through a single descriptor: a sequential read
// sets the position, positional reads and a write follow, and the position is checked before
// closing. The second gives the same calls a pipe, which cannot seek.
class PositionalIoTest : public korvane_test::TempFolderTest {
 protected:
  PositionalIoTest() : TempFolderTest("vrk-positional") {}

  void SetUp() override {
    TempFolderTest::SetUp();
    // A failed ASSERT returns only from the base SetUp; going on with an empty folder would create
    // f.txt in the working directory.
    if (HasFatalFailure()) {
      return;
    }
    path_ = Path("f.txt");
    // The temporary stream closes at the end of the statement, so the bytes are written before a
    // test opens the file.
    std::ofstream(path_, std::ios::binary) << "Ona, Jonas ir Petras";
  }

  std::string Content() const { return Read("f.txt"); }

  std::string path_;
};

std::string Text(std::span<const unsigned char> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TEST_F(PositionalIoTest, ReadsAndWritesAtOffsetsLeaveThePositionAlone) {
  const auto file = korvane::platform::OpenRegularFile(path_, korvane::platform::Access::ReadWrite);
  ASSERT_TRUE(file);
  std::array<unsigned char, 5> head{};
  // Moves the position to 5, so an unchanged position later differs from a fresh descriptor's 0.
  ASSERT_EQ(korvane::platform::ReadBlock(*file, head).count, head.size());

  std::array<unsigned char, 5> bytes{};
  korvane::platform::ReadResult read = korvane::platform::ReadAt(*file, 5, bytes);
  EXPECT_EQ(read.error, 0);
  EXPECT_EQ(Text(std::span(bytes).first(read.count)), "Jonas");
  // Only bytes 17 to 19 remain, so the count is 3 and first() drops the stale tail of "Jonas".
  read = korvane::platform::ReadAt(*file, 17, bytes);
  EXPECT_EQ(Text(std::span(bytes).first(read.count)), "ras");
  read = korvane::platform::ReadAt(*file, 20, bytes);
  EXPECT_EQ(read.count, 0U);
  EXPECT_EQ(read.error, 0);

  const std::string name = "JONAS";
  EXPECT_EQ(korvane::platform::WriteAllAt(
                *file, 5, std::span(reinterpret_cast<const unsigned char*>(name.data()), 5)),
            0);
  const auto extent = korvane::platform::RegularFileExtent(*file);
  ASSERT_TRUE(extent);
  EXPECT_EQ(extent->position, 5U);
  EXPECT_EQ(extent->size, 20U);
  EXPECT_EQ(korvane::platform::CloseFile(*file), 0);
  EXPECT_EQ(Content(), "Ona, JONAS ir Petras");
}

TEST_F(PositionalIoTest, APipeHasNoExtentAndAFailedReadAtReportsItsError) {
  std::array<int, 2> ends{};
  ASSERT_EQ(pipe(ends.data()), 0);
  EXPECT_FALSE(korvane::platform::RegularFileExtent(File{ends[0]}));
  std::array<unsigned char, 4> bytes{};
  EXPECT_EQ(korvane::platform::ReadAt(File{ends[0]}, 0, bytes).error, ESPIPE);
  close(ends[0]);
  close(ends[1]);
  EXPECT_GE(korvane::platform::ProcessorCount(), 1U);
}

}  // namespace
