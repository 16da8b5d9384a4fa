/*
 * Follows the quick action folders from the store to the sidebar's rows and back, and checks the
 * settings gear in the footer. Clicking a row opens its folder in the workspace, its context menu
 * opens a terminal there or removes it, and the last row adds a folder through a file panel. The
 * panel, the workspace and the beep are replaced by scripted or recording ones, so a test can give
 * the answer and count the effects. The section starts folded, so tests that click rows launch
 * with it unfolded.
 */
#include "LeftSidebarFixture.h"
#include "SidebarViewFixture.h"

#include "model/AppStateFixture.h"
#include "model/PaneTestSupport.h"
#include "platform/qt/FilePanelPresenter.h"
#include "platform/qt/Workspace.h"
#include "sidebars/QuickActionRowView.h"
#include "sidebars/QuickActionsList.h"
#include "sidebars/SidebarFooter.h"
#include "sidebars/SidebarSection.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace vantile {
namespace {

using test::BeepCounter;

class QuickActionsTest : public AppStateTest {
protected:
    std::unique_ptr<LeftSidebarView> makeSidebar(const std::shared_ptr<AppState>& state)
    {
        auto sidebar = test::makeLeftSidebarView(*state);
        sidebar->resize(sidebar->width(), 700);
        sidebar->show();
        // Lets posted layout and show events run before a test aims clicks at the rows.
        QCoreApplication::processEvents();
        return sidebar;
    }
    // Passed to the launch as stored defaults, which saves opening the section by a click and
    // waiting for its animation.
    static QJsonObject unfolded() { return {{"sidebarQuickActionsCollapsed", false}}; }
    static std::vector<QString> rowLabels(const LeftSidebarView& sidebar)
    {
        std::vector<QString> labels;
        for (const QuickActionRowView* row : sidebar.quickActionsList()->rows())
            labels.push_back(row->label());
        return labels;
    }
    static std::vector<QString> storedLabels(const AppState& state)
    {
        std::vector<QString> labels;
        for (const QuickActionFolder& folder : state.widgetData().quickActionFolders())
            labels.push_back(QString::fromStdString(folder.label));
        return labels;
    }
    // Right-clicks the row and picks the item of the menu that comes up.
    static void chooseFromContextMenu(QuickActionRowView* row, const QString& item)
    {
        // The event goes straight to the row, and sendEvent returns only when the handler has. The
        // menu must therefore open without a loop of its own, or the lines below would not be
        // reached while it is up.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), row->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(row, &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        std::vector<QString> items;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            // Separators are recorded as a dash, so the comparison below covers the grouping and
            // the order as well as the texts.
            items.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
            if (action->text() == item)
                chosen = action;
        }
        EXPECT_EQ(items, (std::vector<QString>{"Open Terminal Here", "-", "Remove from Quick Actions"}));
        // A fatal assertion in a helper leaves the helper alone. The calling test goes on and
        // fails at its own checks.
        ASSERT_NE(chosen, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        // Carries out pending deletions now, so that no closed menu or removed row is left over
        // for the next step.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(QuickActionsTest, AFoldedSectionShowsNoRowsAndAnOpenOneListsTheStoredFoldersThenTheAddRow)
{
    const auto state = launchWithoutShells();
    ASSERT_TRUE(state->sidebars().isQuickActionsCollapsed()); // the first launch's fold
    const auto sidebar = makeSidebar(state);
    // With no stored folders the loops over the rows would pass without testing anything.
    ASSERT_FALSE(state->widgetData().quickActionFolders().empty());
    EXPECT_FALSE(sidebar->quickActionsSection()->isContentShown());
    for (QuickActionRowView* row : sidebar->quickActionsList()->rows())
        EXPECT_FALSE(row->isVisible());
    EXPECT_FALSE(sidebar->quickActionsList()->addButton()->isVisible());

    QTest::mouseClick(sidebar->quickActionsSection()->header(), Qt::LeftButton);
    // The click starts the unfolding. The content counts as shown once the clock has run past it.
    m_clock.advance(std::chrono::seconds(1));
    EXPECT_TRUE(sidebar->quickActionsSection()->isContentShown());
    EXPECT_EQ(rowLabels(*sidebar), storedLabels(*state));
    for (QuickActionRowView* row : sidebar->quickActionsList()->rows())
        EXPECT_TRUE(row->isVisible());
    EXPECT_TRUE(sidebar->quickActionsList()->addButton()->isVisible());
    EXPECT_EQ(sidebar->quickActionsList()->addButton()->text(), QStringLiteral("Add Folder\u2026"));
}

TEST_F(QuickActionsTest, AChosenFolderAddsARowWhoseTerminalStartsThereAndRemoveTakesItAway)
{
    QTemporaryDir home;
    const QString clientSite = home.path() + "/Client Site";
    // The folder has to exist, and the space in its name shows that the path and the label both
    // carry it unchanged.
    ASSERT_TRUE(QDir().mkpath(clientSite));
    const auto state = launchWithoutShells(unfolded());
    const auto sidebar = makeSidebar(state);
    const std::vector<QString> before = storedLabels(*state);

    ScriptedFilePanelPresenter panels;
    ScopedFilePanelPresenter scope(panels);
    // Cancelled: nothing is added.
    QTest::mouseClick(sidebar->quickActionsList()->addButton(), Qt::LeftButton);
    // No answer is queued for this first click, and the presenter takes that as a cancelled panel.
    // The request is recorded all the same.
    ASSERT_EQ(panels.requests().size(), 1u);
    const auto& request = panels.requests().front();
    EXPECT_EQ(request.kind, ScriptedFilePanelPresenter::Request::Kind::ChooseFolder);
    EXPECT_EQ(request.title, QStringLiteral("Add Folder to Quick Actions"));
    EXPECT_EQ(request.message, QStringLiteral("Choose a folder to add to the Quick Actions sidebar."));
    EXPECT_EQ(storedLabels(*state), before);

    panels.queueAnswer(clientSite);
    QTest::mouseClick(sidebar->quickActionsList()->addButton(), Qt::LeftButton);
    std::vector<QString> expected = before;
    // The label is the last part of the chosen path, and the new folder goes to the end of the
    // list.
    expected.push_back("Client Site");
    EXPECT_EQ(storedLabels(*state), expected);
    EXPECT_EQ(rowLabels(*sidebar), expected);
    EXPECT_EQ(state->widgetData().quickActionFolders().back().path, clientSite.toStdString());
    QuickActionRowView* row = sidebar->quickActionsList()->rows().back();
    EXPECT_TRUE(row->isVisible());

    chooseFromContextMenu(row, "Open Terminal Here");
    // The terminal opens as a new pane at the end of the list. Its directory is the folder, its
    // title the label, and it becomes the active pane.
    const PaneInfo& opened = state->layouts().paneList().back();
    EXPECT_EQ(opened.workingDirectory, clientSite.toStdString());
    EXPECT_EQ(opened.title, "Client Site");
    EXPECT_EQ(state->layouts().activePaneID(), opened.id);

    // The row is fetched again instead of reusing the earlier pointer, which need not outlast
    // changes to the list.
    chooseFromContextMenu(sidebar->quickActionsList()->rows().back(), "Remove from Quick Actions");
    EXPECT_EQ(storedLabels(*state), before);
    EXPECT_EQ(rowLabels(*sidebar), before);
    // Written at once: a restart lists the same folders.
    EXPECT_EQ(onDisk().value("quickActionFolders").toArray().size(), qsizetype(before.size()));
}

TEST_F(QuickActionsTest, AFolderOpensOnlyWhenItsPathResolvesToAnExistingDirectory)
{
    QTemporaryDir scratch;
    const QString root = scratch.path();
    ASSERT_TRUE(QDir().mkpath(root + "/dir"));
    QFile file(root + "/file.sh");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    ASSERT_TRUE(QFile::link(root + "/file.sh", root + "/link-to-file"));
    ASSERT_TRUE(QFile::link(root + "/dir", root + "/link-to-dir"));
    // The target is never created, so the link exists while what it points to does not.
    ASSERT_TRUE(QFile::link(root + "/gone", root + "/dangling"));
    // The temporary directory may itself lie behind a symlink, so the expected path is resolved in
    // the same way as the opened one.
    const QString canonicalDir = QFileInfo(root + "/dir").canonicalFilePath();

    struct Case {
        const char* name;
        QString path;
        QString opens; // empty: beeps, nothing opened
    };
    const std::vector<Case> cases = {
        {"existing directory", root + "/dir", canonicalDir},
        {"trailing slash and dots", root + "/dir/../dir/", canonicalDir},
        {"symlink to a directory", root + "/link-to-dir", canonicalDir},
        {"regular file", root + "/file.sh", {}},
        {"symlink to a file", root + "/link-to-file", {}},
        {"missing path", root + "/missing", {}},
        {"dangling symlink", root + "/dangling", {}},
        {"relative path", "dir", {}},
        {"empty path", "", {}},
    };
    const auto state = launchWithoutShells(unfolded());
    const auto sidebar = makeSidebar(state);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replacing the list leaves a single row for the case at hand, so the click cannot reach a
        // folder from an earlier case.
        state->widgetData().setQuickActionFolders({{QUuid::createUuid(), "Target", c.path.toStdString()}});
        ASSERT_EQ(sidebar->quickActionsList()->rows().size(), 1u);
        // New for each case, so the opened list and the beep count start from nothing. The scope
        // is declared after the workspace and therefore ends before it.
        RecordingWorkspace workspace;
        ScopedWorkspace scope(workspace);
        BeepCounter beeps;
        QTest::mouseClick(sidebar->quickActionsList()->rows().front(), Qt::LeftButton);
        if (c.opens.isEmpty()) {
            EXPECT_TRUE(workspace.opened().empty());
            EXPECT_EQ(beeps.count(), 1);
        } else {
            ASSERT_EQ(workspace.opened().size(), 1u);
            // What is opened is the resolved path and not the stored text: both "/dir/../dir/" and
            // the link to the directory arrive as the plain directory.
            EXPECT_EQ(workspace.opened().front(), QUrl::fromLocalFile(c.opens));
            EXPECT_TRUE(workspace.opened().front().isLocalFile());
            EXPECT_EQ(beeps.count(), 0);
        }
    }
}

TEST_F(QuickActionsTest, TheGearOpensTheSettingsAndLeavesThemAloneWhenAlreadyOpen)
{
    const auto state = launchWithoutShells();
    const auto sidebar = makeSidebar(state);
    QAbstractButton* gear = sidebar->footerContent()->settingsButton();
    EXPECT_EQ(gear->accessibleName(), QStringLiteral("Settings"));
    EXPECT_TRUE(gear->isVisible());
    // The spy counts change signals, which the flag alone could not show: it reads true after one
    // click and after two.
    QSignalSpy changes(state.get(), &AppState::showSettingsChanged);
    QTest::mouseClick(gear, Qt::LeftButton);
    EXPECT_TRUE(state->showSettings());
    EXPECT_EQ(changes.count(), 1);
    QTest::mouseClick(gear, Qt::LeftButton);
    EXPECT_TRUE(state->showSettings());
    // The gear's callback asks showSettings() first and does nothing when it is already true, so
    // the count stays at one and the settings are not toggled shut.
    EXPECT_EQ(changes.count(), 1);
}

} // namespace
} // namespace vantile
