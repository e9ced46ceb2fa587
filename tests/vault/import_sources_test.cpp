// Reading other password managers' exports: each format from a small sample
// written here in the shape that program writes (no real export of anyone's),
// recognition from the header, the rows that cannot be read, and refusals.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vault/csv.h"
#include "vault/import_sources.h"

namespace vault {
namespace {

using Path = std::vector<std::string>;

// One expected entry; group is the path below the import's root, and it is empty for an entry at
// the top.
struct Expect {
    Path group;
    std::string title, user, password, address, note;
};

// One sample export: its bytes, the format kAuto must recognise, the entries expected in order,
// and the line numbers of the rows reported as problems.
struct Case {
    const char* what;
    std::string bytes;
    ImportFormat recognised;
    std::vector<Expect> entries;
    std::vector<int> problemLines;
};

TEST(ImportSourcesTest, EachFormatIsRecognisedAndRead) {
    // KeePassXC's leading Root is dropped, and the TOTP joins the note. In Bitwarden exports the
    // first URI becomes the address, and the other URIs, the TOTP and the custom fields follow in
    // the note; a card row is a problem, and a secure note is kept. The Bitwarden JSON problem
    // numbers 2 and 3 match the card and the item whose password holds a NUL, counted from 1.
    const Case cases[] = {
        {"KeePassXC",
         "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\","
         "\"Last Modified\",\"Created\"\r\n"
         "\"Root/Banking/Cards\",\"My bank\",\"me\",\"p,w\"\"x\",\"https://bank.example\","
         "\"line one\nline two\",\"otpauth://totp/x\",\"0\",\"2024-01-01T00:00:00Z\",\"\"\r\n"
         "\"Root\",\"Top\",\"\",\"pw\",\"\",\"\",\"\",\"0\",\"\",\"\"\r\n",
         ImportFormat::kKeePassXcCsv,
         {{{"Banking", "Cards"}, "My bank", "me", "p,w\"x", "https://bank.example",
           "line one\nline two\nTOTP: otpauth://totp/x"},
          {{}, "Top", "", "pw", "", ""}},
         {}},
        {"Bitwarden CSV",
         "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,"
         "login_totp\n"
         "Work/Mail,1,login,Mail,,\"pin: 1234\",0,\"https://a.example,https://b.example\",bob,s3,"
         "JBSWY3DP\n"
         ",,note,Wifi,the key is on the router,,0,,,,\n"
         ",,card,Visa,,,0,,,,\n",
         ImportFormat::kBitwardenCsv,
         {{{"Work", "Mail"}, "Mail", "bob", "s3", "https://a.example",
           "URL: https://b.example\nTOTP: JBSWY3DP\npin: 1234"},
          {{}, "Wifi", "", "", "", "the key is on the router"}},
         {4}},
        {"Bitwarden JSON",
         R"({"encrypted":false,"folders":[{"id":"f1","name":"Home/Net"}],"items":[
            {"type":1,"name":"Router","folderId":"f1","notes":null,
             "login":{"username":"admin","password":"x","totp":"abc",
                      "uris":[{"uri":"http://192.168.1.1"},{"uri":"http://router.lan"}]},
             "fields":[{"name":"pin","value":"9","type":0}]},
            {"type":3,"name":"Visa","card":{}},
            {"type":1,"name":"Bad","login":{"password":"a\u0000b"}}]})",
         ImportFormat::kBitwardenJson,
         {{{"Home", "Net"}, "Router", "admin", "x", "http://192.168.1.1",
           "URL: http://router.lan\nTOTP: abc\npin: 9"}},
         {2, 3}},
        {"Chrome",
         "name,url,username,password,note\r\n"
         "example.com,https://example.com/login,ann,pw1,\r\n"
         ",https://noname.example/x,bo,pw2,hi\r\n",
         ImportFormat::kChromeCsv,
         {{{}, "example.com", "ann", "pw1", "https://example.com/login", ""},
          {{}, "noname.example", "bo", "pw2", "https://noname.example/x", "hi"}},
         {}},
        {"Firefox",
         "\"url\",\"username\",\"password\",\"httpRealm\",\"formActionOrigin\",\"guid\","
         "\"timeCreated\",\"timeLastUsed\",\"timePasswordChanged\"\n"
         "\"https://u@shop.example:8443/x\",\"u\",\"p\",,\"https://shop.example\",\"{g}\",\"1\","
         "\"2\",\"3\"\n",
         ImportFormat::kFirefoxCsv,
         {{{}, "shop.example:8443", "u", "p", "https://u@shop.example:8443/x", ""}},
         {}},
        {"plain CSV, columns in any order and case, unknown columns labelled",
         "\xEF\xBB\xBFNotes,PASSWORD,User Name,Title,Web Address,Folder,Tags\n"
         "n1,pw,u1,Mail,https://m.example,Personal/Mail,urgent\n"
         "\n"
         "n2,pw2,u2,Shop,,,\n"
         "x,y,z,w,v,u,t,EXTRA\n"
         "\"bad\"x,p,u,T,,,\n",
         ImportFormat::kPlainCsv,
         {{{"Personal", "Mail"}, "Mail", "u1", "pw", "https://m.example", "n1\ntags: urgent"},
          {{}, "Shop", "u2", "pw2", "", "n2"}},
         {5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImportSource source;
        ASSERT_TRUE(ReadImportSource(c.bytes, ImportFormat::kAuto, &source).ok());
        EXPECT_EQ(source.format, c.recognised);
        // ASSERT on the count first, so the loop below only indexes entries that exist.
        ASSERT_EQ(source.entries.size(), c.entries.size());
        for (size_t k = 0; k < c.entries.size(); ++k) {
            const ImportedEntry& got = source.entries[k];
            const Expect& want = c.entries[k];
            EXPECT_EQ(got.groupPath, want.group) << k;
            EXPECT_EQ(got.title, want.title) << k;
            EXPECT_EQ(got.userName, want.user) << k;
            EXPECT_EQ(got.password, want.password) << k;
            EXPECT_EQ(got.address, want.address) << k;
            EXPECT_EQ(got.note, want.note) << k;
        }
        // Problem lines compare as an ordered list, so a case expecting none needs an empty list.
        std::vector<int> lines;
        for (const ImportProblem& p : source.problems) lines.push_back(p.line);
        EXPECT_EQ(lines, c.problemLines);
    }
}

// Each refusal must fail with a message that contains its reason. The NUL sample is built with its
// length, 15 + 7 = 22 bytes, because a plain literal would end at the NUL. A lone 0xE9 byte and a
// NUL both count as not UTF-8 text.
TEST(ImportSourcesTest, RefusalsSayWhy) {
    struct Refusal {
        std::string bytes;
        ImportFormat format;
        const char* reason;
    } refusals[] = {
        {"title,password\nCaf\xE9,x\n", ImportFormat::kAuto, "not UTF-8 text (line 2)"},
        {std::string("title,password\nab\0c,x\n", 22), ImportFormat::kAuto, "not UTF-8 text (line 2)"},
        {"", ImportFormat::kAuto, "empty"},
        {"just some,words\nand,more\n", ImportFormat::kAuto, "no password column"},
        {"name,url,username\nx,y,z\n", ImportFormat::kChromeCsv, "no password column"},
        {R"({"encrypted":true,"encKeyValidation_DO_NOT_EDIT":"x","items":[]})", ImportFormat::kAuto,
         "encrypted export"},
        {"{\"items\": [", ImportFormat::kAuto, "JSON cannot be read"},
        {"{\"something\": 1}", ImportFormat::kAuto, "no items"},
    };
    for (const Refusal& r : refusals) {
        ImportSource source;
        // r.format lets a refusal force a format, as the Chrome sample does when its header lacks
        // a password column.
        platform::Status s = ReadImportSource(r.bytes, r.format, &source);
        EXPECT_FALSE(s.ok()) << r.bytes;
        EXPECT_NE(s.message().find(r.reason), std::string::npos) << s.message();
    }
}

// Every format, kAuto included, must survive the trip to its name and back; an unknown name is
// refused.
TEST(ImportSourcesTest, FormatNamesGoBothWays) {
    for (ImportFormat f : {ImportFormat::kAuto, ImportFormat::kKeePassXcCsv, ImportFormat::kBitwardenCsv,
                           ImportFormat::kBitwardenJson, ImportFormat::kChromeCsv,
                           ImportFormat::kFirefoxCsv, ImportFormat::kPlainCsv}) {
        ImportFormat back;
        ASSERT_TRUE(ParseImportFormat(ImportFormatName(f), &back));
        EXPECT_EQ(back, f);
    }
    ImportFormat unused;
    EXPECT_FALSE(ParseImportFormat("lastpass", &unused));
}

// Our CSV: a field with a comma, a quote or a line break is quoted, so every
// record reads back as written; a quote never closed is said, not guessed.
TEST(CsvTest, WrittenFieldsReadBackAndBrokenQuotesAreSaid) {
    // Covers each quoting case: a comma, a quote, a CRLF inside a field, an empty field, and
    // non-ASCII text, which stays unquoted.
    const std::vector<std::string> fields = {"plain", "a,b", "say \"hi\"", "two\r\nlines", "", "中文"};
    const std::string line = CsvLine(fields);
    // Quotes inside a field are doubled, empty fields stay bare, and each record ends with CRLF.
    EXPECT_EQ(line, "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\r\nlines\",,中文\r\n");
    std::vector<CsvRecord> back = ParseCsv(line + line);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].fields, fields);
    EXPECT_EQ(back[1].fields, fields);
    EXPECT_EQ(back[1].line, 3);  // the first record spans two lines

    std::vector<CsvRecord> broken = ParseCsv("a,b\n\"open,c\nd,e\n");
    ASSERT_EQ(broken.size(), 2u);
    EXPECT_EQ(broken[1].line, 2);
    EXPECT_NE(broken[1].problem.find("never closed"), std::string::npos);
}

}  // namespace
}  // namespace vault
