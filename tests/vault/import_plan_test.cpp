// Planning and applying an import: groups found or created by path, equal
// entries skipped, entries that cannot be stored listed, and one save that
// leaves the vault as it was, on disk and in memory, when it fails.
#include "vault/import_plan.h"

#include <gtest/gtest.h>

#include "../jobs/faulty_file_system.h"
#include "fixture_vault.h"
#include "temp_dir.h"
#include "vault/entry_csv.h"
#include "vault/stored_text.h"
#include "vault/vault.h"

namespace vault {
namespace {

constexpr const char* kPassword = "password1";

ImportedEntry Entry(int line, std::vector<std::string> path, std::string title,
                    std::string user = "u", std::string password = "p",
                    std::string address = "", std::string note = "") {
    ImportedEntry e;
    e.line = line;
    e.groupPath = std::move(path);
    e.title = std::move(title);
    e.userName = std::move(user);
    e.password = std::move(password);
    e.address = std::move(address);
    e.note = std::move(note);
    return e;
}

std::string Utf8(const std::string& stored) {
    std::string out;
    EXPECT_TRUE(DecodeText(stored, &out).ok());
    return out;
}

// "parent name/child name" for each group of the password library, and
// "group path|title|user|password|address|note" for each entry, in order.
std::vector<std::string> Dump(Vault& v) {
    std::vector<std::string> out;
    auto path_of = [&](int32_t id) {
        std::string path;
        while (id != kPasswordRootId && id != kFileRootId) {
            const GroupRecord* g = v.FindGroup(id);
            if (!g) return std::string("?");
            path = Utf8(g->name) + (path.empty() ? "" : "/" + path);
            id = g->parentId;
        }
        return path;
    };
    for (const GroupRecord& g : v.groups()) out.push_back("group " + path_of(g.id));
    for (const PasswordEntry& e : v.entries()) {
        std::string user, password;
        EXPECT_TRUE(v.DecryptField(e.userName, &user));
        EXPECT_TRUE(v.DecryptField(e.password, &password));
        out.push_back(path_of(e.groupId) + "|" + Utf8(e.title) + "|" + user + "|" + password +
                      "|" + Utf8(e.address) + "|" + Utf8(e.note));
    }
    return out;
}

class ImportPlanTest : public vault_test::TempDirTest {
  protected:
    // A new vault with the default groups and sample entries, open.
    void Open(Vault* v) {
        ASSERT_TRUE(v->Create(P("v.kdx"), kPassword)) << v->last_error().ToString();
        ASSERT_TRUE(v->AddDefaults()) << v->last_error().ToString();
        ASSERT_TRUE(v->Load()) << v->last_error().ToString();
    }
    // The vault file as another program opening it would read it (a copy:
    // the open vault keeps its file locked).
    std::vector<std::string> Reread() {
        vault_test::WriteFile(P("copy.kdx"), vault_test::ReadFile(P("v.kdx")));
        Vault v;
        EXPECT_TRUE(v.Attach(P("copy.kdx"))) << v.last_error().ToString();
        EXPECT_TRUE(v.VerifyPassword(kPassword));
        EXPECT_TRUE(v.Load()) << v.last_error().ToString();
        return Dump(v);
    }
};

TEST_F(ImportPlanTest, GroupsByPathEqualEntriesAndUnstorableOnes) {
    Vault v;
    Open(&v);
    ImportSource source;
    source.problems.push_back({7, "a quote is never closed"});
    source.entries = {
        Entry(2, {"Work", "Mail"}, "mail", "ann", "pw1", "https://mail.example"),
        Entry(3, {"Work", "Mail"}, "mail", "ann", "pw1", "https://mail.example"),  // twice: kept
        Entry(4, {"Work", "", "Chat"}, "chat"),                    // empty name dropped
        Entry(5, {}, "top", "", "", "", "note\nTOTP: seed"),
        Entry(6, {"Bank"}, "long", "u", std::string(256, 'x')),    // over 255 bytes
        Entry(8, {"Bank"}, std::string("nul\0title", 9)),          // a NUL cannot be stored
        Entry(9, {"Work"}, "w"),
    };
    ImportPlan plan;
    ASSERT_TRUE(PlanImport(&v, source, kPasswordRootId, &plan).ok());
    EXPECT_EQ(plan.newGroups, (std::vector<std::vector<std::string>>{
                                  {"Work"}, {"Work", "Mail"}, {"Work", "Chat"}}));
    ASSERT_EQ(plan.entries.size(), 5u);
    EXPECT_EQ(plan.entries[2].groupPath, (std::vector<std::string>{"Work", "Chat"}));
    EXPECT_EQ(plan.skippedEqual, 0);
    ASSERT_EQ(plan.problems.size(), 3u);
    EXPECT_EQ(plan.problems[0].line, 6);
    EXPECT_NE(plan.problems[0].reason.find("255"), std::string::npos);
    EXPECT_EQ(plan.problems[1].line, 7);
    EXPECT_EQ(plan.problems[2].line, 8);

    ImportResult result;
    ASSERT_TRUE(ApplyImport(&v, plan, &result).ok());
    EXPECT_EQ(result.groupsAdded, 3);
    EXPECT_EQ(result.entriesAdded, 5);
    std::vector<std::string> after = Dump(v);
    EXPECT_EQ(Reread(), after);
    auto has = [&](const std::string& line) {
        return std::find(after.begin(), after.end(), line) != after.end();
    };
    EXPECT_TRUE(has("Work/Mail|mail|ann|pw1|https://mail.example|"));
    EXPECT_TRUE(has("Work/Chat|chat|u|p||"));
    EXPECT_TRUE(has("|top||||note\nTOTP: seed")) << testing::PrintToString(after);

    // The same source again: every entry is present, only the unreadable
    // and unstorable rows remain, and the existing groups are used.
    ASSERT_TRUE(PlanImport(&v, source, kPasswordRootId, &plan).ok());
    EXPECT_TRUE(plan.newGroups.empty());
    EXPECT_TRUE(plan.entries.empty());
    EXPECT_EQ(plan.skippedEqual, 5);
    EXPECT_EQ(plan.problems.size(), 3u);
}

TEST_F(ImportPlanTest, UnderATargetGroupExistingGroupsAreUsedAndTheTargetChecked) {
    Vault v;
    Open(&v);
    const GroupRecord* target = v.AddGroup(v.NextGroupId(), kPasswordRootId, "Imported");
    ASSERT_TRUE(target);
    const int32_t target_id = target->id;
    ASSERT_TRUE(v.AddGroup(v.NextGroupId(), target_id, "Bank"));
    ImportSource source;
    source.entries = {Entry(2, {"Bank", "Cards"}, "card"), Entry(3, {"Bank"}, "bank")};
    ImportPlan plan;
    ASSERT_TRUE(PlanImport(&v, source, target_id, &plan).ok());
    EXPECT_EQ(plan.newGroups, (std::vector<std::vector<std::string>>{{"Bank", "Cards"}}));
    ImportResult result;
    ASSERT_TRUE(ApplyImport(&v, plan, &result).ok());
    std::vector<std::string> after = Reread();
    EXPECT_NE(std::find(after.begin(), after.end(), "Imported/Bank/Cards|card|u|p||"), after.end());
    EXPECT_NE(std::find(after.begin(), after.end(), "Imported/Bank|bank|u|p||"), after.end());

    // The file library's root and a group that does not exist are refused.
    EXPECT_FALSE(PlanImport(&v, source, kFileRootId, &plan).ok());
    EXPECT_FALSE(PlanImport(&v, source, 99999, &plan).ok());
}

// A failed save, at each write of the vault file and for each kind of
// failure, leaves the file's bytes and the vault in memory as they were,
// and the vault goes on working.
TEST_F(ImportPlanTest, AFailedSaveKeepsDiskAndMemoryAsTheyWere) {
    ImportSource source;
    for (int i = 0; i < 50; ++i)
        source.entries.push_back(Entry(i + 2, {"A", "B" + std::to_string(i % 3)},
                                       "t" + std::to_string(i)));
    using WF = jobs_test::FaultyFileSystem::WriteFault;
    for (WF fault : {WF::kFail, WF::kNoSpace}) {
        for (int k = 1;; ++k) {
            SCOPED_TRACE("write " + std::to_string(k));
            std::filesystem::remove(P("v.kdx"));
            jobs_test::FaultyFileSystem fs;
            Vault v(&fs);
            Open(&v);
            const std::string bytes = vault_test::ReadFile(P("v.kdx"));
            const std::vector<std::string> before = Dump(v);
            const int32_t groups_before = static_cast<int32_t>(v.groups().size());
            ImportPlan plan;
            ASSERT_TRUE(PlanImport(&v, source, kPasswordRootId, &plan).ok());
            fs.write_suffix = "v.kdx";
            fs.write_fault = fault;
            fs.fail_write = k;
            ImportResult result;
            platform::Status s = ApplyImport(&v, plan, &result);
            if (s.ok()) {
                EXPECT_GT(k, 1);  // the first write at least was failed
                EXPECT_EQ(Reread().size(), before.size() + 4 + 50);
                break;
            }
            // The bytes written before stay; room reserved for the index
            // may lengthen the file, which the vault does not read.
            const std::string now = vault_test::ReadFile(P("v.kdx"));
            EXPECT_TRUE(now.compare(0, bytes.size(), bytes) == 0);
            EXPECT_EQ(Reread(), before);
            EXPECT_EQ(Dump(v), before);
            EXPECT_EQ(static_cast<int32_t>(v.groups().size()), groups_before);
            // Saves are no longer deferred: the next change reaches the disk.
            fs.fail_write = 0;
            ASSERT_TRUE(v.AddEntry(kPasswordRootId, "after", "", "", "", ""));
            v.DeleteEntry(&v.entries().back());
            ASSERT_TRUE(ApplyImport(&v, plan, &result).ok()) << "the plan still applies";
            EXPECT_EQ(Reread(), Dump(v));
            ASSERT_LT(k, 10) << "the save never succeeded";
        }
    }
}

TEST_F(ImportPlanTest, AnIndexTooLargeIsRefusedAndNothingKept) {
    Vault v;
    Open(&v);
    const std::string bytes = vault_test::ReadFile(P("v.kdx"));
    const std::vector<std::string> before = Dump(v);
    ImportSource source;
    // About 1.2 MB of notes: more than the main index holds.
    for (int i = 0; i < 300; ++i)
        source.entries.push_back(Entry(i + 2, {"G"}, "t" + std::to_string(i), "u", "p", "",
                                       std::string(4000, 'n')));
    ImportPlan plan;
    ASSERT_TRUE(PlanImport(&v, source, kPasswordRootId, &plan).ok());
    ImportResult result;
    platform::Status s = ApplyImport(&v, plan, &result);
    EXPECT_TRUE(s.IsNoSpace()) << s.ToString();
    EXPECT_EQ(result.entriesAdded, 0);
    EXPECT_EQ(Dump(v), before);
    EXPECT_TRUE(vault_test::ReadFile(P("v.kdx")) == bytes);
}

}  // namespace
}  // namespace vault

