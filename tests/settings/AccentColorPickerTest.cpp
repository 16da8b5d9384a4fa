/*
 * Tests the accent colour picker in a real settings dialog, with mouse events sent through Qt and
 * a test clock driving the animations. The fixture launches the state without shells, shows the
 * dialog and finds the picker inside it. The tests then click or hover swatches and compare the
 * picker with the appearance store, the settings file and a title bar built on the same stores.
 * The theme preset and the accessibility snapshot live outside the fixture, so its destructor puts
 * them back for the next test.
 */
#include "settings/AccentColorPicker.h"

#include "app/TitleBarControls.h"
#include "app/TitleBarView.h"
#include "model/AppStateFixture.h"
#include "model/AppearanceStore.h"
#include "model/QtColor.h"
#include "platform/AccessibilityEnvironment.h"
#include "platform/qt/PlainText.h"
#include "settings/GeneralSettingsTab.h"
#include "settings/SettingsDialog.h"
#include "settings/SettingsSection.h"
#include "settings/SettingsView.h"
#include "settings/TerminalSizeEditor.h"
#include "widgets/SymbolIcon.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace vantile {
namespace {

using namespace std::chrono_literals;

class AccentColorPickerTest : public AppStateTest {
protected:
    // The accessibility snapshot is taken before a test can change it, as both setReduceMotion and
    // the destructor build on it. The window check is an EXPECT because a googletest ASSERT
    // returns from its function, which a constructor doesn't allow.
    AccentColorPickerTest()
        : m_state(launchWithoutShells())
        , m_savedAccessibility(AccessibilityEnvironment::shared().snapshot())
    {
        m_dialog = new SettingsDialog(SettingsView::Stores::of(*m_state), Qt::NonModal);
        m_dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_dialog.data()));
        m_tab = m_dialog->view()->findChild<GeneralSettingsTab*>();
        m_picker = m_tab->accentColorPicker();
    }
    // The dialog goes first, while the state whose stores it was given is still held by m_state.
    // The preset is set through a static call and would otherwise carry over: a test that ended on
    // teal would break the next one's expectation of green.
    ~AccentColorPickerTest() override
    {
        delete m_dialog.data();
        AccessibilityEnvironment::shared().store(m_savedAccessibility);
        AppTheme::setCurrentPreset(ThemePreset::green);
    }
    AppearanceStore& appearance() { return m_state->appearance(); }
    static QPoint middle(const QWidget* widget) { return {widget->width() / 2, widget->height() / 2}; }
    static void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, middle(widget)); }
    // The pointer onto the widget, or off to the window's corner.
    void hover(QWidget* widget)
    {
        // The move goes to the window, in the dialog's coordinates, and not to the widget itself,
        // so Qt works out which widget the pointer enters and which it leaves.
        QTest::mouseMove(m_dialog->windowHandle(), widget->mapTo(m_dialog.data(), middle(widget)));
    }
    void leave() { QTest::mouseMove(m_dialog->windowHandle(), QPoint(1, 1)); }
    void setReduceMotion(bool on)
    {
        // Starts from the saved snapshot, so only reduceMotion differs from what the test began
        // with.
        auto snapshot = m_savedAccessibility;
        snapshot.reduceMotion = on;
        AccessibilityEnvironment::shared().store(snapshot);
    }
    // Returns every selected swatch and not just the first, so comparing with a one-element list
    // also fails when none or two are selected.
    std::vector<ThemePreset> selected() const
    {
        std::vector<ThemePreset> presets;
        for (const AccentSwatchView* swatch : m_picker->swatches())
            if (swatch->isSelected())
                presets.push_back(swatch->preset());
        return presets;
    }

    std::shared_ptr<AppState> m_state;
    AccessibilityEnvironment::Snapshot m_savedAccessibility;
    QPointer<SettingsDialog> m_dialog;
    // Both pointers are found through the dialog and are of no use once it is deleted.
    GeneralSettingsTab* m_tab = nullptr;
    AccentColorPicker* m_picker = nullptr;
};

