#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

/** Runs a call that must return at once (a read that must not wait on a FIFO or fill memory from
    /dev/zero) on this thread. Should it still be running after the limit, the process reports
    which call hung and ends with a failing exit code: a call blocked in open() cannot be
    interrupted, and the suite must fail rather than hang. A guard against hangs, far above what
    the call needs, not a timing measurement. */
inline void runWithHangGuard (const char* what, const std::function<void()>& call,
                              std::chrono::milliseconds limit = std::chrono::seconds (1))
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;

    std::thread watchdog ([&]
    {
        std::unique_lock<std::mutex> lock (mutex);

        if (! finished.wait_for (lock, limit, [&] { return done; }))
        {
            std::fprintf (stderr, "FAILED: %s did not return within %lld ms\n", what, (long long) limit.count());
            std::fflush (stderr);
            std::_Exit (EXIT_FAILURE);
        }
    });

    call();

    {
        const std::lock_guard<std::mutex> lock (mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
}
