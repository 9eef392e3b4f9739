#pragma once

// Writes a backtrace to appDir / "crashLog" when the process receives SIGFPE,
// SIGILL, SIGSEGV, SIGBUS, SIGABRT or SIGSYS, then hands the signal on to the
// handler that was there before, so that a host's own crash handling still runs
// and the process ends the way it would have without us.
//
// The log holds one line per frame of the crashing thread (at most 128, the
// handler's own frames first), in the text backtrace_symbols gives, joined by
// "\r\n" with none after the last line. A later crash replaces it.

/** Takes one hold on the handlers: the first hold installs them. Call from any thread but never from a signal handler. */
void installCrashHandler();

/** Releases one hold: the last one puts back, per signal, whatever was installed before, unless someone has since replaced ours. */
void removeCrashHandler();
