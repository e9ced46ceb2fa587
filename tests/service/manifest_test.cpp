/*
 * Checks that LoadManifest accepts a well-formed manifest and returns a non-ok status rather than
 * crashing for text that is not JSON, for a version of 0, and for an over-deep array.
 */
#include "service/manifest.h"

#include <gtest/gtest.h>

#include "service_process.h"

namespace {

TEST(ManifestTest, MalformedManifestIsAnErrorNotACrash) {
    service_test::TempDir dir;
    const std::string path = dir.File("manifest.json");
    service::Manifest manifest;
    service_test::WriteFile(path, R"({"version":101,"baseurl":"http://127.0.0.1:1/f/"})");
    EXPECT_TRUE(service::LoadManifest(path, &manifest).ok());
    for (const std::string& bad : {std::string("not json"), std::string(R"({"version":0})"),
                                   // deeper than the JSON reader goes
                                   "{\"version\":101,\"x\":" + std::string(2000, '[')}) {
        service_test::WriteFile(path, bad);
        // Only the first 40 characters go into the failure message, since the deep case is over
        // 2,000 long.
        EXPECT_FALSE(service::LoadManifest(path, &manifest).ok()) << bad.substr(0, 40);
    }
}

}  // namespace
