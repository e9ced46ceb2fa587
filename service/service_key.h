#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace service {

// The service's RSA private key, read from a PEM file given on the command
// line (never built in). Opens the sealed checksums of requests and signs
// the checksums of answers. Thread-safe after Load.
class ServiceKey {
  public:
    ServiceKey();
    ~ServiceKey();
    ServiceKey(const ServiceKey&) = delete;
    ServiceKey& operator=(const ServiceKey&) = delete;

    // Reads a PEM 1024-bit RSA private key (the packets have room for no other).
    platform::Status LoadPem(const std::string& pem);
    platform::Status LoadFile(const std::string& path);

    // The key size in bytes (128 for the 1024-bit key); 0 before Load.
    size_t size() const;

    // RSA decryption with PKCS #1 v1.5 encryption padding of a block as long
    // as the key. False when the block does not decrypt.
    bool Decrypt(std::string_view block, std::string* data) const;
    // RSA signing with PKCS #1 v1.5 signature padding of `data` as it is (no
    // digest): what the client's public "decryption" recovers.
    bool Sign(std::string_view data, std::string* block) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace service
