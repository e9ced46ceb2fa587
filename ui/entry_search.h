#pragma once

// The password library's search box: the vault's entry search (see
// vault/entry_search.h), whose results the list model shows at once. UI
// thread only.

#include "vault/entry_search.h"

namespace ui {

class EntrySearch : public vault::EntrySearch {};

}  // namespace ui
