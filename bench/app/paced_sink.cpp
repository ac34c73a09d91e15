// Reads standard input and throws it away no faster than a sound card would
// play it: bytes_per_second, so a decoder writing into it runs in real time.
//   paced_sink <bytes per second>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv)
{
    const long long rate = argc == 2 ? atoll(argv[1]) : 0;
    if (rate <= 0) {
        fprintf(stderr, "usage: paced_sink <bytes per second>\n");
        return 2;
    }
    // About 23 ms of sound a read, the size of one audio callback.
    char block[4096];
    long long total = 0;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const ssize_t got = read(0, block, sizeof block);
        if (got <= 0)
            break;
        total += got;
        std::this_thread::sleep_until(start + std::chrono::microseconds(total * 1000000 / rate));
    }
    return 0;
}
