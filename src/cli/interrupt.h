// Ctrl-C for long commands: SIGINT, SIGTERM and SIGHUP set a flag instead of
// ending the process, so that the work under way can finish or clean up and
// the command can exit with 130. A second signal ends the process at once.
#pragma once

#include <atomic>

namespace corvane::cli {

void InstallInterruptHandlers();
const std::atomic<bool>& InterruptFlag();

} // namespace corvane::cli
