// korvane convert -r over a small tree, run again and again with random faults in its POSIX
// calls (a preload library fails every file call the walk and the replace make: opens (openat2
// among them), folder listings, status calls (fstatat too), link reads, reads, writes, flushes,
// renames, links, unlinks, owner, mode, attribute and flag calls, seeks; or makes a transfer
// short or interrupted). The tree holds a link to a folder of its own, which a walk lists and
// never follows.
// Every run is checked: every file holds its original bytes or its whole conversion, every backup
// is its original byte for byte and exists only beside a converted file, no temporary or other
// file is left (unless every try to remove it failed, and the run named it), and the status says
// whether anything failed (0 only with every file converted and exactly the expected lines).
//
// KORVANE_SEARCH_RUNS  runs per mode (default 300)
// KORVANE_SEARCH_RATE  faults per thousand calls (default 30)
// KORVANE_SEARCH_SEED  the first seed (default 1); a failure names the seed that shows it again
// KORVANE_SEARCH_PARALLEL_RUNS  runs on four threads and on sixteen (default 100 each), where the
//                      faults fall on
//                      the calls in the order the threads make them, so a seed may not show
//                      its run again: these catch what only threads bring (a hang, a crash, a
//                      record lost), and the run's own checks hold there too
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sample_text.h"
#include "scratch_folder.h"

namespace korvane_test {
namespace {

long Setting(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text == nullptr ? fallback : std::strtol(text, nullptr, 10);
}

struct Tally {
  long runs = 0;
  long faulted = 0;   // runs in which at least one fault was injected
  long faults = 0;    // faults injected in all
  long reported = 0;  // runs that ended with a nonzero status
  long violations = 0;
  std::map<std::string, long> calls;  // faults injected, by call
};

struct TreeFile {
  std::string original;
  std::string converted;  // the same as the original for a file that needs nothing
};

class KorvaneFaultSearch : public ScratchFolderTest {
 protected:
  void SetUp() override {
    ScratchFolderTest::SetUp();
    const std::string text = SampleText(kPages[5]);
    std::string big;
    while (big.size() < (std::size_t{200} << 10)) {
      big += text;
    }
    tree_["d/a.txt"] = {*Iconv(big, "UTF-8", "CP775"), big};
    tree_["d/sub/b.txt"] = {*Iconv(text, "UTF-8", "CP775"), text};
    tree_["d/sub/c.txt"] = {text, text};
    links_["d/subl"] = "sub";
  }

  // The lines of a run without faults, in walk order.
  std::string ExpectedLines() const {
    std::string lines;
    for (const auto& [name, file] : tree_) {
      lines +=
          name + (file.original == file.converted ? ": already utf-8\n" : ": cp775 -> utf-8\n");
    }
    return lines;
  }

  // What is wrong with the tree after a run, or nothing.
  std::string Check(const RunResult& result, const std::string& suffix) const {
    std::set<std::string> allowed = {"d", "d/sub"};
    for (const auto& [name, target] : links_) {
      allowed.insert(name);
      if (!std::filesystem::is_symlink(PathOf(name)) ||
          std::filesystem::read_symlink(PathOf(name)) != target) {
        return name + " is no longer the link it was";
      }
    }
    bool allConverted = true;
    for (const auto& [name, file] : tree_) {
      allowed.insert(name);
      if (!Exists(name)) {
        return name + " is gone";
      }
      const std::string now = ReadFile(name);
      const bool converted = now == file.converted;
      if (now != file.original && !converted) {
        return name + " holds neither its original nor its conversion";
      }
      if (file.original == file.converted) {
        continue;
      }
      allConverted = allConverted && converted;
      if (!suffix.empty()) {
        const std::string backup = name + suffix;
        allowed.insert(backup);
        if (Exists(backup) && ReadFile(backup) != file.original) {
          return backup + " is not the original";
        }
        if (Exists(backup) != converted) {
          return converted ? name + " was converted without its backup"
                           : backup + " was left beside an unconverted file";
        }
      }
    }
    for (const std::string& name : Listing()) {
      // Only where every try to remove it failed, and the run said so.
      const bool told = result.err.find("could not remove " + name + "\n") != std::string::npos;
      if (!allowed.contains(name) && !told) {
        return "a stray file " + name;
      }
    }
    if (result.status == 0) {
      if (!allConverted) {
        return "status 0 but a file is not converted";
      }
      if (result.out != ExpectedLines() || !result.err.empty()) {
        return "status 0 but other output";
      }
    } else if (result.err.empty()) {
      return "a failure without a message";
    }
    return {};
  }

