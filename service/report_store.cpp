#include "service/report_store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <future>

#include "service/postgres_database.h"

namespace service {

using platform::Status;

namespace {

// Most reports one transaction takes; more wait for the next one.
constexpr size_t kMaxBatch = 1024;
// Pages in the write-ahead log that make the checkpointer copy it into the
// database file; and pages at which the writer does so itself, should the
// checkpointer never catch up (the log would grow without end).
constexpr int kCheckpointPages = 1000;
// 64 × 1000 = 64,000 pages. From 1,000 to 63,999 pages a commit only wakes the checkpointer; from
// 64,000 on, the writer checkpoints inside its own commit.
constexpr int kWriterCheckpointPages = 64 * kCheckpointPages;

// The reports in an SQLite file in WAL mode: a commit writes and syncs the
// log only, and readers (`reports`) never block the writer. Checkpoints,
// which write and sync the database file itself, run on a thread and
// connection of their own (PASSIVE: they never hold up the writer), so a
// commit never waits for one.
class SqliteDatabase : public ReportDatabase {
  public:
    // The stop flag is set under checkpoint_mu_ so the loop's wait predicate cannot miss it. The
    // thread is joined before the mutex and condition variable it waits on are destroyed. The
    // thread exists only when Open reached the create branch.
    ~SqliteDatabase() override {
        if (checkpointer_.joinable()) {
            {
                std::lock_guard<std::mutex> lock(checkpoint_mu_);
                checkpoint_stop_ = true;
            }
            checkpoint_wake_.notify_one();
            checkpointer_.join();
        }
        sqlite3_finalize(insert_);
        sqlite3_close(db_);
    }

    Status Open(const std::string& path, bool create) {
        if (!create) {
            // Opening would make an empty database of a mistyped name.
            struct stat st;
            if (::stat(path.c_str(), &st) != 0) return Status::NotFound("no database " + path);
        }
        int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            return Error("open " + path);
        }
        sqlite3_busy_timeout(db_, 5000);
        // Without create none of this runs: the file keeps its own journal mode, no hook is set,
        // SQLite's automatic checkpoint stays in place and no checkpointer starts.
        if (create) {
            // FULL: the log is synced at every commit, so an answered report
            // survives a power cut as well as a killed process. WAL stays
            // set in the file.
            if (sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr,
                             nullptr, nullptr) != SQLITE_OK) {
                return Error("open " + path);
            }
            const char* schema =
                "CREATE TABLE IF NOT EXISTS reports ("
                " id INTEGER PRIMARY KEY AUTOINCREMENT, uuid TEXT NOT NULL,"
                " softid INTEGER NOT NULL, version INTEGER NOT NULL, type INTEGER NOT NULL,"
                " detail INTEGER NOT NULL, time TEXT NOT NULL, peer TEXT NOT NULL)";
            if (sqlite3_exec(db_, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
                return Error("create table");
            }
            // Replaces the automatic checkpoint, which would run inside a commit.
            sqlite3_wal_hook(db_, &SqliteDatabase::OnCommit, this);
            // If the prepare below fails, OpenReportDatabase drops this object, and the destructor
            // stops this thread again.
            checkpointer_ = std::thread([this, path] { CheckpointLoop(path); });
        }
        // Preparing the insert also checks that the table exists, which is the only such check
        // when create is false. datetime('now') stores the UTC time as "YYYY-MM-DD HH:MM:SS".
        if (sqlite3_prepare_v2(db_,
                               "INSERT INTO reports (uuid, softid, version, type, detail, time,"
                               " peer) VALUES (?1, ?2, ?3, ?4, ?5, datetime('now'), ?6)",
                               -1, &insert_, nullptr) != SQLITE_OK) {
            return Error(path + " holds no report table");
        }
        return Status::Ok();
    }

