#pragma once

// The search over the password library: which entries of the whole vault,
// every group, match what the user typed. An entry matches when each word of
// the query (split at blanks) occurs in its title, user name, address or
// note, ignoring case (of every script; Chinese matches as typed). Passwords
// are never searched. The windows and corvex-cli both search with this.
//
// The case-folded texts are kept between queries; Invalidate() whenever
// entries change. One thread at a time.

#include <string>
#include <vector>

#include "vault/vault.h"

namespace vault {

class EntrySearch {
  public:
    // The matching entries in vault order. A query that only adds to the
    // previous one looks only among the previous results.
    std::vector<const PasswordEntry*> Find(Vault& vault, const std::string& query);
    // Folds the texts now (Find would on its first call).
    void Prepare(Vault& vault) {
        if (!built_) Build(vault);
    }
    // Forgets (and wipes) the folded texts and the previous results.
    void Invalidate();

  private:
    struct Item {
        const PasswordEntry* entry;
        std::string folded;  // title, user name, address, note, each ended by '\n'
    };
    void Build(Vault& vault);

    std::vector<Item> items_;
    bool built_ = false;
    std::string lastQuery_;         // folded
    std::vector<size_t> lastHits_;  // indexes into items_
};

}  // namespace vault