TEST_F(AccentColorPickerTest, TenNamedSwatchesFillTwoRowsOfFiveInPresetOrder)
{
    ASSERT_NE(m_picker, nullptr);
    EXPECT_EQ(m_picker->parentWidget(), m_tab->section(GeneralSettingsTab::Section::Appearance)->card());
    const struct {
        ThemePreset preset;
        const char* name;
        const char* symbol;
    } expected[] = {
        {ThemePreset::green, "Green", "leaf.fill"},         {ThemePreset::blue, "Blue", "drop.fill"},
        {ThemePreset::purple, "Purple", "sparkle"},         {ThemePreset::amber, "Amber", "flame.fill"},
        {ThemePreset::pink, "Pink", "heart.fill"},          {ThemePreset::teal, "Teal", "triangle.fill"},
        {ThemePreset::red, "Red", "hand.raised.fill"},      {ThemePreset::orange, "Orange", "sun.max.fill"},
        {ThemePreset::mint, "Mint", "arrow.up.heart.fill"}, {ThemePreset::indigo, "Indigo", "moon.stars.fill"},
    };
    // Stops here on a wrong count, since the loop indexes both lists with the same i.
    ASSERT_EQ(m_picker->swatches().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        const AccentSwatchView* swatch = m_picker->swatches()[i];
        EXPECT_EQ(swatch->preset(), expected[i].preset);
        EXPECT_EQ(swatch->text(), QString::fromLatin1(expected[i].name));
        EXPECT_EQ(swatch->accessibleName(), QString::fromLatin1(expected[i].name));
        EXPECT_EQ(swatch->toolTip(), plainToolTip(QString::fromLatin1(expected[i].name)));
        EXPECT_EQ(QString::fromUtf8(iconName(swatch->preset())), QString::fromLatin1(expected[i].symbol));
        EXPECT_TRUE(SymbolIcon::named(expected[i].symbol).isRegistered());
        // Row by row, left to right, equal columns.
        const AccentSwatchView* rowStart = m_picker->swatches()[i / 5 * 5];
        // Integer division finds the row's first swatch: for i = 7, 7 / 5 * 5 is 5, so swatch 7
        // must share its y with swatch 5. Widths may differ by one pixel, which leaves room for a
        // row that doesn't divide evenly by five.
        EXPECT_EQ(swatch->y(), rowStart->y());
        EXPECT_NEAR(swatch->width(), rowStart->width(), 1);
        if (i % 5 > 0) {
            EXPECT_GT(swatch->x(), m_picker->swatches()[i - 1]->x());
        }
        // From the second row on, each swatch must lie below the one five places earlier, in the
        // same column.
        if (i >= 5) {
            EXPECT_GT(swatch->y(), m_picker->swatches()[i - 5]->y());
        }
        EXPECT_GE(swatch->height(), int(AccentSwatchView::kTileHeight));
    }
    EXPECT_EQ(selected(), std::vector<ThemePreset>{ThemePreset::green});
    EXPECT_EQ(m_picker->hint()->text(),
              QStringLiteral("You can also cycle themes by clicking the accent icon in the title bar."));
    EXPECT_EQ(m_picker->hint()->textFormat(), Qt::PlainText);
    EXPECT_EQ(m_picker->hintSymbol()->symbol().name(), QStringLiteral("sparkles"));
    EXPECT_EQ(m_picker->hintSymbol()->color(), toQColor(accent(ThemePreset::green)));
    EXPECT_GT(m_picker->hint()->y(), m_picker->swatches().back()->geometry().bottom());
}

TEST_F(AccentColorPickerTest, AClickMakesThePresetCurrentAndTheWindowFollows)
{
    SidebarStore& sidebars = m_state->sidebars();
    // Built before the click, so its button can show teal only by following the store's change.
    TitleBarView titleBar(sidebars, appearance(), m_state->terminalSettings(), [] {});
    const int writesBefore = defaults().writeCount();
    QSignalSpy changed(&appearance(), &AppearanceStore::accentPresetChanged);

    click(m_picker->swatch(ThemePreset::teal));
    EXPECT_EQ(appearance().accentPreset(), ThemePreset::teal);
    EXPECT_EQ(AppTheme::currentPreset(), ThemePreset::teal);
    EXPECT_EQ(onDisk().value("accentPreset"), QJsonValue("teal"));
    EXPECT_EQ(selected(), std::vector<ThemePreset>{ThemePreset::teal});
    // Re-tinted: the title bar's button, the hint and the rest of the tab.
    const QColor teal = toQColor(accent(ThemePreset::teal));
    EXPECT_EQ(titleBar.accentButton()->currentPreset(), ThemePreset::teal);
    EXPECT_EQ(m_picker->hintSymbol()->color(), teal);
    EXPECT_EQ(m_tab->terminalSizeEditor()->columnsBox()->numberLabel()->palette().color(QPalette::WindowText), teal);
    // One click gives one signal, although the store, the file, the picker and the title bar have
    // all changed by now.
    EXPECT_EQ(changed.count(), 1);

    // The selected swatch again: nothing changes.
    const int writesAfterTeal = defaults().writeCount();
    // Proves that the write counter does move on a real change; without this, the equal count
    // after the second click would prove nothing.
    EXPECT_GT(writesAfterTeal, writesBefore);
    click(m_picker->swatch(ThemePreset::teal));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(defaults().writeCount(), writesAfterTeal);
    EXPECT_EQ(selected(), std::vector<ThemePreset>{ThemePreset::teal});
}

TEST_F(AccentColorPickerTest, TheTitleBarsAccentButtonMovesTheSelectionRing)
{
    TitleBarView titleBar(m_state->sidebars(), appearance(), m_state->terminalSettings(), [] {});
    titleBar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&titleBar));
    // The fixture starts on green, so the first click must lead to blue and the second to purple.
    for (ThemePreset next : {ThemePreset::blue, ThemePreset::purple}) {
        click(titleBar.accentButton());
        EXPECT_EQ(selected(), std::vector<ThemePreset>{next});
        EXPECT_EQ(m_picker->swatch(next)->outlineWidth(), 2.0);
        // The outline width is checked before the clock moves, the scale only after it: the scale
        // is animated and needs the second to reach its end.
        m_clock.advance(1s);
        EXPECT_DOUBLE_EQ(m_picker->swatch(next)->scale(), AccentSwatchView::kSelectedScale);
        EXPECT_DOUBLE_EQ(m_picker->swatch(ThemePreset::green)->scale(), 1.0);
    }
    // From indigo it wraps to green.
    appearance().setAccentPreset(ThemePreset::indigo);
    // Indigo is the last of the ten presets, so this click has no next one to go to.
    click(titleBar.accentButton());
    EXPECT_EQ(selected(), std::vector<ThemePreset>{ThemePreset::green});
}

