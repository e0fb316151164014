// The real binary run again and again with random faults in its POSIX calls (a preload library
// fails opens, reads, writes, seeks, closes, status and flag calls, renames, links, ownership,
// mode and ACL changes, or makes a transfer short or interrupted), every run checked against the
// guarantees: status 0 means exactly the expected bytes and lines; a failure in place leaves a
// converted prefix and the untouched rest at full length; through a backup the backup is the
// original byte for byte; the filter's output is a converted prefix with no message inside; no
// file appears that was not asked for, and a later file is touched only after the earlier ones.
//
// KORVANE_SEARCH_RUNS  runs per mode (default 300)
// KORVANE_SEARCH_RATE  faults per thousand calls (default 30)
// KORVANE_SEARCH_SEED  the first seed (default 1); a failure names the seed that shows it again
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "lithuanian_text.h"
#include "scratch_folder.h"

namespace korvane_test {
namespace {

long Setting(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text == nullptr ? fallback : std::strtol(text, nullptr, 10);
}

// Three blocks and a little more of 775 letters, so that every byte changes when converted.
std::string LetterBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>(kLetterCodes[k775][(i * 7 + i / 1024) % kLetterCount]);
  }
  return bytes;
}

const std::string kFirst = LetterBytes(std::size_t{300} * 1024 + 17);
const std::string kSecond = Encode(kPoem, k775);

std::string ConvertedText(const std::string& original) {
  return Converted(original, k775, kLatin7);
}

// What a file may hold after a failed run in place: the original, the converted whole, or a
// converted prefix and the original rest, at the original length.
enum class InPlaceState { Original, Converted, Partly, Wrong };

InPlaceState StateInPlace(const std::string& original, const std::string& file) {
  const std::string converted = ConvertedText(original);
  if (file == original) {
    return InPlaceState::Original;
  }
  if (file == converted) {
    return InPlaceState::Converted;
  }
  if (file.size() != original.size()) {
    return InPlaceState::Wrong;
  }
  // Past the longest converted prefix the file must be the original: where a byte is the same
  // converted or not, any shorter split would leave the same bytes.
  std::size_t prefix = 0;
  while (prefix < file.size() && file[prefix] == converted[prefix]) {
    ++prefix;
  }
  return file.compare(prefix, std::string::npos, original, prefix) == 0 ? InPlaceState::Partly
                                                                        : InPlaceState::Wrong;
}

struct Tally {
  int runs = 0;
  int faulted = 0;   // runs in which at least one fault was injected
  int reported = 0;  // runs that ended with a nonzero status
  int violations = 0;
};

class FaultSearch : public ScratchFolderTest {
 protected:
  // Runs vrk with faults drawn from the seed; `faulted` says whether any was injected.
  RunResult RunWithFaults(const std::vector<std::string>& args, long seed, bool& faulted,
                          RunOptions options = {}) const {
    const std::string log =
        (Folder().parent_path() / (Folder().filename().string() + ".log")).string();
    std::filesystem::remove(log);
    options.environment = PreloadEntries(KORVANE_FAULT_SHIM);
    options.environment.insert(
        options.environment.end(),
        {"KORVANE_FAULT_SEED=" + std::to_string(seed),
         "KORVANE_FAULT_RATE=" + std::to_string(Setting("KORVANE_SEARCH_RATE", 30)),
         "KORVANE_FAULT_LOG=" + log});
    RunResult result = Run(args, options);
    faulted = std::filesystem::exists(log);
    std::filesystem::remove(log);
    return result;
  }

  // Runs the mode `runs` times, each with a fresh pair of files; `check` says what is wrong with
  // a run, or nothing.
  template <typename Check>
  void Search(const std::string& mode, const std::vector<std::string>& args, Check check,
              bool stdinFromFirst = false) {
    Tally tally;
    const long runs = Setting("KORVANE_SEARCH_RUNS", 300);
    const long first = Setting("KORVANE_SEARCH_SEED", 1);
    for (long seed = first; seed < first + runs; ++seed) {
      Clear();
      WriteFile("a.txt", kFirst, 0640);
      WriteFile("b.txt", kSecond, 0640);
      RunOptions options;
      int input = -1;
      if (stdinFromFirst) {
        input = ::open(PathOf("a.txt").c_str(), O_RDONLY | O_CLOEXEC);
        options.stdin_fd = input;
      }
      bool faulted = false;
      const RunResult result = RunWithFaults(args, seed, faulted, options);
      if (input >= 0) {
        ::close(input);
      }
      ++tally.runs;
      tally.faulted += faulted ? 1 : 0;
      tally.reported += result.exited && result.status == 0 ? 0 : 1;
      if (!result.exited) {
        ++tally.violations;
        ADD_FAILURE() << mode << ", seed " << seed << ": the program did not exit: " << result;
        continue;
      }
      const std::string wrong = check(result);
      if (!wrong.empty()) {
        ++tally.violations;
        ADD_FAILURE() << mode << ", seed " << seed << ": " << wrong << "\n" << result;
      }
    }
    std::cout << "[ FAULTS   ] " << mode << ": " << tally.runs << " runs, " << tally.faulted
              << " with faults injected, " << tally.reported << " failures reported, "
              << tally.violations << " violations\n";
  }

