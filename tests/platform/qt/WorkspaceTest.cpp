/*
 * Checks how folders and web addresses leave the application, without starting any real program.
 * The first test lets the desktop workspace run and catches the addresses inside QDesktopServices;
 * the second swaps in a RecordingWorkspace for a scope. Haptics are checked by their call counter
 * alone.
 */
#include "platform/qt/Workspace.h"
#include "platform/qt/Haptics.h"

#include <QDesktopServices>
#include <QObject>

#include <gtest/gtest.h>

#include <vector>

using namespace vantile;

namespace {

// Stands in for the file manager and the browser: QDesktopServices hands
// each address of a scheme to its handler instead of the desktop.
class UrlSink : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> received;

public slots:
    // Called by name through Qt's meta-object system, so it must remain a slot and keep the name
    // given to setUrlHandler.
    void take(const QUrl& url) { received.push_back(url); }
};

TEST(WorkspaceTest, TheDesktopOpensFoldersAsLocalFileAddressesAndWebAddressesAsGiven)
{
    UrlSink sink;
    for (const char* scheme : {"file", "https"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &sink, "take");

    const QString folders[] = {"/home/me/src", "/tmp/with space", "/tmp/odd#name?x=1", "/tmp/é-∂"};
    for (const QString& folder : folders)
        EXPECT_TRUE(Workspace::current().openFolder(folder));
    EXPECT_TRUE(Workspace::current().openWebAddress(QUrl("https://example.org/help")));

    // Handlers are registered for the whole process and sink is a local, so they are removed
    // before it goes away.
    for (const char* scheme : {"file", "https"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    ASSERT_EQ(sink.received.size(), 5u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(sink.received[i].isLocalFile());
        // Pasting the path into an address string would cut "/tmp/odd#name?x=1" at the '#'.
        EXPECT_EQ(sink.received[i].toLocalFile(), folders[i]) << "a '#' or '?' is part of the name";
    }
    EXPECT_EQ(sink.received[4], QUrl("https://example.org/help"));
}

TEST(WorkspaceTest, ARecordingWorkspaceOpensNothingAndRemembersEachAddress)
{
    RecordingWorkspace recording;
    {
        ScopedWorkspace scope(recording);
        EXPECT_EQ(&Workspace::current(), &recording);
        EXPECT_TRUE(Workspace::current().openFolder("/srv/a b"));
        // Changes the answer but not the recording: the refused web address still appears in
        // opened() below.
        recording.succeeds = false;
        EXPECT_FALSE(Workspace::current().openWebAddress(QUrl("https://example.org")));
    }
    EXPECT_NE(&Workspace::current(), &recording);
    EXPECT_EQ(recording.opened(), (std::vector<QUrl>{QUrl::fromLocalFile("/srv/a b"), QUrl("https://example.org")}));
}

TEST(WorkspaceTest, HapticsDoNothingButCount)
{
    // The counter is shared by the whole process, so it is cleared first in case earlier code has
    // raised it.
    Haptics::resetCount();
    Haptics::perform();
    Haptics::perform(Haptics::Pattern::Alignment);
    Haptics::perform(Haptics::Pattern::LevelChange);
    EXPECT_EQ(Haptics::performedCount(), 3);
    Haptics::resetCount();
    EXPECT_EQ(Haptics::performedCount(), 0);
}

} // namespace

#include "WorkspaceTest.moc"
