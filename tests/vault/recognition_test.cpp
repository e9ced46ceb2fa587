// Recognition and loading of vault files built by hand from the layout.
#include <gtest/gtest.h>

#include <functional>

#include "fixture_vault.h"
#include "temp_dir.h"
#include "vault/export_job.h"
#include "vault/stored_text.h"
#include "vault/vault.h"

namespace vault {
namespace {

using vault_test::FixtureVault;
using vault_test::MakeFixture;

class RecognitionTest : public vault_test::TempDirTest {};

// Writes v least significant byte first over four existing bytes of *s. operator[] does no bounds
// check, so at + 4 must not exceed the string's size.
void Put32(std::string* s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*s)[at + i] = static_cast<char>(v >> (8 * i));
}
// The eight-byte form of Put32, least significant byte first, overwriting in place.
void Put64(std::string* s, size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i) (*s)[at + i] = static_cast<char>(v >> (8 * i));
}

// The vault passes through states: Attach leaves it Locked, a wrong password is refused without
// harm, and only VerifyPassword followed by Load brings it to Open.
TEST_F(RecognitionTest, HandBuiltVaultIsRecognisedAndLoaded) {
    vault_test::WriteFile(P("v.kdx"), MakeFixture().Finish());
    platform::Status why;
    EXPECT_TRUE(Vault::ProbeFile(P("v.kdx"), &why)) << why.ToString();

    Vault v;
    ASSERT_TRUE(v.Attach(P("v.kdx"))) << v.last_error().ToString();
    EXPECT_EQ(v.state(), VaultState::Locked);
    EXPECT_FALSE(v.HasUnlockFile());
    EXPECT_FALSE(v.VerifyPassword("wrong-pass"));
    ASSERT_TRUE(v.VerifyPassword(vault_test::kFixturePassword));
    ASSERT_TRUE(v.Load()) << v.last_error().ToString();
    EXPECT_EQ(v.state(), VaultState::Open);

    ASSERT_EQ(v.groups().size(), 2u);
    const GroupRecord& web = v.groups().front();
    EXPECT_EQ(web.id, 10);
    EXPECT_EQ(web.parentId, 1);
    EXPECT_EQ(TimeStampText(web.created), "2024-01-02 03:04:05");
    std::string name;
    ASSERT_TRUE(DecodeText(web.name, &name).ok());
    EXPECT_EQ(name, "网站");
    EXPECT_EQ(v.groups().back().reserved1, 7);  // kept as read

    ASSERT_EQ(v.entries().size(), 1u);
    const PasswordEntry& e = v.entries().front();
    std::string user;
    ASSERT_TRUE(v.DecryptField(e.userName, &user));
    EXPECT_EQ(user, "alice");
    EXPECT_TRUE(e.password.empty());
    ASSERT_TRUE(DecodeText(e.address, &name).ok());
    EXPECT_EQ(name, "https://x.test");

    ASSERT_EQ(v.files().size(), 2u);  // the free record is kept
    EXPECT_EQ(v.files().front().status, kFileStored);
    EXPECT_EQ(v.files().back().status, kFileFree);
    EXPECT_EQ(v.files().back().reserved, 99);
    EXPECT_EQ(v.section().contentEndOffset, 64);
    // maxGroupId is the highest group id read (500, the second group), and NextGroupId hands out
    // the next one.
    EXPECT_EQ(v.maxGroupId(), 500);
    EXPECT_EQ(v.NextGroupId(), 501);

    // Attaching a vault with smaller ids does not lower maxGroupId.
    FixtureVault small;
    small.main_index = MakeFixture().main_index;
    Put32(&small.main_index, 80 + 45 + 0, 30);  // second group's id 500 -> 30
    vault_test::WriteFile(P("w.kdx"), small.Finish());
    // The same Vault object is attached again. w.kdx differs from the fixture only in the second
    // group's id.
    ASSERT_TRUE(v.Attach(P("w.kdx"))) << v.last_error().ToString();
    ASSERT_TRUE(v.Load());
    EXPECT_EQ(v.groups().back().id, 30);
    // The result is 502, not 31 or 501. The lower ids of w.kdx do not pull the counter down, and
    // the 501 returned by the earlier call is not handed out again.
    EXPECT_EQ(v.NextGroupId(), 502);
}

// With the section image cleared, Finish writes no file section. The vault still attaches and
// loads, with an empty file list.
TEST_F(RecognitionTest, VaultWithoutFileSectionIsRecognised) {
    FixtureVault f = MakeFixture();
    f.section.clear();
    vault_test::WriteFile(P("v.kdx"), f.Finish());
    Vault v;
    ASSERT_TRUE(v.Attach(P("v.kdx")));
    ASSERT_TRUE(v.Load());
    EXPECT_TRUE(v.files().empty());
}

