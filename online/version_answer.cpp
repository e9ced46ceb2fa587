/*
 * Turns the version service's JSON payload into a VersionAnswer with the jsoncpp reader, and helps
 * use its file entries by joining a download address and reading a hexadecimal checksum.
 * ParseVersionAnswer fills the answer only after the whole payload parses as an object. Members
 * are read through two lenient helpers, so a member of the wrong type gives "" or 0 instead of an
 * exception.
 */
#include "online/version_answer.h"

#include <json/json.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace online {
namespace {

std::string MemberText(const Json::Value& object, const char* name) {
    const Json::Value& v = object[name];
    if (v.isString() || v.isNumeric() || v.isBool()) return v.asString();
    return "";
}

int MemberInt(const Json::Value& object, const char* name) {
    const Json::Value& v = object[name];
    if (v.isInt()) return v.asInt();
    // A number out of int's range, or with a fraction, is cut as C would cut it.
    if (v.isNumeric() && !v.isBool()) {
        double d = v.asDouble();
        // The open bounds accept any double whose truncation fits an int: 2147483647.9 gives
        // 2147483647, while 2147483648.0 falls through to 0. NaN fails both tests and also gives
        // 0.
        if (d > INT_MIN - 1.0 && d < INT_MAX + 1.0) return static_cast<int>(d);
    }
    return 0;
}

}  // namespace

bool ParseVersionAnswer(const std::string& payload, VersionAnswer* answer) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    bool parsed = false;
    try {
        parsed = reader->parse(payload.data(), payload.data() + payload.size(), &root, &errors);
    } catch (const Json::Exception&) {
        return false;  // the reader throws on nesting deeper than its limit
    }
    if (!parsed || !errors.empty() || !root.isObject()) return false;
    answer->status = MemberText(root, "status");
    answer->version = MemberInt(root, "version");
    answer->baseurl = MemberText(root, "baseurl");
    // Cleared first so a reused answer keeps no files from an earlier payload; status, version and
    // baseurl are overwritten anyway.
    answer->files.clear();
    const Json::Value& files = root["files"];
    if (files.isArray()) {
        for (const Json::Value& f : files) {
            if (!f.isObject()) {
                // A non-object element still takes a slot, so each file's index keeps matching its
                // position in the array.
                answer->files.push_back({});
                continue;
            }
            answer->files.push_back(
                {MemberText(f, "name"), MemberText(f, "url"), MemberText(f, "crc32")});
        }
    }
    return true;
}

std::string JoinDownloadUrl(const std::string& baseurl, const std::string& url) {
    std::string base = baseurl;
    if (!base.empty() && base.back() == '/') base.pop_back();
    return base + url;
}

uint32_t ParseHexCrc(const std::string& text) {
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
}

}  // namespace online
