/*
 * Sends requests to the web service and returns its answers. SendRequest makes one nonce,
 * BuildRequestUrl packs the query and nonce into a packet and turns it into an escaped "?v_="
 * parameter, and HttpGet fetches it through HttpGetStream, which streams libcurl chunks into a
 * sink. The answer is printed and, when a payload is wanted, checked by CheckResponse against the
 * same flags and nonce, so that nonce must not be remade in between.
 */
#include "online/request_client.h"

#include <curl/curl.h>

#include <cstdio>
#include <ctime>

#include "online/base64.h"
#include "online/replace_all.h"
#include "online/server_key.h"
#include "platform/clock.h"

namespace online {
namespace {

// Hands one received chunk to the caller's sink; answering fewer bytes than
// given aborts the transfer (a refused chunk, or memory running out).
size_t PassChunk(char* data, size_t size, size_t count, void* user) {
    // user is the address of the sink that HttpGetStream passes as CURLOPT_WRITEDATA; it lives
    // until the transfer ends.
    const auto& sink = *static_cast<const ChunkSink*>(user);
    size_t n = size * count;
    try {
        return sink(std::string_view(data, n)) ? n : 0;
    } catch (...) {
        return 0;
    }
}

// Every fetched answer is written to standard output with a heading, before any check.
void PrintAnswer(const std::string& answer) {
    std::string text = "服务器返回的Base64数据:: \n\n" + answer + "\n\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

// The nonce is the decimal tick followed directly by a number from 0 to 99999: tick 123456 and 42
// give "12345642". A negative tick adds a leading '-'.
std::string MakeNonce() {
    auto seed = static_cast<unsigned>(std::time(nullptr));
    int r = rand_r(&seed) % 100000;
    auto tick = static_cast<int32_t>(static_cast<uint32_t>(platform::TickMs()));
    return std::to_string(tick) + std::to_string(r);
}

int BuildRequestUrl(const RequestClient& client, uint32_t flags, const std::string& nonce,
                    const std::string& path, std::string* url) {
    if (path.empty() || path.size() >= kMaxPathLength) return 0;
    std::string nonce_part = "nonce=" + nonce;
    std::string page = path;
    std::string text = nonce_part;
    // "/check?a=1" gives page "/check" and text "a=1&nonce=…"; without a '?' the text is the nonce
    // part alone.
    if (size_t q = path.find('?'); q != std::string::npos) {
        page = path.substr(0, q);
        text = path.substr(q + 1) + "&" + nonce_part;
    }
    // Encrypts the 4 CRC bytes with the service's public key; a nonzero result means success.
    auto seal = [](std::string_view crc, std::string* block) {
        return RsaSealWithPublicKey(ServerPublicKey(), crc, block) != 0;
    };
    std::string packet;
    if (!PackPacket(flags, text, seal, &packet)) return 0;
    std::string escaped = Base64Encode(packet);
    // Base64 never contains '%', so these escapes cannot interfere with each other in any order.
    escaped = ReplaceAll(escaped, "+", "%2B");
    escaped = ReplaceAll(escaped, "=", "%3D");
    escaped = ReplaceAll(escaped, "/", "%2F");
    // The base URL is counted because HttpGetStream puts it in front of this relative URL.
    if (page.size() + client.base_url.size() + escaped.size() + 10 > kMaxUrlLength) return 0;
    *url = page + "?v_=" + escaped;
    return 1;
}

int HttpGetStream(const RequestClient& client, const std::string& url, const ChunkSink& sink) {
    CURL* curl = curl_easy_init();
    if (!curl) return 0;
    bool absolute =
        url.find("http://") != std::string::npos || url.find("https://") != std::string::npos;
    std::string full = absolute ? url : client.base_url + url;
    int ok = 0;
    // An oversized URL skips the transfer, returns 0 and still frees the handle.
    if (full.size() < kMaxUrlLength) {
        curl_easy_setopt(curl, CURLOPT_URL, full.c_str());
        // An address from an answer must not reach other schemes (file://, …).
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        // Stops libcurl from using signals for its timeouts.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, client.timeout_ms);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, client.timeout_ms);
        // libcurl's defaults, stated so they stay: HTTPS always checks the
        // certificate chain and that the certificate names the host.
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        // A configured CA file replaces libcurl's default certificate bundle.
        if (!client.ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, client.ca_file.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, PassChunk);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
        long code = 0;
        // Success needs both a completed transfer and HTTP status 200; a sink that refuses a chunk
        // makes the transfer fail.
        ok = curl_easy_perform(curl) == CURLE_OK &&
             curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code == 200;
    }
    curl_easy_cleanup(curl);
    return ok;
}

int HttpGet(const RequestClient& client, const std::string& url, std::string* body) {
    std::string received;
    int ok = HttpGetStream(client, url, [&received](std::string_view chunk) {
        received.append(chunk);
        return true;
    });
    // On failure *body keeps its previous content.
    if (ok) *body = std::move(received);
    return ok;
}

int SendRequest(const RequestClient& client, uint32_t flags, const std::string& path,
                std::string* payload) {
    std::string nonce = MakeNonce();
    std::string url, answer;
    if (!BuildRequestUrl(client, flags, nonce, path, &url)) return 0;
    if (!HttpGet(client, url, &answer)) return 0;
    PrintAnswer(answer);
    // Without a payload pointer, a completed fetch alone counts as success and the answer goes
    // unchecked.
    if (!payload) return 1;
    return CheckResponse(flags, nonce, answer, payload);
}

}  // namespace online
