#include "plugins/aplugin/child_trial.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <new>

namespace aplugin {

namespace {

// What the child writes: a tag, then the job's answer.
enum Tag : uint8_t { kAnswer = 1, kOutOfMemory = 2 };
struct Message {
    uint8_t tag;
    uint8_t answer[8];
};

size_t address_space_in_use()
{
    unsigned long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return pages * size_t(sysconf(_SC_PAGESIZE));
}

// A crash ends the child at once, without the caller's handlers (a report of
// the parent's own) and without a core file.
void prepare_child(const ChildBudget& budget)
{
    for (int signal_number : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        signal(signal_number, SIG_DFL);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    const size_t in_use = address_space_in_use();
    if (in_use > 0) {
        const rlimit memory{in_use + budget.bytes, in_use + budget.bytes};
        setrlimit(RLIMIT_AS, &memory);
    }
}

[[noreturn]] void child_main(int out, const std::function<int64_t()>& job, const ChildBudget& budget)
{
    prepare_child(budget);
    Message message{};
    try {
        const uint64_t answer = uint64_t(job());
        message.tag = kAnswer;
        for (int i = 0; i < 8; i++)
            message.answer[i] = uint8_t(answer >> (8 * i));
    } catch (const std::bad_alloc&) {
        message.tag = kOutOfMemory;
    } catch (...) {
        _exit(1);
    }
    const ssize_t written = write(out, &message, sizeof message);
    _exit(written == ssize_t(sizeof message) ? 0 : 1);
}

enum class Reading { Whole, Closed, Late };

// Reads the child's message until it arrives, the pipe closes or the time
// is up.
Reading read_message(int in, Message* message, std::chrono::steady_clock::time_point deadline)
{
    size_t got = 0;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(message);
    while (got < sizeof *message) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return Reading::Late;
        pollfd wait_for{in, POLLIN, 0};
        const int ready = poll(&wait_for, 1, int(left.count()));
        if (ready == 0 || (ready < 0 && errno == EINTR))
            continue;
        if (ready < 0)
            return Reading::Closed;
        const ssize_t n = read(in, bytes + got, sizeof *message - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Reading::Closed;
        got += size_t(n);
    }
    return Reading::Whole;
}

}  // namespace

ChildResult run_in_child(const std::function<int64_t()>& job, const ChildBudget& budget)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(budget.milliseconds);
    int channel[2];
    if (pipe(channel) != 0)
        return {ChildEnd::Failed, 0};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        child_main(channel[1], job, budget);
    }
    close(channel[1]);
    if (child < 0) {
        close(channel[0]);
        return {ChildEnd::Failed, 0};
    }
    Message message{};
    const Reading reading = read_message(channel[0], &message, deadline);
    close(channel[0]);
    if (reading != Reading::Whole)
        kill(child, SIGKILL);  // a child that closed its end may still run
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (reading == Reading::Late)
        return {ChildEnd::OutOfTime, 0};
    if (reading == Reading::Closed)
        return {ChildEnd::Failed, 0};
    if (message.tag == kOutOfMemory)
        return {ChildEnd::OutOfMemory, 0};
    uint64_t answer = 0;
    for (int i = 0; i < 8; i++)
        answer |= uint64_t(message.answer[i]) << (8 * i);
    return {ChildEnd::Answered, int64_t(answer)};
}

}  // namespace aplugin
