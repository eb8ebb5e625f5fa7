#pragma once

#include <chrono>

enum class readiness { readable, timed_out, interrupted, failed };

// Waits until descriptor has something for read to give (bytes, its end or an error), for at
// most timeout, or without limit for a negative one. A signal ends the wait early, as
// interrupted, so that the caller can see to what the signal changed before it waits on.
readiness wait_until_readable(int descriptor, std::chrono::milliseconds timeout);
