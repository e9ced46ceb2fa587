#pragma once

#include <string>
#include <thread>

#include "online/online_context.h"

namespace online {

// Report types and the uninstaller's details.
constexpr int kReportUsage = 6;  // detail: stored files × 10,000 + password entries
constexpr int kReportUninstall = 2;
constexpr int kUninstallDone = 165;
constexpr int kUninstallBackupFailed = 133;
constexpr int kUninstallDeleteFailed = 134;

// The detail of a usage report: stored files × 10,000 + password entries,
// at most INT_MAX.
int UsageReportDetail(int stored_files, int password_entries);

// "/client/reportlog?uuid=%s&softid=%d&version=%d&type=%d&detail=%d".
std::string FormatReportPath(const OnlineContext& context, int type, int detail);

// Sends one usage report (flags Scramble, answer not read). 1 when the
// service answered with HTTP 200; 0 without sending anything when the
// context has reports turned off.
int SendUsageReport(const OnlineContext& context, int type, int detail);

// The report thread's routine: one report, result ignored.
void UsageReportThread(OnlineContext context, int type, int detail);

// Starts UsageReportThread on a thread of its own; the caller joins it (the
// closing main window) or detaches it (a vault just opened). When no thread
// can be made, or reports are turned off, the report is dropped (reports
// never retry) and the returned thread is empty (not joinable).
std::thread StartUsageReport(const OnlineContext& context, int type, int detail);

}  // namespace online
