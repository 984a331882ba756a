/*
 * Runs a batch of jobs in parallel and reports on them as they go. RunJobs gives each input its
 * own result slots, turns exceptions into failed reports, and adds up the totals once the parallel
 * part is over. Workers meet in ProgressDisplay, where the public methods take one mutex and the
 * methods ending in Locked expect it to be held. Begin comes before the first job and End after
 * the last, since the bar is drawn only between them.
 */
#include "cli/job_runner.h"

#include "util/parallel.h"
#include "util/text_out.h"

#include <algorithm>
#include <exception>
#include <new>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace corvane::cli {

bool StderrIsTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) == 1;
#endif
}

namespace {

constexpr int kBarWidth = 24;
// The redraw erases just the line the cursor is on, so the text is kept short; a bar that wrapped
// would leave its upper part behind.
constexpr size_t kLineWidth = 100;

// The tail of a path that fits in `width` characters.
std::string Shorten(const std::string& text, size_t width)
{
    if (text.size() <= width)
        return text;
    // The three dots count towards the width: 130 characters at width 100 become the dots and the
    // last 97. The width must be at least 3, or the unsigned subtraction wraps.
    return "..." + text.substr(text.size() - (width - 3));
}

} // namespace

std::string FormatBytes(uint64_t bytes)
{
    char text[32];
    // Units are powers of 1024: 1536 bytes give 1.5 KB, and from 1048576 bytes on the text
    // switches to MB.
    if (bytes < 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f KB", bytes / 1024.0);
    else
        std::snprintf(text, sizeof text, "%.1f MB", bytes / (1024.0 * 1024.0));
    return text;
}

ProgressDisplay::ProgressDisplay(std::FILE* out, bool terminal, std::string noun)
    : out_(out), terminal_(terminal), noun_(std::move(noun))
{
}

void ProgressDisplay::Begin(size_t total)
{
    std::lock_guard lock(lock_);
    total_ = total;
    finished_ = 0;
    bytes_ = 0;
    status_.clear();
    showing_ = true;
    DrawLocked();
}

void ProgressDisplay::Started(const std::string& label)
{
    std::lock_guard lock(lock_);
    if (active_.empty())
        lastDraw_ = {}; // name the file now, not on the next redraw
    active_.push_back(label);
    DrawLocked();
}

void ProgressDisplay::Finished(const std::string& label, const JobReport& report)
{
    std::lock_guard lock(lock_);
    // Labels may repeat, so just one matching entry is removed for each finished job.
    const auto at = std::find(active_.begin(), active_.end(), label);
    if (at != active_.end())
        active_.erase(at);
    ++finished_;
    bytes_ += report.bytesRead;
    const std::string count = "[" + std::to_string(finished_) + "/" + std::to_string(total_) + "] ";
    switch (report.outcome) {
    case JobReport::Outcome::Done:
        // On a terminal the bar's count already shows a success, so only plain output gets a line
        // for it.
        if (!terminal_)
            LineLocked(count + "ok      " + label + (report.message.empty() ? "" : " -> " + report.message));
        break;
    case JobReport::Outcome::Skipped:
        LineLocked(count + "skipped " + label + ": " + report.message);
        break;
    case JobReport::Outcome::Failed:
        LineLocked(count + "FAILED  " + label + ": " + report.message);
        break;
    }
    for (const std::string& note : report.notes)
        LineLocked("        note: " + label + ": " + note);
    lastDraw_ = {}; // always show the new count
    DrawLocked();
}

void ProgressDisplay::Line(const std::string& text)
{
    std::lock_guard lock(lock_);
    LineLocked(text);
    DrawLocked();
}

void ProgressDisplay::Status(const std::string& text)
{
    std::lock_guard lock(lock_);
    status_ = text;
    showing_ = true;
    DrawLocked();
}

void ProgressDisplay::End()
{
    std::lock_guard lock(lock_);
    ClearLocked();
    showing_ = false;
    status_.clear();
    std::fflush(out_);
}

// The caller holds lock_, which is not recursive, so none of the Locked methods may call a public
// one. Clearing the bar first lets the text start on an empty line.
void ProgressDisplay::LineLocked(const std::string& text)
{
    ClearLocked();
    std::fprintf(out_, "%s\n", EscapeForDisplay(text).c_str());
    if (!terminal_)
        std::fflush(out_);
}

void ProgressDisplay::ClearLocked()
{
    if (terminal_ && drawn_) {
        std::fputs("\r\033[K", out_);
        // With drawn_ false the next DrawLocked skips its time limit, so the bar returns right
        // after a printed line.
        drawn_ = false;
    }
}

void ProgressDisplay::DrawLocked()
{
    if (!terminal_ || !showing_)
        return;
    const auto now = std::chrono::steady_clock::now();
    // Redraws are held to one per 100 ms while the bar stands. Started and Finished reset
    // lastDraw_ to get past this.
    if (drawn_ && now - lastDraw_ < std::chrono::milliseconds(100))
        return;
    lastDraw_ = now;
    std::string line;
    if (!status_.empty()) {
        line = status_;
    } else {
        // Integer division rounds down: 3 of 10 finished gives 3 * 24 / 10 = 7 marks and 17
        // dashes. A total of 0 is handled apart to avoid dividing by it, and finished_ must not
        // exceed total_, or the dash count wraps.
        const size_t filled = total_ ? finished_ * kBarWidth / total_ : 0;
        line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "] " +
            std::to_string(finished_) + "/" + std::to_string(total_) + " " + noun_ + ", " + FormatBytes(bytes_) +
            " read";
        if (!active_.empty())
            line += "  " + active_.back();
    }
    std::fprintf(out_, "\r\033[K%s", Shorten(EscapeForDisplay(line), kLineWidth).c_str());
    std::fflush(out_);
    drawn_ = true;
}

RunTotals RunJobs(const std::vector<std::string>& labels, unsigned jobs, const std::function<JobReport(size_t)>& work,
                  ProgressDisplay& display, const std::atomic<bool>* stop)
{
    std::vector<JobReport::Outcome> outcomes(labels.size(), JobReport::Outcome::Skipped);
    // Elements are char because workers write neighbouring ones at the same time; vector<bool>
    // packs them into shared bytes, and those writes would race.
    std::vector<char> started(labels.size(), 0);
    std::vector<uint64_t> bytes(labels.size(), 0);
    display.Begin(labels.size());
    ParallelFor(
        labels.size(), jobs,
        [&](size_t i) {
            started[i] = 1;
            display.Started(labels[i]);
            JobReport report;
            try {
                report = work(i);
            } catch (const std::bad_alloc&) {
                // One input asking for more than the system gives ends
                // alone; what the others hold is theirs.
                report = {};
                report.outcome = JobReport::Outcome::Failed;
                report.message = kOutOfMemoryMessage;
            } catch (const std::exception& e) {
                report.outcome = JobReport::Outcome::Failed;
                report.message = e.what();
            } catch (...) {
                // Catching the rest as well lets the code below run for a started job however its
                // work ends, so its label leaves the active list.
                report.outcome = JobReport::Outcome::Failed;
                report.message = "unknown error";
            }
            outcomes[i] = report.outcome;
            bytes[i] = report.bytesRead;
            display.Finished(labels[i], report);
        },
        stop);
    display.End();

    RunTotals totals;
    totals.interrupted = stop && stop->load();
    for (size_t i = 0; i < labels.size(); ++i) {
        totals.bytesRead += bytes[i];
        // This test comes first because outcomes begin as Skipped; an input that was never started
        // would otherwise be counted as skipped.
        if (!started[i])
            ++totals.notStarted;
        else if (outcomes[i] == JobReport::Outcome::Done)
            ++totals.done;
        else if (outcomes[i] == JobReport::Outcome::Skipped)
            ++totals.skipped;
        else
            ++totals.failed;
    }
    return totals;
}

} // namespace corvane::cli
