// What the player's wakeups cost by themselves: one thread per period that
// does nothing but sleep that long, again and again, as the main loop's pass
// and the audio thread's callback do. Prints the process's CPU seconds over
// the run on stdout (getrusage, user + system).
//   wakeup_floor <seconds> <period ms> [<period ms>...]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

double cpu_seconds()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void sleep_for(std::chrono::milliseconds period, std::chrono::steady_clock::time_point end)
{
    while (std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(period);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: wakeup_floor <seconds> <period ms> [<period ms>...]\n");
        return 2;
    }
    const double start = cpu_seconds();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(atoi(argv[1]));
    std::vector<std::thread> threads;
    for (int i = 2; i < argc; ++i)
        threads.emplace_back(sleep_for, std::chrono::milliseconds(atoi(argv[i])), end);
    for (std::thread& thread : threads)
        thread.join();
    printf("%.6f\n", cpu_seconds() - start);
    return 0;
}
