#include "vault/journal.h"

#include <algorithm>
#include <cstring>

#include "vault/checksum.h"

namespace vault {

using platform::Status;

namespace {

// Writes within one page of this size are never cut short by a kill.
constexpr int64_t kPage = 4096;
constexpr char kJournalMagic[8] = {'C', 'v', 'x', 'J', 'r', 'n', 'l', '1'};
constexpr size_t kHeadBytes = 8 + 8 + 8 + 8 + 4;
constexpr size_t kRangeHeadBytes = 8 + 4 + 4 + 4;
constexpr size_t kTailBytes = 8 + 4;
// A journal holds at most the two index regions' old bytes.
constexpr size_t kMaxJournalBytes = 16u << 20;

// One changed range: where, its new bytes' length and checksum, and the old
// bytes it covered (fewer than the new ones where it reaches past the old end).
struct Range {
    int64_t offset = 0;
    uint32_t new_length = 0;
    uint32_t new_crc = 0;
    std::string old_bytes;
};

struct Journal {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t old_length = 0;
    std::vector<Range> ranges;
};

template <typename T>
void Put(std::string* out, T v) {
    char b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    out->append(b, sizeof v);
}

template <typename T>
bool Get(const std::string& in, size_t* at, T* v) {
    if (in.size() - *at < sizeof *v) return false;
    std::memcpy(v, in.data() + *at, sizeof *v);
    *at += sizeof *v;
    return true;
}

std::string Encode(const Journal& j) {
    std::string out(kJournalMagic, sizeof kJournalMagic);
    Put(&out, j.device);
    Put(&out, j.inode);
    Put(&out, j.old_length);
    Put(&out, static_cast<uint32_t>(j.ranges.size()));
    for (const Range& r : j.ranges) {
        Put(&out, r.offset);
        Put(&out, r.new_length);
        Put(&out, r.new_crc);
        Put(&out, static_cast<uint32_t>(r.old_bytes.size()));
        out += r.old_bytes;
    }
    Put(&out, static_cast<uint64_t>(out.size() + kTailBytes));
    Put(&out, Crc32(out.data(), out.size()));
    return out;
}

// False for a journal that is torn or not one of ours.
bool Decode(const std::string& in, Journal* j) {
    if (in.size() < kHeadBytes + kTailBytes ||
        std::memcmp(in.data(), kJournalMagic, sizeof kJournalMagic) != 0)
        return false;
    size_t at = in.size() - kTailBytes;
    uint64_t total = 0;
    uint32_t crc = 0;
    if (!Get(in, &at, &total) || !Get(in, &at, &crc) || total != in.size() ||
        Crc32(in.data(), in.size() - 4) != crc)
        return false;
    const std::string body = in.substr(0, in.size() - kTailBytes);
    at = sizeof kJournalMagic;
    uint32_t count = 0;
    if (!Get(body, &at, &j->device) || !Get(body, &at, &j->inode) ||
        !Get(body, &at, &j->old_length) || !Get(body, &at, &count) || j->old_length < 0)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        Range r;
        uint32_t old_length = 0;
        if (!Get(body, &at, &r.offset) || !Get(body, &at, &r.new_length) ||
            !Get(body, &at, &r.new_crc) || !Get(body, &at, &old_length) || r.offset < 0 ||
            old_length > r.new_length || body.size() - at < old_length)
            return false;
        r.old_bytes = body.substr(at, old_length);
        at += old_length;
        j->ranges.push_back(std::move(r));
    }
    return at == body.size();
}

Status Identify(platform::FileSystem* fs, const std::string& path, uint64_t* device,
                uint64_t* inode) {
    platform::FileInfo info;
    Status s = fs->Stat(path, &info);
    *device = info.device;
    *inode = info.inode;
    return s;
}

// What the journal at `journalPath` asks for.
enum class Verdict {
    kNone,      // no journal
    kDiscard,   // torn, of another file, or its save completed: delete it
    kRollBack,  // the save it describes was interrupted
};

Verdict Judge(platform::FileSystem* fs, const std::string& vaultPath, platform::File* file,
              Journal* j) {
    std::string bytes;
    if (!fs->Exists(JournalPath(vaultPath))) return Verdict::kNone;
    if (!platform::ReadWholeFile(fs, JournalPath(vaultPath), &bytes, kMaxJournalBytes + 1).ok())
        return Verdict::kNone;  // unreadable: nothing can be done with it
    if (bytes.size() > kMaxJournalBytes || !Decode(bytes, j)) return Verdict::kDiscard;
    uint64_t device = 0, inode = 0;
    if (!Identify(fs, vaultPath, &device, &inode).ok() || device != j->device ||
        inode != j->inode)
        return Verdict::kDiscard;
    // Completed when every range holds its new bytes.
    std::string now;
    for (const Range& r : j->ranges) {
        now.resize(r.new_length);
        size_t got = 0;
        if (!file->ReadAt(r.offset, now.data(), now.size(), &got).ok() || got != now.size() ||
            Crc32(now.data(), now.size()) != r.new_crc)
            return Verdict::kRollBack;
    }
    return Verdict::kDiscard;
}

// Puts the journal's old bytes and length back and syncs them.
Status RollBack(platform::File* file, const Journal& j) {
    Status s;
    for (const Range& r : j.ranges) {
        if (r.old_bytes.empty()) continue;
        if (!(s = file->WriteAt(r.offset, r.old_bytes.data(), r.old_bytes.size())).ok()) return s;
    }
    int64_t size = 0;
    if (!(s = file->Size(&size)).ok()) return s;
    if (size != j.old_length && !(s = file->Truncate(j.old_length)).ok()) return s;
    return file->DataSync();
}

// A file's bytes as the rollback of a journal leaves them.
class RolledBackFile final : public platform::File {
  public:
    RolledBackFile(platform::File* file, Journal j) : file_(file), j_(std::move(j)) {}

