#pragma once

#include <string>

// Test support for HTTPS on loopback: a throw-away certificate authority that
// issues server certificates, all written as PEM files into a test folder.
// Clients trust it through `RequestClient::ca_file`; nothing else does.
namespace service_test {

class TestCertificateAuthority {
  public:
    // Makes the authority's key and self-signed certificate in `dir`
    // ("<name>.pem"); ok() says whether that worked.
    TestCertificateAuthority(const std::string& dir, const std::string& name = "test-ca");
    bool ok() const { return ok_; }
    // The authority's certificate, for `RequestClient::ca_file`.
    const std::string& ca_file() const { return ca_file_; }

    // Issues a server certificate for `host`, an IPv4 address (put in the
    // certificate as an IP address) or a DNS name, valid from a minute ago
    // for a day: "<name>-<host>-cert.pem" and "<name>-<host>-key.pem" in the folder. False
    // when it cannot be made.
    bool Issue(const std::string& host, std::string* cert_file, std::string* key_file) const;

  private:
    std::string dir_;
    std::string name_;
    std::string ca_file_;
    std::string ca_key_file_;
    bool ok_ = false;
    mutable long serial_ = 1;
};

}  // namespace service_test
