#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/server/ServerProcess.h"

namespace vorlix::server::test {

// A database and a replica shared by the tests of one suite. `Options` supplies
// `static constexpr const char* NAME` and `static std::vector<std::string> Args()`.
template <typename Options>
class ServerSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (TestDatabase::Available()) {
            sDb = std::make_unique<TestDatabase>(Options::NAME);
            sServer = std::make_unique<ServerProcess>(sDb->conninfo(), Options::Args());
        }
    }
    static void TearDownTestSuite() {
        sServer.reset();
        sDb.reset();
    }
    void SetUp() override { VORLIX_REQUIRE_DATABASE(); }

    static inline std::unique_ptr<TestDatabase> sDb;
    static inline std::unique_ptr<ServerProcess> sServer;
};

}  // namespace vorlix::server::test