    Status ReadAt(int64_t offset, void* buf, size_t n, size_t* got) override {
        *got = 0;
        if (offset >= j_.old_length) return Status::Ok();
        n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), j_.old_length - offset));
        Status s = file_->ReadAt(offset, buf, n, got);
        if (!s.ok()) return s;
        // Bytes the interrupted save cut off count as zeros up to the old end.
        std::memset(static_cast<char*>(buf) + *got, 0, n - *got);
        *got = n;
        for (const Range& r : j_.ranges) {
            const int64_t from = std::max(offset, r.offset);
            const int64_t to = std::min(offset + static_cast<int64_t>(n),
                                        r.offset + static_cast<int64_t>(r.old_bytes.size()));
            if (from < to)
                std::memcpy(static_cast<char*>(buf) + (from - offset),
                            r.old_bytes.data() + (from - r.offset), static_cast<size_t>(to - from));
        }
        return Status::Ok();
    }
    Status Size(int64_t* size) override {
        *size = j_.old_length;
        return Status::Ok();
    }
    Status Read(void*, size_t, size_t* got) override {
        *got = 0;
        return ReadOnly();
    }
    Status Write(const void*, size_t) override { return ReadOnly(); }
    Status WriteAt(int64_t, const void*, size_t) override { return ReadOnly(); }
    Status Seek(int64_t) override { return ReadOnly(); }
    Status Truncate(int64_t) override { return ReadOnly(); }
    Status Allocate(int64_t, int64_t) override { return ReadOnly(); }
    Status Sync() override { return ReadOnly(); }
    Status LockExclusive() override { return ReadOnly(); }
    Status SetTimes(const struct timespec&, const struct timespec&) override { return ReadOnly(); }

  private:
    static Status ReadOnly() { return Status::InvalidArgument("a view for reading only"); }
    platform::File* file_;
    Journal j_;
};

}  // namespace

std::string JournalPath(const std::string& vaultPath) { return vaultPath + "_journal"; }

PageWriter::PageWriter(platform::FileSystem* fs, std::string vaultPath)
    : fs_(fs), vault_path_(std::move(vaultPath)), journal_path_(JournalPath(vault_path_)) {}

