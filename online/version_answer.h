#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace online {

// The service's answer to the version query, e.g.
//   {"status":"SUCCESS","version":101,"baseurl":"http://host/files/",
//    "files":[{"name":"Renewer.exe","url":"Renewer","crc32":"1a2b3c4d"}]}
// Members are read leniently: a missing member is "" or 0; a number or a
// boolean wanted as text reads as its text, an object or array as ""; a
// non-number wanted as integer reads as 0; "files" that is not an array holds
// no element.
struct VersionFile {
    std::string name;
    std::string url;
    std::string crc32;  // hexadecimal text
};

struct VersionAnswer {
    std::string status;
    int version = 0;
    std::string baseurl;
    std::vector<VersionFile> files;
};

// Parses `payload` as a JSON object. False when it is not valid JSON, the
// reader reports any error, or the top level is not an object.
bool ParseVersionAnswer(const std::string& payload, VersionAnswer* answer);

// The file's address: `baseurl` without one trailing "/", then `url`.
std::string JoinDownloadUrl(const std::string& baseurl, const std::string& url);

// An unsigned hexadecimal number with an optional "0x", read up to the first
// character that is not a hexadecimal digit; 0 when there is no number.
uint32_t ParseHexCrc(const std::string& text);

}  // namespace online
