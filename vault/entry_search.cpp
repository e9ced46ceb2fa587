/*
 * Finds vault entries whose title, decrypted user name, address and note contain every
 * blank-separated query word, ignoring case. Build folds those four texts of each entry into one
 * string, and Find runs it lazily. The strings, the last folded query and its hit indexes persist
 * between calls, so Invalidate must run whenever entries change. A query that extends the previous
 * one is tested only against the previous hits.
 */
#include "vault/entry_search.h"

#include <algorithm>

#include "platform/case_fold.h"
#include "vault/stored_text.h"

namespace vault {

namespace {

// Splits at spaces and tabs only and drops empty runs: " ab  c" gives "ab" and "c", while an
// all-blank query gives no words.
std::vector<std::string> Words(const std::string& folded) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < folded.size()) {
        size_t begin = folded.find_first_not_of(" \t", i);
        if (begin == std::string::npos) break;
        size_t end = folded.find_first_of(" \t", begin);
        if (end == std::string::npos) end = folded.size();
        words.push_back(folded.substr(begin, end - begin));
        i = end;
    }
    return words;
}

bool Matches(const std::string& haystack, const std::vector<std::string>& words) {
    for (const std::string& w : words) {
        if (haystack.find(w) == std::string::npos) return false;
    }
    // With no words, every entry matches.
    return true;
}

}  // namespace

void EntrySearch::Invalidate() {
    std::for_each(items_.begin(), items_.end(), [](Item& item) {
        // The folded texts hold decrypted user names, so they are zeroed before they are freed.
        std::fill(item.folded.begin(), item.folded.end(), '\0');
    });
    items_.clear();
    built_ = false;
    lastQuery_.clear();
    lastHits_.clear();
}

void EntrySearch::Build(Vault& vault) {
    items_.clear();
    items_.reserve(vault.entries().size());
    std::string text;
    for (const PasswordEntry& e : vault.entries()) {
        Item item{&e, std::string()};
        // Field 0 is the title, 1 the encrypted user name, 2 the address and 3 the note; the '\n'
        // after each keeps a word without '\n' from matching across two fields.
        for (int field = 0; field < 4; ++field) {
            text.clear();
            if (field == 1) {
                if (!e.userName.empty()) vault.DecryptField(e.userName, &text);
            } else {
                DecodeText(field == 0 ? e.title : field == 2 ? e.address : e.note, &text);
            }
            item.folded += platform::FoldCase(text);
            item.folded += '\n';
        }
        std::fill(text.begin(), text.end(), '\0');
        items_.push_back(std::move(item));
    }
    built_ = true;
}

std::vector<const PasswordEntry*> EntrySearch::Find(Vault& vault,
                                                           const std::string& query) {
    if (!built_) Build(vault);
    const std::string folded = platform::FoldCase(query);
    const std::vector<std::string> words = Words(folded);
    std::vector<size_t> hits;
    // Typing on narrows the previous results: every new word list that
    // extends the old query can only match fewer entries.
    const bool narrowing = !lastQuery_.empty() && folded.compare(0, lastQuery_.size(), lastQuery_) == 0;
    if (narrowing) {
        for (size_t i : lastHits_) {
            if (Matches(items_[i].folded, words)) hits.push_back(i);
        }
    } else {
        for (size_t i = 0; i < items_.size(); ++i) {
            if (Matches(items_[i].folded, words)) hits.push_back(i);
        }
    }
    lastQuery_ = folded;
    lastHits_ = hits;
    std::vector<const PasswordEntry*> result;
    result.reserve(hits.size());
    for (size_t i : hits) result.push_back(items_[i].entry);
    return result;
}

}  // namespace vault