Status PageWriter::Settle(platform::File* file) {
    if (hot_) {
        Status s = RecoverJournal(fs_, vault_path_, file, /*writable=*/true);
        if (!s.ok()) return s;
        hot_ = false;
        removal_unsynced_ = false;
    }
    if (removal_unsynced_) {
        Status s = fs_->SyncDirectory(platform::DirName(vault_path_));
        if (!s.ok()) return s;
        removal_unsynced_ = false;
    }
    return Status::Ok();
}

Status PageWriter::Write(platform::File* file, const std::vector<PageWrite>& writes,
                         int64_t live_end) {
    int64_t old_length = 0;
    Status s = file->Size(&old_length);
    if (!s.ok()) return s;

    // The pages whose bytes change, as ranges of whole pages clipped to the
    // writes, with the old bytes they cover.
    std::vector<PageWrite> changed;
    Journal j;
    j.old_length = old_length;
    std::string old;
    for (const PageWrite& w : writes) {
        const int64_t end = w.offset + static_cast<int64_t>(w.bytes.size());
        old.resize(w.bytes.size());
        size_t got = 0;
        if (!(s = file->ReadAt(w.offset, old.data(), old.size(), &got)).ok()) return s;
        for (int64_t page = w.offset / kPage * kPage; page < end; page += kPage) {
            const int64_t from = std::max(page, w.offset);
            const int64_t to = std::min(page + kPage, end);
            const size_t at = static_cast<size_t>(from - w.offset), n = static_cast<size_t>(to - from);
            const bool same = at + n <= got && std::memcmp(old.data() + at, w.bytes.data() + at, n) == 0;
            if (same) continue;
            if (!changed.empty() && changed.back().offset + static_cast<int64_t>(changed.back().bytes.size()) == from) {
                changed.back().bytes.append(w.bytes, at, n);
                j.ranges.back().old_bytes.append(old, at, std::min(n, got > at ? got - at : 0));
            } else {
                changed.push_back({from, w.bytes.substr(at, n)});
                Range r;
                r.offset = from;
                r.old_bytes = old.substr(at, std::min(n, got > at ? got - at : 0));
                j.ranges.push_back(std::move(r));
            }
        }
    }
    if (changed.empty()) return Status::Ok();

    // Room first: a full disk refuses before any byte is written. Other
    // failures to reserve (a file system without it) do not stop the write.
    for (const PageWrite& w : changed) {
        s = file->Allocate(w.offset, static_cast<int64_t>(w.bytes.size()));
        if (s.IsNoSpace()) return s;
    }

    // The bytes before live_end that change: from the first to the last.
    int64_t live_first = INT64_MAX, live_last = -1;
    size_t live_range = 0;
    auto one_live_page = [&] { return live_last < 0 || live_first / kPage == live_last / kPage; };
    for (size_t i = 0; i < changed.size() && one_live_page(); ++i) {
        const std::string& now = changed[i].bytes;
        const std::string& was = j.ranges[i].old_bytes;
        const int64_t end =
            std::min(changed[i].offset + static_cast<int64_t>(now.size()), live_end);
        for (int64_t at = changed[i].offset; at < end && one_live_page(); ++at) {
            const size_t k = static_cast<size_t>(at - changed[i].offset);
            if (k < was.size() && was[k] == now[k]) continue;
            live_first = std::min(live_first, at);
            live_last = std::max(live_last, at);
            live_range = i;
        }
    }
    if (one_live_page()) {
        // Appended bytes nothing reads yet, then at most one live page: no
        // journal (see the header). A failure puts the old bytes back.
        if (!(s = Settle(file)).ok()) return s;
        for (const PageWrite& w : changed) {
            const int64_t end = w.offset + static_cast<int64_t>(w.bytes.size());
            const int64_t from = std::max(w.offset, live_end);
            if (from >= end) continue;
            const size_t at = static_cast<size_t>(from - w.offset);
            if (!(s = file->WriteAt(from, w.bytes.data() + at, w.bytes.size() - at)).ok()) break;
        }
        const bool tail = live_end < INT64_MAX && s.ok() &&
                          std::any_of(changed.begin(), changed.end(), [&](const PageWrite& w) {
                              return w.offset + static_cast<int64_t>(w.bytes.size()) > live_end;
                          });
        if (tail) s = file->DataSync();
        if (s.ok() && live_last >= 0) {
            const PageWrite& w = changed[live_range];
            s = file->WriteAt(live_first, w.bytes.data() + (live_first - w.offset),
                              static_cast<size_t>(live_last - live_first + 1));
            if (s.ok()) s = file->DataSync();
        }
        // A failure reported must leave the old bytes.
        if (!s.ok()) RollBack(file, j);
        return s;
    }
    // A journaled write: the folder's sync that makes the new journal
    // durable makes the last one's removal durable too, before any page
    // changes; only a journal left by a failed write is rolled back first.
    if (hot_ && !(s = Settle(file)).ok()) return s;

    for (size_t i = 0; i < changed.size(); ++i) {
        j.ranges[i].new_length = static_cast<uint32_t>(changed[i].bytes.size());
        j.ranges[i].new_crc = Crc32(changed[i].bytes.data(), changed[i].bytes.size());
    }
    if (!(s = Identify(fs_, vault_path_, &j.device, &j.inode)).ok()) return s;
    const std::string image = Encode(j);
    {
        std::unique_ptr<platform::File> out;
        s = fs_->Open(journal_path_, platform::OpenMode::kCreate, &out, /*private_file=*/true);
        if (s.ok()) s = out->WriteAt(0, image.data(), image.size());
        if (s.ok()) s = out->DataSync();
        if (!s.ok()) {
            // No vault page was touched: the journal is not needed.
            out.reset();
            fs_->Remove(journal_path_);
            return s;
        }
    }
    // The journal must be found after a power cut before any page changes.
    if (!(s = fs_->SyncDirectory(platform::DirName(vault_path_))).ok()) {
        fs_->Remove(journal_path_);
        return s;
    }
    removal_unsynced_ = false;

    for (const PageWrite& w : changed) {
        if (!(s = file->WriteAt(w.offset, w.bytes.data(), w.bytes.size())).ok()) break;
    }
    if (s.ok()) s = file->DataSync();
    if (!s.ok()) {
        // Put the old pages back now; when even that fails the journal
        // stays for the next write or attach.
        if (RollBack(file, j).ok() && fs_->Remove(journal_path_).ok()) {
            removal_unsynced_ = true;
        } else {
            hot_ = true;
        }
        return s;
    }
    // The save is durable. Deleting the journal need not be: one that
    // reappears describes a completed save and is discarded, provided no
    // later change comes first (Settle).
    if (fs_->Remove(journal_path_).ok()) removal_unsynced_ = true;
    else hot_ = true;
    return Status::Ok();
}

Status RecoverJournal(platform::FileSystem* fs, const std::string& vaultPath, platform::File* file,
                      bool writable) {
    Journal j;
    const std::string path = JournalPath(vaultPath);
    const std::string dir = platform::DirName(vaultPath);
    switch (Judge(fs, vaultPath, file, &j)) {
        case Verdict::kNone:
            return Status::Ok();
        case Verdict::kDiscard:
            if (fs->Remove(path).ok()) fs->SyncDirectory(dir);
            return Status::Ok();
        case Verdict::kRollBack:
            break;
    }
    if (!writable)
        return Status::Corruption("an interrupted save of " + vaultPath +
                                  " must be undone first, which needs write access to it");
    Status s = RollBack(file, j);
    if (!s.ok()) return s;
    s = fs->Remove(path);
    if (s.ok()) s = fs->SyncDirectory(dir);
    return s;
}

std::unique_ptr<platform::File> RolledBackView(platform::FileSystem* fs,
                                               const std::string& vaultPath, platform::File* file) {
    Journal j;
    if (Judge(fs, vaultPath, file, &j) != Verdict::kRollBack) return nullptr;
    return std::make_unique<RolledBackFile>(file, std::move(j));
}

}  // namespace vault
