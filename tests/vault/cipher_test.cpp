// The buffer ciphers, the unlock-file digest and the unlock blob.
#include "vault/cipher.h"

#include <gtest/gtest.h>

#include "fixture_vault.h"
#include "temp_dir.h"
#include "vault/keys.h"
#include "vault/unlock_digest.h"

namespace vault {
namespace {

// Lowercase hex, high nibble first, two digits per byte: byte 0x5a gives "5a".
std::string Hex(const std::string& bin) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bin) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string Bin(const Key& k) { return std::string(k.begin(), k.end()); }

// Takes the first 16 bytes of s as the key; s must hold at least 16 bytes, and any beyond are
// ignored.
Key KeyOf(const std::string& s) {
    Key k{};
    std::copy(s.begin(), s.begin() + 16, k.begin());
    return k;
}

// capacity sizes the output and is the length passed in; n comes back as the bytes written. A
// failure yields "FAILED", which no expected value equals.
std::string Encrypt(const Key& key, const std::string& in, size_t capacity) {
    std::string out(capacity, '\0');
    size_t n = capacity;
    if (!EncryptBuffer(key, in.data(), in.size(), out.data(), &n)) return "FAILED";
    out.resize(n);
    return out;
}

TEST(CipherTest, EncryptBufferIsAes128PerBlock) {
    // FIPS-197 appendix C.1.
    Key key{};
    std::string plain;
    for (int i = 0; i < 16; ++i) {
        key[i] = static_cast<uint8_t>(i);
        plain += static_cast<char>(i * 0x11);
    }
    EXPECT_EQ(Hex(Encrypt(key, plain, 16)), "69c4e0d86a7b0430d8cdb78070b4c55a");

    // Every block on its own, over a long buffer, as AES applied block by block.
    std::string big;
    // 3 * 16384 + 5 = 49157 bytes: several 16 KiB stretches and a last block of only 5 bytes.
    for (int i = 0; i < 3 * 16384 + 5; ++i) big += static_cast<char>(i * 7 + 3);
    std::string out = Encrypt(key, big, big.size() + 16);
    // Output rounds up to whole blocks: 49157 bytes become 3073 blocks, which is 49168 bytes, 11
    // more than the input.
    ASSERT_EQ(out.size(), big.size() + 11);
    std::string k(key.begin(), key.end());
    for (size_t at = 0; at + 16 <= big.size(); at += 16) {
        ASSERT_EQ(out.substr(at, 16), vault_test::AesBlock(k, big.substr(at, 16))) << at;
    }
}

TEST(CipherTest, LengthsAndPadding) {
    const Key key = KeyOf("0123456789abcdef");
    EXPECT_EQ(Encrypt(key, std::string(16, 'a'), 16).size(), 16u);  // no extra block
    EXPECT_EQ(Encrypt(key, "", 0), "");

    std::string seventeen(17, 'z');
    std::string out = Encrypt(key, seventeen, 32);
    ASSERT_EQ(out.size(), 32u);
    std::string back(32, '\0');
    ASSERT_TRUE(DecryptBuffer(key, out.data(), out.size(), back.data(), back.size()));
    // Decrypting leaves the padding in place: 17 bytes, then 15 bytes that each hold 15.
    EXPECT_EQ(back, std::string(16, 'z') + "z" + std::string(15, '\x0f'));

    // Too small a capacity: nothing written, length unchanged.
    std::string small(16, '#');
    // n carries the capacity in and the written length out; a refused call leaves both n and the
    // buffer untouched.
    size_t n = 16;
    EXPECT_FALSE(EncryptBuffer(key, seventeen.data(), 17, small.data(), &n));
    EXPECT_EQ(n, 16u);
    EXPECT_EQ(small, std::string(16, '#'));
    // Decrypting needs room for the whole input (31 < 32), and 17 bytes is not a multiple of 16.
    EXPECT_FALSE(DecryptBuffer(key, out.data(), 32, back.data(), 31));
    EXPECT_FALSE(DecryptBuffer(key, out.data(), 17, back.data(), 32));  // not whole blocks

    // In place.
    std::string buf = seventeen + std::string(15, '\0');
    n = buf.size();
    ASSERT_TRUE(EncryptBuffer(key, buf.data(), 17, buf.data(), &n));
    EXPECT_EQ(buf, out);
}

TEST(CipherTest, KeyAndVerifierHaveNoSalt) {
    EXPECT_EQ(Hex(Bin(Md5("abc"))), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(DeriveKey("password1"), Md5("password1"));
    EXPECT_EQ(MakeVerifier(DeriveKey("password1")), MakeVerifier(DeriveKey("password1")));
}

class UnlockDigestTest : public vault_test::TempDirTest {};

TEST_F(UnlockDigestTest, OneChunkOrDigestOfChunkDigests) {
    platform::FileSystem* fs = platform::FileSystem::Default();
    std::string data;
    for (int i = 0; i < 16385; ++i) data += static_cast<char>(i % 251);
    Key d;

    // Exactly 16384 bytes is one chunk, whose MD5 is the digest; one byte more gives two chunks
    // and an MD5 over their two MD5s.
    vault_test::WriteFile(P("16384"), data.substr(0, 16384));
    ASSERT_TRUE(UnlockFileDigest(fs, P("16384"), &d).ok());
    EXPECT_EQ(Bin(d), vault_test::Md5Of(data.substr(0, 16384)));

    vault_test::WriteFile(P("16385"), data);
    ASSERT_TRUE(UnlockFileDigest(fs, P("16385"), &d).ok());
    EXPECT_EQ(Bin(d), vault_test::Md5Of(vault_test::Md5Of(data.substr(0, 16384)) +
                                        vault_test::Md5Of(data.substr(16384))));

    // A file read in many large pieces hashes the same chunks.
    std::string big(5 * 1024 * 1024 + 100, 'q');
    vault_test::WriteFile(P("big"), big);
    ASSERT_TRUE(UnlockFileDigest(fs, P("big"), &d).ok());
    std::string list;
    for (size_t at = 0; at < big.size(); at += 16384)
        list += vault_test::Md5Of(big.substr(at, 16384));
    EXPECT_EQ(Bin(d), vault_test::Md5Of(list));

    vault_test::WriteFile(P("empty"), "");
    EXPECT_FALSE(UnlockFileDigest(fs, P("empty"), &d).ok());
    EXPECT_FALSE(UnlockFileDigest(fs, P("missing"), &d).ok());
}

TEST(UnlockBlobTest, LengthFollowsPasswordAndRecovers) {
    const Key digest = Md5("some photo");
    VaultHeader h;
    // Blob length follows password length: up to 15 bytes give 16, 16 to 30 give 32, and 31 is
    // refused.
    ASSERT_TRUE(SetUnlockBlob(std::string(15, 'p'), digest, &h).ok());
    EXPECT_EQ(h.unlockBlobLength, 16);
    ASSERT_TRUE(SetUnlockBlob(std::string(16, 'p'), digest, &h).ok());
    EXPECT_EQ(h.unlockBlobLength, 32);
    ASSERT_TRUE(SetUnlockBlob(std::string(30, 'p'), digest, &h).ok());
    EXPECT_EQ(h.unlockBlobLength, 32);
    EXPECT_FALSE(SetUnlockBlob(std::string(31, 'p'), digest, &h).ok());

    // The refused 31-byte call left the 30-byte blob in h, and that is what comes back.
    std::string password;
    ASSERT_TRUE(RecoverPassword(h, digest, &password).ok());
    EXPECT_EQ(password, std::string(30, 'p'));
    // With another digest the call may fail or may return something else; it must not return the
    // right password.
    EXPECT_FALSE(RecoverPassword(h, Md5("another photo"), &password).ok() &&
                 password == std::string(30, 'p'));
    // A length of 0 means no blob is set; 48 is more than the 32 that SetUnlockBlob ever writes.
    h.unlockBlobLength = 0;
    EXPECT_TRUE(RecoverPassword(h, digest, &password).IsNotFound());
    h.unlockBlobLength = 48;
    EXPECT_TRUE(RecoverPassword(h, digest, &password).IsCorruption());
}

}  // namespace
}  // namespace vault
