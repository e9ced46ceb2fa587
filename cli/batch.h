#pragma once

// The lines of `corvex-cli batch`, applied one at a time to an open vault.
// Each line is one JSON object:
//   {"op":"add-entry","group":ID,"title":T,"user":U,"password":P,"address":A,"note":N}
//   {"op":"edit-entry","index":I, any of the five fields}
//   {"op":"rm-entry","index":I}
//   {"op":"add-group","parent":ID,"name":NAME}
//   {"op":"mv-entry","index":I,"group":ID}
// Indexes count the entry list as the lines before have left it, as if each
// line were its own command. The caller defers the vault's index saves and
// saves once when every line was applied.

#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "vault/vault.h"

namespace cli {

class BatchLines {
  public:
    explicit BatchLines(vault::Vault& v);
    ~BatchLines();

    // Applies one line of text. True with *result (what the line did, as
    // JSON) or false with *error (why the line cannot be applied; the
    // vault's memory may then hold part of the batch, never saved).
    bool Apply(const std::string& text, Json::Value* result, std::string* error);

  private:
    struct State;
    std::unique_ptr<State> state_;
    std::unique_ptr<Json::CharReader> reader_;
};

}  // namespace cli
