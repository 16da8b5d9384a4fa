/*
 * Shows the shortcuts card with recording callbacks in place of real actions, then checks that its
 * seven rows display the bindings held by the store and run the right callback when clicked. The
 * two sides are independent: a rebinding changes the key text at once, but a row's action stays
 * fixed and is called directly, not by sending its key. Callbacks append their names to one shared
 * list, so a test sees both which ones ran and how often.
 */
#include "widgets/ShortcutsWidget.h"

#include "common/KeyEventCounter.h"
#include "model/AppStateFixture.h"
#include "model/QtColor.h"
#include "model/ShortcutStore.h"
#include "platform/qt/AppearanceNotifier.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace vantile {
namespace {

class ShortcutsWidgetTest : public AppStateTest {
protected:
    ShortcutsWidget& show(const std::shared_ptr<AppState>& state)
    {
        // Builds a callback that notes its name. The inner lambda copies the pointer to a string
        // literal, so it stays valid after this helper has returned.
        auto record = [this](const char* name) { return [this, name] { m_ran.push_back(name); }; };
        // The callbacks are matched to the struct's fields by position, so their order here must
        // follow its declaration.
        ShortcutsWidgetActions actions{record("newTab"),  record("switchLeft"), record("switchRight"),
                                       record("moveUp"),  record("moveDown"),   record("renameTab"),
                                       record("closeTab")};
        m_window = std::make_unique<QWidget>();
        m_window->resize(178, 260);
        m_card = new ShortcutsWidget(
            state->shortcuts(), std::move(actions), [this] { m_ran.push_back("dismiss"); }, m_window.get());
        m_card->setGeometry(0, 0, 178, 250);
        m_window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        return *m_card;
    }

    std::unique_ptr<QWidget> m_window;
    ShortcutsWidget* m_card = nullptr;
    std::vector<std::string> m_ran;
};

TEST_F(ShortcutsWidgetTest, SevenRowsShowTheLiveBindingsAndFollowARebindingAtOnce)
{
    auto state = launch();
    auto& card = show(state);
    const ShortcutConfig defaults;
    const QStringList labels = {"New Tab",   "Switch Left", "Switch Right", "Move Up",
                                "Move Down", "Rename Tab",  "Close Tab"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(card.actionText(i), labels[i]);
        // Each entry holds a pointer to a member of ShortcutConfig. Applied to a default config,
        // it picks the binding that row i has to show, so the labels and the bindings are checked
        // in the same order.
        const ShortcutBinding& binding = defaults.*(ShortcutsWidget::entries()[std::size_t(i)].binding);
        EXPECT_EQ(card.keyText(i), QString::fromStdString(binding.displayString()));
    }
    EXPECT_EQ(card.keyText(0), QStringLiteral("⌘T"));

    ShortcutConfig rebound = state->shortcuts().shortcutConfig();
    // The modifiers are given as command, shift but shown as "⇧⌘Y": the display has its own order
    // and writes the key in upper case.
    rebound.newTab = ShortcutBinding{"y", {ShortcutModifier::command, ShortcutModifier::shift}};
    ASSERT_TRUE(state->shortcuts().setShortcutConfig(rebound));
    EXPECT_EQ(card.keyText(0), QStringLiteral("⇧⌘Y"));
    EXPECT_EQ(card.keyText(6), QString::fromStdString(defaults.closeTab.displayString())) << "the others keep theirs";
    for (auto* label : card.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST_F(ShortcutsWidgetTest, AClickAnywhereOnARowRunsItsOwnActionAndPostsNoKey)
{
    auto state = launch();
    auto& card = show(state);
    // Bound elsewhere, the row still runs its own action.
    ShortcutConfig rebound = state->shortcuts().shortcutConfig();
    // New Tab and Close Tab trade keys. A row that worked by its key would now run the other one's
    // action.
    std::swap(rebound.newTab, rebound.closeTab);
    ASSERT_TRUE(state->shortcuts().setShortcutConfig(rebound));
    const char* expected[] = {"newTab", "switchLeft", "switchRight", "moveUp", "moveDown", "renameTab", "closeTab"};
    test::KeyEventCounter keys;
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        // Emptied for each row, so the comparison below also fails if a click runs two actions or
        // the same one twice.
        m_ran.clear();
        QWidget* row = card.row(i);
        // Right of the label, in the row's empty space.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 4, row->height() / 2));
        EXPECT_EQ(m_ran, std::vector<std::string>{expected[i]});
        EXPECT_EQ(row->cursor().shape(), Qt::ArrowCursor) << "the hand only while hovered";
    }
    m_ran.clear();
    // The label lies on top of the row, so a click on it has to get through to the row.
    QTest::mouseClick(card.row(0)->findChild<QLabel*>(QStringLiteral("key")), Qt::LeftButton);
    EXPECT_EQ(m_ran, std::vector<std::string>{"newTab"}) << "on the key text too";
    EXPECT_EQ(keys.count(), 0);

    m_ran.clear();
    // Labels must match exactly: "Move Left" is not in the sheet, and "new tab" differs from "New
    // Tab" in case.
    card.handleShortcutTap(QStringLiteral("Move Left"));
    card.handleShortcutTap(QStringLiteral("new tab"));
    EXPECT_TRUE(m_ran.empty()) << "labels outside the sheet do nothing";
}

TEST_F(ShortcutsWidgetTest, TheDismissButtonHasNoTooltipAndNamesTheCard)
{
    auto state = launch();
    auto& card = show(state);
    EXPECT_TRUE(card.dismissButton()->toolTip().isEmpty());
    EXPECT_EQ(card.dismissButton()->accessibleName(), QStringLiteral("Dismiss shortcuts"));
    QTest::mouseClick(card.dismissButton(), Qt::LeftButton);
    EXPECT_EQ(m_ran, std::vector<std::string>{"dismiss"});
}

TEST_F(ShortcutsWidgetTest, TheRowsTakeTheAppearanceInPlace)
{
    auto state = launch();
    auto& card = show(state);
    // Finds the label again at each call, so a row that was rebuilt would be read correctly as
    // well.
    const auto keyColor = [&] {
        return card.row(0)->findChild<QLabel*>(QStringLiteral("key"))->palette().color(QPalette::WindowText);
    };
    EXPECT_EQ(keyColor(), toQColor(AppTheme::darkTextPrimary));
    AppTheme::setLightMode(true);
    AppearanceNotifier::shared().notify(AppearanceNotifier::Change::Appearance);
    EXPECT_EQ(keyColor(), toQColor(AppTheme::lightTextPrimary));
    // Dark mode is restored because the setting is shared with later tests.
    AppTheme::setLightMode(false);
    AppearanceNotifier::shared().notify(AppearanceNotifier::Change::Appearance);
    EXPECT_EQ(keyColor(), toQColor(AppTheme::darkTextPrimary));
}

} // namespace
} // namespace vantile
