/*
 * Records SIGTERM in a flag that terminationAsked reads, while waitForTermination polls that flag
 * and the parent process id every 100 ms rather than blocking.
 */
#include "termination.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

volatile sig_atomic_t asked = 0;

void onTerm(int) {
    asked = 1;
}

}  // namespace

void catchTermination() {
    struct sigaction action = {};
    action.sa_handler = onTerm;
    sigemptyset(&action.sa_mask);
    // A picture being read when it comes goes on being read.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
}

bool terminationAsked() {
    return asked != 0;
}

void waitForTermination() {
    const pid_t parent = getppid();
    // getppid changes once the starting process has exited and the program has been reparented.
    while (!terminationAsked() && getppid() == parent) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}