    Status WriteBatch(const std::vector<Report>& batch) override {
        // This is checked before BEGIN because sqlite3_interrupt only stops statements that are
        // already running; after Interrupt, no new transaction starts.
        if (interrupted_) return Status::IOError("interrupted");
        // IMMEDIATE takes the write lock at the start, so a busy database is met before any row is
        // inserted rather than at COMMIT.
        if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            return Error("begin");
        }
        for (const Report& r : batch) {
            // SQLITE_STATIC keeps pointers into r, so the statement is reset and its bindings
            // cleared before the next row. Any failing row rolls back the whole batch.
            sqlite3_bind_text(insert_, 1, r.uuid.data(), static_cast<int>(r.uuid.size()),
                              SQLITE_STATIC);
            sqlite3_bind_int64(insert_, 2, r.softid);
            sqlite3_bind_int64(insert_, 3, r.version);
            sqlite3_bind_int64(insert_, 4, r.type);
            sqlite3_bind_int64(insert_, 5, r.detail);
            sqlite3_bind_text(insert_, 6, r.peer.data(), static_cast<int>(r.peer.size()),
                              SQLITE_STATIC);
            int rc = sqlite3_step(insert_);
            sqlite3_reset(insert_);
            sqlite3_clear_bindings(insert_);
            if (rc != SQLITE_DONE) {
                Status s = Error("insert");
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
                return s;
            }
        }
        if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            Status s = Error("commit");
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return s;
        }
        return Status::Ok();
    }

    // After each commit, with the pages now in the log.
    static int OnCommit(void* self, sqlite3*, const char*, int pages) {
        auto* db = static_cast<SqliteDatabase*>(self);
        // pages is the log's size after this commit. At 1,500 pages the checkpointer is woken; at
        // 64,000 this connection runs a passive checkpoint itself.
        if (pages >= kWriterCheckpointPages) {
            sqlite3_wal_checkpoint_v2(db->db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        } else if (pages >= kCheckpointPages) {
            {
                std::lock_guard<std::mutex> lock(db->checkpoint_mu_);
                db->checkpoint_due_ = true;
            }
            db->checkpoint_wake_.notify_one();
        }
        return SQLITE_OK;
    }

    void CheckpointLoop(const std::string& path) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 5000);
            // The database file is synced before the log may be reused.
            sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        }
        std::unique_lock<std::mutex> lock(checkpoint_mu_);
        for (;;) {
            // checkpoint_due_ is a flag, so several commits before the thread wakes lead to a
            // single checkpoint. Stop is checked first, so a checkpoint that is due at shutdown is
            // skipped.
            checkpoint_wake_.wait(lock, [this] { return checkpoint_due_ || checkpoint_stop_; });
            if (checkpoint_stop_) break;
            checkpoint_due_ = false;
            // The mutex is released while the checkpoint runs, so OnCommit can set the flag again
            // without waiting.
            lock.unlock();
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            lock.lock();
        }
        sqlite3_close(db);
    }

    Status List(std::vector<Report>* reports) override {
        reports->clear();
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_,
                               "SELECT id, uuid, softid, version, type, detail, time, peer"
                               " FROM reports ORDER BY id",
                               -1, &stmt, nullptr) != SQLITE_OK) {
            return Error("prepare select");
        }
        auto text = [stmt](int col) {
            const unsigned char* t = sqlite3_column_text(stmt, col);
            return t ? std::string(reinterpret_cast<const char*>(t),
                                   static_cast<size_t>(sqlite3_column_bytes(stmt, col)))
                     : std::string();
        };
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            Report r;
            r.id = sqlite3_column_int64(stmt, 0);
            r.uuid = text(1);
            r.softid = sqlite3_column_int64(stmt, 2);
            r.version = sqlite3_column_int64(stmt, 3);
            r.type = sqlite3_column_int64(stmt, 4);
            r.detail = sqlite3_column_int64(stmt, 5);
            r.time = text(6);
            r.peer = text(7);
            reports->push_back(std::move(r));
        }
        sqlite3_finalize(stmt);
        // Any end other than SQLITE_DONE is reported as an error, and *reports then keeps the rows
        // read before it.
        return rc == SQLITE_DONE ? Status::Ok() : Error("select");
    }

    // Takes no lock: Close calls it from its own thread while the writer may hold db_mu_ inside
    // WriteBatch.
    void Interrupt() override {
        interrupted_ = true;
        sqlite3_interrupt(db_);
    }

  private:
    Status Error(const std::string& what) {
        return Status::IOError(what + ": " + (db_ ? sqlite3_errmsg(db_) : "no database"));
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    std::atomic<bool> interrupted_{false};
    std::thread checkpointer_;
    std::mutex checkpoint_mu_;
    std::condition_variable checkpoint_wake_;
    bool checkpoint_due_ = false;
    bool checkpoint_stop_ = false;
};

}  // namespace

