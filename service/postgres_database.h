#pragma once

#include <memory>
#include <string>

#include "platform/status.h"
#include "service/report_store.h"

namespace service {

// The reports in a PostgreSQL database reached by the libpq address `url`
// ("postgresql://user@host/db…"): the same table as in SQLite, so several
// services behind a load balancer can share one database. With `create` the
// table is made when missing; without it a missing table is an error.
platform::Status OpenPostgresDatabase(const std::string& url, bool create,
                                      std::unique_ptr<ReportDatabase>* db);

}  // namespace service
