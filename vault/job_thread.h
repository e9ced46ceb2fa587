#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "vault/job_progress.h"

namespace vault {

// The slot that holds a job's thread from its start until the user interface
// has waited for it. One slot per job kind.
class JobThread {
  public:
    JobThread() = default;
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;
    // Waits for a thread still in the slot.
    ~JobThread() { Join(); }

    // Whether the slot holds a thread (running or ended but not waited for).
    bool occupied() const { return thread_.joinable(); }
    // Whether the slot's thread is still running its body.
    bool running() const { return running_.load(std::memory_order_acquire); }

    // Runs `body` on a new thread kept in the slot. REQUIRES: !occupied().
    void Start(std::function<void()> body) {
        running_.store(true, std::memory_order_release);
        thread_ = std::thread([this, body = std::move(body)] {
            body();
            running_.store(false, std::memory_order_release);
        });
    }

    // The cancel protocol: when the slot holds a thread, sets the cancel flag,
    // waits until the thread has ended and clears the slot.
    // A job clears the flag as its first action, so a cancel set before the
    // thread got that far would be lost: the flag is set again until the
    // thread has ended.
    void Stop(JobProgress& progress) {
        if (!thread_.joinable()) return;
        progress.RequestCancel();
        while (running()) {
            progress.RequestCancel();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        thread_.join();
    }

    // Waits for the thread without cancelling it and clears the slot.
    void Join() {
        if (thread_.joinable()) thread_.join();
    }

  private:
    std::thread thread_;
    std::atomic<bool> running_{false};
};

}  // namespace vault
