#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/status.h"

namespace service {

// One usage report as received.
struct Report {
    int64_t id = 0;
    std::string uuid;
    int64_t softid = 0;
    int64_t version = 0;
    int64_t type = 0;
    int64_t detail = 0;
    std::string time;  // "YYYY-MM-DD HH:MM:SS", UTC
    std::string peer;  // the client's address
};

// Where the reports live: a table `reports` (id, uuid, softid, version, type,
// detail, time, peer) in an SQLite file or a PostgreSQL database. Every
// statement binds its values. Used by one thread at a time, except
// Interrupt.
class ReportDatabase {
  public:
    virtual ~ReportDatabase() = default;
    // Stores every report of `batch` in one transaction (id and time set by
    // the database); on failure none of them is stored, and a failure that
    // leaves the outcome unknown (a time-out, an interrupt) is reported too.
    virtual platform::Status WriteBatch(const std::vector<Report>& batch) = 0;
    // All reports in the order they arrived.
    virtual platform::Status List(std::vector<Report>* reports) = 0;
    // From any thread: makes the call in progress, and every later one, fail
    // at once instead of waiting for the database. For stopping.
    virtual void Interrupt() = 0;
};

// Whether `where` names a PostgreSQL database ("postgresql://…" or
// "postgres://…") rather than an SQLite file.
bool IsPostgresAddress(const std::string& where);

// Opens the database `where` names. With `create`, a missing SQLite file or
// table is made; without it, a missing file or table is an error.
platform::Status OpenReportDatabase(const std::string& where, bool create,
                                    std::unique_ptr<ReportDatabase>* db);

// The reports with group commit: Add hands a report to one writer thread,
// which stores all reports waiting at that moment in one transaction and then
// calls each one's `done` with the outcome, so a report is acknowledged only
// once it is committed. Safe for several threads.
class ReportStore {
  public:
    using Done = std::function<void(const platform::Status&)>;

    // A queued report's claim: whoever changes it first decides whether the
    // writer stores it (Take) or it is given up (Withdraw).
    class Ticket {
      public:
        // True when the report was still waiting: it will not be stored,
        // and its `done` never runs. False once the writer has it.
        bool Withdraw() { return Move(kWithdrawn); }

      private:
        friend class ReportStore;
        static constexpr int kQueued = 0, kTaken = 1, kWithdrawn = 2;
        bool Move(int to) {
            int from = kQueued;
            return state_.compare_exchange_strong(from, to);
        }
        std::atomic<int> state_{kQueued};
    };

    ReportStore() = default;
    ~ReportStore();
    ReportStore(const ReportStore&) = delete;
    ReportStore& operator=(const ReportStore&) = delete;

    // Opens (and creates when missing) the database and starts the writer.
    platform::Status Open(const std::string& where);
    // Queues `report`; `done` runs on the writer thread after the commit (or
    // at once with an error when the store is not open or is closing, and
    // then the ticket is null).
    std::shared_ptr<Ticket> Add(const Report& report, Done done);
    // Add, waiting for the outcome.
    platform::Status Add(const Report& report);
    // Stores what is queued, then stops the writer; later Adds fail. When
    // the database has not taken it all within `grace`, its calls are
    // interrupted and what is left fails: Close then returns within about
    // `grace` whatever the database does.
    void Close(std::chrono::milliseconds grace = std::chrono::milliseconds::max());
    // All reports in the order they arrived.
    platform::Status List(std::vector<Report>* reports);

  private:
    struct Pending {
        Report report;
        Done done;
        std::shared_ptr<Ticket> ticket;
    };
    void WriterLoop();

    std::mutex db_mu_;  // held while the database is used
    std::unique_ptr<ReportDatabase> db_;
    std::mutex mu_;  // guards the queue and `closing_`
    std::condition_variable wake_;
    std::deque<Pending> queue_;
    bool closing_ = false;
    bool writer_done_ = false;
    std::condition_variable writer_ended_;
    std::atomic<bool> abandoned_{false};  // Close's grace is over
    std::thread writer_;
};

}  // namespace service
