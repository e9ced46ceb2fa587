#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "online/packet.h"

namespace online {

// Transfer time-outs (connect and total, milliseconds) of the two programs.
constexpr long kApplicationTimeoutMs = 1'500'000;
constexpr long kUninstallerTimeoutMs = 10'000;

// Limits of a request: the path (with its query) stays below 1,024
// characters, the relative and the full URL below 5,124.
constexpr size_t kMaxPathLength = 1024;
constexpr size_t kMaxUrlLength = 5124;

// One client of the web service: its base address, its time-out and the
// certificates it trusts. Read-only while requests run, so one client may
// serve several threads at once.
struct RequestClient {
    RequestClient() = default;
    RequestClient(std::string base, long timeout = kApplicationTimeoutMs, std::string ca = "")
        : base_url(std::move(base)), timeout_ms(timeout), ca_file(std::move(ca)) {}

    // "http://host[:port]" or "https://host[:port]" of the service, no
    // trailing slash, at most 255 characters.
    std::string base_url;
    long timeout_ms = kApplicationTimeoutMs;
    // A PEM file of certificate authorities to trust for "https://" instead of
    // the system's; empty (always, outside tests) means the system's store.
    // The certificate and the host name are verified either way.
    std::string ca_file;
};

// The functions below answer 1 for success and 0 for failure, and say
// nothing else: the callers only go on or stop.

// One whole exchange: makes a fresh nonce, builds the URL, GETs it, and
// writes the raw answer to standard output as a diagnostic. With `payload`
// null the answer is not checked and any HTTP 200 answer is success;
// otherwise the answer must pass CheckResponse and its payload is stored.
// `path` is the service page with its query, e.g.
// "/client/queryversion?softid=105&version=100&type=1".
int SendRequest(const RequestClient& client, uint32_t flags, const std::string& path,
                std::string* payload);

// A fresh nonce: the millisecond tick as a signed 32-bit decimal, followed by
// a pseudo-random number below 100,000, without separator.
std::string MakeNonce();

// The relative URL "<page>?v_=<packet>": the query of `path` (the part after
// its first "?") with "&nonce=<nonce>" appended, or "nonce=<nonce>" alone,
// packed as `flags` ask, Base64-encoded, with "+", "=" and "/" escaped. Fails
// for a path of 1,024 characters or more, an unusable service key (for
// SealedChecksum), or a URL that would not fit the limits.
int BuildRequestUrl(const RequestClient& client, uint32_t flags, const std::string& nonce,
                    const std::string& path, std::string* url);

// One HTTP GET of `url` (used as it is when it contains "http://" or
// "https://", else appended to the client's base address). Only an answer
// with status 200 is success; *body then holds everything received. No
// redirect is followed; only HTTP and HTTPS are spoken, and HTTPS verifies
// the service's certificate and host name.
int HttpGet(const RequestClient& client, const std::string& url, std::string* body);

// Receives the answer's bytes as they arrive; answering false aborts the transfer.
using ChunkSink = std::function<bool(std::string_view chunk)>;

// HttpGet for answers too large to hold: every received chunk goes to `sink`
// (whatever the status, so the caller discards what it kept when this
// fails). 1 only when the transfer completed, every chunk was taken and the
// status is 200.
int HttpGetStream(const RequestClient& client, const std::string& url, const ChunkSink& sink);

// Checks the service's answer to a request sent with `flags` and `nonce`.
// The plain text containing "\"status\":\"FAILED\"" is accepted as it is.
// Otherwise the answer is a Base64 packet: its checksum must match (the RSA
// block must verify with the service key), an answer to a sealed request
// must be sealed, and the text must end with the object
// {"nonce":"<nonce>"}; the payload is the text before that object.
int CheckResponse(uint32_t flags, const std::string& nonce, std::string_view answer,
                  std::string* payload);

}  // namespace online
