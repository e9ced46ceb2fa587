/*
 * Formats and sends usage reports. SendUsageReport, or a thread from StartUsageReport, sends the
 * report path scrambled and does not check what the answer says. Nothing is sent when reports are
 * off or the path does not fit.
 */
#include "online/usage_report.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <system_error>

namespace online {

int UsageReportDetail(int stored_files, int password_entries) {
    // Computed wide so a huge vault gives the largest figure, not an overflow.
    int64_t detail = int64_t{stored_files} * 10000 + password_entries;
    // E.g. 3 files and 42 entries give 30042; larger totals stop at INT_MAX.
    return detail > INT_MAX ? INT_MAX : static_cast<int>(detail);
}

std::string FormatReportPath(const OnlineContext& context, int type, int detail) {
    char path[kMaxPathLength];
    int n = std::snprintf(path, sizeof(path),
                          "/client/reportlog?uuid=%s&softid=%d&version=%d&type=%d&detail=%d",
                          context.uuid.c_str(), context.softid, context.version, type, detail);
    // A failed or truncated format gives "", which SendUsageReport takes as nothing to send.
    return n > 0 && static_cast<size_t>(n) < sizeof(path) ? path : "";
}

int SendUsageReport(const OnlineContext& context, int type, int detail) {
    if (!context.reports) return 0;
    std::string path = FormatReportPath(context, type, detail);
    if (path.empty()) return 0;
    return SendRequest(context.client, Scramble, path, nullptr);
}

void UsageReportThread(OnlineContext context, int type, int detail) {
    SendUsageReport(context, type, detail);
}

std::thread StartUsageReport(const OnlineContext& context, int type, int detail) {
    // An empty std::thread means no report; a returned thread must be joined or detached.
    if (!context.reports) return std::thread();
    try {
        return std::thread(UsageReportThread, context, type, detail);
    } catch (const std::system_error&) {
        return std::thread();
    }
}

}  // namespace online