  std::string Extra(const std::set<std::string>& allowed) const {
    for (const std::string& name : Listing()) {
      if (!allowed.contains(name)) {
        return "a stray file " + name;
      }
    }
    return {};
  }
};

TEST_F(FaultSearch, InPlace) {
  const std::string expected = Header(k775, kLatin7) + "a.txt\r\nb.txt\r\n";
  Search("in place", {"-c", "775", "lat7", "a.txt", "b.txt"}, [&](const RunResult& result) {
    if (Listing() != std::set<std::string>{"a.txt", "b.txt"}) {
      return Extra({"a.txt", "b.txt"}) + " (files missing or added)";
    }
    const InPlaceState a = StateInPlace(kFirst, ReadFile("a.txt"));
    const InPlaceState b = StateInPlace(kSecond, ReadFile("b.txt"));
    if (result.status == 0) {
      if (a != InPlaceState::Converted || b != InPlaceState::Converted) {
        return std::string("status 0 but a file is not converted");
      }
      return result.out == expected && result.err.empty() ? std::string()
                                                          : std::string("status 0, other output");
    }
    if (a == InPlaceState::Wrong || b == InPlaceState::Wrong) {
      return std::string("a file is no converted prefix and untouched rest");
    }
    if (a != InPlaceState::Converted && b != InPlaceState::Original) {
      return std::string("the second file was touched before the first was done");
    }
    return std::string();
  });
}

TEST_F(FaultSearch, ThroughBackup) {
  Search("through a backup", {"-c", "775", "lat7", "-b", ".bak", "a.txt", "b.txt"},
         [&](const RunResult& result) {
           std::string wrong = Extra({"a.txt", "a.bak", "b.txt", "b.bak"});
           if (!wrong.empty()) {
             return wrong;
           }
           std::string out = Header(k775, kLatin7);
           bool earlierUnfinished = false;
           for (const auto& [name, backup, original] :
                {std::tuple{std::string("a.txt"), std::string("a.bak"), kFirst},
                 std::tuple{std::string("b.txt"), std::string("b.bak"), kSecond}}) {
             const std::string converted = ConvertedText(original);
             if (!Exists(backup)) {
               if (!Exists(name) || ReadFile(name) != original) {
                 return name + " changed without a backup";
               }
               out += "Cannot create backup file " + backup + ", " + name + " not converted\r\n";
               continue;
             }
             if (earlierUnfinished) {
               return name + " was touched before the earlier file was done";
             }
             if (ReadFile(backup) != original || ModeOf(backup) != 0640) {
               return backup + " is not the original";
             }
             const bool whole = Exists(name) && ReadFile(name) == converted;
             if (Exists(name) && !converted.starts_with(ReadFile(name))) {
               return name + " is no converted prefix";
             }
             if (Exists(name) && ModeOf(name) != 0600 && !(whole && ModeOf(name) == 0640)) {
               return name + " has a mode it should not have";
             }
             earlierUnfinished = !whole || ModeOf(name) != 0640;
             out += name + " (original saved as " + backup + ")\r\n\r\n";
           }
           if (result.status == 0) {
             if (earlierUnfinished) {
               return std::string("status 0 but a new file is unfinished");
             }
             if (result.out != out || !result.err.empty()) {
               return std::string("status 0, other output");
             }
           }
           return std::string();
         });
}

TEST_F(FaultSearch, Filter) {
  const std::string converted = ConvertedText(kFirst);
  Search(
      "filter", {"-c", "775", "lat7", "-"},
      [&](const RunResult& result) {
        if (ReadFile("a.txt") != kFirst || ReadFile("b.txt") != kSecond) {
          return std::string("an input file changed");
        }
        std::string wrong = Extra({"a.txt", "b.txt"});
        if (!wrong.empty()) {
          return wrong;
        }
        if (result.status == 0) {
          return result.out == converted && result.err.empty()
                     ? std::string()
                     : std::string("status 0, other output");
        }
        return converted.starts_with(result.out)
                   ? std::string()
                   : std::string("standard output is no prefix of the converted data");
      },
      true);
}

TEST_F(FaultSearch, Detection) {
  WriteFile("a.txt", kFirst, 0640);
  WriteFile("b.txt", kSecond, 0640);
  const RunResult reference = Run({"a.txt", "b.txt"});
  ASSERT_TRUE(reference.exited && reference.status == 0) << reference;
  Search("detection", {"a.txt", "b.txt"}, [&](const RunResult& result) {
    if (ReadFile("a.txt") != kFirst || ReadFile("b.txt") != kSecond) {
      return std::string("an input file changed");
    }
    std::string wrong = Extra({"a.txt", "b.txt"});
    if (!wrong.empty()) {
      return wrong;
    }
    if (result.status == 0 && (result.out != reference.out || !result.err.empty())) {
      return std::string("status 0, other output");
    }
    return std::string();
  });
}

}  // namespace
}  // namespace korvane_test
