#include "cli/interrupt.h"

#include <csignal>
#include <cstring>

namespace corvane::cli {
namespace {

std::atomic<bool> interrupted{false};

extern "C" void OnInterrupt(int signal)
{
    if (interrupted.exchange(true)) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

} // namespace

void InstallInterruptHandlers()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

const std::atomic<bool>& InterruptFlag()
{
    return interrupted;
}

} // namespace corvane::cli
