#pragma once

// The in-memory vault: the one .kdx file the program works on, its state, key,
// region headers and the ordered lists of groups, password entries and file
// records. Every change is written to the vault file at once.
//
// Results: operations answer true/false (or a record / nullptr); on failure
// last_error() says why, in words a window or the CLI can show. A change whose
// write fails or is refused is undone, so memory always matches the disk.
//
// Texts: operations take and give UTF-8; records hold the stored GB18030
// bytes with their NUL (DecodeText in vault/stored_text.h turns them back).
// Byte limits count stored bytes.
//
// Records keep their address while others are added or removed, so windows
// may keep pointers to them until the record is deleted or another vault is
// attached, created or loaded.
//
// The vault file: while a vault is attached (Attach or Create succeeded) the
// Vault keeps one descriptor on it, opened read-write when the file allows,
// and holds an advisory exclusive lock on it, so a second program gets an "in
// use" refusal. Every read and write of the file goes through that descriptor
// under one mutex, so the UI thread's saves and a job's writes take turns.
//
// A vault replaced on disk: before every write the Vault checks that its
// path still names the file it holds open, with the length and modification
// time its last read or write left (vault/file_identity.h). When it does
// not (a sync tool renamed a newer copy over it, another program changed
// it), nothing is written to the old file. The group and entry operations
// then read the file now at the path, replay their change onto it (see
// vault/vault_reload.cpp for the rule) and save there; reloads() counts such
// reloads, so a window knows that every record pointer it held is gone, and
// reload_note() says what could not be replayed as asked. File jobs fail
// instead (CheckFileUnchanged).
//
// Threads: the UI thread calls everything except the calls marked "job".
// While a job runs (SetJobRunning(true)), one job thread works on files(),
// section() and the content area and the UI thread leaves them alone:
// RemoveFile and DeleteGroup of a file-library group are refused (Busy).
// A re-key job also rewrites the entries' secrets, the key and the header:
// while it runs the caller must not touch the Vault at all (the windows are
// disabled, the CLI runs nothing else).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"
#include "platform/status.h"
#include "vault/cipher.h"
#include "vault/file_identity.h"
#include "vault/file_index.h"
#include "vault/file_layout.h"
#include "vault/journal.h"
#include "vault/placement.h"

namespace vault {

struct VaultImage;

enum class VaultState : int32_t { None = 0, Locked = 1, Open = 2 };

// Group ids handed out by NextGroupId start above this.
inline constexpr int32_t kFirstMaxGroupId = 100;

class Vault {
  public:
    explicit Vault(platform::FileSystem* fs = platform::FileSystem::Default());
    ~Vault();
    Vault(const Vault&) = delete;
    Vault& operator=(const Vault&) = delete;

    // The recognition test: true when `path` holds a vault (main index with the
    // right magic and checksum, and a file section, if present, whose checksum
    // matches and whose records are well formed). Reads only; takes no lock.
    // *why (optional) receives the reason a file is not a vault, or, for a
    // vault whose file section is cut short, why its file library is damaged.
    // A vault whose last save was interrupted is judged as the rollback at
    // the next Attach will leave it. With `shared_lock`, the file is read
    // under a shared lock, so no program of ours writes it meanwhile; a
    // vault another program has attached is then refused (Busy, "in use").
    static bool ProbeFile(const std::string& path, platform::Status* why = nullptr,
                          platform::FileSystem* fs = platform::FileSystem::Default(),
                          bool shared_lock = false);

    // Releases every record and the file held so far, clears the headers and
    // sets state None; then opens, locks and recognises `path`. True (state
    // Locked, path() = path) when it is a vault; the file stays locked. A file
    // locked by another program, or one whose password another program is
    // changing, is refused (Busy, "in use"). A save that was interrupted is
    // rolled back first (see vault/journal.h).
    bool Attach(const std::string& path);

    // Writes a new 80-byte vault at `path` (replacing a file of that name
    // unless another program has it locked or is changing its password) with
    // the key of `password` (6 to
    // 30 stored bytes) and, when `unlock_file_path` is not empty, the unlock
    // blob for that file (a file that gives no digest, an empty one included,
    // refuses the create). Sets key, header and path and keeps the file
    // locked; the state is not changed (callers go on with AddDefaults and Load).
    bool Create(const std::string& path, const std::string& password,
                const std::string& unlock_file_path = std::string());

