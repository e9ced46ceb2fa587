#include "vault/rekey_job.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "vault/cipher.h"
#include "vault/compact_in_place.h"
#include "vault/keys.h"
#include "vault/read_ahead.h"
#include "vault/recovery.h"
#include "vault/stored_text.h"
#include "vault/unlock_digest.h"
#include "vault/write_behind.h"

namespace vault {
namespace {

using platform::Status;

// Re-encrypts an entry's user name or password from `oldKey` to `newKey`:
// the text up to its NUL, with the NUL, so the length stays.
Status Reencrypt(const Key& oldKey, const Key& newKey, std::string* field) {
    if (field->empty()) return Status::Ok();
    std::string plain(field->size(), '\0');
    if (!DecryptBuffer(oldKey, field->data(), field->size(), plain.data(), plain.size()))
        return Status::Corruption("an entry's cipher text is not a multiple of 16 bytes");
    size_t nul = plain.find('\0');
    size_t len = nul == std::string::npos ? plain.size() : nul + 1;
    std::string out(field->size(), '\0');
    size_t out_len = out.size();
    if (!EncryptBuffer(newKey, plain.data(), len, out.data(), &out_len))
        return Status::Corruption("an entry's cipher text does not fit");
    out.resize(out_len);
    *field = std::move(out);
    return Status::Ok();
}

// Everything the new vault file holds, built beside the Vault in memory so
// that a failure leaves the Vault as it was.
struct NewVault {
    Key key{};
    VaultHeader header;
    FileSectionHeader section;
    FileList files;
    std::vector<std::pair<std::string, std::string>> secrets;  // per entry: user name, password
};

std::string ItemName(const FileEntry& f) {
    std::string name;
    if (!DecodeText(f.name, &name).ok()) name.assign(1, '?');
    return name;
}

// Under the same key (a compaction) the stored bytes are what the new file
// holds. Stored files that lie back to back in the old content area, in
// list order, are copied as one stretch: many small files then cost a few
// large copies, not a few small ones each. The copy is made inside the
// kernel while the file systems allow it (*kernel_copy; cleared for good the
// first time they do not) and through memory otherwise, in pieces of
// kTransferSize either way, so progress and cancel keep their pace. From
// the stored file *at, copies such a run to the new content end and records
// its files; *at moves past them.
Status CopyRun(Vault& vault, platform::File* out, NewVault* nv, JobProgress& progress,
               const FileClock& clock, WriteBehind& write_behind, bool* kernel_copy,
               FileList::const_iterator* at) {
    const FileList& files = vault.files();
    const int64_t from = (*at)->contentOffset;
    int64_t end = from;
    FileList::const_iterator stop = *at;
    for (auto i = *at; i != files.end(); ++i) {
        const FileEntry& f = *i;
        if (f.status != kFileStored) continue;
        if (f.contentOffset != end) break;
        if (f.size < 0 || f.size > f.storedSize || f.storedSize != StoredSizeOf(f.size))
            return Status::Corruption("the stored sizes of \"" + f.name + "\" do not agree");
        end += f.storedSize;
        stop = std::next(i);
    }
    const int64_t to = nv->section.contentEndOffset;
    // The old contents are read once; their cached pages go as they are
    // copied, so deleting the old vault at the end has little left to free.
    auto copied = [&](int64_t done, size_t n) {
        vault.DropContentCache(from + done, static_cast<int64_t>(n));
        write_behind.Wrote(static_cast<int64_t>(n));
        return progress.BlockSteps(static_cast<int64_t>(n), clock);
    };
    int64_t done = 0;
    while (*kernel_copy && done < end - from) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(kTransferSize, end - from - done));
        size_t got = 0;
        Status s = vault.CopyContentTo(from + done, want, out, kContentAreaOffset + to + done, &got,
                                       kernel_copy);
        if (!s.ok()) return s;
        if (got > 0 && !copied(done, got)) return Status::Cancelled("cancelled");
        done += static_cast<int64_t>(got);
        if (*kernel_copy && got < want)
            return Status::Corruption("the vault ends inside a stored file");
    }
    if (done < end - from) {
        int64_t read_at = from + done;
        ReadAhead stored(end - from - done, [&vault, &read_at](uint8_t* buf, size_t want, size_t* got) {
            Status s = vault.ReadContent(read_at, buf, want, got);
            read_at += static_cast<int64_t>(*got);
            return s;
        });
        while (done < end - from) {
            uint8_t* data;
            size_t want, got;
            Status s = stored.Next(&data, &want, &got);
            if (!s.ok()) return s;
            if (got < want) return Status::Corruption("the vault ends inside a stored file");
            s = out->WriteAt(kContentAreaOffset + to + done, data, got);
            if (!s.ok()) return s;
            stored.Done();
            if (!copied(done, got)) return Status::Cancelled("cancelled");
            done += static_cast<int64_t>(got);
        }
    }
    for (auto i = *at; i != stop; ++i) {
        const FileEntry& f = *i;
        if (f.status != kFileStored) continue;
        FileEntry moved = f;
        moved.contentOffset = to + (f.contentOffset - from);
        nv->files.push_back(std::move(moved));
        progress.FileStep(ItemName(f));
    }
    nv->section.contentEndOffset = to + (end - from);
    *at = stop;
    return Status::Ok();
}

