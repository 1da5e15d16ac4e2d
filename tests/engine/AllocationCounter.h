#pragma once

#include <cstddef>

namespace kavrin::test
{
/** Counts calls of the global operator new (every form: array, nothrow, aligned) made on the
    thread that calls start(), until stop(). Allocations on other threads are not counted, so a
    test can check its audio path while the framework's threads go on with their own work.

        AllocationCounter counter;
        counter.start();
        meter.process (...);
        EXPECT_EQ (counter.stop(), 0u);
*/
class AllocationCounter
{
public:
    void start() noexcept;

    /** Stops counting and returns count(). */
    std::size_t stop() noexcept;

    /** Allocations between start() and stop(), or up to now while still counting. */
    std::size_t count() const noexcept;

private:
    std::size_t startCount = 0, stopCount = 0;
    bool counting = false;
};
} // namespace kavrin::test
