// Runs the `corvane` program built beside the tests and collects what it
// prints. Header-only: CORVANE_BIN, the program's path, is defined for the
// test programs that include it.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace corvane::test {

struct CorvaneRun {
    int exitCode = -1;  // -1 unless the process exited normally
    std::string output; // standard output and error together
};

// Starts corvane with its output going to the file `log`; returns the
// process id.
inline pid_t StartCorvane(const std::vector<std::string>& args, const std::string& log)
{
    std::vector<std::string> all = {CORVANE_BIN};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline CorvaneRun FinishCorvane(pid_t pid, const std::string& log)
{
    CorvaneRun r;
    int status = 0;
    waitpid(pid, &status, 0);
    // A process ended by a signal has no exit code: a missing signal
    // handler must not pass for one that exits with 130.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ostringstream text;
    text << std::ifstream(log, std::ios::binary).rdbuf();
    r.output = text.str();
    if (WIFSIGNALED(status))
        r.output += "\n[ended by signal " + std::to_string(WTERMSIG(status)) + "]\n";
    return r;
}

// Runs corvane to its end, its output logged in `folder`.
inline CorvaneRun RunCorvane(const std::vector<std::string>& args, const std::string& folder)
{
    const std::string log = folder + "/corvane.log";
    return FinishCorvane(StartCorvane(args, log), log);
}

} // namespace corvane::test
