/*
 * Finds and removes preview folders left by runs that died, and keeps this run's own preview
 * folders until they are removed. Each folder name is the stem, the owning process id and a dash.
 * PreviewPrefix builds that prefix for this process, and OwnerOf reads the id back out.
 * RemoveStalePreviews deletes the folders whose owner is gone. PreviewFolders records the paths
 * this run made until RemoveAll deletes them.
 */
#include "ui/previews.h"

#include <cstdlib>

#include "platform/directory.h"
#include "platform/file_system.h"
#include "platform/process.h"

namespace ui {

namespace {

constexpr char kPreviewStem[] = "corvex-preview-";

// The process id in a preview folder's name, or 0.
int OwnerOf(const std::string& name) {
    std::string stem = kPreviewStem;
    if (name.compare(0, stem.size(), stem) != 0) return 0;
    size_t start = stem.size();
    size_t end = name.find('-', start);
    // An empty id, or one longer than nine digits, gives 0. Nine digits are at most 999,999,999,
    // which is below 2^31 - 1, so the sum below cannot overflow an int.
    if (end == std::string::npos || end == start || end - start > 9) return 0;
    int pid = 0;
    for (size_t i = start; i < end; ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

}  // namespace

std::string PreviewPrefix() {
    return kPreviewStem + std::to_string(platform::CurrentProcessId()) + "-";
}

void RemoveStalePreviews(const std::string& tempDir) {
    platform::FileSystem* fs = platform::FileSystem::Default();
    std::vector<std::string> names;
    if (!fs->ListDirectory(tempDir, &names).ok()) return;
    int self = platform::CurrentProcessId();
    std::string dir = tempDir;
    // The listing gives bare names, so a separator is added once, unless the path already ends
    // with one.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    for (const std::string& name : names) {
        int pid = OwnerOf(name);
        if (pid == 0) continue;
        // This process has made no preview yet, so a folder with its id is
        // from a dead run whose id was reused.
        if (pid != self && platform::ProcessExists(pid)) continue;
        platform::FileInfo info;
        // Only directories are removed: a plain file with a matching name is skipped, and so is a
        // name whose Stat fails.
        if (!fs->Stat(dir + name, &info).ok() || !info.is_directory) continue;
        platform::RemoveTree(dir + name);
    }
}

void PreviewFolders::Add(const std::string& folder) {
    std::string f = folder;
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    if (!f.empty()) folders_.push_back(f);
}

void PreviewFolders::RemoveAll() {
    for (const std::string& f : folders_) platform::RemoveTree(f);
    folders_.clear();
}

}  // namespace ui
