// SPDX-License-Identifier: GPL-3.0-or-later
// kvir_bench_run RUNS COMMAND... --vs BASELINE...
//
// Runs COMMAND and BASELINE once each untimed (so that both find the files in
// the page cache), then RUNS times each, alternately, and prints one line:
//   <command median µs> <command median peak KiB> <baseline median µs> <baseline median peak KiB>
// Wall time is taken from just before fork() to the return of wait4(); the
// peak memory is wait4()'s ru_maxrss, which covers the child's own children
// (find's cat, say). Standard input and output go to /dev/null; standard error
// is kept. A run that fails stops everything with a message and exit code 1:
// a time of a failed command would mean nothing.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct Sample
{
    long long micros = 0;
    long long peakKib = 0;
};

long long nowMicros()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

std::string shown(const std::vector<char *> &command)
{
    std::string text;
    for (char *word : command) {
        if (word) {
            text += text.empty() ? "" : " ";
            text += word;
        }
    }
    return text;
}

bool runOnce(std::vector<char *> &command, Sample &sample)
{
    const long long start = nowMicros();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("kvir_bench_run: fork");
        return false;
    }
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
        }
        execvp(command[0], command.data());
        std::fprintf(
            stderr, "kvir_bench_run: cannot run %s: %s\n", command[0], std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    pid_t done = 0;
    do {
        done = wait4(pid, &status, 0, &usage);
    } while (done < 0 && errno == EINTR);
    sample.micros = nowMicros() - start;
    sample.peakKib = usage.ru_maxrss;
    if (done != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "kvir_bench_run: `%s` failed (%s %d)\n", shown(command).c_str(),
            WIFEXITED(status) ? "exit code" : "signal",
            WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
        return false;
    }
    return true;
}

long long median(std::vector<long long> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 0;
    std::vector<char *> commands[2];
    int which = 0;
    for (int index = 2; index < argc; ++index) {
        if (std::strcmp(argv[index], "--vs") == 0 && which == 0)
            which = 1;
        else
            commands[which].push_back(argv[index]);
    }
    if (runs < 1 || commands[0].empty() || commands[1].empty()) {
        std::fputs("usage: kvir_bench_run RUNS COMMAND... --vs BASELINE...\n", stderr);
        return 2;
    }
    commands[0].push_back(nullptr);
    commands[1].push_back(nullptr);

    std::vector<long long> micros[2];
    std::vector<long long> peaks[2];
    for (int round = -1; round < runs; ++round) {
        for (int side = 0; side < 2; ++side) {
            Sample sample;
            if (!runOnce(commands[side], sample))
                return 1;
            if (round >= 0) {
                micros[side].push_back(sample.micros);
                peaks[side].push_back(sample.peakKib);
            }
        }
    }
    std::printf("%lld %lld %lld %lld\n", median(micros[0]), median(peaks[0]), median(micros[1]),
        median(peaks[1]));
    return 0;
}
