// Where new contents go, how the record joins a full section, and how
// released space is given back.
#include "vault/placement.h"

#include <gtest/gtest.h>

namespace vault {
namespace {

FileEntry Rec(int32_t status, int64_t size, int64_t offset, int64_t stored = -1,
              size_t name_bytes = 2) {
    FileEntry f;
    f.status = status;
    f.size = size;
    f.storedSize = stored >= 0 ? stored : (size + 15) / 16 * 16;
    f.contentOffset = offset;
    f.name = std::string(name_bytes - 1, 'n') + '\0';
    return f;
}

TEST(PlacementTest, BestFittingFreeRecordElseEnd) {
    FileList files = {Rec(kFileStored, 100, 0), Rec(kFileFree, 64, 112), Rec(kFileFree, 48, 176),
                      Rec(kFileFree, 48, 224), Rec(kFileStored, 10, 272)};
    FileSectionHeader section;
    section.contentEndOffset = 288;
    auto nth = [&](int i) { return &*std::next(files.begin(), i); };

    EXPECT_EQ(ChoosePlace(files, section, 40).free_record, nth(2));  // tie: first in list
    EXPECT_EQ(ChoosePlace(files, section, 50).free_record, nth(1));
    Placement end = ChoosePlace(files, section, 65);
    EXPECT_EQ(end.free_record, nullptr);
    EXPECT_EQ(end.contentOffset, 288);

    // Reuse: the free record keeps describing the rest of its space.
    Placement p = ChoosePlace(files, section, 20);
    EXPECT_EQ(p.contentOffset, 176);
    FileEntry* added = nullptr;
    ASSERT_TRUE(PlaceRecord(&files, &section, p, Rec(kFileStored, 20, 176), &added).ok());
    EXPECT_EQ(nth(2)->size, 16);
    EXPECT_EQ(nth(2)->storedSize, 16);
    EXPECT_EQ(nth(2)->contentOffset, 208);
    EXPECT_EQ(added, &files.back());
    EXPECT_EQ(section.contentEndOffset, 288);

    // Append at the end.
    ASSERT_TRUE(PlaceRecord(&files, &section, end, Rec(kFileStored, 65, 288), &added).ok());
    EXPECT_EQ(section.contentEndOffset, 368);
}

TEST(PlacementTest, FreeRecordClaimingMoreThanItsRoomIsNotUsed) {
    // A damaged free record: its size figure says 64 bytes, its room is 16.
    FileList files = {Rec(kFileFree, 64, 0, 16), Rec(kFileStored, 10, 16)};
    FileSectionHeader section;
    section.contentEndOffset = 32;
    Placement p = ChoosePlace(files, section, 40);
    EXPECT_EQ(p.free_record, nullptr);
    EXPECT_EQ(p.contentOffset, 32);
    EXPECT_EQ(ChoosePlace(files, section, 16).free_record, &files.front());  // still fits
}

TEST(PlacementTest, GivingSpaceBackTrimsFreeRecordsAtTheTop) {
    FileList files = {Rec(kFileStored, 16, 0), Rec(kFileStored, 16, 16), Rec(kFileFree, 16, 32),
                      Rec(kFileStored, 16, 48)};
    FileSectionHeader section;
    section.contentEndOffset = 64;

    // A file in the middle becomes a free record; nothing is trimmed.
    ReleaseRecord(&files, &section, &*std::next(files.begin()), nullptr);
    EXPECT_EQ(files.size(), 4u);
    EXPECT_EQ(section.contentEndOffset, 64);

    // The top file goes: it and the free space below it down to the first
    // stored file are dropped.
    FileList dropped;
    ReleaseRecord(&files, &section, &files.back(), &dropped);
    EXPECT_EQ(files.size(), 1u);
    EXPECT_EQ(dropped.size(), 3u);
    EXPECT_EQ(section.contentEndOffset, 16);

    ReleaseRecord(&files, &section, &files.front(), nullptr);
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(section.contentEndOffset, 0);
}

TEST(PlacementTest, ZeroSizeFreeRecordAtTheTopStoredFileStays) {
    // An empty file was placed in a used-up free record: both sit at 32, the
    // end of the highest file with contents.
    FileList files = {Rec(kFileStored, 16, 0), Rec(kFileStored, 16, 16), Rec(kFileFree, 0, 32, 0),
                      Rec(kFileStored, 0, 32, 0)};
    FileSectionHeader section;
    section.contentEndOffset = 32;
    ReleaseRecord(&files, &section, &files.front(), nullptr);
    EXPECT_EQ(files.size(), 4u);
    EXPECT_EQ(section.contentEndOffset, 32);
}

// A list whose records take exactly `bytes` bytes, in records of about 4 KB.
FileList FullList(int64_t bytes, int free_every) {
    FileList files;
    int64_t offset = 0;
    int i = 0;
    while (bytes > 0) {
        int64_t rec = std::min<int64_t>(bytes, 4096);
        if (bytes - rec > 0 && bytes - rec < 64 + 2) rec -= 100;
        bool free = free_every && ++i % free_every == 0;
        files.push_back(Rec(free ? kFileFree : kFileStored, 16 + i % 7, offset, 32,
                            static_cast<size_t>(rec - 64)));
        offset += 32;
        bytes -= rec;
    }
    return files;
}

TEST(PlacementTest, FullSectionTakesTheSmallestFreeRecordOrRefuses) {
    FileSectionHeader section;
    section.contentEndOffset = 1 << 20;
    FileEntry* added = nullptr;

    // Full and no free record: refused, nothing changed.
    FileList files = FullList(kSectionFullBytes, 0);
    ASSERT_EQ(FileRecordBytes(files), kSectionFullBytes);
    Placement end = ChoosePlace(files, section, 100);
    EXPECT_TRUE(PlaceRecord(&files, &section, end, Rec(kFileStored, 100, end.contentOffset), &added)
                    .IsNoSpace());
    EXPECT_EQ(section.contentEndOffset, 1 << 20);
    EXPECT_EQ(FileRecordBytes(files), kSectionFullBytes);

    // Full with free records: the new record replaces the smallest one.
    files = FullList(kSectionFullBytes, 10);
    FileEntry* smallest = nullptr;
    for (FileEntry& f : files) {
        if (f.status == kFileFree && (!smallest || f.size < smallest->size)) smallest = &f;
    }
    size_t count = files.size();
    end = ChoosePlace(files, section, 100);
    ASSERT_TRUE(
        PlaceRecord(&files, &section, end, Rec(kFileStored, 100, end.contentOffset), &added).ok());
    EXPECT_EQ(added, smallest);
    EXPECT_EQ(files.size(), count);
    EXPECT_EQ(section.contentEndOffset, (1 << 20) + 112);

    // Not yet "full", but the record would push the section past its room:
    // it must replace a free record, and one that leaves room.
    files = FullList(kSectionFullBytes - 10, 0);
    end = ChoosePlace(files, section, 1);
    FileEntry big = Rec(kFileStored, 1, end.contentOffset, -1, 600);
    EXPECT_TRUE(PlaceRecord(&files, &section, end, big, &added).IsNoSpace());
    EXPECT_EQ(section.contentEndOffset, (1 << 20) + 112);
}

}  // namespace
}  // namespace vault
