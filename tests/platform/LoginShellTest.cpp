/*
 * Checks LoginShell::fromPasswordDatabase() against the real user's own passwd entry, expecting
 * nullopt when the entry is missing or its shell is null or empty.
 */
#include "platform/LoginShell.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace vantile {
namespace {

TEST(LoginShellTest, ThePasswordDatabaseNamesTheUsersShell)
{
    const passwd* entry = ::getpwuid(::getuid());
    const std::optional<std::string> expected = entry && entry->pw_shell && *entry->pw_shell
        ? std::optional<std::string>(entry->pw_shell)
        : std::nullopt;
    EXPECT_EQ(LoginShell::fromPasswordDatabase(), expected);
}

} // namespace
} // namespace vantile
