// corvex-cli on vaults that hold bytes no writer of ours produces: every
// readable entry is still shown, a damaged group tree ends, and the output
// is valid UTF-8 (valid JSON) whatever the vault holds.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "vault/stored_text.h"
#include "vault/vault.h"

namespace {

// Given both to the vaults the tests build and to corvex-cli on stdin.
constexpr char kPassword[] = "secret-9";

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The lead byte sets the length: below 0x80 one byte, C2 to DF two, E0 to EF three, F0 to F4 four;
// C0, C1, F5 and above and a stray continuation byte give 0 and fail. Each following byte must be
// 10xxxxxx. For example C3 A9 gives n = 2 and A9 & C0 is 80, so it passes; a lone C3 at the end
// fails i + n > size.
bool IsValidUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += n;
    }
    return true;
}

// The stamp starts zeroed, so bytes the input does not supply stay zero.
vault::TimeStamp RawStamp(const std::string& bytes) {
    vault::TimeStamp t{};
    std::copy(bytes.begin(), bytes.end(), t.begin());
    return t;
}

class DamagedVaultTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(platform::FileSystem::Default()
                        ->MakeTempDirectory(platform::TempDirectory(), "corvex-cli-", &dir_)
                        .ok());
        path_ = dir_ + "/v.kdx";
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    // Writes a vault whose index holds exactly these records (checksums
    // right, as a tool that edits vaults would leave them).
    void WriteVault(const vault::GroupList& groups, const vault::EntryList& entries,
                    const vault::FileList& files) {
        // A real vault is made first only for its header, so the rebuilt index carries key
        // material for kPassword.
        vault::VaultHeader header;
        {
            vault::Vault v;
            ASSERT_TRUE(v.Create(path_, kPassword));
            header = v.header();
        }
        std::string index, section;
        ASSERT_TRUE(vault::BuildMainIndex(&header, groups, entries, &index).ok());
        vault::FileSectionHeader sh;
        ASSERT_TRUE(vault::BuildFileSection(&sh, files, &section).ok());
        // The index is padded with zero bytes up to the fixed offset where the file section
        // begins, then the section is appended.
        std::string file = index;
        file.resize(vault::kFileSectionOffset, '\0');
        file += section;
        // trunc replaces the vault Create wrote with the hand-built bytes.
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << file;
    }

    // Runs corvex-cli with the password on stdin; *out and *err get its output.
    int Run(const std::string& args, std::string* out, std::string* err) {
        // printf feeds the password and a newline on stdin; timeout bounds a run that hangs;
        // stdout and stderr go to files in the test folder and are read back after.
        std::string cmd = "printf '%s\\n' " + std::string(kPassword) + " | LANG=C timeout 20 " +
                          CORVEX_CLI_PATH + " " + args + " --password-stdin >'" + dir_ +
                          "/out' 2>'" + dir_ + "/err'";
        int rc = std::system(cmd.c_str());
        *out = ReadAll(dir_ + "/out");
        *err = ReadAll(dir_ + "/err");
        // The exit code when the command exited normally, otherwise -1.
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }

    std::string dir_, path_;
};