    // Adds the six default groups and the two sample entries to a new vault.
    bool AddDefaults();

    // Checks a password against the header's verifier. On success the key of
    // that password becomes the vault key; a failed check leaves the key as it was.
    bool VerifyPassword(const std::string& password);
    // Recovers the password from the header's unlock blob with the digest of
    // the file at `unlock_file_path` and checks it as VerifyPassword does.
    bool VerifyUnlockFile(const std::string& unlock_file_path);
    bool HasUnlockFile() const { return header_.unlockBlobLength > 0; }

    // Reads every record of the attached vault (checksums and every count and
    // length checked again); state Open. On failure the lists are empty and
    // the state is unchanged. The caller records the path in the settings.
    // The old vault an interrupted password change left set aside
    // ("%s_willdel") is deleted once the vault has opened.
    bool Load();

    // Writes the main index (header, groups, entries) at offset 0. Refused
    // (NoSpace) when the image would reach 1,024,000 bytes; then nothing is
    // written and the header keeps the counts of the disk. Every save of the
    // two index regions is crash-safe (vault/journal.h) and answers true
    // only once its bytes are durable.
    bool SaveIndex();
    // Writes the file section at 1,024,000, or, when no file record is left,
    // cuts the file right after the main index. Job and UI thread.
    bool SaveFileSection();

    // maxGroupId + 1, which becomes the new maxGroupId.
    int32_t NextGroupId();
    // 100 at start; raised by Load to the largest id read and by NextGroupId;
    // never lowered, not even when another vault is attached.
    int32_t maxGroupId() const { return maxGroupId_; }

    // Appends a group and saves the index. Refuses an id that is taken or a
    // root id, a parent that is neither a root nor an existing group, and a
    // name that cannot be stored. Returns the record, or nullptr.
    const GroupRecord* AddGroup(int32_t id, int32_t parentId, const std::string& name);
    // Replaces the group's name and saves the index.
    bool RenameGroup(const GroupRecord* group, const std::string& name);
    // Deletes the group, its whole subtree, their entries and their files
    // (while a job runs the file list is left to the job).
    bool DeleteGroup(const GroupRecord* group);

    // Appends an entry and saves the index. User name and password are
    // encrypted with the vault key (each at most 255 stored bytes); empty
    // texts are stored with length 0. Returns the record, or nullptr.
    const PasswordEntry* AddEntry(int32_t groupId, const std::string& title,
                                  const std::string& userName, const std::string& password,
                                  const std::string& address, const std::string& note);
    // Replaces all five fields (an empty text clears one); group, creation
    // time and place in the list stay. Saves the index.
    bool EditEntry(const PasswordEntry* entry, const std::string& title,
                   const std::string& userName, const std::string& password,
                   const std::string& address, const std::string& note);
    // Removes the entry and saves the index.
    bool DeleteEntry(const PasswordEntry* entry);
    // Removes several entries with one index save; on failure (an entry that
    // is not in the list, or the save) every entry stays where it was.
    bool DeleteEntries(const std::vector<const PasswordEntry*>& entries);

    // Moves an entry to the password-library group `groupId` (the root or a
    // group under it); its place in the list stays. Saves the index.
    bool MoveEntry(const PasswordEntry* entry, int32_t groupId);

    // Batches: while deferred, changes to groups and entries stay in memory
    // and the index is not written; SaveIndex writes them all at once (the
    // index size is checked only then). After a failed SaveIndex the
    // in-memory lists hold changes the disk does not: the caller gives the
    // Vault up (attaches again) rather than go on with it.
    void DeferIndexSaves(bool defer) { defer_index_saves_ = defer; }

    // Decrypts an entry's userName or password with the vault key into UTF-8
    // (the text ends at the first NUL). An empty field gives an empty text.
    bool DecryptField(const std::string& cipher, std::string* utf8);

    // Releases a file record's space (free record; free records at the top of
    // the content area are dropped and the file is trimmed) and saves the
    // file section. Refused while a job runs.
    bool RemoveFile(const FileEntry* file);
    // Releases several file records at once with a single save of the file
    // section: all of them or, when the save fails, none. A record listed
    // twice counts once. Refused while a job runs.
    bool RemoveFiles(const std::vector<const FileEntry*>& files);

