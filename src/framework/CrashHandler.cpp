#include "framework/CrashHandler.h"
#include "framework/globals.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <mutex>

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// Everything the signal handler touches is prepared beforehand and lives in
// static storage: inside the handler only async-signal-safe calls are made
// (backtrace, whose library is loaded at install time, backtrace_symbols_fd,
// and plain system calls), and nothing allocates.

namespace
{
constexpr int crashSignals[] = { SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT, SIGSYS };
constexpr int numCrashSignals = (int) (sizeof (crashSignals) / sizeof (crashSignals[0]));
constexpr int maxFrames = 128;

std::mutex installLock;
int installCount = 0;

// Written only while no handler of ours is installed for the signal, read by the handler.
struct sigaction previousActions[numCrashSignals];

// Prepared once and kept for the life of the process, so that a handler running on
// another thread during a removal never sees them go.
char logPath[PATH_MAX] = {};
int scratchFd = -1;

std::atomic<bool> logging { false };
std::atomic<pid_t> crashingThread { 0 };
std::atomic<bool> logWritten { false };

void handleCrash (int signalNumber, siginfo_t* info, void* context);

bool isOurs (const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == handleCrash;
}

int indexOfSignal (int signalNumber)
{
    for (int i = 0; i < numCrashSignals; ++i)
        if (crashSignals[i] == signalNumber)
            return i;
    return -1;
}

bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= (size_t) written;
    }
    return true;
}

// Opens the log for a fresh write, making its folders when they are missing.
int openLogForWriting()
{
    constexpr int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    int fd = ::open (logPath, flags, 0644);
    if (fd >= 0 || errno != ENOENT)
        return fd;

    static char folder[PATH_MAX];
    std::memcpy (folder, logPath, sizeof (folder));
    for (char* p = folder + 1; *p != 0; ++p)
    {
        if (*p != '/')
            continue;
        *p = 0;
        ::mkdir (folder, 0755);
        *p = '/';
    }
    return ::open (logPath, flags, 0644);
}

bool isBlank (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Copies the text of backtrace_symbols_fd into the log with its ends trimmed and
// every lone "\n" written as "\r\n". Blank runs are held back until more text
// follows, which drops the trailing line end; the file is only opened once the
// text proves non-empty, so an empty backtrace leaves an older log alone.
class CrlfLogWriter
{
public:
    ~CrlfLogWriter()
    {
        flush();
        if (fd >= 0)
            ::close (fd);
    }

    void add (char c)
    {
        if (isBlank (c))
        {
            if (! started)
                return;
            if (pendingSize == sizeof (pending))
                emitPending();
            pending[pendingSize++] = c;
            return;
        }

        if (! started)
        {
            started = true;
            fd = openLogForWriting();
        }
        emitPending();
        emit (c);
    }

private:
    void emitPending()
    {
        for (size_t i = 0; i < pendingSize; ++i)
            emit (pending[i]);
        pendingSize = 0;
    }

    void emit (char c)
    {
        if (c == '\n' && last != '\r')
            put ('\r');
        put (c);
        last = c;
    }

    void put (char c)
    {
        if (outSize == sizeof (out))
            flush();
        out[outSize++] = c;
    }

    void flush()
    {
        if (fd >= 0 && outSize > 0)
            writeAll (fd, out, outSize);
        outSize = 0;
    }

    // Static because a handler may run on a small alternate signal stack.
    static inline char out[4096];
    static inline char pending[256];
    size_t outSize = 0, pendingSize = 0;
    char last = 0;
    bool started = false;
    int fd = -1;
};

void writeCrashLog (void*)
{
    static void* frames[maxFrames];
    static char chunk[4096];

    const int numFrames = ::backtrace (frames, maxFrames);
    if (numFrames <= 0 || scratchFd < 0 || logPath[0] == 0)
        return;

    // backtrace_symbols_fd is the safe way to get backtrace_symbols' text; it goes
    // through a memory file so that the line ends can be rewritten on the way out.
    if (::ftruncate (scratchFd, 0) != 0 || ::lseek (scratchFd, 0, SEEK_SET) != 0)
        return;
    ::backtrace_symbols_fd (frames, numFrames, scratchFd);
    if (::lseek (scratchFd, 0, SEEK_SET) != 0)
        return;

    CrlfLogWriter writer;
    for (;;)
    {
        const auto got = ::read (scratchFd, chunk, sizeof (chunk));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i)
            writer.add (chunk[i]);
    }
}

