// The test run keeps to itself: what the program writes into the user's folders by
// default (the profile it copies on first use, printouts, settings) goes into the
// run's own temporary home, never into the home of the account running the tests.
#include "platform/controller/ProfileStore.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {
bool inside(const fs::path& path, const fs::path& folder)
{
    const fs::path p = fs::weakly_canonical(path);
    const fs::path f = fs::weakly_canonical(folder);
    auto [end, rest] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
    return end == f.end();
}
} // namespace

TEST(TestRun, HasAHomeAndConfigurationFoldersOfItsOwn)
{
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    const passwd* account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    EXPECT_FALSE(inside(home, account->pw_dir)) << home;
    EXPECT_TRUE(fs::is_directory(home)) << home;

    // The profile the program copies on first use lands in that home.
    ProfileStore store;
    EXPECT_TRUE(inside(store.configDir(), home)) << store.configDir();
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const char* value = std::getenv(variable);
        ASSERT_NE(value, nullptr) << variable;
        EXPECT_TRUE(inside(value, home)) << variable << "=" << value;
    }
}