// Every way a file can fail to be a vault, applied to the hand-built images.
struct Damage {
    const char* name;
    // Applied to the FixtureVault images before Finish builds the file; it may be null.
    std::function<void(FixtureVault*)> plain;  // change to the plain images
    // Passed to Finish for both of its flags, so the checksums are recomputed over the changed
    // images. With false, the plain change is left without a matching checksum.
    bool fix_crc;                              // checksums made to match after it
    // Applied to the finished bytes, after any checksum is computed, so a change here always
    // leaves the stored checksums as Finish wrote them.
    std::function<void(std::string*)> file;    // change to the finished file
    // The empty default matches any message, since find("") returns 0.
    const char* reason = "";                   // part of the refusal's text
};

TEST_F(RecognitionTest, DamagedFilesAreRefused) {
    // The offset of the first group record inside the main index image. Offsets of its fields are
    // added to it below.
    const size_t group0 = vault_test::kFirstGroupAt;
    const Damage cases[] = {
        {"fourth magic byte not zero", [](FixtureVault* f) { f->main_index[7] = 1; }, true,
         nullptr},
        {"main index checksum one bit off", nullptr, true, [](std::string* s) { (*s)[0] ^= 0x10; }},
        {"file section checksum one bit off", nullptr, true,
         [](std::string* s) { (*s)[1024000] ^= 0x01; }},
        {"record byte changed, checksum not", [](FixtureVault* f) { f->main_index[100] ^= 1; },
         false, nullptr},
        {"truncated inside the header", nullptr, true, [](std::string* s) { s->resize(79); }},
        {"truncated inside the main index", nullptr, true, [](std::string* s) { s->resize(120); }},
        {"group count lies", [](FixtureVault* f) { Put32(&f->main_index, 64, 3); }, true, nullptr},
        {"entry count lies", [](FixtureVault* f) { Put32(&f->main_index, 68, 2); }, true, nullptr},
        {"group byte total lies", [](FixtureVault* f) { Put32(&f->main_index, 72, 40); }, true,
         nullptr},
        {"negative group byte total",
         [](FixtureVault* f) { Put32(&f->main_index, 72, 0xFFFFFFF0u); }, true, nullptr},
        {"huge entry byte total", [](FixtureVault* f) { Put32(&f->main_index, 76, 0x7FFFFFF0); },
         true, nullptr},
        {"negative name length",
         [=](FixtureVault* f) { Put32(&f->main_index, group0 + 36, 0xFFFFFFFFu); }, true, nullptr},
        {"name length past the image",
         [=](FixtureVault* f) { Put32(&f->main_index, group0 + 36, 100000); }, true, nullptr},
        {"name lacks its NUL", [=](FixtureVault* f) { f->main_index[group0 + 44] = 'x'; }, true,
         nullptr},
        {"user name cipher not a multiple of 16",
         [](FixtureVault* f) {
             // Move one byte from the address's length to the user name's.
             size_t entry = 80 + 45 + 45;
             // The two length fields are rewritten together so that their sum stays the same, and
             // only the split between them changes.
             Put32(&f->main_index, entry + 8, 17);
             Put32(&f->main_index, entry + 16, 14);
         },
         true, nullptr},
        {"file record count lies", [](FixtureVault* f) { Put32(&f->section, 4, 3); }, true,
         nullptr},
        {"file record bytes past the room", [](FixtureVault* f) { Put32(&f->section, 8, 4096000); },
         true, nullptr},
        {"stored file past the content end",
         [](FixtureVault* f) {
             // Equivalent to Put64(&f->section, 16, 16), written byte by byte.
             for (int i = 0; i < 8; ++i) f->section[16 + i] = i == 0 ? 16 : 0;
         },
         true, nullptr},
        {"content end past the largest file offset",
         [](FixtureVault* f) {
             // Both values sit at the top of the int64 range. The stored file then ends exactly at
             // INT64_MAX, so the checks must compare these figures without overflowing.
             Put64(&f->section, 16, INT64_MAX);
             Put64(&f->section, 24 + 24, INT64_MAX - 32);  // the stored file, 32 bytes
         },
         true, nullptr},
        {"free record before the content area",
         [](FixtureVault* f) { Put64(&f->section, 94 + 24, static_cast<uint64_t>(-32)); }, true,
         nullptr},
        {"free record past the content end",
         [](FixtureVault* f) { Put64(&f->section, 94 + 24, INT64_MAX - 8); }, true, nullptr},
        {"file name lacks its NUL", [](FixtureVault* f) { f->section[24 + 64 + 5] = 'x'; }, true,
         nullptr},
        // Structures the format forbids, checksums fixed after the lie.
        {"group record with the password root's id",
         [=](FixtureVault* f) { Put32(&f->main_index, group0, 1); }, true, nullptr,
         "id 1 of a library root"},
        {"group record with the file root's id",
         [=](FixtureVault* f) { Put32(&f->main_index, group0 + 45, 2); }, true, nullptr,
         "id 2 of a library root"},
        {"unlock blob length past the blob", [](FixtureVault* f) { Put32(&f->main_index, 28, 48); },
         true, nullptr, "unlock blob length 48"},
        {"unlock blob length not whole blocks",
         [](FixtureVault* f) { Put32(&f->main_index, 28, 8); }, true, nullptr,
         "unlock blob length 8"},
        {"free record overlaps the stored file",
         [](FixtureVault* f) { Put64(&f->section, 94 + 24, 16); }, true, nullptr,
         "a free record overlaps a stored file"},
        {"two stored files overlap",
         [](FixtureVault* f) {
             // This uses the same offset change as the free-record overlap case plus a change at
             // 94 + 4. The refusal must now name two stored files instead of a free record.
             Put32(&f->section, 94 + 4, 1);
             Put64(&f->section, 94 + 24, 16);
         },
         true, nullptr, "two stored files overlap"},
        {"free record runs past the content end",
         [](FixtureVault* f) { Put64(&f->section, 94 + 16, 48); }, true, nullptr,
         "runs past the end of the content area"},
        {"stored size is not the size rounded up to 16",
         [](FixtureVault* f) { Put64(&f->section, 24 + 8, 10); }, true, nullptr,
         "stored size 32 does not fit its size 10"},
    };
    // Each case starts from a fresh fixture, so no damage carries over to the next one.
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        FixtureVault f = MakeFixture();
        if (d.plain) d.plain(&f);
        // For the file-level cases the checksums are made right first. Their later byte flips, at
        // 0 in the main index or at 1024000 in the file section, therefore leave a real mismatch.
        std::string bytes = f.Finish(d.fix_crc, d.fix_crc);
        if (d.file) d.file(&bytes);
        vault_test::WriteFile(P("bad.kdx"), bytes);

        platform::Status why;
        EXPECT_FALSE(Vault::ProbeFile(P("bad.kdx"), &why));
        EXPECT_TRUE(why.IsCorruption()) << why.ToString();
        // The refusal must be a Corruption whose text contains the case's reason; cases without a
        // reason accept any text.
        EXPECT_NE(why.message().find(d.reason), std::string::npos) << why.ToString();
        Vault v;
        EXPECT_FALSE(v.Attach(P("bad.kdx")));
        // A refused Attach leaves the vault in state None rather than Locked. The Load that
        // follows fails too.
        EXPECT_EQ(v.state(), VaultState::None);
        EXPECT_FALSE(v.Load());
    }
}

