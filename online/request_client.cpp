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

// Appends one received chunk; answering fewer bytes than given aborts the
// transfer, which is what happens when memory runs out.
size_t AppendChunk(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    size_t n = size * count;
    try {
        body->append(data, n);
    } catch (...) {
        return 0;
    }
    return n;
}

void PrintAnswer(const std::string& answer) {
    std::string text = "服务器返回的Base64数据:: \n\n" + answer + "\n\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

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
    if (size_t q = path.find('?'); q != std::string::npos) {
        page = path.substr(0, q);
        text = path.substr(q + 1) + "&" + nonce_part;
    }
    auto seal = [](std::string_view crc, std::string* block) {
        return RsaSealWithPublicKey(ServerPublicKey(), crc, block) != 0;
    };
    std::string packet;
    if (!PackPacket(flags, text, seal, &packet)) return 0;
    std::string escaped = Base64Encode(packet);
    escaped = ReplaceAll(escaped, "+", "%2B");
    escaped = ReplaceAll(escaped, "=", "%3D");
    escaped = ReplaceAll(escaped, "/", "%2F");
    if (page.size() + client.base_url.size() + escaped.size() + 10 > kMaxUrlLength) return 0;
    *url = page + "?v_=" + escaped;
    return 1;
}

int HttpGet(const RequestClient& client, const std::string& url, std::string* body) {
    CURL* curl = curl_easy_init();
    if (!curl) return 0;
    std::string full = url.find("http://") != std::string::npos ? url : client.base_url + url;
    std::string received;
    int ok = 0;
    if (full.size() < kMaxUrlLength) {
        curl_easy_setopt(curl, CURLOPT_URL, full.c_str());
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, client.timeout_ms);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, client.timeout_ms);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendChunk);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
        long code = 0;
        if (curl_easy_perform(curl) == CURLE_OK &&
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code == 200) {
            *body = std::move(received);
            ok = 1;
        }
    }
    curl_easy_cleanup(curl);
    return ok;
}

int SendRequest(const RequestClient& client, uint32_t flags, const std::string& path,
                std::string* payload) {
    std::string nonce = MakeNonce();
    std::string url, answer;
    if (!BuildRequestUrl(client, flags, nonce, path, &url)) return 0;
    if (!HttpGet(client, url, &answer)) return 0;
    PrintAnswer(answer);
    if (!payload) return 1;
    return CheckResponse(flags, nonce, answer, payload);
}

}  // namespace online
