// Runs a command and writes its CPU seconds (user + system, from wait4's
// getrusage figures, microsecond resolution) and peak resident memory in KiB
// to a file, so that every side of a comparison is measured the same way.
// The command keeps this process's standard streams.
//   measure <result file> <command> [<argument>...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: measure <result file> <command> [<argument>...]\n");
        return 2;
    }
    const pid_t child = fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        execvp(argv[2], argv + 2);
        perror(argv[2]);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(child, &status, 0, &usage) != child)
        return 2;
    const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    FILE* out = fopen(argv[1], "w");
    if (!out)
        return 2;
    fprintf(out, "%.6f %ld\n", cpu, usage.ru_maxrss);
    fclose(out);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
