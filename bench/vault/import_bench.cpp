// import_bench DIR   Imports a plain CSV of 10,000 entries in 100 groups into
//                    a new vault (read, plan, apply with its one save);
//                    prints wall seconds, processor seconds and the entries added.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "vault/csv.h"
#include "vault/import_plan.h"
#include "vault/vault.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: import_bench DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // Short fields, so 10,000 entries fit the main index (under 1,024,000 bytes).
    std::string csv = vault::CsvLine({"title", "username", "password", "group"});
    for (int i = 0; i < 10000; ++i)
        csv += vault::CsvLine({"e" + std::to_string(10000 + i), "u" + std::to_string(i),
                               "p" + std::to_string(i * 7919),
                               "Work/g" + std::to_string(i % 100)});
    vault::Vault v;
    if (!v.Create(dir + "/bench.kdx", "password1") || !v.Load()) {
        std::fprintf(stderr, "%s\n", v.last_error().ToString().c_str());
        return 1;
    }
    const std::clock_t cpu = std::clock();
    const auto wall = std::chrono::steady_clock::now();
    vault::ImportSource source;
    vault::ImportPlan plan;
    vault::ImportResult result;
    platform::Status s = vault::ReadImportSource(csv, vault::ImportFormat::kAuto, &source);
    if (s.ok()) s = vault::PlanImport(&v, source, vault::kPasswordRootId, &plan);
    if (s.ok()) s = vault::ApplyImport(&v, plan, &result);
    if (s.ok()) s = v.SyncFile();
    const double wall_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    if (!s.ok()) {
        std::fprintf(stderr, "%s\n", s.ToString().c_str());
        return 1;
    }
    std::printf("%.3f %.3f %d\n", wall_s, static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC,
                result.entriesAdded);
    return 0;
}
