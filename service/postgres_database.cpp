#include "service/postgres_database.h"

#include <libpq-fe.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <vector>

namespace service {

using platform::Status;

namespace {

// The text of a PostgreSQL result or connection error, on one line.
std::string OneLine(const char* message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    for (char& c : text) {
        if (c == '\n') c = ' ';
    }
    return text;
}

int64_t ToInt(const char* text) {
    int64_t value = 0;
    std::from_chars(text, text + std::char_traits<char>::length(text), value);
    return value;
}

const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS reports ("
    " id BIGSERIAL PRIMARY KEY, uuid TEXT NOT NULL, softid BIGINT NOT NULL,"
    " version BIGINT NOT NULL, type BIGINT NOT NULL, detail BIGINT NOT NULL,"
    " time TEXT NOT NULL, peer TEXT NOT NULL)";

// How long the service waits for PostgreSQL: to connect, and for one
// statement. A server that is stopped or unreachable fails the batch after
// this; its reports are answered FAILED and the client sends them again.
constexpr auto kConnectTimeout = std::chrono::seconds(5);
constexpr auto kStatementTimeout = std::chrono::seconds(5);

class PostgresDatabase : public ReportDatabase {
  public:
    PostgresDatabase() : interrupt_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~PostgresDatabase() override {
        if (conn_) PQfinish(conn_);
        if (interrupt_ >= 0) ::close(interrupt_);
    }

    Status Open(const std::string& url, bool create) {
        url_ = url;
        Status s = Connect();
        if (!s.ok()) return s;
        // Several services may make the table at the same moment; the ones
        // that lose that race find it made by the winner below.
        Status made = create ? Exec(kSchema, "create table")
                             : Status::NotFound("the database holds no report table");
        PGresult* res = nullptr;
        s = Run("SELECT to_regclass('reports') IS NOT NULL", {}, &res);
        bool has_table = s.ok() && PQresultStatus(res) == PGRES_TUPLES_OK &&
                         PQntuples(res) == 1 && std::string(PQgetvalue(res, 0, 0)) == "t";
        PQclear(res);
        if (!s.ok()) return s;
        if (!has_table) return made;
        return Status::Ok();
    }

    // One INSERT of every row, with bound parameters: atomic on its own.
    Status WriteBatch(const std::vector<Report>& batch) override {
        if (batch.empty()) return Status::Ok();
        std::string sql =
            "INSERT INTO reports (uuid, softid, version, type, detail, time, peer)"
            " VALUES ";
        std::vector<std::string> values;
        values.reserve(batch.size() * 6);
        for (size_t i = 0; i < batch.size(); ++i) {
            const Report& r = batch[i];
            auto p = [&](int k) { return "$" + std::to_string(i * 6 + k); };
            sql += (i ? ", (" : "(") + p(1) + ", " + p(2) + "::bigint, " + p(3) + "::bigint, " +
                   p(4) + "::bigint, " + p(5) +
                   "::bigint, to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS'), " + p(6) +
                   ")";
            values.push_back(r.uuid);
            values.push_back(std::to_string(r.softid));
            values.push_back(std::to_string(r.version));
            values.push_back(std::to_string(r.type));
            values.push_back(std::to_string(r.detail));
            values.push_back(r.peer);
        }
        return Exec(sql, "insert", values);
    }

    Status List(std::vector<Report>* reports) override {
        reports->clear();
        PGresult* res = nullptr;
        Status s = Run(
            "SELECT id, uuid, softid, version, type, detail, time, peer FROM reports ORDER BY id",
            {}, &res);
        if (s.ok() && PQresultStatus(res) != PGRES_TUPLES_OK) {
            s = Status::IOError("select: " + OneLine(PQresultErrorMessage(res)));
        }
        if (!s.ok()) {
            PQclear(res);
            return s;
        }
        for (int row = 0; row < PQntuples(res); ++row) {
            auto text = [&](int col) {
                return std::string(PQgetvalue(res, row, col),
                                   static_cast<size_t>(PQgetlength(res, row, col)));
            };
            Report r;
            r.id = ToInt(PQgetvalue(res, row, 0));
            r.uuid = text(1);
            r.softid = ToInt(PQgetvalue(res, row, 2));
            r.version = ToInt(PQgetvalue(res, row, 3));
            r.type = ToInt(PQgetvalue(res, row, 4));
            r.detail = ToInt(PQgetvalue(res, row, 5));
            r.time = text(6);
            r.peer = text(7);
            reports->push_back(std::move(r));
        }
        PQclear(res);
        return Status::Ok();
    }

    void Interrupt() override {
        uint64_t one = 1;
        if (::write(interrupt_, &one, sizeof(one)) < 0) {
            // The counter is already set: the interrupt stands.
        }
    }

  private:
    using Deadline = std::chrono::steady_clock::time_point;

    bool Interrupted() const {
        pollfd p{interrupt_, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }

    // Waits until the connection's socket can be read (or written), the
    // interrupt is set or `deadline` passes.
    Status Await(bool write, Deadline deadline, const std::string& what) {
        pollfd fds[2] = {{PQsocket(conn_), static_cast<short>(write ? POLLOUT : POLLIN), 0},
                         {interrupt_, POLLIN, 0}};
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return Status::IOError(what + ": PostgreSQL did not answer in time");
            int n = ::poll(fds, 2, static_cast<int>(std::min<int64_t>(left.count() + 1, 60000)));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return Status::IOError(what + ": poll failed");
            if (fds[1].revents) return Status::IOError(what + ": interrupted");
            if (fds[0].revents) return Status::Ok();
        }
    }

    // A new connection, every step of it bounded by kConnectTimeout and the
    // interrupt. Time-outs the address sets itself take precedence over
    // these defaults; TCP keepalives find a server that vanished while idle.
    Status Connect() {
        if (conn_) PQfinish(conn_);
        conn_ = nullptr;
        if (Interrupted()) return Status::IOError("connect: interrupted");
        const char* keys[] = {"connect_timeout",   "keepalives",       "keepalives_idle",
                              "keepalives_interval", "keepalives_count", "tcp_user_timeout",
                              "dbname",            nullptr};
        const char* values[] = {"5", "1", "30", "10", "3", "10000", url_.c_str(), nullptr};
        conn_ = PQconnectStartParams(keys, values, /*expand_dbname=*/1);
        if (!conn_) return Status::IOError("cannot connect to PostgreSQL: out of memory");
        Deadline deadline = std::chrono::steady_clock::now() + kConnectTimeout;
        PostgresPollingStatusType poll = PGRES_POLLING_WRITING;
        Status s;
        while (PQstatus(conn_) != CONNECTION_BAD && poll != PGRES_POLLING_OK &&
               poll != PGRES_POLLING_FAILED && s.ok()) {
            s = Await(poll == PGRES_POLLING_WRITING, deadline, "connect");
            if (s.ok()) poll = PQconnectPoll(conn_);
        }
        if (s.ok() && PQstatus(conn_) != CONNECTION_OK) {
            s = Status::IOError("cannot connect to PostgreSQL: " + OneLine(PQerrorMessage(conn_)));
        }
        if (!s.ok()) {
            PQfinish(conn_);
            conn_ = nullptr;
            return s;
        }
        // "relation already exists, skipping" and the like are not for the log.
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
        PQsetnonblocking(conn_, 1);
        // The server's own limit, for a statement that waits there (a lock).
        return Exec("SET statement_timeout = " +
                        std::to_string(std::chrono::milliseconds(kStatementTimeout).count()),
                    "set time-out");
    }

    // Sends `sql` with `params` and collects its last result into *result,
    // within kStatementTimeout. On a time-out, an interrupt or a broken
    // connection the connection is dropped; the next call makes a new one.
    Status Run(const std::string& sql, const std::vector<std::string>& params,
               PGresult** result) {
        *result = nullptr;
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            Status s = Connect();
            if (!s.ok()) return s;
        }
        std::vector<const char*> p;
        p.reserve(params.size());
        for (const std::string& v : params) p.push_back(v.c_str());
        Deadline deadline = std::chrono::steady_clock::now() + kStatementTimeout;
        Status s;
        if (!PQsendQueryParams(conn_, sql.c_str(), static_cast<int>(p.size()), nullptr, p.data(),
                               nullptr, nullptr, 0)) {
            s = Status::IOError("send: " + OneLine(PQerrorMessage(conn_)));
        }
        for (int f; s.ok() && (f = PQflush(conn_)) != 0;) {
            s = f < 0 ? Status::IOError("send: " + OneLine(PQerrorMessage(conn_)))
                      : Await(true, deadline, "send");
        }
        while (s.ok()) {
            if (!PQconsumeInput(conn_)) {
                s = Status::IOError("receive: " + OneLine(PQerrorMessage(conn_)));
            } else if (PQisBusy(conn_)) {
                s = Await(false, deadline, "receive");
            } else if (PGresult* r = PQgetResult(conn_)) {
                PQclear(*result);
                *result = r;
            } else {
                break;  // every result is in
            }
        }
        if (!s.ok()) {
            PQclear(*result);
            *result = nullptr;
            PQfinish(conn_);
            conn_ = nullptr;
        }
        return s;
    }

    Status Exec(const std::string& sql, const std::string& what,
                const std::vector<std::string>& params = {}) {
        PGresult* res = nullptr;
        Status s = Run(sql, params, &res);
        if (s.ok() && PQresultStatus(res) != PGRES_COMMAND_OK) {
            s = Status::IOError(what + ": " + OneLine(PQresultErrorMessage(res)));
        } else if (!s.ok()) {
            s = Status::IOError(what + ": " + s.message());
        }
        PQclear(res);
        return s;
    }

    std::string url_;
    PGconn* conn_ = nullptr;
    int interrupt_ = -1;  // eventfd, readable once Interrupt was called
};

}  // namespace

Status OpenPostgresDatabase(const std::string& url, bool create,
                            std::unique_ptr<ReportDatabase>* db) {
    auto pg = std::make_unique<PostgresDatabase>();
    Status s = pg->Open(url, create);
    if (s.ok()) *db = std::move(pg);
    return s;
}

}  // namespace service
