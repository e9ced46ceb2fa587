#include "cli/json_out.h"

#include <iostream>
#include <memory>

#include "cli/text_out.h"

namespace cli {
namespace {

// Every text in `value` made valid UTF-8, so the output is valid JSON
// whatever bytes a damaged vault holds.
void MakeValidUtf8(Json::Value* value) {
    if (value->isString()) {
        *value = ValidUtf8(value->asString());
    } else if (value->isArray()) {
        for (Json::Value& item : *value) MakeValidUtf8(&item);
    } else if (value->isObject()) {
        for (const std::string& key : value->getMemberNames()) MakeValidUtf8(&(*value)[key]);
    }
}

}  // namespace

void PrintJson(Json::Value value) {
    MakeValidUtf8(&value);
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    builder["emitUTF8"] = true;
    std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
    writer->write(value, &std::cout);
    std::cout << "\n";
}

}  // namespace cli
