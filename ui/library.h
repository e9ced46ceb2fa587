#pragma once

// The two libraries of a vault and the root group each one hangs from.

#include <cstdint>

#include "vault/vault.h"

namespace ui {

enum class Library { kPasswords, kFiles };

// The root group of a library (it has no tree node; the library's switch stands for it).
constexpr int32_t RootGroupId(Library library) {
    return library == Library::kPasswords ? vault::kPasswordRootId : vault::kFileRootId;
}

}  // namespace ui
