#include "AllocationCounter.h"

#include <pthread.h>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VARNOCK_SANITIZER_OWNS_MALLOC 1
// Declared here because Debian's g++ ships the sanitizer runtimes without their headers.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));
#else
#define VARNOCK_SANITIZER_OWNS_MALLOC 0
#endif

namespace
{
// Plain thread-locals of the executable live in static TLS: reading them never allocates,
// so they are safe inside the allocator itself.
thread_local std::size_t allocationsOnThisThread = 0;
thread_local std::size_t freesOnThisThread = 0;
thread_local std::size_t locksOnThisThread = 0;
thread_local int countersOnThisThread = 0;

// ALLOC_TRAP stops a debugger at the first counted call, to see who made it: "heap" for heap
// calls only, "locks" for blocking locks only, anything else for both.
bool trapOnHeap = false, trapOnLocks = false;
[[gnu::constructor]] void readTrapRequest()
{
    if (const char* what = std::getenv ("ALLOC_TRAP"))
    {
        const std::string_view w (what);
        trapOnHeap = w != "locks";
        trapOnLocks = w != "heap";
    }
}

inline void trapIfCounting (bool wanted) noexcept
{
    if (wanted && countersOnThisThread > 0)
        __builtin_trap();
}

inline void noteAllocation() noexcept
{
    ++allocationsOnThisThread;
    trapIfCounting (trapOnHeap);
}

inline void noteFree (const volatile void* p) noexcept
{
    if (p == nullptr)
        return;
    ++freesOnThisThread;
    trapIfCounting (trapOnHeap);
}

inline void noteBlockingLock() noexcept
{
    ++locksOnThisThread;
    trapIfCounting (trapOnLocks);
}
}   // namespace

ScopedAllocationCounter::ScopedAllocationCounter()
    : startAllocations (allocationsOnThisThread), startFrees (freesOnThisThread), startLocks (locksOnThisThread)
{
    ++countersOnThisThread;
}

ScopedAllocationCounter::~ScopedAllocationCounter() { --countersOnThisThread; }

std::size_t ScopedAllocationCounter::getAllocations() const noexcept { return allocationsOnThisThread - startAllocations; }
std::size_t ScopedAllocationCounter::getFrees() const noexcept { return freesOnThisThread - startFrees; }
std::size_t ScopedAllocationCounter::getBlockingLocks() const noexcept { return locksOnThisThread - startLocks; }

std::size_t ScopedAllocationCounter::getCount() const noexcept
{
    return getAllocations() + getFrees() + getBlockingLocks();
}

//==============================================================================
#if VARNOCK_SANITIZER_OWNS_MALLOC

// The sanitizer's allocator serves operator new and malloc alike and runs these hooks for both.
namespace
{
void mallocHook (const volatile void*, std::size_t) { noteAllocation(); }
void freeHook (const volatile void* p) { noteFree (p); }
[[gnu::constructor]] void installSanitizerHooks() { __sanitizer_install_malloc_and_free_hooks (mallocHook, freeHook); }
}   // namespace

#else

// glibc lets a program replace its allocator; its own entry points stay reachable under these
// names. Everything that allocates in the process, operator new and JUCE's HeapBlock included,
// comes through here.
extern "C" {
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size) noexcept
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_calloc (count, size);
}

// Moving a block gives the old one back, so it counts as a free too, as the sanitizers'
// allocators report it: the counts then agree in every build.
void* realloc (void* p, std::size_t size) noexcept
{
    noteAllocation();
    noteFree (p);
    return __libc_realloc (p, size);
}

void* reallocarray (void* p, std::size_t count, std::size_t size) noexcept
{
    std::size_t total = 0;
    if (__builtin_mul_overflow (count, size, &total))
    {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc (p, total);
}

void free (void* p) noexcept
{
    noteFree (p);
    __libc_free (p);
}

void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    return memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *result = p;
    return 0;
}

void* valloc (std::size_t size) noexcept { return memalign (4096, size); }
}

#endif

//==============================================================================
// The test binary is linked with --wrap for these, so every call from our code, JUCE and
// std::mutex lands here first; the sanitizers' own interceptors stay behind __real_*.
extern "C" {
int __real_pthread_mutex_lock (pthread_mutex_t*);
int __real_pthread_rwlock_rdlock (pthread_rwlock_t*);
int __real_pthread_rwlock_wrlock (pthread_rwlock_t*);

int __wrap_pthread_mutex_lock (pthread_mutex_t* m)
{
    noteBlockingLock();
    return __real_pthread_mutex_lock (m);
}

int __wrap_pthread_rwlock_rdlock (pthread_rwlock_t* l)
{
    noteBlockingLock();
    return __real_pthread_rwlock_rdlock (l);
}

int __wrap_pthread_rwlock_wrlock (pthread_rwlock_t* l)
{
    noteBlockingLock();
    return __real_pthread_rwlock_wrlock (l);
}
}
