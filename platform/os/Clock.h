#pragma once
// Monotonic time for the engine: a high-resolution counter, its frequency, a millisecond
// tick count and sleeping. Stands in for the system's performance counter and tick count.

#include <cstdint>

namespace platform::os {

// Counter value in counts of CounterFrequency() per second; never goes backwards.
int64_t QueryCounter();
// Counts per second of QueryCounter() (nanoseconds here: 1e9).
int64_t CounterFrequency();
// Milliseconds since an arbitrary start, wrapping at 2^32 like the system tick count.
uint32_t TickCountMs();
// Suspends the calling thread for at least ms milliseconds.
void SleepMs(uint32_t ms);

}  // namespace platform::os