// Puts back what was there before us, wherever ours is still the current handler.
void restorePreviousActions()
{
    for (int i = 0; i < numCrashSignals; ++i)
    {
        struct sigaction current;
        if (::sigaction (crashSignals[i], nullptr, &current) == 0 && isOurs (current))
            ::sigaction (crashSignals[i], &previousActions[i], nullptr);
    }
}

void waitForLog()
{
    const timespec step { 0, 10 * 1000 * 1000 };
    for (int i = 0; i < 500 && ! logWritten.load(); ++i)
        ::nanosleep (&step, nullptr);
}

void endByDefaultAction (int signalNumber)
{
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset (&byDefault.sa_mask);
    ::sigaction (signalNumber, &byDefault, nullptr);
    // Still blocked inside this handler: it is delivered as soon as the handler returns.
    ::raise (signalNumber);
}

void passOn (int signalNumber, siginfo_t* info, void* context, const struct sigaction& previous)
{
    if ((previous.sa_flags & SA_SIGINFO) != 0)
    {
        if (previous.sa_sigaction != nullptr)
            previous.sa_sigaction (signalNumber, info, context);
        return;
    }
    if (previous.sa_handler == SIG_IGN)
        return;
    if (previous.sa_handler == SIG_DFL)
    {
        endByDefaultAction (signalNumber);
        return;
    }
    previous.sa_handler (signalNumber);
}

void handleCrash (int signalNumber, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    const auto self = (pid_t) ::syscall (SYS_gettid);
    pid_t expected = 0;

    if (crashingThread.compare_exchange_strong (expected, self))
    {
        if (logging.load())
            writeCrashLog (nullptr);
        logWritten.store (true);
    }
    else if (expected == self)
    {
        // A fault while writing the log, or another handler that hands the signal
        // back to us: going round again could only loop.
        endByDefaultAction (signalNumber);
        errno = savedErrno;
        return;
    }
    else
    {
        // Another thread is writing the log; let it finish before the process goes.
        waitForLog();
    }

    const int index = indexOfSignal (signalNumber);
    struct sigaction previous {};
    if (index >= 0)
        previous = previousActions[index];
    else
        previous.sa_handler = SIG_DFL;

    restorePreviousActions();
    errno = savedErrno;
    passOn (signalNumber, info, context, previous);
}

void prepareOnce()
{
    if (logPath[0] == 0)
    {
        const auto path = appDir.getChildFile ("crashLog").getFullPathName();
        const auto* utf8 = path.toRawUTF8();
        if (std::strlen (utf8) < sizeof (logPath))
            std::strcpy (logPath, utf8);
    }

    if (scratchFd < 0)
        scratchFd = ::memfd_create ("crashLogText", MFD_CLOEXEC);

    // The first backtrace loads the unwinder library, which allocates: do it here,
    // never for the first time inside the handler.
    void* frames[2];
    ::backtrace (frames, 2);
}
} // namespace

void installCrashHandler()
{
    const std::lock_guard<std::mutex> hold (installLock);
    if (installCount++ > 0)
        return;

    prepareOnce();

    struct sigaction ours {};
    ours.sa_sigaction = handleCrash;
    // No SA_RESTART: system calls interrupted by these signals are not restarted.
    ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset (&ours.sa_mask);

    logging.store (true);
    for (int i = 0; i < numCrashSignals; ++i)
    {
        struct sigaction current;
        if (::sigaction (crashSignals[i], nullptr, &current) != 0 || isOurs (current))
            continue;
        previousActions[i] = current;
        ::sigaction (crashSignals[i], &ours, nullptr);
    }
}

void removeCrashHandler()
{
    const std::lock_guard<std::mutex> hold (installLock);
    if (installCount == 0 || --installCount > 0)
        return;

    logging.store (false);
    restorePreviousActions();
}
