// termination: SIGTERM, the way a screensaver (and a desktop session) asks
// the program to end, taken at any moment from the very start: before SDL
// starts, the default action would end the program with no status of its
// own. The frame loop ends on it as on the quit button, so the program ends
// normally, with status 0, within one pass.
//
// SDL installs its own SIGTERM handler only where none is set, so this one
// stays; Ctrl+C (SIGINT) is still SDL's, and reaches the loop as a quit event.
//
// waitForTermination() is for a program that cannot draw in a screensaver:
// it returns on SIGTERM, or once the process that started the program has
// gone, never sooner, so the screensaver does not start it again and again.
//
// catchTermination() on the main thread before anything else; asked() from
// any thread.
#pragma once

void catchTermination();
bool terminationAsked();
void waitForTermination();