bool IsPostgresAddress(const std::string& where) {
    return where.starts_with("postgresql://") || where.starts_with("postgres://");
}

Status OpenReportDatabase(const std::string& where, bool create,
                          std::unique_ptr<ReportDatabase>* db) {
    if (IsPostgresAddress(where)) return OpenPostgresDatabase(where, create, db);
    auto sqlite = std::make_unique<SqliteDatabase>();
    Status s = sqlite->Open(where, create);
    if (s.ok()) *db = std::move(sqlite);
    return s;
}

ReportStore::~ReportStore() { Close(); }

Status ReportStore::Open(const std::string& where) {
    // db_ is never reset, so a store that was opened once cannot be opened again, even after
    // Close.
    if (db_) return Status::InvalidArgument("already open");
    Status s = OpenReportDatabase(where, /*create=*/true, &db_);
    if (!s.ok()) return s;
    writer_ = std::thread([this] { WriterLoop(); });
    return Status::Ok();
}

// The report is copied into the queue, and done later runs on the writer thread. When the store is
// not open or is closing, done runs at once on the caller's thread, outside mu_, and a null ticket
// is returned.
std::shared_ptr<ReportStore::Ticket> ReportStore::Add(const Report& report, Done done) {
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (writer_.joinable() && !closing_) {
            auto ticket = std::make_shared<Ticket>();
            queue_.push_back(Pending{report, std::move(done), ticket});
            wake_.notify_one();
            return ticket;
        }
    }
    done(Status::IOError("the report store is not open"));
    return nullptr;
}

// Blocks until the writer's callback sets the status; outcome stays alive on this stack because
// get waits for it.
Status ReportStore::Add(const Report& report) {
    std::promise<Status> outcome;
    Add(report, [&outcome](const Status& s) { outcome.set_value(s); });
    return outcome.get_future().get();
}

// A second call, such as the destructor's after an explicit Close, returns at the joinable check.
// The maximum grace waits for the drain however long it takes.
void ReportStore::Close(std::chrono::milliseconds grace) {
    std::unique_lock<std::mutex> lock(mu_);
    closing_ = true;
    wake_.notify_one();
    if (!writer_.joinable()) return;
    auto ended = [this] { return writer_done_; };
    if (grace == std::chrono::milliseconds::max()) {
        writer_ended_.wait(lock, ended);
    } else if (!writer_ended_.wait_for(lock, grace, ended)) {
        // The database holds the writer: what it has not stored by now fails.
        abandoned_ = true;
        db_->Interrupt();
    }
    lock.unlock();
    writer_.join();
}

Status ReportStore::List(std::vector<Report>* reports) {
    std::lock_guard<std::mutex> lock(db_mu_);
    if (!db_) return Status::IOError("the report store is not open");
    return db_->List(reports);
}

void ReportStore::WriterLoop() {
    std::vector<Pending> batch;
    std::vector<Report> reports;
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
        // The loop ends only on an empty queue, so everything queued before Close is still written
        // or failed.
        wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
        if (queue_.empty()) break;  // closing, and everything is stored
        batch.clear();
        // Example: with 2,500 reports queued, the batches hold 1,024, then 1,024, then 452.
        while (!queue_.empty() && batch.size() < kMaxBatch) {
            Pending p = std::move(queue_.front());
            queue_.pop_front();
            // A withdrawn report was answered already and is not stored.
            if (p.ticket->Move(Ticket::kTaken)) batch.push_back(std::move(p));
        }
        lock.unlock();
        Status s;
        // Once the store is abandoned, later batches fail without touching the database, but the
        // queue is still drained so queued callbacks get a status.
        if (abandoned_) {
            s = Status::IOError("the report store is closing");
        } else if (!batch.empty()) {
            reports.clear();
            for (const Pending& p : batch) reports.push_back(p.report);
            std::lock_guard<std::mutex> db_lock(db_mu_);
            s = db_->WriteBatch(reports);
        }
        // Callbacks run with neither mu_ nor db_mu_ held, so they may call Add. When every report
        // in a batch was withdrawn, the batch is empty and nothing is written.
        for (Pending& p : batch) p.done(s);
        lock.lock();
    }
    writer_done_ = true;
    writer_ended_.notify_all();
}

}  // namespace service
