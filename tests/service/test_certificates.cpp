/*
 * This builds a small certificate authority with OpenSSL. The constructor makes a self-signed
 * P-256 authority and writes its certificate and key as PEM files. Issue reads both back from
 * those files and signs a new server certificate carrying a subject alternative name, CA:FALSE and
 * serverAuth. Keys and certificates live in unique_ptrs with Free as the deleter, so every early
 * return frees them. Extensions are added before Sign, because the signature covers them.
 */
#include "test_certificates.h"

#include <arpa/inet.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace service_test {
namespace {

// Overloads pick the matching OpenSSL free function for each pointer type.
struct Free {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(X509* p) const { X509_free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Free>;
using Cert = std::unique_ptr<X509, Free>;

Key NewKey() { return Key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")); }

bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Both issuer and subject are given so extensions that refer to them, such as the "hash" key
    // identifier, can be worked out. For the authority itself both are the same certificate.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return false;
    bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// An unsigned certificate for `key` named `common_name`, issued by `issuer`
// (by itself when null).
Cert MakeCertificate(EVP_PKEY* key, const std::string& common_name, X509* issuer, long serial) {
    Cert cert(X509_new());
    if (!cert) return nullptr;
    // The value 2 means X.509 version 3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Starting the validity a minute in the past tolerates small clock differences.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1,
                               0);
    // A self-issued certificate uses the subject name it just set as its issuer name.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    return cert;
}

bool Sign(X509* cert, EVP_PKEY* key) { return X509_sign(cert, key, EVP_sha256()) > 0; }

bool WritePem(const std::string& path, X509* cert, EVP_PKEY* key) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    bool ok = cert ? PEM_write_X509(f, cert) == 1
                   : PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // fclose always runs, and a failed flush also counts as failure.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

TestCertificateAuthority::TestCertificateAuthority(const std::string& dir, const std::string& name)
    : dir_(dir),
      name_(name),
      ca_file_(dir + "/" + name + ".pem"),
      ca_key_file_(dir + "/" + name + "-key.pem") {
    Key key = NewKey();
    if (!key) return;
    Cert cert = MakeCertificate(key.get(), "Corvex " + name, nullptr, 1);
    // The chain stops at the first failure. ok_ then stays false, and Issue refuses from then on.
    ok_ = cert && AddExtension(cert.get(), cert.get(), NID_basic_constraints, "critical,CA:TRUE") &&
          AddExtension(cert.get(), cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign") &&
          AddExtension(cert.get(), cert.get(), NID_subject_key_identifier, "hash") &&
          Sign(cert.get(), key.get()) && WritePem(ca_file_, cert.get(), nullptr) &&
          WritePem(ca_key_file_, nullptr, key.get());
}

bool TestCertificateAuthority::Issue(const std::string& host, std::string* cert_file,
                                     std::string* key_file) const {
    if (!ok_) return false;
    FILE* f = std::fopen(ca_file_.c_str(), "r");
    if (!f) return false;
    Cert ca(PEM_read_X509(f, nullptr, nullptr, nullptr));
    std::fclose(f);
    f = std::fopen(ca_key_file_.c_str(), "r");
    if (!f) return false;
    Key ca_key(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
    std::fclose(f);
    Key key = NewKey();
    if (!ca || !ca_key || !key) return false;
    // The authority itself has serial 1. Each Issue pre-increments serial_ (mutable, since Issue
    // is const), so the first server certificate gets 2.
    Cert cert = MakeCertificate(key.get(), host, ca.get(), ++serial_);
    in_addr ip;
    std::string san = (::inet_pton(AF_INET, host.c_str(), &ip) == 1 ? "IP:" : "DNS:") + host;
    *cert_file = dir_ + "/" + name_ + "-" + host + "-cert.pem";
    *key_file = dir_ + "/" + name_ + "-" + host + "-key.pem";
    return cert && AddExtension(cert.get(), ca.get(), NID_subject_alt_name, san.c_str()) &&
           AddExtension(cert.get(), ca.get(), NID_basic_constraints, "CA:FALSE") &&
           AddExtension(cert.get(), ca.get(), NID_ext_key_usage, "serverAuth") &&
           Sign(cert.get(), ca_key.get()) && WritePem(*cert_file, cert.get(), nullptr) &&
           WritePem(*key_file, nullptr, key.get());
}

}  // namespace service_test
