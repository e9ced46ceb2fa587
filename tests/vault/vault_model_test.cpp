// The Vault model: creating, unlocking, editing and persisting, with the
// refusals and the undo of failed saves.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "fixture_vault.h"
#include "temp_dir.h"
#include "vault/keys.h"
#include "vault/stored_text.h"
#include "vault/vault.h"

namespace vault {
namespace {

using platform::Status;

// Fails every write and truncate while `fail` is set, and every write once
// `writes_left` (when not negative) has counted down to 0.
class FaultFs : public platform::FileSystemWrapper {
  public:
    // Forwards to the default file system and wraps every file that opens successfully, whatever
    // its path, so each write and truncate the Vault makes through this object can be failed on
    // demand.
    FaultFs() : FileSystemWrapper(platform::FileSystem::Default()) {}
    // While true, every WriteAt and every Truncate fails; reads are never touched.
    bool fail = false;
    // -1 turns the countdown off; a value k lets k writes through and fails every write after them
    // until the test sets it back to -1. With 1, the first write passes and the count drops to 0;
    // the second write fails, and so does each one after it.
    int writes_left = -1;

    Status Open(const std::string& path, platform::OpenMode mode,
                std::unique_ptr<platform::File>* file, bool private_file) override {
        Status s = target()->Open(path, mode, file, private_file);
        if (s.ok()) *file = std::make_unique<FaultFile>(std::move(*file), this);
        return s;
    }

  private:
    class FaultFile : public platform::FileWrapper {
      public:
        FaultFile(std::unique_ptr<platform::File> f, FaultFs* fs)
            : FileWrapper(std::move(f)), fs_(fs) {}
        Status WriteAt(int64_t offset, const void* buf, size_t n) override {
            // The zero check comes before the decrement, so a count of 0 fails the very first
            // write and stays at 0.
            if (fs_->writes_left == 0) return Status::IOError("injected write failure");
            if (fs_->writes_left > 0) --fs_->writes_left;
            // Checked after the countdown, so a write made while `fail` is set still uses up one
            // count.
            if (fs_->fail) return Status::IOError("injected write failure");
            return FileWrapper::WriteAt(offset, buf, n);
        }
        // Only `fail` stops a truncate; the countdown never does.
        Status Truncate(int64_t length) override {
            if (fs_->fail) return Status::IOError("injected truncate failure");
            return FileWrapper::Truncate(length);
        }

