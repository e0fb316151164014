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
// The runs flush as the default --sync does, once a folder; one test flushes after each rename.
//
// KORVANE_SEARCH_RUNS  runs per mode (default 300)
// KORVANE_SEARCH_RATE  faults per thousand calls (default 30)
// KORVANE_SEARCH_SEED  the first seed (default 1); a failure names the seed that shows it again
// KORVANE_SEARCH_PARALLEL_RUNS  runs on four threads and on sixteen (default 100 each), where the
//                      faults fall on the calls in the order the threads make them, so a seed
//                      may not show its run again: these catch what only threads bring (a hang,
//                      a crash, a record lost), and the run's own checks hold there too
// KORVANE_SEARCH_LOST_RUNS  runs per thread count (default 30) in which standard output is lost
//                      at a write drawn from the seed (EPIPE, as from a reader gone), over a
//                      tree of more files: the run must stop, leave each file whole and name
//                      every file it renamed whose line was not written
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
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
    std::set<std::string> allowed;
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
      for (std::size_t slash = name.find('/'); slash != std::string::npos;
           slash = name.find('/', slash + 1)) {
        allowed.insert(name.substr(0, slash));
      }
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
      // A file renamed is told by its line, or named when its line could not be written.
      if (converted && result.out.find(name + ": cp775 -> utf-8\n") == std::string::npos &&
          result.err.find("korvane: " + name + ": converted, its line lost\n") ==
              std::string::npos) {
        return name + " was converted, neither told nor named";
      }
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

  // The shim's settings for a run: random faults at the search's rate, from the seed.
  static std::vector<std::string> RandomFaults(long seed) {
    return {"KORVANE_FAULT_SEED=" + std::to_string(seed),
            "KORVANE_FAULT_RATE=" + std::to_string(Setting("KORVANE_SEARCH_RATE", 30))};
  }

  Tally Search(const std::string& mode, const std::string& suffix, const std::string& threads = "1",
               const std::function<std::vector<std::string>(long)>& faultsOf = RandomFaults,
               long runs = 0) {
    std::vector<std::string> args = {"convert", "-j", threads, "-r", "--to", "utf-8"};
    if (!suffix.empty()) {
      args.insert(args.end(), {"-b", suffix});
    }
    args.insert(args.end(), extra_.begin(), extra_.end());
    args.emplace_back("d");
    const std::string log =
        (Folder().parent_path() / (Folder().filename().string() + ".log")).string();
    Tally tally;
    if (runs == 0) {
      runs = threads == "1" ? Setting("KORVANE_SEARCH_RUNS", 300)
                            : Setting("KORVANE_SEARCH_PARALLEL_RUNS", 100);
    }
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
      const std::vector<std::string> entries = faultsOf(seed);
      options.environment.insert(options.environment.end(), entries.begin(), entries.end());
      options.environment.push_back("KORVANE_FAULT_LOG=" + log);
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
    return tally;
  }

  std::map<std::string, TreeFile> tree_;
  std::map<std::string, std::string> links_;  // name, and the text of the link
  std::vector<std::string> extra_;            // more arguments of every run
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

// The default flushes each folder once, after its renames; each flushes it after every rename.
TEST_F(KorvaneFaultSearch, ConvertATreeFlushingEachFolderAfterEveryRename) {
  extra_ = {"--sync=each"};
  Search("convert -r -b .orig --sync=each", ".orig");
  Search("convert -j 4 -r --sync=each", "", "4");
}

// Standard output lost at a write drawn from the seed (the pipe's writes are the lines'), on one
// thread and on four.
TEST_F(KorvaneFaultSearch, ConvertATreeWhoseOutputIsLost) {
  const std::string text = SampleText(kPages[5]);
  for (int i = 0; i < 20; ++i) {
    const std::string line = "Eilutė " + std::to_string(i) + ".\n";
    tree_["d/many/f" + std::to_string(10 + i) + ".txt"] = {*Iconv(text + line, "UTF-8", "CP775"),
                                                           text + line};
  }
  const auto lostAt = [this](long seed) {
    return std::vector<std::string>{
        "KORVANE_FAULT_CALL=write", "KORVANE_FAULT_PATH=pipe:",
        "KORVANE_FAULT_NTH=" + std::to_string(seed % static_cast<long>(tree_.size() + 1)),
        "KORVANE_FAULT_ERRNO=" + std::to_string(EPIPE)};
  };
  const long runs = Setting("KORVANE_SEARCH_LOST_RUNS", 30);
  for (const char* threads : {"1", "4"}) {
    const Tally tally =
        Search(std::string("convert -j ") + threads + " -r -b .orig, standard output lost", ".orig",
               threads, lostAt, runs);
    // The lines go out through calls the shim sees, so the loss falls where it was drawn.
    EXPECT_GT(tally.faulted, 0) << threads;
  }
}

}  // namespace
}  // namespace korvane_test
