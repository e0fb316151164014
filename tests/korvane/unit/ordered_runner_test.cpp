/*
 * Drives an OrderedRunner with numbered jobs and checks what comes out: each result once, in
 * submission order, with threads asked for only from the second job on. RunJobs does the driving.
 * It submits the jobs 0 to jobs - 1, may drain once on the way, finishes, and returns a RunSeen,
 * which the tests compare with Sequence and with the submitting thread's own id.
 */
#include "ordered_runner.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <mutex>
#include <numeric>
#include <set>
#include <thread>
#include <vector>

namespace korvane::cli {
namespace {

// The thread id is taken inside the work callback, so it names the thread that did the job, not
// the one that released it.
struct Done {
  int job = 0;
  std::thread::id thread;
};

// A run of `jobs` jobs on up to `threads` threads: what was released, in order, and which
// threads did the work.
struct RunSeen {
  std::vector<int> released;
  std::vector<std::thread::id> doneOn;
  int threadsAsked = 0;  // calls of beforeThreads
};

// The default drainAfter of -1 equals no job number, so such a run never drains midway.
RunSeen RunJobs(std::size_t threads, int jobs, std::size_t maxBatch, bool threadsAllowed = true,
                int drainAfter = -1) {
  RunSeen run;
  std::mutex mutex;
  {
    // The callbacks hold run and mutex by reference, so the inner block ends the runner's life
    // before run is returned.
    OrderedRunner<int, Done> runner(
        threads,
        [](int& job, std::size_t) {
          return Done{job, std::this_thread::get_id()};
        },
        [&](Done& done) {
          run.released.push_back(done.job);
          const std::scoped_lock lock(mutex);
          run.doneOn.push_back(done.thread);
        },
        maxBatch,
        [&] {
          ++run.threadsAsked;
          return threadsAllowed;
        });
    for (int job = 0; job < jobs; ++job) {
      runner.Submit(job);
      if (job == drainAfter) {
        runner.Drain();
        // Job numbers start at 0, so a drain after job 40 must have released 41 results.
        EXPECT_EQ(run.released.size(), static_cast<std::size_t>(job) + 1) << "drained";
      }
    }
    runner.Finish();
  }
  return run;
}

std::vector<int> Sequence(int jobs) {
  std::vector<int> sequence(static_cast<std::size_t>(jobs));
  std::iota(sequence.begin(), sequence.end(), 0);
  return sequence;
}

TEST(OrderedRunner, ReleasesEveryResultOnceInSubmissionOrderAndStartsThreadsOnlyForTwoJobsOrMore) {
  struct Case {
    std::size_t threads;
    int jobs;
    std::size_t maxBatch;
  };
  for (const Case c :
       {Case{1, 0, 32}, Case{1, 5, 32}, Case{4, 0, 32}, Case{4, 1, 1}, Case{4, 1, 32},
        Case{4, 2, 1}, Case{4, 3, 32}, Case{8, 1000, 1}, Case{8, 1000, 32}, Case{2, 77, 5}}) {
    SCOPED_TRACE(testing::Message()
                 << c.threads << " threads, " << c.jobs << " jobs, batches of " << c.maxBatch);
    const RunSeen run = RunJobs(c.threads, c.jobs, c.maxBatch);
    EXPECT_EQ(run.released, Sequence(c.jobs));
    const std::set<std::thread::id> threads(run.doneOn.begin(), run.doneOn.end());
    const bool here = threads.count(std::this_thread::get_id()) > 0;
    if (c.threads == 1 || c.jobs < 2) {
      // A lone job costs no thread's start: it is done where it was submitted.
      EXPECT_EQ(run.threadsAsked, 0);
      EXPECT_TRUE(c.jobs == 0 || (here && threads.size() == 1));
    } else {
      EXPECT_EQ(run.threadsAsked, 1);
      EXPECT_FALSE(here);
      // Fewer threads than asked for may get work: three jobs fit in one batch of 32.
      EXPECT_LE(threads.size(), c.threads);
    }
  }
}

TEST(OrderedRunner, WithoutThreadsTheWholeRunStaysOnTheSubmittingThread) {
  // The refusing callback is still asked once, and not again for the later jobs.
  const RunSeen run = RunJobs(4, 50, 1, false);
  EXPECT_EQ(run.released, Sequence(50));
  EXPECT_EQ(run.threadsAsked, 1);
  for (const std::thread::id thread : run.doneOn) {
    EXPECT_EQ(thread, std::this_thread::get_id());
  }
}

TEST(OrderedRunner, DrainReleasesTheJobsHeldSoFarAndTheRunGoesOn) {
  // Of the 60 jobs, 0 drains a lone first job, and 40 leaves the jobs 41 to 59 to pass through the
  // runner after the drain.
  for (const int drainAfter : {0, 1, 40}) {
    SCOPED_TRACE(drainAfter);
    for (const std::size_t maxBatch : {std::size_t{1}, std::size_t{32}}) {
      const RunSeen run = RunJobs(4, 60, maxBatch, true, drainAfter);
      EXPECT_EQ(run.released, Sequence(60));
    }
  }
}

}  // namespace
}  // namespace korvane::cli
