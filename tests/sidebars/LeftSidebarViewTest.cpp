/*
 * Drives the whole left sidebar over a real AppState and checks both directions of the link
 * between them: clicks must change the stores, and store changes must show in the widgets. The
 * layout rows, the custom grid's pickers, the folding sections, the background, the accent colour
 * and the width are covered. Animations run on the fixture's clock, so a test advances m_clock
 * before it asks what a fold has left visible. Accessibility settings live in a notifier shared by
 * the process, not in the AppState, and are reset after a test.
 */
#include "LeftSidebarFixture.h"
#include "SidebarViewFixture.h"

#include "model/AppStateFixture.h"
#include "model/PaneTestSupport.h"
#include "platform/qt/AppearanceNotifier.h"
#include "widgets/SymbolIcon.h"
#include "widgets/VisualEffectView.h"
#include "sidebars/GridDimensionPicker.h"
#include "sidebars/GridPresetRows.h"
#include "sidebars/GridPreviewPopover.h"
#include "sidebars/LayoutRowView.h"
#include "sidebars/QuickActionsList.h"
#include "sidebars/SidebarColors.h"
#include "sidebars/SidebarFooter.h"
#include "sidebars/SidebarSection.h"

#include <QAbstractButton>
#include <QImage>
#include <QTest>

#include <memory>

namespace vantile {
namespace {

using namespace std::chrono_literals;

class LeftSidebarViewTest : public AppStateTest {
protected:
    // The notifier outlives the test. Resetting it here also covers a test that stops at a fatal
    // assertion while transparency is reduced, which would otherwise change the background in
    // later tests.
    ~LeftSidebarViewTest() override { AppearanceNotifier::shared().storeAccessibility({}); }

