/*
 * Checks that a crash leaves a well-formed backtrace in one log file and that the process still
 * ends as it would have without the handler. A child installs the handler and triggers a fault;
 * the parent checks how the child ended and then reads the log. That file is the only thing passed
 * back besides the exit status and stderr, so tests delete it first wherever a leftover log could
 * be mistaken for a new one. Handlers that stand in for earlier ones report through distinct exit
 * codes, which tell the parent which of them ran.
 */
#include "framework/CrashHandler.h"
#include "framework/globals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

// Every crash here happens in a child process: gtest's death tests fork for the
// one statement, and the parent inspects what the child left behind.

namespace
{
juce::File crashLog() { return appDir.getChildFile ("crashLog"); }

// The "fast" style forks without starting the test binary again, so the child goes straight into
// the statement with the parent's memory, including the current table row.
void useChildProcesses() { GTEST_FLAG_SET (death_test_style, "fast"); }

void noCoreDumps()
{
    // With both limits at zero the kernel writes no core file when a child dies by a signal.
    const rlimit none { 0, 0 };
    setrlimit (RLIMIT_CORE, &none);
}

// Address 0x10 lies in the unmapped first page, so the fault arrives as SEGV_MAPERR with that
// address, which previousSegvHandler compares.
void writeToBadAddress()
{
    // The address is hidden from the optimiser, which would otherwise see a bad write.
    int* volatile bad = reinterpret_cast<int*> (0x10);
    *bad = 1;
}

// The sanitizer would report the division itself; the handler under test must see the signal.
[[gnu::no_sanitize ("integer-divide-by-zero")]] void divideByZero()
{
    // Volatile stops the compiler from folding the division or dropping its unused result.
    volatile int zero = 0;
    volatile int result = 1 / zero;
    (void) result;
    std::raise (SIGFPE); // for processors whose division does not trap
}

void illegalInstruction()
{
#if defined(__x86_64__) || defined(__i386__)
    // On x86 this executes an undefined instruction, which raises SIGILL. Elsewhere a trap may
    // arrive as another signal, so the raise below is used instead.
    __builtin_trap();
#endif
    std::raise (SIGILL);
}

void busError() { std::raise (SIGBUS); }
void badSystemCall() { std::raise (SIGSYS); }
void abortNow() { std::abort(); }

void faultOnAnotherThread()
{
    // The signal goes to the faulting thread, so the handler runs on the worker's stack while the
    // main thread waits in join.
    std::thread worker (writeToBadAddress);
    worker.join();
}

__attribute__ ((noinline)) int recurseThenAbort (int depth)
{
    // Read at run time, so the compiler sees a way out of the recursion.
    static volatile bool abortAtTheBottom = true;
    if (depth == 0)
    {
        if (abortAtTheBottom)
            abortNow();
        return 0;
    }
    // The addition after the call rules out a tail call, so each level keeps its own stack frame
    // and the backtrace really gets deep.
    volatile int keep = recurseThenAbort (depth - 1);
    return keep + 1;
}

/** Checks the form of the log and returns its lines. */
juce::StringArray readWellFormedLog()
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (crashLog().loadFileAsData (bytes)) << "no crash log";
    const auto text = bytes.toString();

    EXPECT_FALSE (text.isEmpty());
    EXPECT_EQ (text, text.trim()) << "blank at the start or end";

    juce::StringArray lines;
    // Splits on the exact pair only, so a lone \r or \n stays inside its line and fails the check
    // below. For "a\r\nb" the first end is 1, the next start is 3, and the missing second pair
    // makes "b" the last line.
    for (int start = 0;;)
    {
        const int end = text.indexOf (start, "\r\n");
        lines.add (text.substring (start, end < 0 ? text.length() : end));
        if (end < 0)
            break;
        start = end + 2;
    }

    EXPECT_GE (lines.size(), 1);
    EXPECT_LE (lines.size(), 128);
    for (const auto& line : lines)
    {
        EXPECT_FALSE (line.containsAnyOf ("\r\n")) << "a line end other than \\r\\n";
        // backtrace_symbols: "file(symbol+offset) [address]"
        EXPECT_TRUE (line.contains ("[0x") && line.endsWith ("]")) << line;
    }
    return lines;
}

