// A time limit on each unit test, so that a routine under test that never returns fails its own
// test within seconds, and says which, instead of holding the whole run until ctest's limit.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr std::chrono::seconds limit{TEST_TIME_LIMIT_SECONDS};

// Shared with the watching thread, which runs until the process ends; never destroyed, so that
// the thread never waits on a mutex that static destruction has taken away.
struct watch {
    std::mutex mutex;
    std::condition_variable changed;
    std::string running; // the test under way, empty between tests
    std::chrono::steady_clock::time_point deadline;
};

[[noreturn]] void keep_watch(watch& w) {
    std::unique_lock lock(w.mutex);
    for (;;) {
        if (w.running.empty()) {
            w.changed.wait(lock);
        } else if (std::chrono::steady_clock::now() >= w.deadline) {
            static_cast<void>(std::fprintf(stderr, "%s did not end within %lld seconds\n",
                                           w.running.c_str(),
                                           static_cast<long long>(limit.count())));
            std::_Exit(1);
        } else {
            w.changed.wait_until(lock, w.deadline);
        }
    }
}

class time_limit : public testing::EmptyTestEventListener {
  public:
    time_limit() {
        std::thread([w = watch_] { keep_watch(*w); }).detach();
    }

  private:
    void OnTestStart(const testing::TestInfo& test) override {
        const std::lock_guard lock(watch_->mutex);
        watch_->running = std::string(test.test_suite_name()) + "." + test.name();
        watch_->deadline = std::chrono::steady_clock::now() + limit;
        watch_->changed.notify_one();
    }

    void OnTestEnd(const testing::TestInfo& /*test*/) override {
        const std::lock_guard lock(watch_->mutex);
        watch_->running.clear();
        watch_->changed.notify_one();
    }

    watch* watch_ = new watch; // NOLINT(cppcoreguidelines-owning-memory): kept to the end
};

// Before main: GoogleTest's own main then runs the tests with the limit in force.
const bool registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new time_limit);
    return true;
}();

} // namespace
