#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/status.h"
#include "service/service_key.h"

namespace service {

// The answer to any request that cannot be unpacked or checked; plain text,
// not a packet.
constexpr char kFailedAnswer[] = "{\"status\":\"FAILED\"}";

// Longest `v_` value accepted; a client's URL is shorter than 5,124 bytes.
constexpr size_t kMaxRequestValue = 8192;

// A client's request after unpacking: the packet's flags and its text, e.g.
// "softid=105&version=100&type=1&nonce=1234567890", split at "&" and "=".
struct ServiceRequest {
    uint32_t flags = 0;
    std::string text;
    std::vector<std::pair<std::string, std::string>> params;
    std::string nonce;  // the last "nonce" parameter

    // The first parameter called `name`, or "".
    std::string Param(std::string_view name) const;
};

// Unpacks the `v_` value of a request (its Base64 text, already URL-decoded):
// decodes it, opens the sealed checksum with `key`, unscrambles the text and
// checks its CRC. Refuses (Corruption or InvalidArgument) an oversized value,
// bad Base64, a short packet, a block that does not open, a wrong CRC, a zero
// byte, and a nonce that is missing or not 1 to 49 digits (with an optional
// leading "-"). Safe on any bytes.
platform::Status DecodeRequest(std::string_view value, const ServiceKey& key,
                               ServiceRequest* request);

// The Base64 answer packet: `json` followed by {"nonce":"<nonce>"}, packed
// with `flags` (with SealedChecksum the CRC is signed with `key`). Returns ""
// when signing fails.
std::string EncodeAnswer(uint32_t flags, std::string_view json, const std::string& nonce,
                         const ServiceKey& key);

}  // namespace service
