#include "service/updater_signer.h"

#include <gtest/gtest.h>

#include "online/updater_signature.h"
#include "service_process.h"

namespace {

using service_test::ReadFile;
using service_test::WriteFile;

TEST(UpdaterSignerTest, SignCommandAppendsAVerifiableSignature) {
    service_test::TempDir dir;
    std::string private_pem, public_pem, other_private, other_public;
    service_test::MakeEd25519KeyPair(&private_pem, &public_pem);
    service_test::MakeEd25519KeyPair(&other_private, &other_public);
    WriteFile(dir.File("key.pem"), private_pem);
    WriteFile(dir.File("Renewer"), "#!/bin/sh\nexit 0\n");

    std::string out;
    ASSERT_EQ(service_test::RunServiceCommand(
                  {"sign", "--key", dir.File("key.pem"), dir.File("Renewer")}, &out),
              0);
    std::string signed_program = ReadFile(dir.File("Renewer"));
    EXPECT_TRUE(signed_program.starts_with("#!/bin/sh\nexit 0\n"));
    EXPECT_EQ(signed_program.size(), 17 + 64 + online::kUpdaterSignatureTrailer.size());
    EXPECT_TRUE(online::VerifyUpdaterSignature(signed_program, public_pem));
    EXPECT_FALSE(online::VerifyUpdaterSignature(signed_program, other_public));
    EXPECT_FALSE(online::VerifyUpdaterSignature(signed_program, ""));
    std::string tampered = signed_program;
    tampered[3] ^= 0x20;
    EXPECT_FALSE(online::VerifyUpdaterSignature(tampered, public_pem));
    EXPECT_FALSE(online::VerifyUpdaterSignature(signed_program.substr(0, 17), public_pem));

    // Signing twice, or with a key that is not Ed25519, is refused and
    // leaves the file alone.
    EXPECT_EQ(service_test::RunServiceCommand(
                  {"sign", "--key", dir.File("key.pem"), dir.File("Renewer")}, &out),
              1);
    EXPECT_EQ(ReadFile(dir.File("Renewer")), signed_program);
    WriteFile(dir.File("other"), "program");
    EXPECT_EQ(service_test::RunServiceCommand(
                  {"sign", "--key", service_test::DevRsaPrivateKeyPath(), dir.File("other")}, &out),
              1);
    EXPECT_EQ(ReadFile(dir.File("other")), "program");
}

}  // namespace