// Copies every stored file into `out`, decrypting with the old key and
// encrypting with the new one, back to back from content offset 0.
Status CopyContents(Vault& vault, platform::File* out, NewVault* nv, JobProgress& progress) {
    const FileClock clock(progress);
    WriteBehind write_behind(kContentAreaOffset, [out](int64_t offset, int64_t length) {
        out->StartWriteback(offset, length);
    });
    if (nv->key == vault.key()) {
        bool kernel_copy = true;
        for (auto at = vault.files().begin(); at != vault.files().end();) {
            if (at->status != kFileStored) {
                ++at;
                continue;
            }
            Status s = CopyRun(vault, out, nv, progress, clock, write_behind, &kernel_copy, &at);
            if (!s.ok()) return s;
        }
        return Status::Ok();
    }
    for (const FileEntry& old : vault.files()) {
        if (old.status != kFileStored) continue;
        if (old.size < 0 || old.size > old.storedSize || old.storedSize != StoredSizeOf(old.size))
            return Status::Corruption("the stored sizes of \"" + old.name + "\" do not agree");
        FileEntry moved = old;
        moved.contentOffset = nv->section.contentEndOffset;
        int64_t from = old.contentOffset;
        // The old contents are read once; their cached pages go as they are
        // read, on the reading thread, so deleting the old vault at the end
        // has little left to free.
        ReadAhead stored(old.storedSize, [&vault, &from](uint8_t* buf, size_t want, size_t* got) {
            Status s = vault.ReadContent(from, buf, want, got);
            if (s.ok()) vault.DropContentCache(from, static_cast<int64_t>(*got));
            from += static_cast<int64_t>(*got);
            return s;
        });
        int64_t plain_left = old.size;
        int64_t to = moved.contentOffset;
        for (int64_t remaining = old.storedSize; remaining > 0;) {
            uint8_t* data;
            size_t want, got;
            Status s = stored.Next(&data, &want, &got);
            if (!s.ok()) return s;
            if (got < want) return Status::Corruption("the vault ends inside a stored file");
            size_t plain =
                static_cast<size_t>(std::min<int64_t>(plain_left, static_cast<int64_t>(got)));
            if (!DecryptBuffer(vault.key(), data, got, data, static_cast<size_t>(kTransferSize)))
                return Status::Corruption("a stored size is not a multiple of 16");
            size_t out_len = static_cast<size_t>(kTransferSize);
            if (!EncryptBuffer(nv->key, data, plain, data, &out_len))
                return Status::IOError("encryption failed");
            s = out->WriteAt(kContentAreaOffset + to, data, out_len);
            if (!s.ok()) return s;
            write_behind.Wrote(static_cast<int64_t>(out_len));
            stored.Done();
            nv->section.contentEndOffset += static_cast<int64_t>(out_len);
            if (!progress.BlockSteps(static_cast<int64_t>(out_len), clock))
                return Status::Cancelled("cancelled");
            to += static_cast<int64_t>(out_len);
            remaining -= static_cast<int64_t>(got);
            plain_left -= static_cast<int64_t>(plain);
        }
        std::string name = ItemName(moved);
        nv->files.push_back(std::move(moved));
        progress.FileStep(name);
    }
    return Status::Ok();
}

// Writes the complete new vault into the temporary file and makes it durable.
Status WriteNewVault(Vault& vault, const std::string& temp, const VaultHeader& newHeader,
                     NewVault* nv, JobProgress& progress) {
    nv->header = vault.header();
    nv->header.verifier = newHeader.verifier;
    nv->header.unlockBlobLength = newHeader.unlockBlobLength;
    nv->header.unlockBlob = newHeader.unlockBlob;
    EntryList entries = vault.entries();
    for (PasswordEntry& e : entries) {
        Status s;
        if (nv->key != vault.key()) {
            s = Reencrypt(vault.key(), nv->key, &e.userName);
            if (s.ok()) s = Reencrypt(vault.key(), nv->key, &e.password);
        }
        if (!s.ok()) return s;
        nv->secrets.emplace_back(e.userName, e.password);
    }

    std::unique_ptr<platform::File> out;
    Status s = vault.file_system()->Open(temp, platform::OpenMode::kReadWrite, &out);
    if (!s.ok()) return s;
    int32_t stored_files = progress.totalFiles.load();
    nv->section = FileSectionHeader{};
    if (stored_files > 0) {
        s = CopyContents(vault, out.get(), nv, progress);
        if (!s.ok()) return s;
    }

    std::string index;
    s = BuildMainIndex(&nv->header, vault.groups(), entries, &index);
    if (!s.ok()) return s;
    s = out->WriteAt(0, index.data(), index.size());
    if (!s.ok()) return s;
    if (stored_files > 0) {
        std::string section;
        s = BuildFileSection(&nv->section, nv->files, &section);
        if (!s.ok()) return s;
        s = out->WriteAt(kFileSectionOffset, section.data(), section.size());
        if (!s.ok()) return s;
        s = out->Truncate(kContentAreaOffset + nv->section.contentEndOffset);
    } else {
        // No stored file: the new vault ends right after its main index.
        s = out->Truncate(static_cast<int64_t>(index.size()));
    }
    if (s.ok()) s = out->Sync();
    return s;
}