// The handlers met before ours, standing in for a host's own crash handling.
void previousSegvHandler (int, siginfo_t* info, void*)
{
    // Exit code 42 means the kernel's fault details reached this handler intact; 41 means it was
    // called with something else.
    if (info->si_code == SEGV_MAPERR && info->si_addr == reinterpret_cast<void*> (0x10))
    {
        // Only write and _exit are used here because both may be called inside a signal handler,
        // unlike stdio or exit.
        const char message[] = "previous handler saw the fault\n";
        (void) ! write (STDERR_FILENO, message, sizeof (message) - 1);
        _exit (42);
    }
    _exit (41);
}

void previousAbortHandler (int)
{
    const char message[] = "previous handler saw the abort\n";
    (void) ! write (STDERR_FILENO, message, sizeof (message) - 1);
    _exit (43);
}

// Encodes the signal in the exit code, so SIGABRT, which is 6, ends the child with 106.
void sentinelHandler (int signalNumber, siginfo_t*, void*) { _exit (100 + signalNumber); }
void otherHandler (int) { _exit (99); }

const int allSignals[] = { SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT, SIGSYS };

// Exit code 1 never matches the 100 + SIGABRT the parent expects, so a failed check in the child
// fails the test, with the reason on stderr.
[[noreturn]] void failChild (const char* why, int signalNumber)
{
    fprintf (stderr, "%s (signal %d)\n", why, signalNumber);
    _exit (1);
}

struct sigaction currentAction (int signalNumber)
{
    struct sigaction action;
    // A null new action makes this a pure query that leaves the installed handler in place.
    sigaction (signalNumber, nullptr, &action);
    return action;
}

bool isSentinel (const struct sigaction& action)
{
    // The flag is tested first because sa_handler and sa_sigaction may share storage, and only
    // SA_SIGINFO tells which one is valid.
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == sentinelHandler;
}

// Runs in the child: holds are counted, the last removal restores the earlier
// handlers with their flags, and leaves alone a handler installed over ours.
void installTwiceRemoveTwiceThenAbort()
{
    noCoreDumps();
    struct sigaction sentinel {};
    sentinel.sa_sigaction = sentinelHandler;
    sentinel.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset (&sentinel.sa_mask);
    for (int s : allSignals)
        sigaction (s, &sentinel, nullptr);

    installCrashHandler();
    installCrashHandler();
    for (int s : allSignals)
        if (isSentinel (currentAction (s)))
            failChild ("not installed", s);

    removeCrashHandler();
    for (int s : allSignals)
        if (isSentinel (currentAction (s)))
            failChild ("removed while still held", s);

    // Replaces one handler while a single hold remains, so the next removal is the last one and
    // finds a stranger at SIGILL.
    signal (SIGILL, otherHandler);
    removeCrashHandler();
    removeCrashHandler(); // one too many does nothing

    // The system may report extra flag bits of its own, so only these are compared. SA_ONSTACK and
    // SA_RESTART were not set on the sentinel and must come back clear.
    const int comparedFlags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK | SA_RESTART;
    for (int s : allSignals)
    {
        const auto action = currentAction (s);
        if (s == SIGILL)
        {
            if (action.sa_handler != otherHandler)
                failChild ("a later handler was replaced", s);
        }
        else if (! isSentinel (action) || (action.sa_flags & comparedFlags) != (sentinel.sa_flags & comparedFlags))
        {
            failChild ("earlier handler not restored", s);
        }
    }

    // The sentinel is back in place, so this must exit with 100 + SIGABRT and write no log.
    std::abort();
}
} // namespace

