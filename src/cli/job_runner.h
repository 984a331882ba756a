// Runs one piece of work per input (a model to convert or preview) on up to
// --jobs threads, and shows how the run goes: on a terminal a progress bar
// that is redrawn in place (inputs done, bytes read, the file being worked
// on), otherwise one plain line per input. Problems are always printed as
// lines of their own. One input failing never stops the others.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace corvane::cli {

struct JobReport {
    enum class Outcome { Done, Skipped, Failed };
    Outcome outcome = Outcome::Done;
    std::string message;            // what was written, or why it failed or was skipped
    std::vector<std::string> notes; // warnings that did not stop the work
    uint64_t bytesRead = 0;
};

struct RunTotals {
    size_t done = 0, skipped = 0, failed = 0, notStarted = 0;
    uint64_t bytesRead = 0;
    bool interrupted = false;
};

// Whether standard error is a terminal, where progress shows on one line.
bool StderrIsTerminal();

class ProgressDisplay {
public:
    // `terminal`: draw a bar on `out` (standard error, normally) instead of
    // writing plain lines.
    ProgressDisplay(std::FILE* out, bool terminal, std::string noun);

    void Begin(size_t total);
    void Started(const std::string& label);
    void Finished(const std::string& label, const JobReport& report);
    // A line of its own (above the bar on a terminal).
    void Line(const std::string& text);
    // A free-form status in place of the bar, for work before the jobs.
    void Status(const std::string& text);
    void End();

private:
    void DrawLocked();
    void ClearLocked();
    void LineLocked(const std::string& text);

    std::FILE* out_;
    bool terminal_;
    std::string noun_;
    std::mutex lock_;
    size_t total_ = 0, finished_ = 0;
    uint64_t bytes_ = 0;
    std::vector<std::string> active_;
    std::string status_;
    bool drawn_ = false;
    bool showing_ = false; // between Begin (or Status) and End
    std::chrono::steady_clock::time_point lastDraw_{};
};

// "12.3 MB": a byte count for people.
std::string FormatBytes(uint64_t bytes);

// What an input's failure says when it ran out of memory.
inline constexpr const char* kOutOfMemoryMessage =
    "not enough memory: the system refused an allocation while working on it";

// Runs work(i) for every i below labels.size(). An exception escaping the
// work is reported as that input's failure, an allocation failure with
// kOutOfMemoryMessage. When `stop` becomes set, no new
// input is started; inputs not started are counted as such.
RunTotals RunJobs(const std::vector<std::string>& labels, unsigned jobs,
                  const std::function<JobReport(size_t index)>& work, ProgressDisplay& display,
                  const std::atomic<bool>* stop = nullptr);

} // namespace corvane::cli
