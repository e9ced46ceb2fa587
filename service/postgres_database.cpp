#include "service/postgres_database.h"

#include <libpq-fe.h>

#include <charconv>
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

class PostgresDatabase : public ReportDatabase {
  public:
    ~PostgresDatabase() override { PQfinish(conn_); }

    Status Open(const std::string& url, bool create) {
        conn_ = PQconnectdb(url.c_str());
        if (PQstatus(conn_) != CONNECTION_OK) {
            return Status::IOError("cannot connect to PostgreSQL: " +
                                   OneLine(PQerrorMessage(conn_)));
        }
        // "relation already exists, skipping" and the like are not for the log.
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
        // Several services may make the table at the same moment; the ones
        // that lose that race find it made by the winner below.
        Status made = create ? Exec(kSchema, "create table")
                             : Status::NotFound("the database holds no report table");
        PGresult* res = PQexec(conn_, "SELECT to_regclass('reports') IS NOT NULL");
        bool has_table = PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 1 &&
                         std::string(PQgetvalue(res, 0, 0)) == "t";
        PQclear(res);
        if (!has_table) return made;
        return Status::Ok();
    }

    // One INSERT of every row, with bound parameters: atomic on its own.
    Status WriteBatch(const std::vector<Report>& batch) override {
        if (batch.empty()) return Status::Ok();
        if (PQstatus(conn_) != CONNECTION_OK) PQreset(conn_);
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
        std::vector<const char*> params;
        params.reserve(values.size());
        for (const std::string& v : values) params.push_back(v.c_str());
        PGresult* res = PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr,
                                     params.data(), nullptr, nullptr, 0);
        Status s = PQresultStatus(res) == PGRES_COMMAND_OK
                       ? Status::Ok()
                       : Status::IOError("insert: " + OneLine(PQresultErrorMessage(res)));
        PQclear(res);
        return s;
    }

    Status List(std::vector<Report>* reports) override {
        reports->clear();
        PGresult* res = PQexec(conn_,
                               "SELECT id, uuid, softid, version, type, detail, time, peer"
                               " FROM reports ORDER BY id");
        if (PQresultStatus(res) != PGRES_TUPLES_OK) {
            Status s = Status::IOError("select: " + OneLine(PQresultErrorMessage(res)));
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

  private:
    Status Exec(const char* sql, const std::string& what) {
        PGresult* res = PQexec(conn_, sql);
        Status s = PQresultStatus(res) == PGRES_COMMAND_OK
                       ? Status::Ok()
                       : Status::IOError(what + ": " + OneLine(PQresultErrorMessage(res)));
        PQclear(res);
        return s;
    }

    PGconn* conn_ = nullptr;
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