    // Moves a stored file to the file-library group `groupId`, or renames it
    // (`name` in UTF-8; a name that cannot be a file name, such as "", ".."
    // or one holding '/', is refused). A name that another stored file of
    // the target group has, ignoring ASCII case, is refused. Saves the file
    // section; refused while a job runs.
    bool MoveFile(const FileEntry* file, int32_t groupId);
    bool RenameFile(const FileEntry* file, const std::string& name);

    // Not ok when the attached vault was cut short inside its file section
    // or its content area (a copy that stopped half-way, a full stick): the
    // password library is usable; the file library lists the records that
    // are left (IsCut tells which lost their contents) and whole files can
    // be exported, but every write to it and to the content area is
    // refused, so what is left is never overwritten. The reason names the
    // cut files.
    const platform::Status& library_damage() const { return library_damage_; }
    // Whether a stored file's contents reach past the end of a damaged
    // vault file, so they cannot be exported.
    bool IsCut(const FileEntry& file) const;

    // Whether a password change can rewrite this vault: the vault file is
    // writable, its folder takes the new file beside it, and the file
    // library is not damaged. Checked before anything is re-encrypted.
    platform::Status CheckRewritable() const;

    // ---- Space given back (vault/vault_space.cpp). ----

    // The length the vault file has once compacted: its stored files back
    // to back from the content area's start, or, with no stored file, the
    // main index alone.
    int64_t CompactedLength() const;
    // Bytes a compaction gives back: the file's length less CompactedLength
    // (the space of free records, gaps and bytes past the content end that
    // no record refers to). 0 when nothing is attached or nothing is to gain;
    // slack after a main index that shrank (before the file section's
    // place) does not count.
    int64_t Reclaimable() const;
    // Cuts off bytes past the end the file section records (contents of an
    // add that was cancelled, failed or killed). The file is synced first,
    // so the section that ends there is on the disk before the cut, and the
    // cut never goes below the end recorded in memory or on disk. Nothing
    // happens on a read-only vault or a damaged file library.
    platform::Status TrimContentTail();

    // ---- The vault file replaced on disk (vault/vault_reload.cpp). ----

    // Whether a write found path() no longer naming the file last read or
    // written (replaced, moved away, or changed by another program); nothing
    // was written then. Cleared when a reload succeeds.
    bool file_replaced() const { return replaced_; }
    // Ok when path() still names the file last read or written, as it was
    // left; otherwise IOError saying what happened (and file_replaced()).
    // One stat. Jobs call it before they write (an add: before each batch of
    // files) and before sources go.
    platform::Status CheckFileUnchanged();
    // Reads the vault now at path() in place of the one held, taking its
    // lock. The outcomes:
    //  - a vault with this vault's password: its records replace the lists
    //    (every record pointer held so far is gone), state Open, reloads()
    //    grows; Ok.
    //  - a vault with another password: it is attached instead (state
    //    Locked, lists empty, key cleared) to be unlocked again; InvalidArgument.
    //  - not a vault, missing, or in use: nothing changes; the old file stays
    //    held and every write keeps being refused; the reason.
    // Refused (Busy) while a job runs: the job's file list would go.
    platform::Status ReloadFromDisk();
    // How many times the vault was read again from a replaced file.
    uint64_t reloads() const { return reloads_; }
    // What the last reload's replay could not do as asked (a change kept
    // beside the other computer's, a deletion left undone), one sentence per
    // line; empty when the change went in as asked.
    const std::string& reload_note() const { return reload_note_; }

    // Sum of 64 + nameLength + extraLength over files().
    int32_t FileRecordBytes() const;

    // Lookups.
    const GroupRecord* FindGroup(int32_t id) const;
    // The library root (kPasswordRootId or kFileRootId) above a group id, or
    // 0 when the chain of parents ends nowhere.
    int32_t RootOf(int32_t groupId) const;
    const GroupList& groups() const { return groups_; }
    const EntryList& entries() const { return entries_; }
    const FileList& files() const { return files_; }
    const VaultHeader& header() const { return header_; }
    const FileSectionHeader& section() const { return section_; }
    const std::string& path() const { return path_; }
    VaultState state() const { return state_; }
    // The main window sets the state itself around its create page.
    void set_state(VaultState state) { state_ = state; }
    // Why the last operation that answered false failed.
    platform::Status last_error() const;
    platform::FileSystem* file_system() const { return fs_; }

