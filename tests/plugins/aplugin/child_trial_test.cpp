#include "plugins/aplugin/child_trial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace {

using aplugin::ChildBudget;
using aplugin::ChildEnd;
using aplugin::run_in_child;

constexpr ChildBudget kBudget{2000, size_t(32) << 20};

// Grows by touched megabytes until memory runs out.
int64_t grow_without_end()
{
    std::vector<char*> blocks;
    for (;;) {
        char* block = new char[1 << 20];
        std::memset(block, 1, 1 << 20);
        blocks.push_back(block);
    }
}

TEST(ChildTrial, AnswersComeBackWhole)
{
    for (int64_t answer : {int64_t(0), int64_t(-1), int64_t(600000), INT64_MIN, INT64_MAX}) {
        const auto result = run_in_child([answer] { return answer; }, kBudget);
        EXPECT_EQ(result.end, ChildEnd::Answered);
        EXPECT_EQ(result.answer, answer);
    }
}

// Only the answer comes back: what the job changes stays in the child.
TEST(ChildTrial, TheJobRunsInAProcessOfItsOwn)
{
    int touched = 0;
    const auto result = run_in_child([&touched] { return int64_t(++touched); }, kBudget);
    EXPECT_EQ(result.answer, 1);
    EXPECT_EQ(touched, 0);
}

TEST(ChildTrial, CrashesHangsAndGrowthCostOnlyTheBudget)
{
    const struct {
        const char* what;
        int64_t (*job)();
        std::vector<ChildEnd> ends;
    } cases[] = {
        {"crash", [] { return int64_t(raise(SIGSEGV)); }, {ChildEnd::Failed}},
        {"abort", []() -> int64_t { std::abort(); }, {ChildEnd::Failed}},
        {"exit without answer", []() -> int64_t { _exit(0); }, {ChildEnd::Failed}},
        {"throw", []() -> int64_t { throw 1; }, {ChildEnd::Failed}},
        {"hang", []() -> int64_t { for (;;) pause(); }, {ChildEnd::OutOfTime}},
        {"spin", []() -> int64_t { for (volatile int i = 0;; i = i + 1) {} }, {ChildEnd::OutOfTime}},
        // The sanitizers end a child whose allocation fails, after a report
        // that may outlast the time.
        {"growth", grow_without_end, {ChildEnd::OutOfMemory, ChildEnd::Failed, ChildEnd::OutOfTime}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = std::chrono::steady_clock::now();
        const auto result = run_in_child(c.job, {300, size_t(32) << 20});
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_NE(std::find(c.ends.begin(), c.ends.end(), result.end), c.ends.end()) << int(result.end);
    }
    // The process goes on with its own memory.
    EXPECT_EQ(run_in_child([] { return int64_t(7); }, kBudget).answer, 7);
}

}  // namespace
