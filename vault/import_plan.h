#pragma once

// Bringing read exports (vault/import_sources.h) into a vault: first a plan
// that says what an import will do (groups to create, entries to add,
// entries skipped as already present, entries that cannot be stored), shown
// before anything is saved; then applying the plan with one save of the
// index, all or none.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"
#include "vault/import_sources.h"

namespace vault {

class Vault;

struct ImportPlan {
    int32_t targetGroup = 0;
    // Groups to create, as paths of names under the target group, each
    // after its parent. A path whose groups partly exist lists only the
    // missing tail (its head is an existing group's path).
    std::vector<std::vector<std::string>> newGroups;
    // Entries to add, in the source's order; their group paths are under
    // the target group.
    std::vector<ImportedEntry> entries;
    // Entries left out because the target already holds an equal one (same
    // group, title, user name, address and password). Equal entries within
    // the source are all added: the source may hold them on purpose.
    int skippedEqual = 0;
    // The source's unreadable rows, then the entries that cannot be stored
    // (a field over the format's limits, text the vault's encoding lacks),
    // in line order.
    std::vector<ImportProblem> problems;
};

// Plans the import of `source` under the password-library group
// `targetGroup` (kPasswordRootId for the top). Reads the vault only.
// InvalidArgument when the target is not a group of the password library,
// or when the vault is not open.
platform::Status PlanImport(Vault* vault, const ImportSource& source, int32_t targetGroup,
                            ImportPlan* plan);

struct ImportResult {
    int groupsAdded = 0;
    int entriesAdded = 0;
};

// Creates the plan's groups and adds its entries, then writes the index
// once. On any failure (a record that cannot be added, an index too large,
// the write) nothing is kept: the vault is as it was on disk and in memory
// (except that group ids handed out are not handed out again), and the
// reason is returned. Called outside a batch (Vault::DeferIndexSaves); index
// saves are not deferred afterwards.
platform::Status ApplyImport(Vault* vault, const ImportPlan& plan, ImportResult* result);

}  // namespace vault
