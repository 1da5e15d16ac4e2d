/*
 * Replaces the global operator new with versions that bump a thread-local count before allocating
 * with malloc or aligned_alloc, and sends every operator delete form defined here to free.
 * AllocationCounter records that count in start(), freezes it in stop(), and reports the
 * difference, so only calls made on the thread that called start() are counted.
 */
#include "engine/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Allocations made so far by each thread; counting is always on and costs one increment.
thread_local std::size_t allocationsOnThisThread = 0;

void* allocate (std::size_t size)
{
    ++allocationsOnThisThread;

    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    ++allocationsOnThisThread;
    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc is given a size rounded up to a multiple of the alignment: 40 bytes at
    // alignment 32 becomes 64, while a size of 0 stays 0 and is replaced by one alignment below.
    const auto rounded = (size + align - 1) / align * align;

    if (void* p = std::aligned_alloc (align, rounded == 0 ? align : rounded))
        return p;

    throw std::bad_alloc();
}
} // namespace

namespace kavrin::test
{
void AllocationCounter::start() noexcept
{
    startCount = allocationsOnThisThread;
    counting = true;
}

std::size_t AllocationCounter::stop() noexcept
{
    stopCount = allocationsOnThisThread;
    counting = false;
    return count();
}

std::size_t AllocationCounter::count() const noexcept
{
    // While counting, this reads the live per-thread counter; after stop(), it reads the value
    // frozen there.
    return (counting ? allocationsOnThisThread : stopCount) - startCount;
}
} // namespace kavrin::test

// The standard library routes the array and nothrow forms through these two.
void* operator new (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
