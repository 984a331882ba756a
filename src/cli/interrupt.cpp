#include "cli/interrupt.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <cstring>
#endif

namespace corvane::cli {
namespace {

std::atomic<bool> interrupted{false};

#ifdef _WIN32
// Runs on a thread of its own. Ctrl-C, Ctrl-Break and a closing console set
// the flag; a second one is left to the default handler, which ends the
// process.
BOOL WINAPI OnConsoleEvent(DWORD)
{
    return interrupted.exchange(true) ? FALSE : TRUE;
}
#else
extern "C" void OnInterrupt(int signal)
{
    if (interrupted.exchange(true)) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

#endif

} // namespace

void InstallInterruptHandlers()
{
#ifdef _WIN32
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
#endif
}

const std::atomic<bool>& InterruptFlag()
{
    return interrupted;
}

} // namespace corvane::cli
