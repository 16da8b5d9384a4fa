/*
 * Checks shortDirectory against a table of directory and home pairs, where the home part of a path
 * is shown as a tilde.
 */
#include "output/ShortDirectory.h"

#include <gtest/gtest.h>

namespace vantile {
namespace {

TEST(ShortDirectory, HomeFolderAndWholeComponentsOnly)
{
    const struct {
        const char* directory;
        const char* home;
        const char* shown;
    } cases[] = {
        {"/home/anna", "/home/anna", "~"},
        {"/home/anna/src", "/home/anna", "~/src"},
        {"/home/anna/src", "/home/anna/", "~/src"},
        {"/home/anna/", "/home/anna", "~/"},
        {"/tmp", "/home/anna", "/tmp"},
        {"/home/anna2", "/home/anna", "/home/anna2"},
        {"/home/anna2/x", "/home/anna", "/home/anna2/x"},
        {"", "/home/anna", ""},
        {"/tmp", "/", "/tmp"},
        {"/tmp", "", "/tmp"},
    };
    // "/home/anna2" shares home's characters but not a whole component, so it stays as it is; a
    // home of "/" or "" shortens nothing.
    for (const auto& c : cases)
        EXPECT_EQ(shortDirectory(QString::fromUtf8(c.directory), QString::fromUtf8(c.home)), QString::fromUtf8(c.shown))
            << c.directory << " under " << c.home;
}

} // namespace
} // namespace vantile