    std::unique_ptr<LeftSidebarView> makeSidebar(const std::shared_ptr<AppState>& state)
    {
        auto sidebar = test::makeLeftSidebarView(*state);
        sidebar->resize(sidebar->width(), 700);
        sidebar->show();
        return sidebar;
    }
    // One flag per row in display order, so a comparison catches a second selected row as well as
    // a missing one.
    static std::vector<bool> selection(const LeftSidebarView& sidebar)
    {
        std::vector<bool> selected;
        for (const LayoutRowView* row : sidebar.layoutRows())
            selected.push_back(row->isSelected());
        return selected;
    }
    static void clickHeader(SidebarSection* section)
    {
        QWidget* header = section->header();
        // Clicks 4 pixels in from the right edge at mid height. With no position given, QTest
        // would click the centre.
        QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(header->width() - 4, header->height() / 2));
    }
};

TEST_F(LeftSidebarViewTest, LayoutRowsFollowTheCurrentLayoutAndTheCustomBlockShowsOnlyInCustom)
{
    const auto state = launchWithoutShells();
    const auto sidebar = makeSidebar(state);
    EXPECT_EQ(sidebar->width(), int(SidebarStore::kDefaultSidebarWidth));
    // Row i must stand for kAllLayoutTypes[i], as the loop uses the same index for both. The
    // expected vector has five flags, so a sidebar with more or fewer rows fails too.
    for (std::size_t i = 0; i < kAllLayoutTypes.size(); ++i) {
        const LayoutType layout = kAllLayoutTypes[i];
        SCOPED_TRACE(std::string(toString(layout)));
        // A click on a row is the layout switch with the grid kept.
        state->layouts().requestCustomGridSize(2, 3);
        QTest::mouseClick(sidebar->layoutRows()[i], Qt::LeftButton);
        EXPECT_EQ(state->layouts().currentLayout(), layout);
        std::vector<bool> expected(5, false);
        expected[i] = true;
        EXPECT_EQ(selection(*sidebar), expected);
        EXPECT_EQ(sidebar->customBlock()->isVisible(), layout == LayoutType::custom);
        if (layout == LayoutType::custom) {
            EXPECT_EQ(state->layouts().customGridRows(), 2);
            EXPECT_EQ(state->layouts().customGridColumns(), 3);
            EXPECT_EQ(sidebar->rowsPicker()->value(), 2);
            EXPECT_EQ(sidebar->columnsPicker()->value(), 3);
        }
    }
    // Each place holds its part: the presets, the total, the quick actions
    // and the footer.
    ASSERT_NE(sidebar->presetControls(), nullptr);
    // Checks the parent and not merely that the part exists, since a part left outside its place
    // would not be laid out with it.
    EXPECT_EQ(sidebar->presetControls()->parentWidget(), sidebar->presetControlsPlace());
    EXPECT_EQ(sidebar->totalTerminalsRow()->parentWidget(), sidebar->totalTerminalsPlace());
    EXPECT_EQ(sidebar->quickActionsList()->parentWidget(), sidebar->quickActionsContent());
    EXPECT_EQ(sidebar->footerContent()->parentWidget(), sidebar->footer());
}

TEST_F(LeftSidebarViewTest, PickersRequestTheGridAndTheLeaveButtonKeepsIt)
{
    const auto state = launchWithoutShells();
    // Two rows is chosen before custom so that there is a known layout to go back to. The leave
    // button further down must return to it.
    state->layouts().selectLayout(LayoutType::twoRows, false);
    state->layouts().selectLayout(LayoutType::custom, false);
    state->layouts().requestCustomGridSize(2, 3);
    const auto sidebar = makeSidebar(state);
    ASSERT_TRUE(sidebar->customBlock()->isVisible());

    // Pills count from one while the vector counts from zero, so index 7 is the pill for eight
    // rows. Eight is the upper limit, which is why the plus button is then disabled.
    QTest::mouseClick(sidebar->rowsPicker()->pills()[7], Qt::LeftButton);
    EXPECT_EQ(state->layouts().customGridRows(), 8);
    EXPECT_EQ(state->layouts().customGridColumns(), 3);
    EXPECT_EQ(sidebar->rowsPicker()->value(), 8);
    EXPECT_FALSE(sidebar->rowsPicker()->plusButton()->isEnabled());
    // One step down takes the columns from 3 to 2 and must leave the eight rows alone.
    QTest::mouseClick(sidebar->columnsPicker()->minusButton(), Qt::LeftButton);
    EXPECT_EQ(state->layouts().customGridColumns(), 2);
    EXPECT_EQ(sidebar->columnsPicker()->value(), 2);

    QTest::mouseClick(sidebar->leaveCustomButton(), Qt::LeftButton);
    EXPECT_EQ(state->layouts().currentLayout(), LayoutType::twoRows);
    EXPECT_FALSE(sidebar->customBlock()->isVisible());
    // Leaving changes the layout only. The grid size stays in the store for the next time custom
    // is chosen.
    EXPECT_EQ(state->layouts().customGridRows(), 8);
    EXPECT_EQ(state->layouts().customGridColumns(), 2);
}

TEST_F(LeftSidebarViewTest, LeavingCustomAsksFirstWhenTypedInPanesWouldClose)
{
    const auto state = launchWithoutShells();
    state->layouts().selectLayout(LayoutType::twoColumns, false);
    state->layouts().selectLayout(LayoutType::custom, false);
    state->layouts().requestCustomGridSize(2, 2);
    const auto sidebar = makeSidebar(state);
    // Index 3 is the last pane of the 2 × 2 grid. Marking it as typed in is what turns the click
    // below from a direct switch into a question.
    test::typedIntoSession(*state, state->layouts().paneList()[3].id);

    QTest::mouseClick(sidebar->leaveCustomButton(), Qt::LeftButton);
    // Until the answer comes the layout has not moved and the switch waits in pendingLayoutSwitch
    // with its target, two columns.
    EXPECT_EQ(state->layouts().currentLayout(), LayoutType::custom);
    // Fatal if no switch is pending, because the next line dereferences it.
    ASSERT_TRUE(state->layouts().pendingLayoutSwitch());
    EXPECT_EQ(state->layouts().pendingLayoutSwitch()->layout, LayoutType::twoColumns);
    EXPECT_TRUE(sidebar->customBlock()->isVisible());
    // Confirming carries out the stored switch, and the custom block hides without a further
    // click.
    state->layouts().confirmPendingLayoutSwitch();
    EXPECT_EQ(state->layouts().currentLayout(), LayoutType::twoColumns);
    EXPECT_FALSE(sidebar->customBlock()->isVisible());
    EXPECT_EQ(state->layouts().customGridRows(), 2);
}

TEST_F(LeftSidebarViewTest, FoldingByChevronOrHeaderIsTheSameAndSurvivesARestart)
{
    // The second pass expects the folds of a first launch again, so launchWithoutShells must start
    // from its defaults and not from the file the first pass wrote.
    for (bool byHeader : {false, true}) {
        SCOPED_TRACE(byHeader ? "header" : "chevron");
        {
            // The inner block ends the first state and sidebar before the store is replaced below.
            // Without it the old widgets would still be alive when the new ones are built.
            const auto state = launchWithoutShells();
            const auto sidebar = makeSidebar(state);
            // A first launch: layouts open, quick actions folded.
            EXPECT_TRUE(sidebar->layoutsSection()->isExpanded());
            EXPECT_TRUE(sidebar->layoutsSection()->isContentShown());
            EXPECT_FALSE(sidebar->quickActionsSection()->isExpanded());
            EXPECT_FALSE(sidebar->quickActionsSection()->isContentShown());

            for (SidebarSection* section : {sidebar->layoutsSection(), sidebar->quickActionsSection()}) {
                if (byHeader)
                    clickHeader(section);
                else
                    QTest::mouseClick(section->disclosureButton(), Qt::LeftButton);
            }
            // The stored flags change at the click, before any time has passed. What is shown is
            // tested only after the clock has moved past the spring.
            EXPECT_TRUE(state->sidebars().isLayoutsCollapsed());
            EXPECT_FALSE(state->sidebars().isQuickActionsCollapsed());
            // The fold springs; once settled only the quick actions show.
            m_clock.advance(2s);
            EXPECT_FALSE(sidebar->layoutsSection()->isContentShown());
            EXPECT_TRUE(sidebar->quickActionsSection()->isContentShown());
            EXPECT_FALSE(sidebar->layoutRows()[0]->isVisible());
            EXPECT_EQ(onDisk().value("sidebarLayoutsCollapsed"), QJsonValue(true));
            // A flag that is off must be written too, because a key missing from the file does not
            // compare equal to false.
            EXPECT_EQ(onDisk().value("sidebarQuickActionsCollapsed"), QJsonValue(false));
        }
        // A restart: a new store reads the file again.
        m_defaults = std::make_unique<DefaultsStore>(path());
        const auto state = makeState();
        const auto sidebar = makeSidebar(state);
        EXPECT_FALSE(sidebar->layoutsSection()->isExpanded());
        EXPECT_FALSE(sidebar->layoutsSection()->isContentShown());
        EXPECT_TRUE(sidebar->quickActionsSection()->isExpanded());
        EXPECT_TRUE(sidebar->quickActionsSection()->isContentShown());
        // And back open by the other control.
        if (byHeader)
            QTest::mouseClick(sidebar->layoutsSection()->disclosureButton(), Qt::LeftButton);
        else
            clickHeader(sidebar->layoutsSection());
        EXPECT_FALSE(state->sidebars().isLayoutsCollapsed());
        m_clock.advance(2s);
        EXPECT_TRUE(sidebar->layoutRows()[0]->isVisible());
    }
}

TEST_F(LeftSidebarViewTest, ReduceTransparencyGivesTheOpaqueWindowColour)
{
    const auto state = launchWithoutShells();
    const auto sidebar = makeSidebar(state);
    EXPECT_EQ(sidebar->material()->material(), Material::Sidebar);
    EXPECT_TRUE(sidebar->material()->isVisible());
    EXPECT_FALSE(sidebar->usesOpaqueBackground());
    // The material shows through the list, which paints no background of its own.
    const QImage translucent = sidebar->grab().toImage();
    EXPECT_NE(translucent.pixelColor(translucent.width() - 2, translucent.height() - 2).rgb(),
              sidebar->opaqueBackgroundColor().rgb());

    AccessibilityEnvironment::Snapshot reduced;
    reduced.reduceTransparency = true;
    // Only the shared notifier is told. The sidebar already on screen must swap its material for
    // the opaque colour by itself.
    AppearanceNotifier::shared().storeAccessibility(reduced);
    EXPECT_TRUE(sidebar->usesOpaqueBackground());
    EXPECT_FALSE(sidebar->material()->isVisible());
    const QImage image = sidebar->grab().toImage();
    const QColor corner = image.pixelColor(image.width() - 2, image.height() - 2);
    // Alpha needs its own check, since QColor::rgb() reports an opaque value whatever the colour's
    // alpha is.
    EXPECT_EQ(corner.alpha(), 255);
    EXPECT_EQ(corner.rgb(), sidebar->opaqueBackgroundColor().rgb());

    AppearanceNotifier::shared().storeAccessibility({});
    EXPECT_TRUE(sidebar->material()->isVisible());
}

TEST_F(LeftSidebarViewTest, AnAccentChangeRecoloursTheCustomSymbolAndTheSelectedRowAtOnce)
{
    const auto state = launchWithoutShells();
    state->layouts().selectLayout(LayoutType::custom, false);
    const auto sidebar = makeSidebar(state);
    // Green is the accent of a fresh launch here, so blue and pink below are both real changes.
    EXPECT_EQ(sidebar->customSymbol()->color(), SidebarColors::from(accent(ThemePreset::green)));
    for (ThemePreset preset : {ThemePreset::blue, ThemePreset::pink}) {
        state->appearance().setAccentPreset(preset);
        const QColor expected = SidebarColors::from(accent(preset));
        EXPECT_EQ(sidebar->customSymbol()->color(), expected);
        // Custom is the last of the five rows, index 4, and is selected because it is the current
        // layout.
        EXPECT_EQ(sidebar->layoutRows()[4]->symbolColor(), expected);
        EXPECT_EQ(sidebar->rowsPicker()->pills()[0]->fillColor(), expected);
    }
}

TEST_F(LeftSidebarViewTest, FollowsTheStoredWidth)
{
    // The width is put into the defaults before launch, so the first check covers reading it and
    // the second covers following a later change.
    const auto state = launchWithoutShells({{"sidebarLeftWidth", 300}});
    const auto sidebar = makeSidebar(state);
    EXPECT_EQ(sidebar->width(), 300);
    state->sidebars().setLeftSidebarWidth(250);
    EXPECT_EQ(sidebar->width(), 250);
}

} // namespace
} // namespace vantile
