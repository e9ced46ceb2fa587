/*
 * Tests updater signing in two ways: the sign command run as a separate process, and SignUpdater
 * called directly. The online verifier checks each result. A signed file is the program followed
 * by a fixed-size tail that ends with kUpdaterSignatureTrailer, and verifying it returns the
 * version the tail carries. The cases cover refused keys, versions and files, tampering,
 * verification fed in pieces, the unversioned first layout, and the kMaxUpdaterSize limit.
 */
#include "service/updater_signer.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "online/updater_signature.h"
#include "service_process.h"

namespace {

using service_test::ReadFile;
using service_test::WriteFile;

const std::string kProgram = "#!/bin/sh\nexit 0\n";

TEST(UpdaterSignerTest, SignCommandAppendsTheVersionAndAVerifiableSignature) {
    service_test::TempDir dir;
    std::string private_pem, public_pem, other_private, other_public;
    service_test::MakeEd25519KeyPair(&private_pem, &public_pem);
    service_test::MakeEd25519KeyPair(&other_private, &other_public);
    WriteFile(dir.File("key.pem"), private_pem);
    WriteFile(dir.File("Renewer"), kProgram);

    std::string out;
    // 4000000000 is above the signed 32-bit range but fits uint32_t, and it must come back
    // unchanged from the verifier below.
    ASSERT_EQ(service_test::RunServiceCommand({"sign", "--key", dir.File("key.pem"), "--version",
                                               "4000000000", dir.File("Renewer")},
                                              &out),
              0);
    std::string signed_program = ReadFile(dir.File("Renewer"));
    EXPECT_TRUE(signed_program.starts_with(kProgram));
    EXPECT_TRUE(signed_program.ends_with(online::kUpdaterSignatureTrailer));
    // Signing adds exactly kUpdaterTailSize bytes, whatever the program's length.
    EXPECT_EQ(signed_program.size(), kProgram.size() + online::kUpdaterTailSize);
    uint32_t version = 0;
    EXPECT_TRUE(online::VerifyUpdaterSignature(signed_program, public_pem, &version));
    EXPECT_EQ(version, 4000000000u);
    // A different Ed25519 public key must fail to verify, and so must an empty key text.
    EXPECT_FALSE(online::VerifyUpdaterSignature(signed_program, other_public));
    EXPECT_FALSE(online::VerifyUpdaterSignature(signed_program, ""));

    // Signing twice, with a key that is not Ed25519, or without a proper
    // version is refused and leaves the file alone.
    EXPECT_EQ(
        service_test::RunServiceCommand(
            {"sign", "--key", dir.File("key.pem"), "--version", "5", dir.File("Renewer")}, &out),
        1);
    // Exit code 1 marks a refused file or key, and the already signed file stays byte for byte as
    // it was.
    EXPECT_EQ(ReadFile(dir.File("Renewer")), signed_program);
    WriteFile(dir.File("other"), "program");
    // The key from DevRsaPrivateKeyPath is not Ed25519, so signing is refused with exit code 1.
    EXPECT_EQ(
        service_test::RunServiceCommand({"sign", "--key", service_test::DevRsaPrivateKeyPath(),
                                         "--version", "1", dir.File("other")},
                                        &out),
        1);
    // Exit code 2 marks a bad argument. Each of these is refused: an empty version, a leading
    // sign, 4294967296 (one past the uint32_t range), trailing text and hex notation.
    for (const char* bad : {"", "-1", "+1", "4294967296", "1x", "0x10"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(
            service_test::RunServiceCommand(
                {"sign", "--key", dir.File("key.pem"), "--version", bad, dir.File("other")}, &out),
            2);
    }
    EXPECT_EQ(service_test::RunServiceCommand(
                  {"sign", "--key", dir.File("key.pem"), dir.File("other")}, &out),
              2);
    // None of the refused runs changed the unsigned file.
    EXPECT_EQ(ReadFile(dir.File("other")), "program");
}

// Any change to the program, the version or the tail, and any cut, makes
// the signature fail; the verifier's answer does not depend on the pieces
// it is fed in.
TEST(UpdaterSignerTest, SignatureCoversProgramVersionAndLayout) {
    std::string private_pem, public_pem;
    service_test::MakeEd25519KeyPair(&private_pem, &public_pem);
    std::string good = kProgram;
    ASSERT_TRUE(service::SignUpdater(private_pem, 7, &good).ok());
    // The tail starts at this offset, so the version change edits the first byte after the
    // program, and the signature change edits offset program + 10.
    const size_t program = kProgram.size();

    struct Change {
        const char* name;
        std::string bytes;
    } changes[] = {
        {"a program byte", good.substr(0, 3) + 'X' + good.substr(4)},
        {"the version", good.substr(0, program) + '\x08' + good.substr(program + 1)},
        {"a signature byte",
         good.substr(0, program + 10) + char(good[program + 10] ^ 1) + good.substr(program + 11)},
        {"the last byte cut", good.substr(0, good.size() - 1)},
        {"the first byte cut", good.substr(1)},
        {"a byte appended", good + "x"},
        {"the tail alone", good.substr(program)},
    };
    // Every change must fail, and the name in the message tells which one did not.
    for (const Change& c : changes) {
        EXPECT_FALSE(online::VerifyUpdaterSignature(c.bytes, public_pem)) << c.name;
    }

    // The verifier gives the same answer whatever the pieces it is fed.
    for (size_t piece : {size_t{1}, size_t{7}, size_t{83}, size_t{84}, size_t{85}, good.size()}) {
        SCOPED_TRACE(piece);
        online::UpdaterVerifier verifier;
        // substr clamps the last piece to what remains, so every piece size feeds exactly
        // good.size() bytes, which size() then confirms.
        for (size_t at = 0; at < good.size(); at += piece) {
            verifier.Update(std::string_view(good).substr(at, piece));
        }
        uint32_t version = 0;
        EXPECT_EQ(verifier.size(), good.size());
        EXPECT_TRUE(verifier.Finish(public_pem, &version));
        EXPECT_EQ(version, 7u);
    }
}

// An updater signed in the first layout (the signature over the program
// alone, trailer "CORVEX-ED25519-1") is refused as it is, and also when its
// trailer is renamed: its last four program bytes would then pass for a
// version of the attacker's choosing.
TEST(UpdaterSignerTest, FirstLayoutIsNeverAccepted) {
    std::string private_pem, public_pem;
    service_test::MakeEd25519KeyPair(&private_pem, &public_pem);
    // With a renamed trailer, these last four program bytes would sit where a version is read.
    std::string program = kProgram + "\xff\xff\xff\x7f";
    BIO* bio = BIO_new_mem_buf(private_pem.data(), static_cast<int>(private_pem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    ASSERT_NE(key, nullptr);
    unsigned char signature[64];
    size_t length = sizeof(signature);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // With a null digest, Ed25519 signs the message in one shot, so EVP_DigestSign gets the whole
    // program at once.
    ASSERT_EQ(EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key), 1);
    ASSERT_EQ(
        EVP_DigestSign(ctx, signature, &length,
                       reinterpret_cast<const unsigned char*>(program.data()), program.size()),
        1);
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    // This is the program plus a 64-byte signature over it alone, with no version bytes, as the
    // first layout stored it.
    std::string first_layout = program + std::string(reinterpret_cast<char*>(signature), 64);
    EXPECT_FALSE(online::VerifyUpdaterSignature(
        first_layout + std::string(online::kUnversionedSignatureTrailer), public_pem));
    // Renaming the trailer makes the file look like the current layout, yet verification still
    // fails.
    EXPECT_FALSE(online::VerifyUpdaterSignature(
        first_layout + std::string(online::kUpdaterSignatureTrailer), public_pem));
    // Nor is such a file signed again on top.
    std::string resigned = first_layout + std::string(online::kUnversionedSignatureTrailer);
    // SignUpdater refuses the old-layout file instead of adding a second tail.
    EXPECT_FALSE(service::SignUpdater(private_pem, 1, &resigned).ok());
}

TEST(UpdaterSignerTest, RefusesProgramsOverTheDownloadLimit) {
    std::string private_pem, public_pem;
    service_test::MakeEd25519KeyPair(&private_pem, &public_pem);
    std::string empty;
    EXPECT_FALSE(service::SignUpdater(private_pem, 1, &empty).ok());
    // This program is one byte too long: once signed, it would exceed kMaxUpdaterSize by one.
    std::string program(online::kMaxUpdaterSize - online::kUpdaterTailSize + 1, 'x');
    EXPECT_FALSE(service::SignUpdater(private_pem, 1, &program).ok());
    // The refusal leaves the program's length unchanged.
    EXPECT_EQ(program.size(), online::kMaxUpdaterSize - online::kUpdaterTailSize + 1);
    program.pop_back();
    // After one byte is dropped, signing reaches exactly kMaxUpdaterSize, the largest size
    // accepted.
    ASSERT_TRUE(service::SignUpdater(private_pem, 1, &program).ok());
    EXPECT_EQ(program.size(), online::kMaxUpdaterSize);
    EXPECT_TRUE(online::VerifyUpdaterSignature(program, public_pem));
}

}  // namespace
