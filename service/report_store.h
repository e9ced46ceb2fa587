#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/status.h"

struct sqlite3;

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

// The reports, in an SQLite database file (created with its table when
// missing). Every statement binds its values. Safe for several threads.
class ReportStore {
  public:
    ReportStore() = default;
    ~ReportStore();
    ReportStore(const ReportStore&) = delete;
    ReportStore& operator=(const ReportStore&) = delete;

    platform::Status Open(const std::string& path);
    // Records `report` (its id and time are set here).
    platform::Status Add(const Report& report);
    // All reports in the order they arrived.
    platform::Status List(std::vector<Report>* reports);

  private:
    platform::Status Error(const std::string& what);
    std::mutex mu_;
    sqlite3* db_ = nullptr;
};

}  // namespace service
