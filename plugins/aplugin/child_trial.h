// Runs a job in a forked child process under a time and memory budget and
// brings back its answer, so that a job that crashes, hangs or grows without
// end costs the caller only the budget. The child shares nothing with the
// caller after the fork: only the answer comes back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace aplugin {

struct ChildBudget {
    int milliseconds;  // wall-clock time before the child is killed
    size_t bytes;      // address space the child may add to what it has
};

enum class ChildEnd {
    Answered,     // the job returned; `answer` holds what it returned
    Failed,       // the child ended without an answer (crash, abort, no fork)
    OutOfTime,    // the child was killed at the end of its time
    OutOfMemory,  // the job ran out of its memory
};

struct ChildResult {
    ChildEnd end;
    int64_t answer;  // set when `end` is Answered
};

// Forks, runs job in the child and waits for its answer within the budget.
// A child still running at the end of its time is killed. Called from one
// thread; the job must not rely on other threads of the process.
ChildResult run_in_child(const std::function<int64_t()>& job, const ChildBudget& budget);

}  // namespace aplugin