// Puts the new vault in place of the old one. On failure the old vault is
// back under its name. Once both renames are done the new vault is the vault,
// so a failed sync of the folder does not fail the swap; it goes to *synced.
Status SwapIn(platform::FileSystem* fs, const std::string& path, const std::string& temp,
              Status* synced) {
    const std::string aside = RekeySetAsidePath(path);
    Status s = fs->Rename(path, aside);
    if (!s.ok()) return s;
    s = fs->Rename(temp, path);
    if (!s.ok()) {
        fs->Rename(aside, path);
        fs->SyncDirectory(platform::DirName(path));
        return s;
    }
    *synced = fs->SyncDirectory(platform::DirName(path));
    return Status::Ok();
}

// The Vault takes the new key, header, entries' secrets and file list.
void Install(Vault& vault, NewVault* nv) {
    vault.set_key(nv->key);
    vault.mutable_header() = nv->header;
    size_t i = 0;
    for (PasswordEntry& e : vault.mutable_entries()) {
        e.userName = nv->secrets[i].first;
        e.password = nv->secrets[i].second;
        ++i;
    }
    vault.mutable_files() = std::move(nv->files);
    vault.mutable_section() = nv->section;
}

// Room check: "%s_newtmp" is created with `length` bytes reserved for real
// before any work starts, so the copy cannot run out of space half-way. On
// failure the file is gone again.
Status ReserveNewVault(Vault& vault, int64_t length) {
    const std::string temp = RekeyTempPath(vault.path());
    std::unique_ptr<platform::File> f;
    Status s = vault.file_system()->Open(temp, platform::OpenMode::kCreate, &f, /*private_file=*/true);
    if (s.ok()) s = f->Allocate(0, length);
    f.reset();
    if (!s.ok()) vault.file_system()->Remove(temp);
    return s;
}

// Starts `body` on `slot` as a job of `kind` reported to `sink`.
template <class Body>
void StartOnSlot(Vault& vault, JobProgress& progress, JobSink* sink, JobThread& slot, JobKind kind,
                 Body body) {
    slot.Stop(progress);
    progress.Clear();
    progress.progressWindow = sink;
    if (sink) sink->Show(kind);
    vault.SetJobRunning(true);
    slot.Start(std::move(body));
}

// Starts the rewrite thread that writes the vault anew under `key` with the
// header fields of `staged`.
void StartRewrite(Vault& vault, JobProgress& progress, JobSink* sink, JobThread& slot,
                  const Key& key, const VaultHeader& staged, JobKind kind) {
    StartOnSlot(vault, progress, sink, slot, kind, [&vault, &progress, staged, key] {
        std::memcpy(progress.newKey, key.data(), key.size());
        RunRekeyJob(vault, progress, staged);
    });
}

}  // namespace

void RunRekeyJob(Vault& vault, JobProgress& progress, const VaultHeader& newHeader) {
    platform::FileSystem* fs = vault.file_system();
    const std::string path = vault.path();
    const std::string temp = RekeyTempPath(path);
    progress.cancelRequested.store(0);
    progress.Post(JOB_BEGIN);

    for (const FileEntry& f : vault.files()) {
        if (f.status != kFileStored) continue;
        progress.totalBytes.fetch_add(f.storedSize);
        progress.totalChunks.fetch_add(BlockCount(f.size));
        progress.totalFiles.fetch_add(1);
    }

    NewVault nv;
    std::memcpy(nv.key.data(), progress.newKey, nv.key.size());
    Status s = WriteNewVault(vault, temp, newHeader, &nv, progress);
    Status synced;
    // The swap sets the file at the path aside and deletes it: it must be
    // the one just copied, not a newer copy a sync tool put there meanwhile.
    if (s.ok()) s = vault.CheckFileUnchanged();
    if (s.ok()) s = SwapIn(fs, path, temp, &synced);
    if (s.ok()) {
        if (!synced.ok()) progress.Fail(path, synced);
        Install(vault, &nv);
        Status reopen = vault.ReopenFile();
        if (!reopen.ok()) progress.Fail(path, reopen);
        fs->Remove(RekeySetAsidePath(path));
        fs->SyncDirectory(platform::DirName(path));
    } else {
        fs->Remove(temp);
        if (!s.IsCancelled()) progress.Fail(path, s);
    }
    vault.SetJobRunning(false);
    progress.Post(JOB_END, s.ok() ? 1 : 0);
}

