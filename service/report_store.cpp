#include "service/report_store.h"

#include <sqlite3.h>

namespace service {

using platform::Status;

ReportStore::~ReportStore() { sqlite3_close(db_); }

Status ReportStore::Error(const std::string& what) {
    return Status::IOError(what + ": " + (db_ ? sqlite3_errmsg(db_) : "no database"));
}

Status ReportStore::Open(const std::string& path) {
    std::lock_guard<std::mutex> lock(mu_);
    if (db_) return Status::InvalidArgument("already open");
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        Status s = Error("open " + path);
        sqlite3_close(db_);
        db_ = nullptr;
        return s;
    }
    sqlite3_busy_timeout(db_, 5000);
    const char* schema =
        "CREATE TABLE IF NOT EXISTS reports ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT, uuid TEXT NOT NULL, softid INTEGER NOT NULL,"
        " version INTEGER NOT NULL, type INTEGER NOT NULL, detail INTEGER NOT NULL,"
        " time TEXT NOT NULL, peer TEXT NOT NULL)";
    if (sqlite3_exec(db_, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return Error("create table");
    }
    return Status::Ok();
}

Status ReportStore::Add(const Report& r) {
    std::lock_guard<std::mutex> lock(mu_);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "INSERT INTO reports (uuid, softid, version, type, detail, time, peer)"
                           " VALUES (?1, ?2, ?3, ?4, ?5, datetime('now'), ?6)",
                           -1, &stmt, nullptr) != SQLITE_OK) {
        return Error("prepare insert");
    }
    sqlite3_bind_text(stmt, 1, r.uuid.data(), static_cast<int>(r.uuid.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 2, r.softid);
    sqlite3_bind_int64(stmt, 3, r.version);
    sqlite3_bind_int64(stmt, 4, r.type);
    sqlite3_bind_int64(stmt, 5, r.detail);
    sqlite3_bind_text(stmt, 6, r.peer.data(), static_cast<int>(r.peer.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? Status::Ok() : Error("insert");
}

Status ReportStore::List(std::vector<Report>* reports) {
    std::lock_guard<std::mutex> lock(mu_);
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
    return rc == SQLITE_DONE ? Status::Ok() : Error("select");
}

}  // namespace service
