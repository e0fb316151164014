// The fixture of the end-to-end tests: a fresh temporary folder per test, the program run inside
// it, and raw-byte file helpers for what the test puts there and what the program leaves behind.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "run_program.h"

namespace korvane_test {

class ScratchFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::filesystem::path& Folder() const { return folder_; }
  std::filesystem::path PathOf(std::string_view name) const { return folder_ / name; }

  // Writes the bytes to a new file (parent folders made as needed) and gives it the mode.
  void WriteFile(std::string_view name, std::string_view bytes, mode_t mode = 0644) const;
  std::string ReadFile(std::string_view name) const;
  void MakeFolder(std::string_view name) const;
  // Does the name exist, without following a symbolic link?
  bool Exists(std::string_view name) const;
  struct stat StatOf(std::string_view name) const;  // lstat
  mode_t ModeOf(std::string_view name) const { return StatOf(name).st_mode & 07777; }
  // Modification time as (seconds, nanoseconds).
  using Stamp = std::pair<std::int64_t, std::int64_t>;
  void SetMtime(std::string_view name, Stamp when) const;
  Stamp MtimeOf(std::string_view name) const;
  // Removes everything inside the folder, for the next case of a table.
  void Clear() const;
  // Regular files in the folder, recursively, relative to it.
  std::set<std::string> RegularFiles() const;
  // Names in the folder (or a subfolder), recursively, relative to it, folders included.
  std::set<std::string> Listing(std::string_view sub = "") const;

  // Runs vrk with the scratch folder as its working directory.
  RunResult Run(const std::vector<std::string>& args, RunOptions options = {}) const;
  // Runs it as `< name >> name` would: standard input reading the file, standard output
  // appending to it, and the file size limited to 1 MiB, so that a run that reads its own output
  // stops.
  RunResult RunOnItsOwnOutput(std::string_view name, const std::vector<std::string>& args) const;

 private:
  std::filesystem::path folder_;
  // The folder was given (KORVANE_TEST_FOLDER), not made: only what is in it is removed.
  bool given_ = false;
};

// Checks a finished run: normal exit with the status, stdout exactly the bytes, stderr empty.
::testing::AssertionResult Printed(const RunResult& result, int status, std::string_view out);

// Byte-for-byte comparison that names the first differing offset instead of printing megabytes.
::testing::AssertionResult SameBytes(std::string_view expected, std::string_view actual);

// Text lines as the program prints them: each followed by CR LF.
std::string Lines(std::initializer_list<std::string_view> lines);

}  // namespace korvane_test
