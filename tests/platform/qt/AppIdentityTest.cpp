/*
 * Tests the modes that Paths leaves on folders it makes or finds, using real folders on disk. The
 * fixture points four XDG variables into a temporary folder before a test, so that the folders
 * named by Paths lie under it, and puts the variables back afterwards. Modes are read with lstat,
 * so a link would count as itself and not as what it leads to.
 */
#include "platform/qt/AppIdentity.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <sys/stat.h>

namespace vantile {
namespace {

// Gives 0 when lstat fails, so a missing folder shows up as a wrong mode. The mask keeps the
// set-id and sticky bits, so a match with 0700 means that those are clear too.
unsigned modeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0u;
}

bool makeFolder(const QString& path, mode_t mode)
{
    // The umask narrows what mkpath makes, and a folder that exists keeps its mode; the chmod
    // gives the last folder of the path the exact mode in both cases.
    return QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Points the XDG folders at a temporary base for one test.
class PathsTest : public ::testing::Test {
protected:
    static constexpr std::array<const char*, 4> kVariables = {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
                                                              "XDG_STATE_HOME"};
    void SetUp() override
    {
        for (const char* name : kVariables) {
            m_saved.push_back(qgetenv(name));
            qputenv(name, (m_dir.path() + "/" + name).toUtf8());
        }
    }
    void TearDown() override
    {
        for (std::size_t i = 0; i < kVariables.size(); ++i) {
            if (m_saved[i].isEmpty())
                qunsetenv(kVariables[i]);
            else
                qputenv(kVariables[i], m_saved[i]);
        }
    }
    QString base(const char* variable) const { return m_dir.path() + "/" + variable; }

    QTemporaryDir m_dir;
    std::vector<QByteArray> m_saved;
};

TEST_F(PathsTest, MissingFoldersAreMadePrivateAllTheWayUp)
{
    const QString logs = Paths::logsDirectory();
    ASSERT_EQ(logs, base("XDG_STATE_HOME") + "/com.keldrin.vantile/logs");
    ASSERT_TRUE(Paths::ensurePrivateDirectory(logs));
    EXPECT_EQ(modeOf(logs), 0700u);
    EXPECT_EQ(modeOf(base("XDG_STATE_HOME") + "/com.keldrin.vantile"), 0700u);
    // SetUp only names this base and makes no folder, so it was missing too and comes out private.
    EXPECT_EQ(modeOf(base("XDG_STATE_HOME")), 0700u);
    // Again on an existing folder: still fine.
    EXPECT_TRUE(Paths::ensurePrivateDirectory(logs));
}

TEST_F(PathsTest, LooserFoldersOfOursAreTightenedAtLaunch)
{
    ASSERT_TRUE(makeFolder(Paths::configDirectory(), 0755));
    ASSERT_TRUE(makeFolder(Paths::applicationSupportDirectory(), 0750));
    ASSERT_TRUE(makeFolder(Paths::logsDirectory(), 0755));
    // mkpath made this parent on the way to the logs folder with a mode that depends on the umask;
    // setting 0755 gives the check a known start.
    ASSERT_TRUE(makeFolder(base("XDG_STATE_HOME") + "/com.keldrin.vantile", 0755));
    ASSERT_TRUE(makeFolder(base("XDG_CACHE_HOME"), 0755));
    // The user's own arrangement: our cache folder is a link elsewhere.
    ASSERT_TRUE(makeFolder(m_dir.path() + "/elsewhere", 0755));
    ASSERT_TRUE(QFile::link(m_dir.path() + "/elsewhere", Paths::cacheDirectory()));
    ASSERT_TRUE(makeFolder(base("XDG_CONFIG_HOME"), 0755));

    Paths::tightenPrivateDirectories();

    EXPECT_EQ(modeOf(Paths::configDirectory()), 0700u);
    EXPECT_EQ(modeOf(Paths::applicationSupportDirectory()), 0700u);
    EXPECT_EQ(modeOf(Paths::logsDirectory()), 0700u);
    EXPECT_EQ(modeOf(base("XDG_STATE_HOME") + "/com.keldrin.vantile"), 0700u);
    // Not ours: the shared base folders and what a link points at.
    EXPECT_EQ(modeOf(base("XDG_CONFIG_HOME")), 0755u);
    EXPECT_EQ(modeOf(m_dir.path() + "/elsewhere"), 0755u);
}

} // namespace
} // namespace vantile
