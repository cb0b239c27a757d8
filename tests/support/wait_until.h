// Waiting for a condition another thread or process brings about, never
// longer than a bound: the test goes on as soon as the condition holds.
#pragma once
#include <chrono>
#include <thread>

namespace tvx_test {

inline constexpr std::chrono::milliseconds k_default_wait{10000};
inline constexpr std::chrono::milliseconds k_poll_interval{2};

// True as soon as pred() holds; false when it still does not after timeout.
template <class Pred>
bool wait_until(Pred&& pred, std::chrono::milliseconds timeout = k_default_wait)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline) return pred();
        std::this_thread::sleep_for(k_poll_interval);
    }
    return true;
}

} // namespace tvx_test
