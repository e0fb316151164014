// Every read, write, seek and close the runs make, failed in turn: the runtime error line and
// status, and what the files hold afterwards.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "convert/translation_table.h"
#include "core_words.h"
#include "fake_file_services.h"
#include "run_harness.h"

namespace vrk::fake {
namespace {

constexpr std::string_view Header = "772/774/775 -> Latin-7/ISO-8859-13/Baltic-RIM/ANSI-1257:\r\n";
// CP775 text: "Šiaurė, ąžuolai ir žąsys." with CR LF, and bytes that are not 775 letters.
using namespace std::string_literals;
const std::string Original =
    "\xBE"
    "iaur\xD3, \xD0\xD8uolai ir \xD8\xD0sys.\r\n\xE0\xC0\x00\xFF"s;

std::string Converted(std::string_view text) {
  std::string bytes(text);
  TranslateBytes(BuildTranslation(1, 4),
                 {reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()});
  return bytes;
}

// The file is a converted prefix followed by the untouched rest, at the original length.
testing::AssertionResult PartlyConverted(const std::string& content) {
  if (content.size() != Original.size()) {
    return testing::AssertionFailure() << "length " << content.size();
  }
  for (std::size_t p = 0; p <= Original.size(); ++p) {
    if (content == Converted(Original.substr(0, p)) + Original.substr(p)) {
      return testing::AssertionSuccess();
    }
  }
  return testing::AssertionFailure() << "not a converted prefix and an unconverted rest";
}

constexpr std::string_view ConsoleFailure = "Runtime error 005 at write standard output.\r\n";

// The operation a runtime error line names: "read", "write", "seek" or "close".
std::string FailedOperation(std::string_view out) {
  constexpr std::string_view Marker = "Runtime error 005 at ";
  const std::size_t at = out.find(Marker);
  if (at == std::string_view::npos) {
    return {};
  }
  const std::string_view rest = out.substr(at + Marker.size());
  return std::string(rest.substr(0, rest.find(' ')));
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The run once for each I/O call it makes, that call failing (EIO, status 5) in blocks of 7
// bytes, until a run makes fewer calls than the number failed. `setUp` puts the files in place,
// `run` runs the program and `check(outcome, stopped, call)` checks each run; a run the failure
// stopped is checked here too: status 5, and the console's own failure on standard error when
// its write failed. Gives the operations the runtime error lines named.
template <typename SetUp, typename Run, typename Check>
std::set<std::string> EachCallFailedInTurn(SetUp setUp, Run run, Check check) {
  std::set<std::string> operations;
  for (int call = 0;; ++call) {
    if (call >= 100) {
      ADD_FAILURE() << "the run never completed";
      break;
    }
    Reset();
    setUp();
    System().readChunk = 7;
    System().failingCall = call;
    const RunOutcome outcome = run();
    const bool stopped = System().ioCalls > call;
    check(outcome, stopped, call);
    if (!stopped) {
      break;
    }
    EXPECT_EQ(outcome.status, 5) << "call " << call;
    if (!outcome.err.empty()) {
      EXPECT_EQ(outcome.err, ConsoleFailure);
    } else {
      operations.insert(FailedOperation(outcome.out));
    }
  }
  return operations;
}

TEST(DetectionIoFailure, StopsAfterTheLinesSoFar) {
  struct Case {
    int failingCall;
    std::string out, err;
  };
  const std::string reportA =
      "a.txt\r\n"
      "Probability   Charset                                      Seen characters\r\n"
      "   100%  *!   770 (IBM Baltic)                             \x8F.................\r\n"
      "  * -- file contains Lithuanian letters unique to this charset\r\n"
      "  ! -- file contains no Lithuanian letters outside of this charset\r\n";
  // Calls: read a, read a (end), close a, read b, read b (end), close b, console write.
  const Case cases[] = {
      {0, "a.txt\r\nRuntime error 005 at read a.txt.\r\n", ""},
      {1, "a.txt\r\nRuntime error 005 at read a.txt.\r\n", ""},
      {2, "a.txt\r\nRuntime error 005 at close a.txt.\r\n", ""},
      {4, reportA + "b.txt\r\nRuntime error 005 at read b.txt.\r\n", ""},
      {5, reportA + "b.txt\r\nRuntime error 005 at close b.txt.\r\n", ""},
      {6, "", "Runtime error 005 at write standard output.\r\n"},
  };
  for (const Case& c : cases) {
    Reset();
    System().files["a.txt"] = {"Ona \x8F"};
    System().files["b.txt"] = {"Jonas"};
    System().failingCall = c.failingCall;
    const RunOutcome outcome = RunProgram({"a.txt", "b.txt"});
    EXPECT_EQ(outcome.status, 5) << "call " << c.failingCall;
    EXPECT_EQ(outcome.out, c.out) << "call " << c.failingCall;
    EXPECT_EQ(outcome.err, c.err) << "call " << c.failingCall;
  }
}

// Blocks of 7 bytes shared among three workers, as large files are; the first block is read
// before the threads start.
constexpr RunTuning ThreeWorkers{7, 0, 3};

std::string Repeated(std::string_view text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) {
    repeated += text;
  }
  return repeated;
}

// Every read, seek and close failed in turn while workers count a file: the name line, the
// runtime error and nothing after it, and the files are untouched.
TEST(DetectionIoFailure, WithWorkersEveryCallStopsAfterTheLinesSoFar) {
  const std::string text = Repeated(Original, 5);
  Reset();
  System().files["a.txt"] = {text};
  const std::string report = RunProgram({"a.txt"}).out;
  const std::set<std::string> operations = EachCallFailedInTurn(
      [&] { System().files["a.txt"] = {text}; }, [] { return RunProgram({"a.txt"}, ThreeWorkers); },
      [&](const RunOutcome& outcome, bool stopped, int call) {
        EXPECT_EQ(System().files["a.txt"].bytes, text);
        if (!stopped) {
          EXPECT_EQ(outcome.status, 0);
          EXPECT_EQ(outcome.out, report);
        } else if (outcome.err.empty()) {
          EXPECT_EQ(outcome.out,
                    "a.txt\r\nRuntime error 005 at " + FailedOperation(outcome.out) + " a.txt.\r\n")
              << "call " << call;
        }
      });
  EXPECT_EQ(operations, (std::set<std::string>{"close", "read", "seek"}));
}

// A read that fails in block k, whichever worker makes it, stops the run with the read error.
TEST(DetectionIoFailure, AReadFailingInAnyBlockOfAWorkerStopsTheRun) {
  const std::string text = Repeated(Original, 3);
  for (std::size_t k = 0; k < (text.size() + 6) / 7; ++k) {
    SCOPED_TRACE("block " + std::to_string(k));
    Reset();
    System().files["a.txt"] = {text};
    System().standardInput = text;
    System().standardInputIsFile = true;
    System().readChunk = 7;
    System().failingReadOffset = 7 * k;
    RunOutcome outcome = RunProgram({"a.txt", "b.txt"}, ThreeWorkers);
    EXPECT_EQ(outcome.status, 5);
    EXPECT_EQ(outcome.out, "a.txt\r\nRuntime error 005 at read a.txt.\r\n");
    System().standardOutput.clear();
    outcome = RunProgram({"-"}, ThreeWorkers);
    EXPECT_EQ(outcome.status, 5);
    EXPECT_EQ(outcome.out, "-\r\nRuntime error 005 at read standard input.\r\n");
  }
}

// Standard input that is a regular file is counted from where it stands and left at its end, as
// a read loop leaves it; the report is the one a single thread gives.
TEST(DetectionWithWorkers, StandardInputFromAFileIsCountedFromItsPositionToItsEnd) {
  const std::string text = Repeated(Original, 20);
  constexpr std::size_t Start = 5;
  Reset();
  System().files["f.txt"] = {text.substr(Start)};
  const std::string report = RunProgram({"f.txt"}).out.substr(std::string_view("f.txt\r\n").size());
  for (const unsigned workers : {1U, 3U, 8U}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    Reset();
    System().standardInput = text;
    System().standardInputIsFile = true;
    System().standardInputPosition = Start;
    System().readChunk = 7;
    const RunOutcome outcome = RunProgram({"-"}, {7, 0, workers});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "-\r\n" + report);
    EXPECT_EQ(System().standardInputPosition, text.size());
  }
}

TEST(DetectionIoFailure, StandardInputAndThreeDigitNumbers) {
  Reset();
  System().standardInput = "x";
  System().failingCall = 0;
  System().failingError = 101;
  const RunOutcome outcome = RunProgram({"-q", "-"});
  EXPECT_EQ(outcome.status, 101);
  EXPECT_EQ(outcome.out, "-\r\nRuntime error 101 at read standard input.\r\n");
}

TEST(InPlaceIoFailure, EveryCallLeavesAConvertedPrefixAndTheRest) {
  const std::set<std::string> operations = EachCallFailedInTurn(
      [] { System().files["f.txt"] = {Original}; },
      [] {
        return RunProgram({"-c", "775", "lat7", "f.txt"});
      },
      [](const RunOutcome& outcome, bool stopped, int call) {
        const std::string& content = System().files["f.txt"].bytes;
        if (!stopped) {
          EXPECT_EQ(outcome.status, 0);
          EXPECT_EQ(outcome.out, std::string(Header) + "f.txt\r\n");
          EXPECT_EQ(content, Converted(Original));
        } else if (!outcome.err.empty()) {  // the console's own write, before the file is touched
          EXPECT_EQ(content, Original);
        } else {
          EXPECT_TRUE(
              outcome.out.starts_with(std::string(Header) + "f.txt\r\nRuntime error 005 at "))
              << outcome.out;
          EXPECT_TRUE(EndsWith(outcome.out, " f.txt.\r\n")) << outcome.out;
          EXPECT_TRUE(PartlyConverted(content)) << "call " << call;
        }
      });
  // Each block is written where it was read, without a seek.
  EXPECT_EQ(operations, (std::set<std::string>{"close", "read", "write"}));
}

TEST(BackupIoFailure, EveryCallKeepsTheWholeOriginalInTheBackup) {
  const std::string lines = std::string(Header) + "f.txt (original saved as f.bak)\r\n";
  const std::set<std::string> operations = EachCallFailedInTurn(
      [] {
        System().files["f.txt"] = {Original, 0640};
      },
      [] {
        return RunProgram({"-c", "775", "lat7", "-b", ".bak", "f.txt"});
      },
      [&lines](const RunOutcome& outcome, bool stopped, int call) {
        ASSERT_TRUE(System().files.contains("f.bak")) << "call " << call;
        EXPECT_EQ(System().files["f.bak"].bytes, Original) << "call " << call;
        EXPECT_EQ(System().files["f.bak"].mode, 0640U);
        if (!stopped) {
          EXPECT_EQ(outcome.status, 0);
          EXPECT_EQ(outcome.out, lines + "\r\n");
          EXPECT_EQ(System().files["f.txt"].bytes, Converted(Original));
          EXPECT_EQ(System().files["f.txt"].mode, 0640U);
        } else if (!outcome.err.empty()) {
          // The line that names the file is written before the new file is made; the last line
          // after it is done.
          if (System().files.contains("f.txt")) {
            EXPECT_EQ(System().files["f.txt"].bytes, Converted(Original));
            EXPECT_EQ(System().files["f.txt"].mode, 0640U);
          }
        } else {
          EXPECT_TRUE(outcome.out.starts_with(lines + "Runtime error 005 at ")) << outcome.out;
          const FakeFile& written = System().files["f.txt"];
          EXPECT_TRUE(Converted(Original).starts_with(written.bytes)) << "call " << call;
          // Until it is finished the new file is open to its owner alone.
          EXPECT_TRUE(written.mode == 0600U ||
                      (written.mode == 0640U && written.bytes == Converted(Original)))
              << "call " << call;
        }
      });
  EXPECT_EQ(operations, (std::set<std::string>{"close", "read", "write"}));
  EXPECT_EQ(System().openFiles, 0) << "a completed run closes every file";
}

TEST(BackupIoFailure, AFilePlantedAtTheNameIsNeverWrittenThrough) {
  Reset();
  System().files["f.txt"] = {Original};
  System().plantOnRename = FakeFile{"planted"};
  const RunOutcome outcome = RunProgram({"-c", "775", "lat7", "-b", ".bak", "f.txt", "g.txt"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, std::string(Header) +
                             "f.txt (original saved as f.bak)\r\nvrk: Cannot create: f.txt\r\n");
  EXPECT_EQ(System().files["f.txt"].bytes, "planted");
  EXPECT_EQ(System().files["f.bak"].bytes, Original);
}

TEST(FilterIoFailure, StandardOutputFailureGoesToStandardError) {
  Reset();
  System().standardInput = "ab\xD0";
  System().failingCall = 1;  // read, then the write of the converted block
  const RunOutcome outcome = RunProgram({"-c", "775", "lat7", "-"});
  EXPECT_EQ(outcome.status, 5);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "Runtime error 005 at write standard output.\r\n");
}

TEST(FilterIoFailure, ConsoleLinesComeBeforeTheConvertedData) {
  Reset();
  System().files["a.txt"] = {"\xD0"};
  System().standardInput = "ab\xD0";
  const RunOutcome outcome = RunProgram({"-c", "775", "lat7", "a.txt", "-", "a.txt"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, std::string(Header) +
                             "a.txt\r\nab\xE0"
                             "a.txt\r\n");
  EXPECT_EQ(System().files["a.txt"].bytes, "\xE0");  // 0xE0 is no 775 letter: converted once
}

}  // namespace
}  // namespace vrk::fake
