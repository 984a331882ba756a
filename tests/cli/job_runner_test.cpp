/*
 * Drives job lists through RunJobs and a ProgressDisplay, and checks the returned totals and the
 * text that reaches the stream. Each test gives the display a temporary stream, and those that
 * look at the text read it back with Contents before closing it. Work fixes the outcome of a job
 * by its index, so the expected counts and lines follow from where a label stands in the list. The
 * display's second argument picks between plain lines and terminal output, where a bar is redrawn
 * in place and erased at the end.
 */
#include "cli/job_runner.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace corvane::cli {
namespace {

// The flush comes first so that buffered text is in the file before the position goes back to the
// start. The stream stays open, and the caller closes it.
std::string Contents(std::FILE* f)
{
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        text.append(buffer, n);
    return text;
}

// Index 1 fails by throwing and index 3 by its report, so both ways to fail are covered; 2 is
// skipped and the rest succeed with a note. It touches no shared state, so several workers may
// call it at once.
JobReport Work(size_t i)
{
    if (i == 1)
        throw std::runtime_error("not a UTF container");
    JobReport r;
    r.bytesRead = 1000;
    if (i == 2) {
        r.outcome = JobReport::Outcome::Skipped;
        r.message = "out/c.glb exists";
    } else if (i == 3) {
        r.outcome = JobReport::Outcome::Failed;
        r.message = "level 'x' not found";
    } else {
        r.message = "out/x.glb";
        r.notes = {"2 materials not found"};
    }
    return r;
}

TEST(RunJobs, OneFailureNeverStopsTheOthersAndEachGetsItsLine)
{
    const std::vector<std::string> labels = {"a.cmp", "b.cmp", "c.cmp", "d.cmp", "e.cmp", "f.cmp"};
    for (unsigned jobs : {1u, 2u, 4u}) {
        SCOPED_TRACE(jobs);
        std::FILE* out = std::tmpfile();
        ProgressDisplay display(out, false, "models");
        const RunTotals totals = RunJobs(labels, jobs, Work, display);
        // Of the indices 0 to 5, the jobs 0, 4 and 5 are done, 2 is skipped, and 1 and 3 fail.
        EXPECT_EQ(totals.done, 3u);
        EXPECT_EQ(totals.skipped, 1u);
        EXPECT_EQ(totals.failed, 2u);
        EXPECT_EQ(totals.notStarted, 0u);
        // Skipped and failed reports count their bytes too; only job 1 threw before it had a
        // report, which leaves 5 x 1000.
        EXPECT_EQ(totals.bytesRead, 5000u);
        const std::string text = Contents(out);
        std::fclose(out);
        EXPECT_EQ(text.find('\r'), std::string::npos); // plain lines only
        EXPECT_NE(text.find("FAILED  b.cmp: not a UTF container\n"), std::string::npos) << text;
        EXPECT_NE(text.find("FAILED  d.cmp: level 'x' not found\n"), std::string::npos) << text;
        EXPECT_NE(text.find("skipped c.cmp: out/c.glb exists\n"), std::string::npos) << text;
        EXPECT_NE(text.find("ok      f.cmp -> out/x.glb\n"), std::string::npos) << text;
        EXPECT_NE(text.find("note: a.cmp: 2 materials not found\n"), std::string::npos) << text;
        EXPECT_NE(text.find("[6/6] "), std::string::npos) << text;
    }
}

// An input whose work runs out of memory fails with a clear message; the
// process and the other inputs go on.
TEST(RunJobs, AnAllocationFailureEndsThatInputAlone)
{
    for (unsigned jobs : {1u, 3u}) {
        SCOPED_TRACE(jobs);
        std::FILE* out = std::tmpfile();
        ProgressDisplay display(out, false, "models");
        const RunTotals totals = RunJobs({"a.cmp", "huge.cmp", "c.cmp"}, jobs, [](size_t i) {
            if (i == 1)
                throw std::bad_alloc();
            return JobReport{};
        }, display);
        EXPECT_EQ(totals.done, 2u);
        EXPECT_EQ(totals.failed, 1u);
        const std::string text = Contents(out);
        std::fclose(out);
        // The line carries the runner's own text for a refused allocation, not the what() of the
        // exception.
        EXPECT_NE(text.find(std::string("FAILED  huge.cmp: ") + kOutOfMemoryMessage + "\n"), std::string::npos)
            << text;
    }
}

TEST(RunJobs, StopLeavesTheRestUnstarted)
{
    std::atomic<bool> stop{false};
    std::FILE* out = std::tmpfile();
    ProgressDisplay display(out, false, "models");
    const RunTotals totals = RunJobs(
        {"a", "b", "c", "d"}, 1,
        [&](size_t) {
            // The flag is set inside the first job, which still counts as done. With one worker no
            // second job can be under way by then, so 1 is done and 3 are not started.
            stop = true;
            return JobReport{};
        },
        display, &stop);
    std::fclose(out);
    EXPECT_TRUE(totals.interrupted);
    EXPECT_EQ(totals.done, 1u);
    EXPECT_EQ(totals.notStarted, 3u);
}

TEST(RunJobs, TerminalShowsABarAndKeepsProblemLines)
{
    std::FILE* out = std::tmpfile();
    ProgressDisplay display(out, true, "models");
    RunJobs({"a.cmp", "b.cmp", "c.cmp", "d.cmp"}, 1, Work, display);
    const std::string text = Contents(out);
    std::fclose(out);
    EXPECT_NE(text.find("\r\033[K["), std::string::npos);
    EXPECT_NE(text.find("models, "), std::string::npos);
    EXPECT_NE(text.find(" read  "), std::string::npos); // the current file follows
    EXPECT_NE(text.find("FAILED  b.cmp: not a UTF container\n"), std::string::npos);
    EXPECT_EQ(text.find("ok      a.cmp"), std::string::npos); // successes show in the bar only
    EXPECT_EQ(text.substr(text.size() - 4), "\r\033[K");      // the bar is gone at the end
}

TEST(ProgressDisplay, NamesShowTheirControlCharactersEscaped)
{
    std::FILE* out = std::tmpfile();
    ProgressDisplay display(out, true, "models");
    JobReport report;
    // The NUL is appended as a single character because a std::string built from a literal would
    // end at it.
    report.notes = {std::string("material 'a\tb\x1B[2Jc") + '\0' + "d' not found"};
    display.Begin(1);
    display.Started("x\ny.cmp");
    display.Finished("x\ny.cmp", report);
    display.End();
    const std::string text = Contents(out);
    std::fclose(out);
    EXPECT_NE(text.find("note: x\\ny.cmp: material 'a\\tb\\x1B[2Jc\\x00d' not found\n"), std::string::npos) << text;
    // The terminal output has carriage returns and escape sequences of its own, so only the ones
    // that came from the name are ruled out.
    EXPECT_EQ(text.find('\t'), std::string::npos);
    EXPECT_EQ(text.find("\033[2J"), std::string::npos);
}

TEST(ProgressDisplay, StatusIsGoneOnceEnded)
{
    std::FILE* out = std::tmpfile();
    ProgressDisplay display(out, true, "models");
    display.Status("indexing 1/2");
    display.End();
    display.Line("indexed 2 libraries");
    const std::string text = Contents(out);
    std::fclose(out);
    // The expected line is 20 characters with its line break, so nothing, not even a redrawn
    // status, may follow it.
    EXPECT_EQ(text.substr(text.size() - 20), "indexed 2 libraries\n") << text;
}

} // namespace
} // namespace corvane::cli