  void Search(const std::string& mode, const std::string& suffix,
              const std::string& threads = "1") {
    std::vector<std::string> args = {"convert", "-j", threads, "-r", "--to", "utf-8"};
    if (!suffix.empty()) {
      args.insert(args.end(), {"-b", suffix});
    }
    args.emplace_back("d");
    const std::string log =
        (Folder().parent_path() / (Folder().filename().string() + ".log")).string();
    Tally tally;
    const long runs = threads == "1" ? Setting("KORVANE_SEARCH_RUNS", 300)
                                     : Setting("KORVANE_SEARCH_PARALLEL_RUNS", 100);
    const long first = Setting("KORVANE_SEARCH_SEED", 1);
    for (long seed = first; seed < first + runs; ++seed) {
      Clear();
      for (const auto& [name, file] : tree_) {
        WriteFile(name, file.original, 0640);
      }
      for (const auto& [name, target] : links_) {
        std::filesystem::create_symlink(target, PathOf(name));
      }
      std::filesystem::remove(log);
      RunOptions options;
      options.environment = PreloadEntries(KORVANE_FAULT_SHIM);
      options.environment.insert(
          options.environment.end(),
          {"KORVANE_FAULT_SEED=" + std::to_string(seed),
           "KORVANE_FAULT_RATE=" + std::to_string(Setting("KORVANE_SEARCH_RATE", 30)),
           "KORVANE_FAULT_LOG=" + log});
      const RunResult result = Run(args, options);
      const std::string injected = std::filesystem::exists(log) ? ReadFile(log) : "";
      ++tally.runs;
      const auto faults = static_cast<long>(std::count(injected.begin(), injected.end(), '\n'));
      tally.faulted += faults > 0 ? 1 : 0;
      tally.faults += faults;
      for (std::size_t at = 0; at < injected.size();) {
        const std::size_t end = injected.find('\n', at);
        ++tally.calls[injected.substr(at, injected.find(' ', at) - at)];
        at = end == std::string::npos ? injected.size() : end + 1;
      }
      tally.reported += result.exited && result.status == 0 ? 0 : 1;
      const std::string wrong = result.exited ? Check(result, suffix)
                                : result.signaled
                                    ? "killed by signal " + std::to_string(result.signal)
                                    : std::string("the program did not exit");
      if (!wrong.empty()) {
        ++tally.violations;
        ADD_FAILURE() << mode << ", seed " << seed << ": " << wrong << "\nfaults:\n"
                      << injected << result;
      }
    }
    std::filesystem::remove(log);
    std::cout << "[ FAULTS   ] " << mode << ": " << tally.runs << " runs, " << tally.faulted
              << " with faults injected (" << tally.faults << " faults), " << tally.reported
              << " failures reported, " << tally.violations << " violations\n"
              << "[ FAULTS   ]   by call:";
    for (const auto& [call, count] : tally.calls) {
      std::cout << ' ' << call << ' ' << count;
    }
    std::cout << '\n';
  }

  std::map<std::string, TreeFile> tree_;
  std::map<std::string, std::string> links_;  // name, and the text of the link
};

TEST_F(KorvaneFaultSearch, ConvertATree) {
  Search("convert -r", "");
}

TEST_F(KorvaneFaultSearch, ConvertATreeWithBackups) {
  Search("convert -r -b .orig", ".orig");
}

TEST_F(KorvaneFaultSearch, ConvertATreeWithBackupsOnFourThreads) {
  Search("convert -j 4 -r -b .orig", ".orig", "4");
}

TEST_F(KorvaneFaultSearch, ConvertATreeOnSixteenThreads) {
  Search("convert -j 16 -r", "", "16");
}

}  // namespace
}  // namespace korvane_test
