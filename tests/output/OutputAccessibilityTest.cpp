/*
 * Checks the output pane the way a screen reader meets it, by walking Qt's accessibility tree from
 * the view's root. Bytes are fed before the view is made, then the view's state is changed and the
 * tree read again, so each check sees what is shown at that moment. One test compares the names of
 * shown objects, the other drives the text interface of the terminal node.
 */
#include "input/TerminalInputWidget.h"
#include "model/AppState.h"
#include "output/OutputViewFixture.h"
#include "platform/qt/DefaultsStore.h"

#include <QAccessible>
#include <QTemporaryDir>
#include <QTest>

namespace vantile {
namespace {

using test::OutputViewFixture;

// What a screen reader can reach from the view: the name of every shown
// object, depth first.
void collectShown(QAccessibleInterface* node, QStringList& names, int depth = 0)
{
    // An invisible node ends the walk for its whole subtree, so a visible child of a hidden parent
    // is not collected either. The depth limit keeps a looping tree from recursing forever.
    if (!node || depth > 16 || node->state().invisible)
        return;
    names << node->text(QAccessible::Name);
    for (int i = 0; i < node->childCount(); ++i)
        collectShown(node->child(i), names, depth + 1);
}

// Depth first, parent before children, so the first match nearest the root on the leftmost branch
// wins. Unlike collectShown it also enters invisible nodes.
QAccessibleInterface* findRole(QAccessibleInterface* node, QAccessible::Role role, int depth = 0)
{
    if (!node || depth > 16)
        return nullptr;
    if (node->role() == role)
        return node;
    for (int i = 0; i < node->childCount(); ++i)
        if (QAccessibleInterface* found = findRole(node->child(i), role, depth + 1))
            return found;
    return nullptr;
}

class OutputAccessibilityTest : public OutputViewFixture {
protected:
    QStringList shownNames()
    {
        // Events still queued by the preceding view calls are delivered first, so the names come
        // from the updated tree.
        QCoreApplication::processEvents();
        QStringList names;
        collectShown(QAccessible::queryAccessibleInterface(view.get()), names);
        return names;
    }

    // Must stay above defaults: members are initialised in order and the store's path is built
    // from this directory. In reverse, the store is destroyed before the directory is removed.
    QTemporaryDir dir;
    DefaultsStore defaults{dir.path() + QStringLiteral("/defaults.json")};
};

TEST_F(OutputAccessibilityTest, EveryTextAndButtonThePaneShowsIsInTheTree)
{
    AppState::Options options;
    options.warmPoolTargetSize = 0;
    const auto state = AppState::create(defaults, options);
    // Declared after state, so it is destroyed before state, whose parts are handed to the view
    // below.
    const auto viewGoesFirst = dropViewFirst();
    state->layouts().selectLayout(LayoutType::grid4, false);
    const PaneInfo third = state->layouts().paneList()[2];
    std::string bytes;
    for (int i = 0; i < 200; ++i)
        bytes += "line " + std::to_string(i) + "\r\n";
    feed(bytes);
    makeView(QSize(640, 400));
    view->setPaneContext(state->widgetData(), state->layouts(), state->appearance(), third.id, 2);

    // The shell of this session never ran: the banner shows under the output.
    QStringList names = shownNames();
    // QStringList::contains compares whole entries, so each text must be the complete name of some
    // object. Index 2 of the four panes reads as "Pane 3 of 4".
    for (const QString& expected :
         {QString::fromStdString(third.sessionName), QStringLiteral("Pane 3 of 4"), QStringLiteral("80\u00D724"),
          QStringLiteral("Shell exited"), QStringLiteral("Restart Shell")})
        EXPECT_TRUE(names.contains(expected)) << expected.toStdString() << " in " << names.join('|').toStdString();

    // Three changes each bring out their own text: leaving the end of 200 lines, opening the
    // search and raising the toast.
    view->setScrollY(0);
    view->setSearch(true, QString(), {});
    view->setShowCopiedToast(true);
    names = shownNames();
    for (const QString& expected :
         {QStringLiteral("Scroll to Bottom"), QStringLiteral("Find"), QStringLiteral("Done"), QStringLiteral("Copied")})
        EXPECT_TRUE(names.contains(expected)) << expected.toStdString() << " in " << names.join('|').toStdString();
    view->setShowCopiedToast(false);
    EXPECT_FALSE(shownNames().contains(QStringLiteral("Copied"))) << "what is hidden is not read";
}

TEST_F(OutputAccessibilityTest, TheTerminalReadsTheRowsOnViewAndReportsTheKeyboardFocus)
{
    std::string bytes;
    for (int i = 0; i < 200; ++i)
        bytes += "line " + std::to_string(i) + "\r\n";
    feed(bytes + "$ ls");
    makeView(QSize(640, 400));
    QAccessibleInterface* terminal = findRole(QAccessible::queryAccessibleInterface(view.get()), QAccessible::Terminal);
    ASSERT_NE(terminal, nullptr);
    EXPECT_EQ(terminal->object(), view->inputView()) << "the widget that holds the keyboard";
    QAccessibleTextInterface* text = terminal->textInterface();
    ASSERT_NE(text, nullptr);

    const QString bottom = text->text(0, text->characterCount());
    EXPECT_TRUE(bottom.endsWith(QStringLiteral("line 199\n$ ls"))) << bottom.toStdString();
    EXPECT_FALSE(bottom.contains(QStringLiteral("line 0\n")));
    EXPECT_EQ(text->cursorPosition(), text->characterCount()) << "after the typed text";
    view->setScrollY(0);
    const QString top = text->text(0, text->characterCount());
    EXPECT_TRUE(top.startsWith(QStringLiteral("line 0\nline 1\n"))) << top.toStdString();
    // A point on a row maps to its text and back.
    const int offset = text->offsetAtPoint(text->characterRect(7).center());
    EXPECT_EQ(offset, 7);
    EXPECT_EQ(top.mid(offset, 6), QStringLiteral("line 1"));

    EXPECT_TRUE(terminal->state().focusable);
    view->activateWindow();
    // A widget has keyboard focus only in the active window, so the focus check has to wait for
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    view->inputView()->setFocus();
    EXPECT_TRUE(terminal->state().focused);
}

} // namespace
} // namespace vantile