      private:
        // Points back at the owning FaultFs; each test declares the FaultFs before its Vault, so
        // the Vault and its files go first.
        FaultFs* fs_;
    };
};

// A decode failure is recorded as a test failure, and whatever `out` holds is still returned, so
// the caller's comparison fails as well.
std::string Utf8(const std::string& stored) {
    std::string out;
    EXPECT_TRUE(DecodeText(stored, &out).ok());
    return out;
}

int64_t SizeOf(const std::string& path) {
    return static_cast<int64_t>(std::filesystem::file_size(path));
}

// Stores `data` as the add job does: place, encrypt chunk by chunk, write,
// record.
FileEntry* StoreFile(Vault* v, int32_t group, const std::string& name, const std::string& data) {
    // The place is chosen first so the contents land either in free space or at the end of the
    // content area; the record is only added after every chunk is on disk.
    Placement place = v->ChoosePlace(static_cast<int64_t>(data.size()));
    FileEntry record;
    record.groupId = group;
    record.status = kFileStored;
    record.size = static_cast<int64_t>(data.size());
    record.modified = MakeTimeStamp("2024-02-03 04:05:06");
    EXPECT_TRUE(EncodeText(name, "name", &record.name).ok());
    // Chunks are written back to back at contentOffset + storedSize; empty data writes no chunk
    // and records a storedSize of 0.
    for (size_t at = 0; at < data.size(); at += kChunkSize) {
        std::string chunk = data.substr(at, kChunkSize);
        // `n` goes in as the room in `out` and comes back as the bytes the cipher produced, which
        // can exceed the chunk's plain length (100 plain bytes take 112 in the offsets asserted
        // below).
        std::string out(kChunkSize, '\0');
        size_t n = out.size();
        EXPECT_TRUE(EncryptBuffer(v->key(), chunk.data(), chunk.size(), out.data(), &n));
        EXPECT_TRUE(v->WriteContent(place.contentOffset + record.storedSize, out.data(), n).ok());
        record.storedSize += static_cast<int64_t>(n);
    }
    FileEntry* added = nullptr;
    // On failure the test is marked failed and `added` is returned as RecordNewFile left it.
    Status s = v->RecordNewFile(place, std::move(record), &added);
    EXPECT_TRUE(s.ok()) << s.ToString();
    return added;
}

// Reads through the default file system, not a FaultFs, so it sees the disk whatever faults are
// set.
std::string ReadWhole(const std::string& path) {
    std::string data;
    EXPECT_TRUE(platform::ReadWholeFile(platform::FileSystem::Default(), path, &data).ok());
    return data;
}

// Only stored records of `group` count, in list order; free records are skipped.
std::vector<std::string> StoredNamesOf(const Vault& v, int32_t group) {
    std::vector<std::string> out;
    for (const FileEntry& f : v.files())
        if (f.status == kFileStored && f.groupId == group) out.push_back(Utf8(f.name));
    return out;
}

// Reads storedSize bytes at the record's offset, decrypts them, then cuts the result to the plain
// size to drop what the cipher added.
std::string ReadBack(Vault* v, const FileEntry& f) {
    std::string stored(static_cast<size_t>(f.storedSize), '\0');
    size_t got = 0;
    EXPECT_TRUE(v->ReadContent(f.contentOffset, stored.data(), stored.size(), &got).ok());
    std::string plain(stored.size(), '\0');
    EXPECT_TRUE(DecryptBuffer(v->key(), stored.data(), got, plain.data(), plain.size()));
    plain.resize(static_cast<size_t>(f.size));
    return plain;
}

class VaultModelTest : public vault_test::TempDirTest {
  protected:
    // A new vault at P("v.kdx") with the defaults, loaded.
    void CreateDefault(Vault* v, const std::string& password = "password1") {
        // Every test here uses the single file P("v.kdx").
        ASSERT_TRUE(v->Create(P("v.kdx"), password)) << v->last_error().ToString();
        ASSERT_TRUE(v->AddDefaults()) << v->last_error().ToString();
        // Create leaves the state at None, so Load is needed before the vault can be used.
        ASSERT_TRUE(v->Load()) << v->last_error().ToString();
    }
    // Attaches and loads the vault file again, as a later run would.
    void Reopen(Vault* v, const std::string& password = "password1") {
        // The order Attach, VerifyPassword, Load is the one an opening run follows.
        ASSERT_TRUE(v->Attach(P("v.kdx"))) << v->last_error().ToString();
        ASSERT_TRUE(v->VerifyPassword(password));
        ASSERT_TRUE(v->Load()) << v->last_error().ToString();
    }
};

TEST_F(VaultModelTest, NewVaultIs80BytesThenHoldsTheDefaults) {
    Vault v;
    ASSERT_TRUE(v.Create(P("v.kdx"), "password1"));
    // Before AddDefaults the file holds only its 80-byte header.
    EXPECT_EQ(SizeOf(P("v.kdx")), 80);
    EXPECT_EQ(v.state(), VaultState::None);  // Create leaves the state to its caller
    EXPECT_TRUE(Vault::ProbeFile(P("v.kdx")));
    // The vault file is created without read permission for others.
    EXPECT_EQ(
        std::filesystem::status(P("v.kdx")).permissions() & std::filesystem::perms::others_read,
        std::filesystem::perms::none);

    ASSERT_TRUE(v.AddDefaults());
    // Reopen shows that the defaults were saved, not only added in memory.
    Reopen(&v);
    // Only six records exist, so the parents 1 and 2 are roots that are not groups() records; the
    // loop also checks that groups keep their stored order.
    const std::vector<std::pair<int, int>> ids = {{10, 1}, {11, 1}, {12, 1},
                                                  {20, 2}, {21, 2}, {22, 2}};
    ASSERT_EQ(v.groups().size(), ids.size());
    auto g = v.groups().begin();
    for (auto [id, parent] : ids) {
        EXPECT_EQ(g->id, id);
        EXPECT_EQ(g->parentId, parent);
        ++g;
    }
    EXPECT_EQ(Utf8(v.groups().front().name), "网站");
    EXPECT_EQ(Utf8(std::next(v.groups().begin(), 2)->name), "APP程序");
    ASSERT_EQ(v.entries().size(), 2u);
    for (const PasswordEntry& e : v.entries()) {
        EXPECT_EQ(e.groupId, 1);
        EXPECT_TRUE(e.note.empty());
        std::string pw;
        ASSERT_TRUE(v.DecryptField(e.password, &pw));
        // Each default entry carries a password of at least six characters once decrypted.
        EXPECT_GE(pw.size(), 6u);
    }
    // Although the highest default id is 22, the next id handed out is 101.
    EXPECT_EQ(v.NextGroupId(), 101);
    // The index sits right after the header and the file ends with it; no content area exists yet.
    EXPECT_EQ(SizeOf(P("v.kdx")), 80 + v.header().groupBytes + v.header().entryBytes);
}

TEST_F(VaultModelTest, PasswordsAndTextsThatCannotBeStoredAreRefused) {
    Vault v;
    // 31 ASCII characters and 5 characters are both refused; only the last refusal's code is
    // checked, that of invalid UTF-8.
    EXPECT_FALSE(v.Create(P("v.kdx"), std::string(31, 'x')));
    EXPECT_FALSE(v.Create(P("v.kdx"), "12345"));
    EXPECT_FALSE(v.Create(P("v.kdx"), "bad\xff\xfeutf8"));
    EXPECT_EQ(v.last_error().code(), Status::Code::kInvalidArgument);
    // Refused Creates leave no file behind.
    EXPECT_FALSE(std::filesystem::exists(P("v.kdx")));
    // 15 Chinese characters are 30 stored bytes; 16 would be 32.
    EXPECT_FALSE(v.Create(P("v.kdx"), "密码密码密码密码密码密码密码密码"));
    ASSERT_TRUE(v.Create(P("v.kdx"), "密码密码密码密码密码密码密码密"));
    // Load succeeds straight after Create, with no VerifyPassword between.
    ASSERT_TRUE(v.Load());
    EXPECT_TRUE(v.VerifyPassword("密码密码密码密码密码密码密码密"));
    EXPECT_FALSE(v.VerifyPassword("password1"));

    // Group text with invalid UTF-8 is refused as an invalid argument.
    EXPECT_EQ(v.AddGroup(v.NextGroupId(), 1, "bad\xff"), nullptr);
    EXPECT_EQ(v.last_error().code(), Status::Code::kInvalidArgument);
    // A NUL inside the title is refused; stored text in this format ends at its NUL, as the raw
    // record name later shows.
    EXPECT_EQ(v.AddEntry(1, std::string("a\0b", 3), "", "", "", ""), nullptr);
    // This vault has no defaults, so root 1 is the only parent there is.
    EXPECT_EQ(v.AddGroup(101, 999, "orphan"), nullptr);  // no such parent
    ASSERT_NE(v.AddGroup(101, 1, "ok"), nullptr);
    EXPECT_EQ(v.AddGroup(101, 1, "again"), nullptr);  // id taken
    // Of all these AddGroup calls only "ok" was kept.
    EXPECT_EQ(v.groups().size(), 1u);
}

TEST_F(VaultModelTest, EntryFieldsAndCipherLimits) {
    Vault v;
    CreateDefault(&v);
    const PasswordEntry* e = v.AddEntry(10, "t", "", "", "", "");
    ASSERT_NE(e, nullptr);
    // Empty fields are stored as zero bytes rather than as a cipher block.
    EXPECT_EQ(e->userName.size(), 0u);
    EXPECT_EQ(e->password.size(), 0u);

    ASSERT_TRUE(v.EditEntry(e, "title", std::string(255, 'u'), "pw", "addr", "note"));
    // 255 plain bytes are stored as 256 and "pw" as 16, so 255 is the longest user name taken; 256
    // is refused.
    EXPECT_EQ(e->userName.size(), 256u);
    EXPECT_EQ(e->password.size(), 16u);
    EXPECT_FALSE(v.EditEntry(e, "title", std::string(256, 'u'), "pw", "", ""));
    EXPECT_EQ(e->userName.size(), 256u);  // unchanged

    // The edited entry comes back as the last one, after the two defaults.
    Reopen(&v);
    const PasswordEntry& back = v.entries().back();
    std::string user, pw;
    ASSERT_TRUE(v.DecryptField(back.userName, &user));
    ASSERT_TRUE(v.DecryptField(back.password, &pw));
    EXPECT_EQ(user, std::string(255, 'u'));
    EXPECT_EQ(pw, "pw");
    EXPECT_EQ(Utf8(back.note), "note");
    EXPECT_EQ(back.groupId, 10);
}

TEST_F(VaultModelTest, IndexOf1023999BytesIsWrittenOf1024000Refused) {
    Vault v;
    ASSERT_TRUE(v.Create(P("v.kdx"), "password1"));
    ASSERT_TRUE(v.Load());
    // 80 header + 44 entry + note with its NUL = 1,023,999.
    const PasswordEntry* e = v.AddEntry(1, "", "", "", "", std::string(1023999 - 124 - 1, 'n'));
    ASSERT_NE(e, nullptr) << v.last_error().ToString();
    EXPECT_EQ(SizeOf(P("v.kdx")), 1023999);

    // One more note character would make the front of the file 1,024,000 bytes, which is refused
    // with NoSpace and the entry keeps its note.
    EXPECT_FALSE(v.EditEntry(e, "", "", "", "", std::string(1023999 - 124, 'n')));
    EXPECT_TRUE(v.last_error().IsNoSpace());
    EXPECT_EQ(e->note.size(), 1023999u - 124);
    // A new entry, even with empty fields, adds at least its entry bytes, so it is refused too and
    // the count stays 1.
    EXPECT_EQ(v.AddEntry(1, "", "", "", "", ""), nullptr);
    EXPECT_EQ(v.entries().size(), 1u);
    EXPECT_EQ(v.header().entryCount, 1);

    Reopen(&v);
    ASSERT_EQ(v.entries().size(), 1u);
    EXPECT_EQ(v.entries().front().note.size(), 1023999u - 124);
}

TEST_F(VaultModelTest, FailedSavesLeaveMemoryAsTheDiskIs) {
    FaultFs fs;
    Vault v(&fs);
    CreateDefault(&v);
    const GroupRecord* web = v.FindGroup(10);
    const PasswordEntry* first = &v.entries().front();
    // From here every write fails, so each change below must be undone in memory.
    fs.fail = true;

    EXPECT_EQ(v.AddEntry(10, "t", "u", "p", "", ""), nullptr);
    EXPECT_EQ(v.last_error().code(), Status::Code::kIOError);
    EXPECT_EQ(v.AddGroup(v.NextGroupId(), 1, "g"), nullptr);
    EXPECT_FALSE(v.RenameGroup(web, "renamed"));
    EXPECT_EQ(Utf8(web->name), "网站");
    EXPECT_FALSE(v.EditEntry(first, "x", "", "", "", ""));
    EXPECT_FALSE(v.DeleteEntry(first));
    // A failed delete keeps the very node where it was, so pointers callers hold stay valid.
    EXPECT_EQ(&v.entries().front(), first);  // same node, same place
    const PasswordEntry* second = &v.entries().back();
    // The list is given out of order; a refused batch keeps both entries in their original order.
    EXPECT_FALSE(v.DeleteEntries({second, first}));  // several at once: all stay, in order
    EXPECT_EQ(&v.entries().front(), first);
    EXPECT_EQ(&v.entries().back(), second);
    fs.fail = false;
    PasswordEntry stranger;
    // With writes working, a batch holding one entry that is not in the list is refused as a
    // whole.
    EXPECT_FALSE(v.DeleteEntries({first, &stranger}));  // one not in the list: none goes
    EXPECT_EQ(v.entries().size(), 2u);
    fs.fail = true;
    // A failed group delete keeps the group, its place at the front and the entries.
    EXPECT_FALSE(v.DeleteGroup(web));
    EXPECT_EQ(v.groups().size(), 6u);
    EXPECT_EQ(&v.groups().front(), web);
    EXPECT_EQ(v.entries().size(), 2u);

    fs.fail = false;
    // The title is read before Reopen, which loads the lists anew from disk.
    const std::string first_title = Utf8(first->title);
    Reopen(&v);
    EXPECT_EQ(v.groups().size(), 6u);
    ASSERT_EQ(v.entries().size(), 2u);
    EXPECT_EQ(Utf8(v.entries().front().title), first_title);
}

TEST_F(VaultModelTest, DeleteGroupRemovesTwoLevelsWithEntriesAndFiles) {
    Vault v;
    CreateDefault(&v);
    // Ids from NextGroupId are 101, 102, 103 and 104; 102 and 104 hang under 101, and 103 under
    // 102, so two levels lie below "top".
    const GroupRecord* top = v.AddGroup(v.NextGroupId(), 2, "top");        // 101
    const GroupRecord* mid = v.AddGroup(v.NextGroupId(), top->id, "mid");  // 102
    const GroupRecord* low = v.AddGroup(v.NextGroupId(), mid->id, "low");  // 103
    ASSERT_NE(v.AddGroup(v.NextGroupId(), top->id, "mid2"), nullptr);      // 104
    ASSERT_NE(low, nullptr);
    ASSERT_NE(v.AddEntry(low->id, "in low", "", "", "", ""), nullptr);
    ASSERT_NE(v.AddEntry(11, "kept", "", "", "", ""), nullptr);
    StoreFile(&v, 21, "kept.jpg", std::string(100, 'k'));
    StoreFile(&v, low->id, "low.txt", std::string(5000, 'l'));
    StoreFile(&v, mid->id, "mid.txt", std::string(40000, 'm'));

    // Removes 101 to 104, the entry in "low", and the files in "low" and "mid"; the entry in 11
    // and the file in 21 stay.
    ASSERT_TRUE(v.DeleteGroup(top)) << v.last_error().ToString();
    std::vector<int32_t> left;
    for (const GroupRecord& g : v.groups()) left.push_back(g.id);
    EXPECT_EQ(left, (std::vector<int32_t>{10, 11, 12, 20, 21, 22}));
    EXPECT_EQ(v.entries().size(), 3u);
    ASSERT_EQ(v.files().size(), 1u);
    // kept.jpg went in first at offset 0 and takes 112 bytes; the removed files lay above it, so
    // the content area is cut right after it.
    EXPECT_EQ(v.section().contentEndOffset, 112);
    EXPECT_EQ(SizeOf(P("v.kdx")), kContentAreaOffset + 112);

    Reopen(&v);
    EXPECT_EQ(v.groups().size(), 6u);
    EXPECT_EQ(Utf8(v.entries().back().title), "kept");
    ASSERT_EQ(v.files().size(), 1u);
    EXPECT_EQ(ReadBack(&v, v.files().front()), std::string(100, 'k'));
}

TEST_F(VaultModelTest, SpaceIsReusedAndTheFileTrimmed) {
    Vault v;
    CreateDefault(&v);
    const int64_t index_end = SizeOf(P("v.kdx"));
    FileEntry* a = StoreFile(&v, 20, "a", std::string(100, 'a'));  // 0..112
    FileEntry* b = StoreFile(&v, 20, "b", std::string(50, 'b'));   // 112..176
    FileEntry* c = StoreFile(&v, 20, "c", std::string(17, 'c'));   // 176..208
    EXPECT_EQ(c->contentOffset, 176);
    EXPECT_EQ(SizeOf(P("v.kdx")), kContentAreaOffset + 208);

    // The removed record stays in the list as a free record, which is why the count is still 3.
    ASSERT_TRUE(v.RemoveFile(b));  // middle: becomes free space, nothing trimmed
    EXPECT_EQ(v.files().size(), 3u);
    EXPECT_EQ(SizeOf(P("v.kdx")), kContentAreaOffset + 208);

    // 20 plain bytes take 32, so d fits in b's 64 bytes at 112, and a free record covers what is
    // left from 144.
    FileEntry* d = StoreFile(&v, 20, "d", std::string(20, 'd'));  // reuses b's space
    EXPECT_EQ(d->contentOffset, 112);
    const FileEntry& free_rest = *std::next(v.files().begin());
    EXPECT_EQ(free_rest.status, kFileFree);
    EXPECT_EQ(free_rest.contentOffset, 144);
    EXPECT_EQ(free_rest.size, 50 - 32);

    // Trimming goes down through every free record at the top, stopping at the end of d (112 + 32
    // = 144).
    ASSERT_TRUE(v.RemoveFile(c));  // top: c and the free rest below it are trimmed off
    EXPECT_EQ(v.section().contentEndOffset, 144);
    EXPECT_EQ(SizeOf(P("v.kdx")), kContentAreaOffset + 144);

    Reopen(&v);
    // After reloading only a and d remain; the free records at the top are gone from the list.
    ASSERT_EQ(v.files().size(), 2u);
    EXPECT_EQ(ReadBack(&v, v.files().front()), std::string(100, 'a'));
    EXPECT_EQ(ReadBack(&v, v.files().back()), std::string(20, 'd'));

    ASSERT_TRUE(v.RemoveFile(&v.files().front()));
    ASSERT_TRUE(v.RemoveFile(&v.files().back()));
    EXPECT_TRUE(v.files().empty());
    // With no files left the file is cut back to where the index ends, and the next store starts
    // again at offset 0.
    EXPECT_EQ(SizeOf(P("v.kdx")), index_end);  // cut right after the main index
    EXPECT_EQ(StoreFile(&v, 20, "e", "eee")->contentOffset, 0);
    (void)a;
}

TEST_F(VaultModelTest, FailedFileSectionSaveKeepsTheRecords) {
    FaultFs fs;
    Vault v(&fs);
    CreateDefault(&v);
    FileEntry* a = StoreFile(&v, 20, "a", std::string(100, 'a'));
    FileEntry* b = StoreFile(&v, 20, "b", std::string(100, 'b'));
    fs.fail = true;
    // Both removals fail to save, so b stays stored and a keeps its place at the front.
    EXPECT_FALSE(v.RemoveFile(b));
    EXPECT_FALSE(v.RemoveFile(a));
    ASSERT_EQ(v.files().size(), 2u);
    EXPECT_EQ(&v.files().front(), a);
    EXPECT_EQ(b->status, kFileStored);
    // Two 100-byte files at 112 stored bytes each end the content area at 224.
    EXPECT_EQ(v.section().contentEndOffset, 224);

    v.SetJobRunning(true);
    fs.fail = false;
    // While a job runs, RemoveFile is refused as busy even with writes working; once the job flag
    // is cleared the same call succeeds.
    EXPECT_FALSE(v.RemoveFile(b));
    EXPECT_TRUE(v.last_error().IsBusy());
    v.SetJobRunning(false);
    EXPECT_TRUE(v.RemoveFile(b));
}

// A file section saved a record at a time (the record and the header
// alone) holds exactly the bytes a whole write of the same list gives:
// through free space being reused, a removal of several files, an append
// whose header write fails, and a reload.
TEST_F(VaultModelTest, SectionSavedByAppendsEqualsASectionWrittenWhole) {
    FaultFs fs;
    Vault v(&fs);
    CreateDefault(&v);
    // The section as it sits on disk: its header and as many record bytes as the section in memory
    // counts.
    auto on_disk = [&] {
        return ReadWhole(P("v.kdx")).substr(kFileSectionOffset,
                                            kSectionHeaderSize + v.section().recordBytes);
    };
    // The section built whole from the list in memory; its crc must equal the one the appends left
    // in the header.
    auto whole = [&] {
        FileSectionHeader section = v.section();
        std::string image;
        EXPECT_TRUE(BuildFileSection(&section, v.files(), &image).ok());
        EXPECT_EQ(section.crc, v.section().crc);
        return image;
    };
    std::vector<FileEntry*> stored;
    // 300 files of 0 to 299 bytes spread over groups 20, 21 and 22, compared with a whole build
    // after every hundredth.
    for (int i = 0; i < 300; ++i) {
        stored.push_back(StoreFile(&v, 20 + i % 3, "f" + std::to_string(i), std::string(i, 'x')));
        if (i % 100 == 99) {
            ASSERT_EQ(on_disk(), whole()) << i;
        }
    }
    // stored[10] is listed twice; the removal still succeeds.
    ASSERT_TRUE(v.RemoveFiles({stored[10], stored[150], stored[151], stored[10]}));
    StoreFile(&v, 20, "into free space", std::string(5, 'y'));
    StoreFile(&v, 20, "appended again", std::string(500, 'z'));
    ASSERT_EQ(on_disk(), whole());

    // The contents and the record reach the disk, the header does not: the
    // add fails, memory and disk keep the section as it was, and the next add
    // writes the section whole.
    const size_t count = v.files().size();
    const std::string before = on_disk();
    // No free space left by the removals holds 1,000 bytes, so ChoosePlace appends and names no
    // free record.
    const std::string plain(1000, 'l');  // larger than any free space: appended
    Placement place = v.ChoosePlace(1000);
    ASSERT_EQ(place.free_record, nullptr);
    // 1,000 plain bytes take 1,008 once encrypted.
    std::string out(1008, '\0');
    size_t n = out.size();
    ASSERT_TRUE(EncryptBuffer(v.key(), plain.data(), plain.size(), out.data(), &n));
    ASSERT_TRUE(v.WriteContent(place.contentOffset, out.data(), n).ok());
    FileEntry record;
    record.groupId = 20;
    record.status = kFileStored;
    record.size = 1000;
    record.storedSize = static_cast<int64_t>(n);
    // The name is given raw with its NUL rather than through EncodeText.
    record.name = std::string("lost") + '\0';
    FileEntry* added = nullptr;
    // The contents are already written, so the one write let through is the record's and the
    // header write that follows fails.
    fs.writes_left = 1;
    EXPECT_FALSE(v.RecordNewFile(place, record, &added).ok());
    fs.writes_left = -1;
    EXPECT_EQ(added, nullptr);
    EXPECT_EQ(v.files().size(), count);
    // on_disk takes its length from the section in memory, which the failure left unchanged, so
    // only the old bytes are compared.
    EXPECT_EQ(on_disk(), before);
    // The failed add leaves a file that still probes as a vault.
    EXPECT_TRUE(Vault::ProbeFile(P("v.kdx")));
    StoreFile(&v, 20, "after the failure", "abc");
    ASSERT_EQ(on_disk(), whole());

    // After reloading, appends continue from the loaded section and must still match a whole
    // build.
    Reopen(&v);
    ASSERT_EQ(v.files().size(), count + 1);
    StoreFile(&v, 21, "after loading", "1");
    StoreFile(&v, 21, "and one more", "22");
    EXPECT_EQ(on_disk(), whole());
    Reopen(&v);
    EXPECT_EQ(ReadBack(&v, v.files().back()), "22");
}

// A full file section: a new record takes a free record's place, which
// rewrites the section; with may_postpone the records wait and one rewrite
// saves them together. A failed flush drops exactly the postponed records.
TEST_F(VaultModelTest, PostponedSavesOfAFullSection) {
    FaultFs fs;
    Vault v(&fs);
    CreateDefault(&v);
    const std::string long_name(300, 'n');
    std::vector<const FileEntry*> some;
    // The loop stops on the section's bytes, not on a count; the 300-character names make each
    // record large so it fills sooner.
    for (int i = 0; v.section().recordBytes < kSectionFullBytes; ++i) {
        FileEntry* f = StoreFile(&v, 20, long_name + std::to_string(i), "");
        ASSERT_NE(f, nullptr) << i;
        // i = 0 always qualifies, so at least one free record is made by the removal below.
        if (i % 1000 == 0) some.push_back(f);
    }
    ASSERT_TRUE(v.RemoveFiles(some));  // free records to take the places of
    const std::string before = ReadWhole(P("v.kdx"));
    const size_t count = v.files().size();

    auto record = [&](const std::string& name) {
        FileEntry r;
        r.groupId = 21;
        r.status = kFileStored;
        r.name = name + '\0';
        FileEntry* added = nullptr;
        // Zero-byte contents: only the record is placed, and may_postpone lets it wait in memory.
        Status s = v.RecordNewFile(v.ChoosePlace(0), r, &added, /*may_postpone=*/true);
        EXPECT_TRUE(s.ok()) << s.ToString();
    };
    record("x");
    record("y");
    ASSERT_TRUE(v.HasUnsavedFiles());
    // The two postponed records leave the file byte for byte as it was.
    EXPECT_EQ(ReadWhole(P("v.kdx")), before);
    fs.fail = true;
    EXPECT_FALSE(v.FlushFileSection().ok());
    fs.fail = false;
    // A failed flush does not keep the records for a retry: both are dropped and the list is back
    // to its count.
    EXPECT_FALSE(v.HasUnsavedFiles());
    EXPECT_EQ(v.files().size(), count);
    EXPECT_TRUE(StoredNamesOf(v, 21).empty());

    // A postponed record after the failure is saved by one flush and survives a reload alone in
    // group 21.
    record("z");
    ASSERT_TRUE(v.FlushFileSection().ok());
    EXPECT_FALSE(v.HasUnsavedFiles());
    Reopen(&v);
    EXPECT_EQ(StoredNamesOf(v, 21), std::vector<std::string>{"z"});
}

// While a job runs, the file list belongs to the job's thread: deleting a
// password-library group (allowed then) leaves the files alone, even a file
// a damaged vault files under that group.
TEST_F(VaultModelTest, GroupDeletedDuringAJobLeavesTheFilesAlone) {
    Vault v;
    CreateDefault(&v);
    // The file is recorded under password group 10, the damaged case the heading describes.
    FileEntry* stray = StoreFile(&v, 10, "stray", std::string(100, 's'));
    v.SetJobRunning(true);
    // Without a running job DeleteGroup removes the group's files as well, as the two-level test
    // shows; here the file list stays as it was.
    EXPECT_TRUE(v.DeleteGroup(v.FindGroup(10))) << v.last_error().ToString();
    EXPECT_EQ(v.FindGroup(10), nullptr);
    ASSERT_EQ(v.files().size(), 1u);
    // Same node and still stored: the list was not touched at all.
    EXPECT_EQ(&v.files().front(), stray);
    EXPECT_EQ(stray->status, kFileStored);
    v.SetJobRunning(false);
}

TEST_F(VaultModelTest, JobWritesAndIndexSavesTakeTurns) {
    // A job thread stores files while the UI thread adds entries; every write
    // reaches the disk intact.
    Vault v;
    CreateDefault(&v);
    // The job flag is set before the thread starts, so every StoreFile runs with the file list
    // owned by the job.
    v.SetJobRunning(true);
    std::thread job([&] {
        for (int i = 0; i < 20; ++i) {
            StoreFile(&v, 20, "f" + std::to_string(i),
                      std::string(40000 + i, static_cast<char>('a' + i)));
        }
    });
    for (int i = 0; i < 100; ++i) {
        ASSERT_NE(v.AddEntry(10, "e" + std::to_string(i), "user", "pw", "", ""), nullptr)
            << v.last_error().ToString();
    }
    job.join();
    v.SetJobRunning(false);

    Reopen(&v);
    // 102 entries: the two defaults and the hundred added while the job ran.
    EXPECT_EQ(v.entries().size(), 102u);
    ASSERT_EQ(v.files().size(), 20u);
    int i = 0;
    // Every file was appended, so the list order is the store order and file i holds 40000 + i
    // bytes of its own letter.
    for (const FileEntry& f : v.files()) {
        EXPECT_EQ(ReadBack(&v, f), std::string(40000 + i, static_cast<char>('a' + i)));
        ++i;
    }
}

TEST_F(VaultModelTest, UnlockFile) {
    vault_test::WriteFile(P("photo.jpg"), std::string(20000, 'p'));
    vault_test::WriteFile(P("other.jpg"), std::string(20000, 'o'));
    vault_test::WriteFile(P("empty"), "");
    Vault v;
    ASSERT_TRUE(v.Create(P("v.kdx"), "fifteen-chars-x", P("photo.jpg")));
    // A 15-character password gives a 16-byte unlock blob and a 16-character one a 32-byte blob,
    // the same steps the cipher shows elsewhere.
    EXPECT_EQ(v.header().unlockBlobLength, 16);
    // The same Vault may create again over the file it holds.
    ASSERT_TRUE(v.Create(P("v.kdx"), "sixteen-chars-xx", P("photo.jpg")));
    EXPECT_EQ(v.header().unlockBlobLength, 32);
    ASSERT_TRUE(v.AddDefaults());

    ASSERT_TRUE(v.Attach(P("v.kdx")));
    EXPECT_TRUE(v.HasUnlockFile());
    EXPECT_FALSE(v.VerifyUnlockFile(P("other.jpg")));
    EXPECT_FALSE(v.VerifyUnlockFile(P("empty")));
    // Kept to compare with the error Create gives for the same empty file.
    const Status empty_on_unlock = v.last_error();
    EXPECT_TRUE(v.VerifyUnlockFile(P("photo.jpg")));
    // Unlocking with the file yields the same key as deriving it from the password.
    EXPECT_EQ(v.key(), DeriveKey("sixteen-chars-xx"));
    ASSERT_TRUE(v.Load());
    EXPECT_EQ(v.entries().size(), 2u);

    // An empty unlock file is refused the same way when creating.
    EXPECT_FALSE(v.Create(P("w.kdx"), "password1", P("empty")));
    EXPECT_EQ(v.last_error().code(), empty_on_unlock.code());
    EXPECT_NE(v.last_error().message().find("empty"), std::string::npos);
    EXPECT_NE(empty_on_unlock.message().find("empty"), std::string::npos);

    ASSERT_TRUE(v.Create(P("w.kdx"), "password1"));
    // The new vault w.kdx has no unlock file, so VerifyUnlockFile refuses even the right photo.
    EXPECT_FALSE(v.HasUnlockFile());
    EXPECT_FALSE(v.VerifyUnlockFile(P("photo.jpg")));
}

TEST_F(VaultModelTest, ASecondProgramIsKeptOut) {
    Vault first;
    CreateDefault(&first);
    Vault second;
    // The first Vault still holds v.kdx, so a second one is refused as busy with an "in use"
    // message.
    EXPECT_FALSE(second.Attach(P("v.kdx")));
    EXPECT_TRUE(second.last_error().IsBusy());
    EXPECT_NE(second.last_error().message().find("in use"), std::string::npos);
    // Create over a held file is refused and the file still probes as a vault.
    EXPECT_FALSE(second.Create(P("v.kdx"), "password2"));
    EXPECT_TRUE(Vault::ProbeFile(P("v.kdx")));  // the file is intact

    // A failed Attach still releases the file held before, which is how other tests let go of a
    // vault.
    EXPECT_FALSE(first.Attach(P("elsewhere.kdx")));  // fails, and lets go of v.kdx
    EXPECT_TRUE(second.Attach(P("v.kdx")));
}


TEST_F(VaultModelTest, EntriesAndFilesMoveAndFilesAreRenamed) {
    Vault v;
    CreateDefault(&v);
    const PasswordEntry* first = &v.entries().front();
    StoreFile(&v, 20, "report.pdf", "r");
    StoreFile(&v, 21, "REPORT.PDF", "R");
    // report.pdf was stored first, so it is the front record.
    const FileEntry* report = &v.files().front();

    EXPECT_TRUE(v.MoveEntry(first, 11));
    struct Refused {
        int32_t group;
        const char* why;
    };
    // Root-level group 999 that does not exist, file group 20 and the file root are all refused
    // with a message naming the password library.
    for (const Refused& r : {Refused{20, "password library"}, Refused{999, "password library"},
                             Refused{kFileRootId, "password library"}}) {
        EXPECT_FALSE(v.MoveEntry(first, r.group)) << r.group;
        EXPECT_NE(v.last_error().message().find(r.why), std::string::npos);
    }
    EXPECT_EQ(first->groupId, 11);

    // Names clash when equal but for ASCII case, so REPORT.PDF in 21 blocks the move.
    EXPECT_FALSE(v.MoveFile(report, 21));  // "REPORT.PDF" is there, ASCII case aside
    EXPECT_FALSE(v.MoveFile(report, 10));  // a password group
    EXPECT_TRUE(v.MoveFile(report, 22));
    EXPECT_EQ(report->groupId, 22);
    // Empty, ".", "..", a name with a slash and a 256-byte name are each refused and the name
    // stays.
    for (const std::string& name : {std::string(), std::string("."), std::string(".."),
                                    std::string("a/b"), std::string(256, 'n')}) {
        EXPECT_FALSE(v.RenameFile(report, name)) << name;
        EXPECT_EQ(Utf8(report->name), "report.pdf");
    }
    // A change of case is allowed because the only clash is with the file itself.
    EXPECT_TRUE(v.RenameFile(report, "Report.pdf"));  // its own name in another case
    EXPECT_TRUE(v.RenameFile(report, "年报.pdf"));
    // After the rename to a Chinese name nothing in 21 clashes, so the move that was refused now
    // succeeds.
    EXPECT_TRUE(v.MoveFile(report, 21));

    Reopen(&v);
    EXPECT_EQ(v.entries().front().groupId, 11);
    // Record order is kept: the moved file comes before REPORT.PDF.
    EXPECT_EQ(StoredNamesOf(v, 21), (std::vector<std::string>{"年报.pdf", "REPORT.PDF"}));
    EXPECT_EQ(ReadBack(&v, v.files().front()), "r");
}

// A move or rename whose save fails at its k-th write leaves memory as the
// disk is, and the disk as it was.
TEST_F(VaultModelTest, FailedMovesAndRenamesChangeNothing) {
    FaultFs fs;
    Vault v(&fs);
    CreateDefault(&v);
    StoreFile(&v, 20, "a", "aaa");
    const PasswordEntry* entry = &v.entries().front();
    const FileEntry* file = &v.files().front();
    // Each operation gets the same k writes; the loop ends at the first k that lets any save
    // through, and for every smaller k memory and disk must be unchanged.
    for (int k = 0; k < 3; ++k) {
        const std::string before = ReadWhole(P("v.kdx"));
        fs.writes_left = k;
        const bool moved = v.MoveEntry(entry, 12);
        fs.writes_left = k;
        const bool file_moved = v.MoveFile(file, 22);
        fs.writes_left = k;
        const bool renamed = v.RenameFile(file, "b");
        fs.writes_left = -1;
        if (moved || file_moved || renamed) break;  // k writes suffice: saved
        // The first default entry starts in root group 1 and the file in group 20.
        EXPECT_EQ(entry->groupId, 1) << k;
        EXPECT_EQ(file->groupId, 20) << k;
        EXPECT_EQ(Utf8(file->name), "a") << k;
        EXPECT_EQ(ReadWhole(P("v.kdx")), before) << k;
    }
}

TEST_F(VaultModelTest, DeferredIndexSavesWriteOnceAtTheEnd) {
    FaultFs fs;
    Vault v(&fs);
    CreateDefault(&v);
    const std::string before = ReadWhole(P("v.kdx"));
    // With saves deferred, index changes stay in memory until SaveIndex.
    v.DeferIndexSaves(true);
    const GroupRecord* g = v.AddGroup(v.NextGroupId(), 1, "batch");
    ASSERT_NE(g, nullptr);
    for (int i = 0; i < 100; ++i) ASSERT_NE(v.AddEntry(g->id, "t" + std::to_string(i), "u", "p", "", ""), nullptr);
    EXPECT_TRUE(v.MoveEntry(&v.entries().front(), g->id));
    EXPECT_TRUE(v.DeleteEntry(&v.entries().back()));
    // A hundred adds, a move and a delete wrote nothing at all.
    EXPECT_EQ(ReadWhole(P("v.kdx")), before);  // nothing written yet

    fs.fail = true;  // the one save fails: the disk keeps the old index
    EXPECT_FALSE(v.SaveIndex());
    // Only the first before.size() bytes are compared, so the failed save must not have touched
    // the old index.
    EXPECT_EQ(ReadWhole(P("v.kdx")).substr(0, before.size()), before);
    fs.fail = false;
    EXPECT_TRUE(v.SaveIndex());
    v.DeferIndexSaves(false);
    Reopen(&v);
    EXPECT_EQ(v.groups().size(), 7u);
    // 101 entries: two defaults plus a hundred, less the one deleted.
    EXPECT_EQ(v.entries().size(), 101u);
    // The front entry is the first default, moved into "batch", which is the last group.
    EXPECT_EQ(v.entries().front().groupId, v.groups().back().id);
}

}  // namespace
}  // namespace vault
