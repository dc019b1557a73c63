// A limit of real time for a test that could hang: on a FIFO, a child
// process, or a file that never ends.  When the watchdog still lives after
// its limit, it writes the test's name to standard error and ends the test's
// process with a failure at once, instead of leaving the test to ctest's own
// timeout.  It waits on a condition, never sleeps, and costs nothing when the
// test finishes in time.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace glyvanta::test_support {

// A few seconds: far more than any of these tests takes when it works.
constexpr std::chrono::milliseconds hang_limit{5000};

class Watchdog {
public:
    explicit Watchdog(std::chrono::milliseconds limit = hang_limit) {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "the test";
        thread_ = std::thread([this, limit, test = std::move(test)] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (finished_.wait_for(lock, limit, [this] { return done_; })) return;
            std::fprintf(stderr, "watchdog: %s did not finish within %lld ms: it hangs\n", test.c_str(),
                         static_cast<long long>(limit.count()));
            std::fflush(stderr);
            std::_Exit(EXIT_FAILURE);
        });
    }
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        finished_.notify_one();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace glyvanta::test_support
