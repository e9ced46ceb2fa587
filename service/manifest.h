#pragma once

#include <string>
#include <vector>

#include "platform/status.h"

namespace service {

// What the maker publishes: the newest version and its files. Kept as a JSON
// file the maker edits:
//   {"version":101,"baseurl":"http://127.0.0.1:8080/files/",
//    "files":[{"name":"Renewer.exe","url":"Renewer","crc32":"1a2b3c4d"}]}
struct ManifestFile {
    std::string name;
    std::string url;
    std::string crc32;  // hexadecimal text, as the client expects it
};

struct Manifest {
    int version = 0;
    std::string baseurl;
    std::vector<ManifestFile> files;
};

// Reads and checks a manifest file: "version" must be a positive integer,
// "baseurl" a string, "files" (optional) an array of objects with string
// members "name", "url" and "crc32".
platform::Status LoadManifest(const std::string& path, Manifest* manifest);

// The version answer: {"status":"SUCCESS","version":…,"baseurl":…,"files":[…]}.
std::string VersionAnswerJson(const Manifest& manifest);

// The path part of an http address ("http://h:1/a/b/" gives "/a/b/"), or ""
// when it has none.
std::string UrlPath(const std::string& url);

}  // namespace service