TEST_F(AccentColorPickerTest, HoverAndSelectionScaleAboutTheCentre)
{
    // One state of a swatch and the drawing values it must settle at.
    struct Row {
        const char* what;
        ThemePreset preset;
        bool hovered;
        double scale;
        double fill;
        double outlineWidth;
        double outlineOpacity;
        double shadowOpacity;
    };
    // Green is the selected preset.
    const Row rows[] = {
        {"neither", ThemePreset::blue, false, 1.0, 0.15, 1.0, 0.0, 0.0},
        {"hovered", ThemePreset::blue, true, 1.08, 0.22, 1.0, 0.4, 0.3},
        {"selected", ThemePreset::green, false, 1.05, 0.15, 2.0, 1.0, 0.0},
        {"hovered and selected", ThemePreset::green, true, 1.08, 0.22, 2.0, 1.0, 0.3},
    };
    // Hover and selection don't add up: a swatch that is both takes the hover scale of 1.08, not
    // 1.05 on top of it, while its outline keeps the selected width of 2 and full opacity.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        AccentSwatchView* swatch = m_picker->swatch(row.preset);
        row.hovered ? hover(swatch) : leave();
        EXPECT_EQ(swatch->isHovered(), row.hovered);
        // Lets the running animation end, so the values compared are the settled ones.
        m_clock.advance(1s);
        EXPECT_DOUBLE_EQ(swatch->scale(), row.scale);
        EXPECT_DOUBLE_EQ(swatch->tileFillOpacity(), row.fill);
        EXPECT_DOUBLE_EQ(swatch->outlineWidth(), row.outlineWidth);
        // Alpha passes through QColor, which stores channels as integers, so 0.4 need not come
        // back exactly.
        EXPECT_NEAR(swatch->outlineColor().alphaF(), row.outlineOpacity, 0.01);
        EXPECT_NEAR(swatch->shadowColor().alphaF(), row.shadowOpacity, 0.01);
        EXPECT_EQ(swatch->nameFont().weight(), row.preset == ThemePreset::green ? QFont::DemiBold : QFont::Normal);
        if (row.hovered) {
            EXPECT_EQ(swatch->cursor().shape(), Qt::PointingHandCursor);
        }
    }

    // The growth is animated, and jumps under reduce motion.
    leave();
    m_clock.advance(1s);
    AccentSwatchView* blue = m_picker->swatch(ThemePreset::blue);
    hover(blue);
    // The clock has not moved since the pointer entered, so a swatch already at full scale here
    // would have skipped its animation.
    EXPECT_LT(blue->scale(), AccentSwatchView::kHoverScale);
    m_clock.advance(50ms);
    EXPECT_GT(blue->scale(), 1.0);
    leave();
    m_clock.advance(1s);
    setReduceMotion(true);
    hover(blue);
    // The clock is not advanced after this hover: the full scale has to be there at once.
    EXPECT_DOUBLE_EQ(blue->scale(), AccentSwatchView::kHoverScale);
    EXPECT_DOUBLE_EQ(blue->hoverAmount(), 1.0);
}

TEST_F(AccentColorPickerTest, AHoveredSwatchDrawsPastItsOwnEdges)
{
    AccentSwatchView* blue = m_picker->swatch(ThemePreset::blue);
    leave();
    m_clock.advance(1s);
    // The picture without hover is the reference, taken after a second so that no earlier
    // animation is still fading in it.
    const QImage before = m_dialog->grab().toImage();
    hover(blue);
    m_clock.advance(1s);
    const QImage after = m_dialog->grab().toImage();
    // Just outside the swatch on three sides, where the grown tile and its
    // outline reach: the window's own colour until then.
    const int middle = int(AccentSwatchView::kTileHeight / 2);
    // Points in the swatch's own coordinates, beyond its left, right and top edges. Its last
    // column is width() - 1, so width() + 1 lies two pixels past it, as -2 does on the left.
    const QPoint outside[] = {{-2, middle}, {blue->width() + 1, middle}, {blue->width() / 2, -1}};
    for (const QPoint point : outside) {
        // A grabbed image counts device pixels: with a ratio of 2, the dialog's point (10, 20) is
        // pixel (20, 40).
        const QPoint pixel = (QPointF(blue->mapTo(m_dialog.data(), point)) * after.devicePixelRatio()).toPoint();
        EXPECT_NE(before.pixelColor(pixel), after.pixelColor(pixel)) << point.x() << "," << point.y();
    }
}

} // namespace
} // namespace vantile