TEST_F(DamagedVaultTest, UnreadableEntriesAreMarkedAndTheRestShown) {
    // Ciphers made with the vault's key: two sound entries to copy from.
    vault::EntryList entries;
    {
        vault::Vault v;
        ASSERT_TRUE(v.Create(path_, kPassword));
        ASSERT_NE(v.AddEntry(1, "first", "alice", "pw-1", "", ""), nullptr);
        ASSERT_NE(v.AddEntry(1, "last", "bob", "pw-4", "", ""), nullptr);
        entries = v.entries();
        // A password cipher that decrypts to no text: bytes whose plain
        // block holds no NUL.
        std::string cipher(16, '\0');
        std::string text;
        // Starts from 16 zero bytes; while the current bytes still decrypt, refills them with seed
        // * 31 + i * 7 and tries the next seed, so cipher ends as the first pattern that fails.
        for (int seed = 1; v.DecryptField(cipher, &text); ++seed) {
            for (size_t i = 0; i < cipher.size(); ++i) cipher[i] = static_cast<char>(seed * 31 + i * 7);
        }
        vault::PasswordEntry bad_title = entries.front();
        bad_title.title = std::string("\xFF\xFF", 2) + '\0';  // no GB18030 text
        vault::PasswordEntry bad_secret = entries.front();
        bad_secret.title = std::string("secret") + '\0';
        bad_secret.password = cipher;
        // Inserted after the first entry: the order becomes first, bad title, bad password, last,
        // which the expected indices 0 to 3 follow.
        entries.insert(std::next(entries.begin()), {bad_title, bad_secret});
    }
    WriteVault({}, entries, {});

    std::string out, err;
    // Exit status 1 marks that some entries could not be read fully, yet all four lines still
    // appear and stderr holds no "OK".
    EXPECT_EQ(Run("entries '" + path_ + "' --show-passwords", &out, &err), 1);
    EXPECT_NE(out.find("0\tgroup 1\tfirst\talice\tpw-1"), std::string::npos) << out;
    EXPECT_NE(out.find("1\tgroup 1\t(unreadable)\talice"), std::string::npos) << out;
    EXPECT_NE(out.find("2\tgroup 1\tsecret\talice\t(unreadable)"), std::string::npos) << out;
    EXPECT_NE(out.find("3\tgroup 1\tlast\tbob\tpw-4"), std::string::npos) << out;
    EXPECT_NE(err.find("entry 1 cannot be read in full: the title is not text in the vault's encoding"),
              std::string::npos) << err;
    EXPECT_NE(err.find("entry 2 cannot be read in full: the password "), std::string::npos) << err;
    EXPECT_EQ(err.find("OK"), std::string::npos) << err;

    // The JSON run gives the same status, still lists four entries, and flags only entries 1 and
    // 2.
    EXPECT_EQ(Run("entries '" + path_ + "' --json", &out, &err), 1);
    Json::Value list;
    std::istringstream in(out);
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &list, nullptr)) << out;
    ASSERT_EQ(list.size(), 4u);
    EXPECT_FALSE(list[0].isMember("unreadable"));
    EXPECT_TRUE(list[1].isMember("unreadable"));
    EXPECT_TRUE(list[2].isMember("unreadable"));
    EXPECT_EQ(list[3]["title"].asString(), "last");
}

TEST_F(DamagedVaultTest, DamagedTreeAndStampsStillGiveValidOutput) {
    auto group = [](int32_t id, int32_t parent, const std::string& name, vault::TimeStamp stamp) {
        vault::GroupRecord g;
        g.id = id;
        g.parentId = parent;
        g.created = stamp;
        // Stored text ends with a NUL, as in the other records built here.
        g.name = name + '\0';
        return g;
    };
    // A stamp whose first two bytes are not text, beside one made properly.
    const vault::TimeStamp bad = RawStamp("\xFF\xFE" "2024-01-02 03:04");
    const vault::TimeStamp good = vault::MakeTimeStamp("2024-01-02 03:04:05");
    // Two groups share id 10, the second a child of 11, itself a child of 10: a loop.
    vault::GroupList groups = {group(10, 1, "a", bad), group(11, 10, "b", good),
                               group(10, 11, "c", good), group(20, 2, "docs", good)};
    // The file sits in group 2, the parent of "docs", and carries the bad stamp.
    vault::FileEntry f;
    f.groupId = 2;
    f.status = vault::kFileStored;
    f.modified = bad;
    f.name = std::string("x.txt") + '\0';
    WriteVault(groups, {}, {f});

    // Each listing must end with status 0 and print valid UTF-8; all but the plain tree must show
    // U+FFFD for the bad stamp bytes, and the JSON ones must parse.
    for (const char* command : {"groups", "groups --json", "files --json", "files"}) {
        SCOPED_TRACE(command);
        std::string out, err;
        EXPECT_EQ(Run(std::string(command) + " '" + path_ + "'", &out, &err), 0) << err;
        EXPECT_TRUE(IsValidUtf8(out)) << out;
        if (std::string(command) != "groups") {  // the plain tree shows no stamps
            EXPECT_NE(out.find("\xEF\xBF\xBD"), std::string::npos) << out;  // U+FFFD for bad bytes
        }
        if (std::string(command).find("--json") != std::string::npos) {
            Json::Value v;
            std::istringstream in(out);
            EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &v, nullptr)) << out;
        }
    }
}

}  // namespace