RekeyStart StartRekeyJob(Vault& vault, JobProgress& progress, JobSink* sink, Prompt& prompt,
                         JobThread& slot, const std::string& newPassword,
                         const std::string& unlockFilePath, Status* why) {
    Status ignored;
    if (!why) why = &ignored;
    std::string bytes;
    *why = EncodeText(newPassword, "password", &bytes);
    if (!why->ok()) return RekeyStart::kRefused;
    if (!bytes.empty()) bytes.pop_back();  // the NUL
    if (bytes.size() < kMinPasswordBytes || bytes.size() > kMaxPasswordBytes) {
        *why = Status::InvalidArgument("the password must have 6 to 30 bytes");
        return RekeyStart::kRefused;
    }
    Key newKey = DeriveKey(bytes);
    bool unchanged = newKey == vault.key();
    // Everything the change writes must be writable before anything is
    // re-encrypted: the vault, and for a rewrite its folder and library.
    if (!unchanged && !(*why = vault.CheckRewritable()).ok()) return RekeyStart::kRefused;
    VaultHeader staged = vault.header();
    staged.verifier = MakeVerifier(newKey);
    if (!unlockFilePath.empty()) {
        Key digest;
        *why = UnlockFileDigest(vault.file_system(), unlockFilePath, &digest);
        if (why->ok()) *why = SetUnlockBlob(bytes, digest, &staged);
        if (!why->ok()) return RekeyStart::kRefused;
    } else if (!unchanged) {
        staged.unlockBlobLength = 0;
        staged.unlockBlob.fill(0);
    }

    if (unchanged) {
        VaultHeader before = vault.header();
        vault.mutable_header() = staged;
        if (!vault.SaveIndex()) {
            *why = vault.last_error();
            vault.mutable_header() = before;
            return RekeyStart::kRefused;
        }
        prompt.Inform(kRekeyUnchangedDone);
        return RekeyStart::kSaved;
    }

    const FileSectionHeader& section = vault.section();
    if (!vault.files().empty() && section.contentEndOffset > kLongRekeyBytes &&
        !prompt.AskOkCancel(kAskLongRekey))
        return RekeyStart::kDeclined;

    // The whole size of the vault is reserved: the room check of the design,
    // which the rewrite never needs more than.
    *why = ReserveNewVault(vault, kContentAreaOffset + section.contentEndOffset);
    if (!why->ok()) {
        // Only a full disk is a lack of room; any other failure says itself.
        if (!why->IsNoSpace()) return RekeyStart::kRefused;
        prompt.Inform(kRekeyNoRoom);
        return RekeyStart::kNoRoom;
    }
    StartRewrite(vault, progress, sink, slot, newKey, staged, JOB_REKEY);
    return RekeyStart::kStarted;
}

CompactStart StartCompactJob(Vault& vault, JobProgress& progress, JobSink* sink, Prompt& prompt,
                             JobThread& slot, Status* why) {
    Status ignored;
    if (!why) why = &ignored;
    if (!(*why = vault.CheckRewritable()).ok()) return CompactStart::kRefused;
    if (vault.Reclaimable() == 0) return CompactStart::kNothingToGain;
    // When the files at the tail fit exactly into the free space below the
    // compacted length, they move there inside the vault: far fewer bytes
    // copied than a rewrite, and no second file.
    std::vector<InPlaceMove> moves;
    if (PlanCompactInPlace(vault.files(), vault.CompactedLength() - kContentAreaOffset, &moves)) {
        StartOnSlot(vault, progress, sink, slot, JOB_COMPACT, [&vault, &progress, moves = std::move(moves)] {
            RunCompactInPlaceJob(vault, progress, moves);
        });
        return CompactStart::kStarted;
    }
    *why = ReserveNewVault(vault, vault.CompactedLength());
    if (!why->ok()) {
        if (!why->IsNoSpace()) return CompactStart::kRefused;
        prompt.Inform(kCompactNoRoom);
        return CompactStart::kNoRoom;
    }
    StartRewrite(vault, progress, sink, slot, vault.key(), vault.header(), JOB_COMPACT);
    return CompactStart::kStarted;
}

}  // namespace vault