TEST (CrashHandler, FatalSignalsAreLoggedAndEndTheProcessBySignal)
{
    useChildProcesses();
    struct Case { const char* name; int signalNumber; void (*trigger)(); };
    const Case cases[] = {
        { "abort", SIGABRT, abortNow },
        { "memory fault", SIGSEGV, writeToBadAddress },
        { "memory fault on another thread", SIGSEGV, faultOnAnotherThread },
        { "division by zero", SIGFPE, divideByZero },
        { "illegal instruction", SIGILL, illegalInstruction },
        { "bus error", SIGBUS, busError },
        { "bad system call", SIGSYS, badSystemCall },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Without this, a log left by the previous row could satisfy the check after a crash that
        // logged nothing.
        crashLog().deleteFile();
        // KilledBySignal needs the child to die of the original signal; a handler that logged and
        // then called exit would fail here.
        EXPECT_EXIT ({ noCoreDumps(); installCrashHandler(); c.trigger(); },
                     ::testing::KilledBySignal (c.signalNumber), "");
        readWellFormedLog();
    }
}

TEST (CrashHandler, DeepStackKeepsTheInnermost128FramesAndTheNextCrashReplacesTheLog)
{
    useChildProcesses();
    crashLog().deleteFile();
    // 300 levels are well over the 128 lines a log may hold, so the cut must take effect.
    EXPECT_EXIT ({ noCoreDumps(); installCrashHandler(); recurseThenAbort (300); },
                 ::testing::KilledBySignal (SIGABRT), "");
    const auto deep = readWellFormedLog();
    ASSERT_EQ (deep.size(), 128);
    // Innermost first: the handler and abort come first, and the recursion, one
    // identical return address per level, fills the rest down to the cut.
    for (int i = 28; i < 128; ++i)
        EXPECT_EQ (deep[i], deep[127]) << "line " << i;
    const auto deepSize = crashLog().getSize();

    // The long log is deliberately left in place, so this shorter one has to replace it.
    EXPECT_EXIT ({ noCoreDumps(); installCrashHandler(); abortNow(); },
                 ::testing::KilledBySignal (SIGABRT), "");
    const auto shallow = readWellFormedLog();
    EXPECT_LT (shallow.size(), 40);
    EXPECT_LT (crashLog().getSize(), deepSize) << "the second log was written over the first without truncating it";
}

TEST (CrashHandler, HandsTheSignalToTheHandlerInstalledBefore)
{
    useChildProcesses();
    struct Case { const char* name; int signalNumber; bool withInfo; void (*trigger)(); int exitCode; const char* message; };
    const Case cases[] = {
        { "fault, handler with signal info", SIGSEGV, true, writeToBadAddress, 42, "previous handler saw the fault" },
        { "abort, plain handler", SIGABRT, false, abortNow, 43, "previous handler saw the abort" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        crashLog().deleteFile();
        const auto installPreviousThenCrash = [&c]
        {
            struct sigaction previous {};
            sigemptyset (&previous.sa_mask);
            if (c.withInfo)
            {
                previous.sa_sigaction = previousSegvHandler;
                previous.sa_flags = SA_SIGINFO;
            }
            else
            {
                // The flags stay zero, so this handler is called with the signal number alone.
                previous.sa_handler = previousAbortHandler;
            }
            sigaction (c.signalNumber, &previous, nullptr);
            // Installed after the previous handler, because that is the one it must find and pass
            // the signal on to.
            installCrashHandler();
            c.trigger();
        };
        EXPECT_EXIT (installPreviousThenCrash(), ::testing::ExitedWithCode (c.exitCode), c.message);
        // The previous handler ends the process with _exit, so a log can exist only if it was
        // written before the signal was handed over.
        readWellFormedLog();
    }
}

TEST (CrashHandler, LastRemovalRestoresEarlierHandlersAndStopsLogging)
{
    useChildProcesses();
    crashLog().deleteFile();
    EXPECT_EXIT (installTwiceRemoveTwiceThenAbort(), ::testing::ExitedWithCode (100 + SIGABRT), "");
    EXPECT_FALSE (crashLog().exists());

    // No earlier handler was set in this child, so removal brings back the default action and
    // abort kills the process.
    EXPECT_EXIT ({ noCoreDumps(); installCrashHandler(); removeCrashHandler(); abortNow(); },
                 ::testing::KilledBySignal (SIGABRT), "");
    EXPECT_FALSE (crashLog().exists());
}
