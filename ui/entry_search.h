#pragma once

// The password library's search box: the vault's entry search (see
// vault/entry_search.h) and the results still waiting to be shown. UI
// thread only.

#include <cstdint>
#include <vector>

#include "vault/entry_search.h"

namespace ui {

class EntrySearch : public vault::EntrySearch {
  public:
    // Forgets the folded texts and the previous results, and drops the rows
    // still waiting to be shown.
    void Invalidate() {
        vault::EntrySearch::Invalidate();
        pending.rows.clear();
        pending.next = 0;
        ++pending.generation;
    }

    // Results not shown yet: a keystroke shows the first rows at once and
    // the rest in steps on later turns of the loop, so typing never waits
    // for thousands of rows. A new search or fill bumps `generation`, which
    // drops the steps still queued for the old one.
    struct Pending {
        std::vector<const vault::PasswordEntry*> rows;
        size_t next = 0;
        uint64_t generation = 0;
    };
    Pending pending;
};

}  // namespace ui
