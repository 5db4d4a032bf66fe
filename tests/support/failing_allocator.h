#pragma once
// An allocator that fails the Nth allocation, for the out-of-memory sweeps.
// It replaces the global operator new and delete, so include it in exactly
// one file of a test or fuzz program; the editor itself never has it. The
// editor's own allocator (malloc behind editor_alloc) joins the count
// through the text store's fail_alloc hook: see failing_allocator::hook.
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <new>

namespace failing_allocator {

// Allocations still to pass before one fails; 0 counts nothing.
inline long countdown = 0;
// Allocations that fail, once the countdown reaches 0 (the one it reaches
// 0 on included); after them allocations pass again.
inline long burst = 1;
inline long failures = 0; // injected so far
inline long counted = 0;  // allocations counted since arm()
inline bool paused = false; // a test's own checks: nothing is counted

// Fails the nth allocation from now (n >= 1), and the burst - 1 after it.
inline void arm(long n, long burst_length = 1)
{
    countdown = n;
    burst = burst_length;
    failures = 0;
    counted = 0;
    paused = false;
}
inline void disarm() { countdown = 0; }

// Whether this allocation is to fail.
inline bool should_fail()
{
    if (countdown <= 0 || paused)
        return false;
    ++counted;
    if (countdown > 1) {
        --countdown;
        return false;
    }
    ++failures;
    if (failures >= burst)
        countdown = 0;
    return true;
}

// For TextStore::fail_alloc.
inline std::function<bool(size_t)> hook()
{
    return [](size_t) { return should_fail(); };
}

inline void* take(size_t n)
{
    if (should_fail())
        return nullptr;
    return std::malloc(n ? n : 1);
}

inline void* take_aligned(size_t n, std::align_val_t a)
{
    if (should_fail())
        return nullptr;
    size_t align = static_cast<size_t>(a);
    size_t bytes = (n + align - 1) / align * align;
    return std::aligned_alloc(align, bytes ? bytes : align);
}

} // namespace failing_allocator

// Every block, whatever the form of new that made it, comes from malloc.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t n)
{
    if (void* p = failing_allocator::take(n))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return failing_allocator::take(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return failing_allocator::take(n); }
void* operator new(size_t n, std::align_val_t a)
{
    if (void* p = failing_allocator::take_aligned(n, a))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n, std::align_val_t a) { return operator new(n, a); }
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return failing_allocator::take_aligned(n, a);
}
void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return failing_allocator::take_aligned(n, a);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
