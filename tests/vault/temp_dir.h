/*
 * Gives each test its own empty directory under the system temp directory, named by process id and
 * test name, made in SetUp and removed in TearDown; P joins a file name onto it.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace vault_test {

// A fresh directory per test, removed afterwards.
class TempDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps two runs of the binary apart, and the test name keeps the tests of
        // one run apart.
        dir_ = std::filesystem::temp_directory_path() /
               ("vault_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left behind by an earlier run with the same name that never reached
        // TearDown.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string P(const std::string& name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

}  // namespace vault_test