    // ---- For the jobs (add, export, re-key). ----

    const Key& key() const { return key_; }
    void set_key(const Key& key) { key_ = key; }
    // Marks a job as running; the UI thread then leaves files alone.
    void SetJobRunning(bool running) { job_running_ = running; }
    bool job_running() const { return job_running_; }

    // Job: where new contents of plain size `size` go.
    Placement ChoosePlace(int64_t size);
    // Job: the taken-name check and the free records of files(), kept
    // current as files are recorded.
    const FileIndex& file_index();
    // Job: records a new file whose contents are written at placement, and
    // saves the file section. On failure (section full, write failed) this
    // record, and any postponed before it, are dropped and the list and
    // section are as the disk has them.
    //
    // With `may_postpone` the record is only placed in memory
    // (HasUnsavedFiles) and FlushFileSection saves it together with the
    // others postponed since the last save, so a batch of files costs one
    // save. A crash before that save costs the postponed records (their
    // contents lie unreferenced and are given back at the next open).
    platform::Status RecordNewFile(const Placement& placement, FileEntry record, FileEntry** added,
                                   bool may_postpone = false);
    // Job: whether records are postponed (in memory, not yet on disk).
    bool HasUnsavedFiles() const { return !unsaved_.empty(); }
    // Job: saves postponed records. When each was appended to the list
    // (perhaps into the space of a free record), that is done by writing the
    // new records after the last one on disk, the changed fields of the free
    // records whose space they took, and then the section header alone; the
    // other records stay as they are on disk, and a kill between any two
    // writes leaves the section as it was. Any other change (a full section,
    // where a record takes a free record's place) rewrites the whole section.
    // On failure the postponed records are dropped (the list and section are
    // as the disk has them) and the reason is returned.
    platform::Status FlushFileSection();
    // Job: writes / reads stored bytes at kContentAreaOffset + contentOffset.
    platform::Status WriteContent(int64_t contentOffset, const void* data, size_t n);
    platform::Status ReadContent(int64_t contentOffset, void* buf, size_t n, size_t* got);
    // Status forms of SaveFileSection and SaveIndex (they do not touch last_error()).
    platform::Status WriteFileSection();
    platform::Status WriteMainIndex();
    // Makes everything written to the vault file durable.
    platform::Status SyncFile();
    // Re-key: after a new file has been renamed to path(), drops the
    // descriptor of the old one and opens and locks the new one. On failure
    // no descriptor is kept, so later writes fail rather than go to the old file.
    platform::Status ReopenFile();
    // Re-key: direct access for re-encrypting and rebuilding the lists.
    FileList& mutable_files() {
        file_index_valid_ = false;
        return files_;
    }
    EntryList& mutable_entries() { return entries_; }
    FileSectionHeader& mutable_section() { return section_; }
    VaultHeader& mutable_header() { return header_; }

    // ---- For the jobs (defined in vault/vault_job_support.cpp). ----

    // Job: when the file has no file section yet (no file record), writes an
    // empty one, so that contents written into the content area can never
    // leave a file that is not a vault (zeros where the section belongs).
    platform::Status EnsureFileSection();
    // Job: whether `path` names the vault file (under any name, a link
    // included). A job never replaces or deletes it.
    bool IsVaultFile(const std::string& path) const;
    // Job: whether an open file, as its Info describes it (device and
    // inode), is the vault file held open. No system call when the held
    // file's identity is known.
    bool HoldsFile(const platform::FileInfo& opened) const;
    // Job: starts writing contents just written to the disk (see
    // platform::File::StartWriteback), so copying and the disk overlap.
    platform::Status StartContentWriteback(int64_t contentOffset, int64_t n);
    // Re-key: the old contents at [contentOffset, +n) were read for the last
    // time; their cached pages may go (the old file is deleted afterwards).
    platform::Status DropContentCache(int64_t contentOffset, int64_t n);
    // Compaction: copies the contents at [contentOffset, +n) to `offset` of
    // `out` inside the kernel (see platform::File::CopyFrom, whose *copied
    // and *supported this passes on).
    platform::Status CopyContentTo(int64_t contentOffset, size_t n, platform::File* out,
                                   int64_t offset, size_t* copied, bool* supported);
    // Compaction in place: copies the contents at [from, +n) to [to, +n) of
    // the content area (ranges that do not overlap) inside the kernel, as
    // CopyContentTo does; *supported false asks the caller to copy through
    // memory (ReadContent, WriteContent).
    platform::Status CopyContentWithin(int64_t from, size_t n, int64_t to, size_t* copied,
                                       bool* supported);
    // Makes the contents written so far durable (fdatasync).
    platform::Status SyncContent();
    // Compaction in place: the stored files of `moves` take their new
    // content offsets (their bytes must already be there, durable), free
    // records are dropped, the content area ends at `contentEnd`, and the
    // file section is saved (crash-safe). On failure the list and section
    // are as they were, the same nodes in the same order.
    platform::Status RecordCompactedPlaces(const std::vector<std::pair<const FileEntry*, int64_t>>& moves,
                                           int64_t contentEnd);

