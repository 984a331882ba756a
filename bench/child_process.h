// Running corvane from the benchmark programs: a child process whose output
// is discarded, with its exit code, processor time and peak memory.
#pragma once

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

inline double childCpuSeconds = 0; // of the last Run
inline long childPeakKb = 0;       // the last Run's peak resident memory

// Starts a program with its output discarded: its process id, or -1 when it
// could not start.
inline pid_t Start(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 0x1 /* O_WRONLY */, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0x1, 0);
    pid_t pid;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// Waits for a started program: its exit code, or -1 when it did not exit
// normally; sets childCpuSeconds and childPeakKb.
inline int Finish(pid_t pid)
{
    int status = 0;
    struct rusage usage { };
    wait4(pid, &status, 0, &usage);
    childPeakKb = usage.ru_maxrss;
    childCpuSeconds =
        usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a program with its output discarded and returns its exit code, or -1
// when it could not start or did not exit normally. With `interruptAfter`
// > 0, sends it SIGINT after that many seconds.
inline int Run(const std::vector<std::string>& args, double interruptAfter = 0)
{
    const pid_t pid = Start(args);
    if (pid < 0)
        return -1;
    if (interruptAfter > 0) {
        timespec pause{static_cast<time_t>(interruptAfter),
                       static_cast<long>((interruptAfter - std::floor(interruptAfter)) * 1e9)};
        nanosleep(&pause, nullptr);
        kill(pid, SIGINT);
    }
    return Finish(pid);
}