// A copy that stopped between the file section's place and its end: the
// vault opens with its entries, says its file library is damaged and
// refuses every write there, so what is left of it is never overwritten.
// Below the section's place a cut cannot be told from a vault without files.
TEST_F(RecognitionTest, CutFileLibraryOpensDamagedAndIsNeverWritten) {
    const std::string whole = MakeFixture().Finish();
    // The file section starts at 1024000 in the finished file, so this is the offset just past its
    // last byte.
    const size_t section_end = 1024000 + MakeFixture().section.size();
    for (size_t length : {size_t{1024000}, size_t{1024000 + 10}, size_t{1024000 + 40},
                          section_end - 1}) {
        SCOPED_TRACE(length);
        vault_test::WriteFile(P("cut.kdx"), whole.substr(0, length));
        platform::Status why;
        // ProbeFile still accepts the file. The damage is reported only through the text left in
        // why.
        EXPECT_TRUE(Vault::ProbeFile(P("cut.kdx"), &why));
        EXPECT_NE(why.message().find("file library is damaged"), std::string::npos)
            << why.ToString();

        Vault v;
        ASSERT_TRUE(v.Attach(P("cut.kdx"))) << v.last_error().ToString();
        ASSERT_TRUE(v.VerifyPassword(vault_test::kFixturePassword));
        ASSERT_TRUE(v.Load()) << v.last_error().ToString();
        EXPECT_TRUE(v.library_damage().IsCorruption());
        // The records wholly before the cut are listed, every stored one cut.
        EXPECT_EQ(v.files().size(), length == section_end - 1 ? 1u : 0u);
        for (const FileEntry& f : v.files()) EXPECT_TRUE(v.IsCut(f));
        // The main index is intact, so entries can still be added to group 1.
        ASSERT_NE(v.AddEntry(1, "still usable", "", "", "", ""), nullptr);

        // Every path that writes to the file library is refused while library_damage is set.
        EXPECT_FALSE(v.SaveFileSection());
        EXPECT_NE(v.last_error().message().find("damaged"), std::string::npos);
        EXPECT_FALSE(v.WriteContent(0, "x", 1).ok());
        EXPECT_FALSE(v.EnsureFileSection().ok());
        EXPECT_FALSE(v.CheckRewritable().ok());
        // Adding a group under the file root is still allowed, but deleting it is refused, even
        // though it holds no files.
        const GroupRecord* files_group = v.AddGroup(v.NextGroupId(), kFileRootId, "docs");
        ASSERT_NE(files_group, nullptr);
        EXPECT_FALSE(v.DeleteGroup(files_group));
        // Everything from the section's place onwards is byte for byte what the cut copy held.
        EXPECT_EQ(vault_test::ReadFile(P("cut.kdx")).substr(1024000),
                  whole.substr(1024000, length - 1024000));
    }
    // Cut inside the gap below the section's place: a vault without files.
    vault_test::WriteFile(P("short.kdx"), whole.substr(0, 1024000 - 1));
    Vault v;
    ASSERT_TRUE(v.Attach(P("short.kdx")));
    ASSERT_TRUE(v.VerifyPassword(vault_test::kFixturePassword));
    ASSERT_TRUE(v.Load());
    // A file that ends before the section's place carries no library damage, just as if it had no
    // files.
    EXPECT_TRUE(v.library_damage().ok());
    EXPECT_TRUE(v.files().empty());
}