  private:
    // Takes the file's identity again at the end of a run of writes, whether
    // they succeeded or not. REQUIRES io_mutex_.
    struct NoteIdentityAtExit {
        Vault* vault;
        ~NoteIdentityAtExit() { vault->NoteIdentity(); }
    };
    // CheckIdentity of the file held; a difference sets replaced_. REQUIRES io_mutex_.
    platform::Status CheckUnchanged();
    // identity_ becomes what the file held says now. REQUIRES io_mutex_.
    void NoteIdentity();
    // After a write batch is synced: Ok when path() still names the file
    // held open (device and inode of the path against the descriptor's).
    // Otherwise the file was replaced between the check before the batch
    // and its end, the bytes went into the old file: replaced_ is set and
    // the caller fails as for a replacement seen before writing (an index
    // save then reloads and replays). REQUIRES io_mutex_.
    platform::Status CheckStillNamed();
    // Before a write: the file is writable (and, for `file_library`, the
    // file library is not damaged) and unchanged. REQUIRES io_mutex_.
    platform::Status BeginWrite(bool file_library);
    // After a write failed with file_replaced(): reloads (at most a few
    // times in one operation) and returns Ok when the caller may replay its
    // change on the reloaded lists; else the reason, already in last_error().
    platform::Status ReloadForReplay();
    void AddReloadNote(const std::string& sentence);
    // When the file held open has no name left (another file took its
    // place), everything read from it would vanish as the program ends: its
    // bytes are copied, once, to a new file beside the vault ("NAME_kept.kdx",
    // "NAME_kept2.kdx" …), whose path goes to *kept. Ok with *kept empty when
    // the file still has a name elsewhere.
    platform::Status KeepHeldCopy(std::string* kept);
    // `why`, with where KeepHeldCopy kept the file (or why it could not).
    platform::Status KeptOr(const platform::Status& why);
    // The records read from the file become the vault's; state Open.
    void InstallImage(VaultImage&& image);
    // The replays: each operation's change made again on the reloaded lists
    // from what it knew before the reload (vault/vault_reload.cpp).
    const GroupRecord* ReplayAddGroup(int32_t id, int32_t parentId, int32_t root,
                                      const std::string& name);
    bool ReplayRenameGroup(const GroupRecord& before, const std::string& name);
    bool ReplayDeleteGroup(const GroupRecord& before, const std::string& subtree_before);
    const PasswordEntry* ReplayAddEntry(int32_t groupId, int32_t root, const std::string& title,
                                        const std::string& userName, const std::string& password,
                                        const std::string& address, const std::string& note);
    bool ReplayEditEntry(const PasswordEntry& before, const std::string& title,
                         const std::string& userName, const std::string& password,
                         const std::string& address, const std::string& note);
    bool ReplayDeleteEntries(const std::vector<PasswordEntry>& before);
    bool ReplayRemoveFiles(const std::vector<FileEntry>& before);
    // The bytes of a group's subtree (its groups, entries and files), to
    // tell whether another computer changed anything in it.
    std::string SubtreeImage(int32_t groupId) const;
    bool Fail(platform::Status status);
    bool Succeed();
    void ReleaseAll();
    platform::Status OpenLocked(const std::string& path, platform::OpenMode mode);
    platform::Status CheckWritable() const;
    // CheckWritable, and the file library is not damaged.
    platform::Status CheckLibraryWritable() const;
    bool VerifyPasswordBytes(const std::string& password_bytes);
    platform::Status EncodeEntry(const std::string& title, const std::string& userName,
                                 const std::string& password, const std::string& address,
                                 const std::string& note, PasswordEntry* out);
    // Gives a stored file the group and stored name given, when no other
    // stored file of that group has the name, and saves the file section.
    platform::Status ChangeFile(const FileEntry* file, int32_t groupId, std::string storedName);
    // Releases file records and saves the file section (and with
    // `with_index` the main index too, in the same crash-safe save); on
    // failure the file list and section are as before.
    platform::Status ReleaseFiles(const std::vector<FileEntry*>& released, bool with_index = false);
    // Saves the main index (`index`) and the file section (`section`) as one
    // crash-safe save; memory keeps the old images on failure.
    platform::Status WriteRegions(bool index, bool section);
    // Whether the placements `placed` describe, oldest first (records
    // appended, perhaps into the space of free records), can be saved by
    // AppendToFileSection: the section on disk is files_ before them, and
    // each free record's changed bytes lie within one page of the file, so
    // one write changes them.
    bool CanSaveByAppending(const std::vector<PlacementUndo>& placed) const;
    // Whether a free record's fields that placement changes can be written
    // in place with one write that a kill cannot cut (they lie within one
    // page of the file). REQUIRES io_mutex_.
    bool EditableInPlace(const FileEntry* record) const;
    // written_ becomes the section as files_ gives it, whose record bytes
    // have the Crc32 `records_crc`. REQUIRES io_mutex_.
    void NoteWrittenSection(uint32_t records_crc);
    // Saves the file section after the placements `placed` describe by
    // writing only the new records, the free records' changed fields (each
    // with its reserved field chosen so that its checksum, and so the
    // section's, is unchanged) and the header, in an order that leaves a
    // valid section after each write. REQUIRES CanSaveByAppending(placed).
    platform::Status AppendToFileSection(const std::vector<PlacementUndo>& placed);

