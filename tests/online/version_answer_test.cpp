/*
 * Tests that the version answer reader takes members leniently from JSON text and refuses anything
 * that is not one readable object. It also checks that the download URL join and the hex CRC
 * reader behave at their edges.
 */
#include "online/version_answer.h"

#include <gtest/gtest.h>

namespace {

using online::ParseVersionAnswer;
using online::VersionAnswer;

TEST(VersionAnswerTest, ReadsMembersLeniently) {
    VersionAnswer a;
    // An element that is not an object (the 7) still takes a slot, with empty members. A number
    // name reads as its text, and a boolean crc32 reads as "true".
    ASSERT_TRUE(ParseVersionAnswer(
        R"({"status":"SUCCESS","version":101,"baseurl":"http://h/f/",)"
        R"("files":[{"name":"Renewer.exe","url":"/R","crc32":"0x1A"},7,{"name":12,"crc32":true}]})",
        &a));
    EXPECT_EQ(a.status, "SUCCESS");
    EXPECT_EQ(a.version, 101);
    EXPECT_EQ(a.baseurl, "http://h/f/");
    ASSERT_EQ(a.files.size(), 3u);
    EXPECT_EQ(a.files[0].name, "Renewer.exe");
    EXPECT_EQ(a.files[0].url, "/R");
    EXPECT_EQ(a.files[1].name, "");
    EXPECT_EQ(a.files[2].name, "12");
    EXPECT_EQ(a.files[2].url, "");
    EXPECT_EQ(a.files[2].crc32, "true");

    // Wrong types read as empty text or 0; "files" that is no array holds nothing.
    ASSERT_TRUE(ParseVersionAnswer(
        R"({"status":{"a":1},"version":"102","baseurl":[1],"files":{"name":"Renewer.exe"}})", &a));
    EXPECT_EQ(a.status, "");
    EXPECT_EQ(a.version, 0);
    EXPECT_EQ(a.baseurl, "");
    EXPECT_TRUE(a.files.empty());
    // 1e12 does not fit the int version, so it reads as 0. The -5.5 below is cut toward zero, to
    // -5.
    ASSERT_TRUE(ParseVersionAnswer(R"({"version":1e12})", &a));
    EXPECT_EQ(a.version, 0);
    ASSERT_TRUE(ParseVersionAnswer(R"({"version":-5.5})", &a));
    EXPECT_EQ(a.version, -5);

    // Nested deeper than the reader goes: refused, not thrown.
    const std::string deep = "{\"files\":" + std::string(2000, '[');
    // The cases are empty text, text that is not JSON, an array or a string at the top, an
    // unclosed object, and 2000 open brackets.
    for (const std::string& bad : {std::string(""), std::string("not json"), std::string("[1,2]"),
                                   std::string("\"text\""), std::string("{\"a\":1"), deep}) {
        EXPECT_FALSE(ParseVersionAnswer(bad, &a)) << bad;
    }
}

TEST(VersionAnswerTest, JoinsDownloadUrlAndParsesCrc) {
    // Exactly one of the two touching slashes is dropped, so "a/b//" keeps one of its own. An
    // empty base leaves the URL as given.
    EXPECT_EQ(online::JoinDownloadUrl("a/b/", "/x.exe"), "a/b/x.exe");
    EXPECT_EQ(online::JoinDownloadUrl("a/b//", "/x.exe"), "a/b//x.exe");
    EXPECT_EQ(online::JoinDownloadUrl("", "/x.exe"), "/x.exe");
    // An optional 0x and either letter case are taken, and reading stops at the first non-hex
    // character. So "12zz" gives 0x12, while "zz" and "" give 0.
    EXPECT_EQ(online::ParseHexCrc("1a2B3c4D"), 0x1a2b3c4du);
    EXPECT_EQ(online::ParseHexCrc("0xFFFFFFFF"), 0xFFFFFFFFu);
    EXPECT_EQ(online::ParseHexCrc("12zz"), 0x12u);
    EXPECT_EQ(online::ParseHexCrc("zz"), 0u);
    EXPECT_EQ(online::ParseHexCrc(""), 0u);
}

}  // namespace
