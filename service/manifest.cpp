/*
 * Reads the JSON manifest from disk into a Manifest and rejects any document whose version,
 * baseurl or files have the wrong types. VersionAnswerJson turns a Manifest back into the compact
 * JSON version answer, and UrlPath takes the path out of an address.
 */
#include "service/manifest.h"

#include <json/json.h>

#include <memory>

#include "platform/file_system.h"

namespace service {

using platform::Status;

// *manifest is assigned only after every check has passed, so after a read error or a Corruption
// the caller's manifest keeps its earlier contents. Unknown top-level members and extra members of
// a file entry are ignored.
Status LoadManifest(const std::string& path, Manifest* manifest) {
    std::string text;
    Status s = platform::ReadWholeFile(platform::FileSystem::Default(), path, &text, 1 << 20);
    if (!s.ok()) return s;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    bool parsed = false;
    try {
        parsed = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    } catch (const Json::Exception& e) {
        errors = e.what();  // the reader throws on nesting deeper than its limit
    }
    if (!parsed) return Status::Corruption(path + ": " + errors);
    if (!root.isObject() || !root["version"].isInt() || root["version"].asInt() < 1) {
        return Status::Corruption(path + ": \"version\" must be a positive integer");
    }
    if (!root["baseurl"].isString()) return Status::Corruption(path + ": \"baseurl\" is missing");
    // A missing "files" reads as a null value, which the loop below goes through zero times, so
    // the manifest has no files.
    const Json::Value& files = root["files"];
    if (!files.isNull() && !files.isArray()) {
        return Status::Corruption(path + ": \"files\" must be an array");
    }
    Manifest m;
    m.version = root["version"].asInt();
    m.baseurl = root["baseurl"].asString();
    for (const Json::Value& f : files) {
        if (!f.isObject() || !f["name"].isString() || !f["url"].isString() ||
            !f["crc32"].isString()) {
            return Status::Corruption(path + ": each file needs \"name\", \"url\" and \"crc32\"");
        }
        m.files.push_back({f["name"].asString(), f["url"].asString(), f["crc32"].asString()});
    }
    *manifest = std::move(m);
    return Status::Ok();
}

std::string VersionAnswerJson(const Manifest& manifest) {
    Json::Value root(Json::objectValue);
    root["status"] = "SUCCESS";
    root["version"] = manifest.version;
    root["baseurl"] = manifest.baseurl;
    Json::Value files(Json::arrayValue);
    for (const ManifestFile& f : manifest.files) {
        Json::Value entry(Json::objectValue);
        entry["name"] = f.name;
        entry["url"] = f.url;
        entry["crc32"] = f.crc32;
        files.append(entry);
    }
    root["files"] = files;
    // An empty indentation string makes the writer emit compact output with no indenting.
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, root);
}

std::string UrlPath(const std::string& url) {
    size_t scheme = url.find("://");
    size_t host = scheme == std::string::npos ? 0 : scheme + 3;
    size_t slash = url.find('/', host);
    return slash == std::string::npos ? "" : url.substr(slash);
}

}  // namespace service