    platform::FileSystem* fs_;
    VaultState state_ = VaultState::None;
    std::string path_;
    Key key_{};
    VaultHeader header_;
    FileSectionHeader section_;
    GroupList groups_;
    EntryList entries_;
    FileList files_;
    int32_t maxGroupId_ = kFirstMaxGroupId;
    platform::Status library_damage_;
    int64_t read_length_ = 0;  // the file's length when its records were read
    std::atomic<bool> job_running_{false};
    bool defer_index_saves_ = false;
    FileIndex file_index_;
    bool file_index_valid_ = false;  // else rebuilt from files_ when next asked for

    // The file section as last written, for appends that leave the rest of it
    // alone: its record count, record byte total and the Crc32 of those
    // record bytes. Unknown (the next save writes it whole) after loading,
    // after a failed save and once the section is gone.
    struct WrittenSection {
        bool known = false;
        int32_t count = 0;
        int64_t bytes = 0;
        uint32_t records_crc = 0;
        // Where each record's bytes start, from the start of the section.
        std::unordered_map<const FileEntry*, int64_t> offsets;
    };
    WrittenSection written_;  // under io_mutex_
    // Placements made since the section was last written, oldest first;
    // undone newest first when the write that should save them fails.
    std::vector<PlacementUndo> unsaved_;

    // The attached file; every use of it, and header_'s byte totals, under io_mutex_.
    std::unique_ptr<platform::File> file_;
    bool file_writable_ = false;
    std::unique_ptr<PageWriter> pages_;  // for file_
    mutable std::mutex io_mutex_;

    FileIdentity identity_;  // under io_mutex_
    // What Attach read and the file's identity then, taken over by Load
    // while the file is unchanged since (a vault of many files is not read
    // and checked twice per opening).
    std::unique_ptr<VaultImage> attached_image_;
    FileIdentity attached_identity_;
    std::atomic<bool> replaced_{false};
    uint64_t reloads_ = 0;
    std::string reload_note_;
    int replay_depth_ = 0;  // nested replays of one operation
    std::string kept_copy_;  // where KeepHeldCopy put the held file

    mutable std::mutex error_mutex_;
    platform::Status last_error_;
};

}  // namespace vault
