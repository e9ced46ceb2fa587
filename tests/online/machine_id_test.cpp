#include "online/machine_id.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "online/base64.h"
#include "online/crc16.h"
#include "online/startup.h"
#include "platform/settings.h"
#include "service_process.h"

namespace {

using online::IsMachineIdValidFor;
using online::MakeMachineIdFrom;

const std::vector<std::string> kAdapters = {"00-11-22-33-44-55"};
const std::vector<std::string> kUuids = {"0123456789abcdef0123456789abcdef"};
const char kExampleId[] = "e3clxzQSwKjJYPVs";

TEST(MachineIdTest, WorkedExample) {
    std::string id = MakeMachineIdFrom(kAdapters, kUuids, {0x1234, 0x5555, 0x6666}, 0x60C9A8C0);
    EXPECT_EQ(id, kExampleId);
    EXPECT_EQ(online::Base64Decode(id),
              std::string("\x7B\x77\x25\xC7\x34\x12\xC0\xA8\xC9\x60\xF5\x6C", 12));
    EXPECT_TRUE(IsMachineIdValidFor(id, kAdapters, kUuids));
    EXPECT_TRUE(IsMachineIdValidFor(id, {}, kUuids));
    EXPECT_TRUE(IsMachineIdValidFor(id, kAdapters, {}));
    EXPECT_FALSE(IsMachineIdValidFor(id, {"00-11-22-33-44-56"}, {}));
    EXPECT_FALSE(IsMachineIdValidFor(id, {}, {}));
}

TEST(MachineIdTest, MalformedIdentifiersAreInvalid) {
    const std::string id = kExampleId;
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    EXPECT_FALSE(IsMachineIdValidFor(id.substr(0, 15), kAdapters, kUuids));
    EXPECT_FALSE(IsMachineIdValidFor(id + "A", kAdapters, kUuids));
    EXPECT_FALSE(IsMachineIdValidFor("", kAdapters, kUuids));
    // Third or fourth character of a group outside the URL-safe alphabet:
    // decoding stops short of 12 bytes.
    for (size_t pos : {2u, 3u, 14u, 15u}) {
        for (char bad : {'=', '+', '/', '.'}) {
            std::string changed = id;
            changed[pos] = bad;
            EXPECT_FALSE(IsMachineIdValidFor(changed, kAdapters, kUuids)) << changed;
        }
    }
    // Any one character changed to another of the alphabet breaks the check word.
    for (size_t pos = 0; pos < id.size(); ++pos) {
        for (char c : alphabet) {
            if (c == id[pos]) continue;
            std::string changed = id;
            changed[pos] = c;
            EXPECT_FALSE(IsMachineIdValidFor(changed, kAdapters, kUuids)) << changed;
        }
    }
}

TEST(MachineIdTest, WordsTakeAdaptersThenUuidsThenFiller) {
    const std::vector<std::string> four = {"00-00-00-00-00-01", "00-00-00-00-00-02",
                                           "00-00-00-00-00-03", "00-00-00-00-00-04"};
    std::string id = MakeMachineIdFrom(four, kUuids, {1, 2, 3}, 7);
    std::string record = online::Base64Decode(id);
    ASSERT_EQ(record.size(), 12u);
    for (int w = 0; w < 3; ++w) {
        uint16_t word = static_cast<uint16_t>(static_cast<uint8_t>(record[2 * w]) |
                                              static_cast<uint8_t>(record[2 * w + 1]) << 8);
        EXPECT_EQ(word, online::Crc16(four[static_cast<size_t>(w)]));
    }
    // Valid while one of the first three adapters remains, whatever else changes.
    EXPECT_TRUE(IsMachineIdValidFor(id, {"00-00-00-00-00-03"}, {}));
    EXPECT_FALSE(IsMachineIdValidFor(id, {"00-00-00-00-00-04"}, kUuids));

    // No identity at all: three filler words, valid for no computer.
    id = MakeMachineIdFrom({}, {}, {0xAAAA, 0xBBBB, 0xCCCC}, 7);
    EXPECT_EQ(online::Base64Decode(id).substr(0, 6), "\xAA\xAA\xBB\xBB\xCC\xCC");
    EXPECT_FALSE(IsMachineIdValidFor(id, {}, {}));
    EXPECT_EQ(online::MakeMachineId().size(), 16u);
}

TEST(MachineIdTest, FormatsIdentityTexts) {
    EXPECT_EQ(online::FormatAdapterAddress({0x00, 0x1b, 0x21, 0xAB, 0xcd, 0xEF}),
              "00-1B-21-AB-CD-EF");
    // The kernel prints raw UUID bytes 00 01 … 0f with the first three fields
    // byte-swapped; the text must equal what the SMBIOS walk gives for them.
    EXPECT_EQ(online::SystemUuidFromProductUuid("03020100-0504-0706-0809-0a0b0c0d0e0f"),
              "03020100070605040b0a09080f0e0d0c");
    EXPECT_EQ(online::SystemUuidFromProductUuid("67452301-ab89-efcd-0123-456789abcde"), "");
    EXPECT_EQ(online::SystemUuidFromProductUuid("67452301xab89-efcd-0123-456789abcdef"), "");
    EXPECT_EQ(online::SystemUuidFromProductUuid("67452301-ab89-efcd-0123-456789abcdeg"), "");
}

// An SMBIOS structure: type, length, handle, `formatted` bytes, then strings.
std::string Structure(uint8_t type, const std::string& formatted, const std::string& strings) {
    std::string s;
    s += static_cast<char>(type);
    s += static_cast<char>(4 + formatted.size());
    s += std::string("\x01\x00", 2);
    s += formatted;
    s += strings.empty() ? std::string(2, '\0') : strings + std::string(2, '\0');
    return s;
}

TEST(MachineIdTest, WalksSmbiosStructures) {
    std::string uuid_bytes;
    for (int i = 0; i < 16; ++i) uuid_bytes += static_cast<char>(i);
    const std::string system_info = Structure(1, std::string("\x01\x02\x03\x04", 4) + uuid_bytes,
                                              std::string("Maker\0Model", 11));
    const std::string expected = "03020100070605040b0a09080f0e0d0c";
    const std::string header(8, '\0');
    std::string table = header + Structure(0, "BIOS", "v1") + system_info +
                        Structure(1, "abcd", "") +  // length 8: an old table without UUID
                        system_info + Structure(127, "", "");
    std::vector<std::string> uuids = online::ParseSmbiosSystemUuids(table, 6);
    EXPECT_EQ(uuids, (std::vector<std::string>{expected, expected}));
    EXPECT_EQ(online::ParseSmbiosSystemUuids(table, 1).size(), 1u);
    EXPECT_TRUE(online::ParseSmbiosSystemUuids(header + Structure(1, "abcd", ""), 6).empty());
    // Cut anywhere, the walk stays inside the bytes.
    for (size_t n = 0; n < table.size(); ++n) {
        EXPECT_LE(online::ParseSmbiosSystemUuids(table.substr(0, n), 6).size(), 2u);
    }
}

TEST(MachineIdTest, ReadsThisComputerWithoutFailing) {
    std::vector<std::string> adapters, uuids;
    int listed = online::ReadAdapterAddresses(&adapters);
    if (std::filesystem::is_directory("/sys/class/net")) {
        EXPECT_EQ(listed, 1);
    }
    EXPECT_LE(adapters.size(), online::kIdentityCapacity);
    for (const std::string& a : adapters) EXPECT_EQ(a.size(), 17u);
    online::ReadSystemUuids(&uuids);
    for (const std::string& u : uuids) EXPECT_EQ(u.size(), 32u);
}

// Where no identity text can be read, the first identifier made is kept;
// where one can, an identifier must still match it.
TEST(MachineIdTest, KeptWhileNoHardwareSourceIsReadable) {
    const std::string filler_id = MakeMachineIdFrom({}, {}, {1, 2, 3}, 7);
    struct Row {
        std::string id;
        std::vector<std::string> adapters, uuids;
        bool kept;
    } rows[] = {
        {filler_id, {}, {}, true},
        {kExampleId, {}, {}, true},
        {kExampleId, kAdapters, {}, true},
        {filler_id, kAdapters, {}, false},   // hardware appeared: a new one is made
        {kExampleId, {"00-11-22-33-44-56"}, {}, false},
        {"e3clxzQSwKjJYPVt", {}, {}, false},  // bad check word
        {"", {}, {}, false},
        {"e3clxzQSwKjJYPV", {}, {}, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(online::IsMachineIdKept(row.id, row.adapters, row.uuids), row.kept)
            << row.id << " " << row.adapters.size() << " " << row.uuids.size();
    }
}

// On this computer, whatever it has: the second start reuses the first
// start's identifier and leaves "Corvex.ini" as it was.
TEST(MachineIdTest, StartUpKeepsTheStoredIdentifier) {
    service_test::TempDir dir;
    platform::SettingsFile settings(dir.File("Corvex.ini"));
    std::string first = online::EnsureMachineId(&settings);
    ASSERT_EQ(first.size(), 16u);
    std::string written = service_test::ReadFile(dir.File("Corvex.ini"));
    ASSERT_NE(written.find("uuid=" + first), std::string::npos);
    platform::SettingsFile again(dir.File("Corvex.ini"));
    EXPECT_EQ(online::EnsureMachineId(&again), first);
    EXPECT_EQ(service_test::ReadFile(dir.File("Corvex.ini")), written);
}

}  // namespace