namespace vault {
namespace {

// Our CSV export read back as a plain CSV into an empty vault gives the
// same entries, whatever their fields hold.
TEST_F(ImportPlanTest, ExportedCsvImportsIntoAnEmptyVaultAsTheSameEntries) {
    std::string csv;
    std::vector<std::string> exported;
    {
        Vault v;
        Open(&v);
        const GroupRecord* a = v.AddGroup(v.NextGroupId(), kPasswordRootId, "a/b \\ c");
        ASSERT_TRUE(a);
        const int32_t a_id = a->id;
        const GroupRecord* inner = v.AddGroup(v.NextGroupId(), a_id, " 内层, \"quoted\" ");
        ASSERT_TRUE(inner);
        const int32_t inner_id = inner->id;
        ASSERT_TRUE(v.AddEntry(a_id, "comma, title", "ann", "p,\"w\"\n2", "https://x.example",
                               "line 1\r\nline 2\nline 3"));
        ASSERT_TRUE(v.AddEntry(inner_id, "", "", "", "https://host.example/path", ""));
        ASSERT_TRUE(v.AddEntry(inner_id, "", "", "", "", "only a note"));
        ASSERT_TRUE(v.AddEntry(kPasswordRootId, " spaced ", "用户", "密码", "", "="));
        // Two equal entries: both leave and both come back.
        ASSERT_TRUE(v.AddEntry(a_id, "twin", "u", "p", "", ""));
        ASSERT_TRUE(v.AddEntry(a_id, "twin", "u", "p", "", ""));
        EntriesCsv out;
        ASSERT_TRUE(WriteEntriesCsv(&v, kPasswordRootId, &out).ok());
        EXPECT_TRUE(out.unreadable.empty());
        EXPECT_EQ(out.entries, static_cast<int>(v.entries().size()));
        csv = out.text;
        for (const std::string& line : Dump(v))
            if (line.rfind("group ", 0) != 0) exported.push_back(line);

        // Only a group's subtree, its paths from that group down.
        EntriesCsv part;
        ASSERT_TRUE(WriteEntriesCsv(&v, a_id, &part).ok());
        EXPECT_EQ(part.entries, 5);
        EXPECT_NE(part.text.find(",,,https://host.example/path,,\" 内层, \"\"quoted\"\" \"\r\n"),
                  std::string::npos)
            << part.text;
        EXPECT_FALSE(WriteEntriesCsv(&v, kFileRootId, &part).ok());
    }
    std::filesystem::remove(P("v.kdx"));
    Vault empty;
    ASSERT_TRUE(empty.Create(P("v.kdx"), kPassword));
    ASSERT_TRUE(empty.Load()) << empty.last_error().ToString();
    ImportSource source;
    ASSERT_TRUE(ReadImportSource(csv, ImportFormat::kAuto, &source).ok());
    EXPECT_EQ(source.format, ImportFormat::kPlainCsv);
    EXPECT_TRUE(source.problems.empty());
    ImportPlan plan;
    ASSERT_TRUE(PlanImport(&empty, source, kPasswordRootId, &plan).ok());
    ImportResult result;
    ASSERT_TRUE(ApplyImport(&empty, plan, &result).ok());
    std::vector<std::string> imported;
    for (const std::string& line : Reread())
        if (line.rfind("group ", 0) != 0) imported.push_back(line);
    EXPECT_EQ(imported, exported);
}

}  // namespace
}  // namespace vault