// A copy cut inside the content area: the records are sound and stay
// listed, the cut files are named, and nothing is written to the file
// library or the content area (an add would fill the gap with zeros).
TEST_F(RecognitionTest, CutContentAreaOpensDamagedAndIsNeverWritten) {
    const std::string whole = MakeFixture().Finish();
    struct Case {
        size_t length;
        const char* named;  // in the damage report, or nullptr when sound
    };
    // The last case reaches 64 bytes past 5120000, the content end offset the first test reads,
    // and is judged sound.
    const Case cases[] = {
        {5120000, "1 stored file is cut: a.txt"},
        {5120000 + 10, "1 stored file is cut: a.txt"},
        {5120000 + 40, "inside the content area"},  // only the free space is cut
        {5120000 + 64, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string cut = whole.substr(0, c.length);
        vault_test::WriteFile(P("cut.kdx"), cut);
        platform::Status why;
        // ProbeFile accepts every length here. Only why tells the damaged cases from the sound
        // one.
        EXPECT_TRUE(Vault::ProbeFile(P("cut.kdx"), &why));
        Vault v;
        ASSERT_TRUE(v.Attach(P("cut.kdx"))) << v.last_error().ToString();
        ASSERT_TRUE(v.VerifyPassword(vault_test::kFixturePassword));
        ASSERT_TRUE(v.Load()) << v.last_error().ToString();
        // Both records stay listed in every case, however much of the content is cut.
        EXPECT_EQ(v.files().size(), 2u);
        if (!c.named) {
            EXPECT_TRUE(why.ok()) << why.ToString();
            EXPECT_TRUE(v.library_damage().ok());
            continue;
        }
        EXPECT_NE(why.message().find(c.named), std::string::npos) << why.ToString();
        EXPECT_NE(v.library_damage().message().find(c.named), std::string::npos);
        // a.txt is the cut one; a cut file is never exported.
        const bool a_cut = std::string(c.named).find("a.txt") != std::string::npos;
        EXPECT_EQ(v.IsCut(v.files().front()), a_cut);
        if (a_cut) {
            JobProgress progress;
            // Export of a cut file fails as Corruption and leaves no output file behind.
            EXPECT_TRUE(ExportFile(v, P("a.out"), v.files().front(), progress).IsCorruption());
            EXPECT_FALSE(platform::FileSystem::Default()->Exists(P("a.out")));
        }
        ASSERT_NE(v.AddEntry(1, "still usable", "", "", "", ""), nullptr);
        // Offset 64 is the content end, so this write would extend the content area past the cut.
        EXPECT_FALSE(v.WriteContent(64, "x", 1).ok());
        EXPECT_FALSE(v.EnsureFileSection().ok());
        EXPECT_FALSE(v.RemoveFile(&v.files().front()));
        EXPECT_FALSE(v.SaveFileSection());
        EXPECT_FALSE(v.CheckRewritable().ok());
        // The bytes from the file section onwards are exactly those of the cut copy, so no refused
        // call wrote anything.
        EXPECT_EQ(vault_test::ReadFile(P("cut.kdx")).substr(1024000), cut.substr(1024000));
    }
}

// An absent path is reported as NotFound, not as Corruption, so callers can tell a missing file
// from a file that is not a vault.
TEST_F(RecognitionTest, MissingFileIsNotAVault) {
    platform::Status why;
    EXPECT_FALSE(Vault::ProbeFile(P("none.kdx"), &why));
    EXPECT_TRUE(why.IsNotFound());
}

}  // namespace
}  // namespace vault
