/*
 * Checks how VisualEffectView and the sidebar background respond to the reduce-transparency
 * setting, and what they paint. The setting lives in a process-wide snapshot, which the fixture
 * changes through AppearanceNotifier and puts back after each test. Visibility is checked on live
 * widgets as the setting flips, and colour by rendering a widget and reading one pixel.
 */
#include "widgets/VisualEffectView.h"

#include "platform/AccessibilityEnvironment.h"
#include "platform/qt/AppearanceNotifier.h"

#include <QApplication>
#include <QImage>
#include <QPalette>

#include <gtest/gtest.h>

#include <optional>

using namespace vantile;

namespace {

class VisualEffectViewTest : public ::testing::Test {
protected:
    // Without this, a reduce-transparency value left by one test would carry over into the next,
    // as the snapshot is shared by the whole process.
    void TearDown() override { AppearanceNotifier::shared().storeAccessibility(m_saved); }

    // Starts from the current snapshot and changes one field, so the other accessibility settings
    // keep their values.
    static void setReduceTransparency(bool on)
    {
        auto snapshot = AccessibilityEnvironment::shared().snapshot();
        snapshot.reduceTransparency = on;
        AppearanceNotifier::shared().storeAccessibility(snapshot);
    }

    static QColor centrePixel(QWidget& widget)
    {
        QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        widget.render(&image);
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }

private:
    // Read when googletest constructs the fixture, which it does afresh for each test and before
    // the body runs, so it holds the state from before any change.
    AccessibilityEnvironment::Snapshot m_saved = AccessibilityEnvironment::shared().snapshot();
};

TEST_F(VisualEffectViewTest, MaterialsHideUnderReduceTransparencyUnlessOverriddenAndComeBackWhenItEnds)
{
    struct Case {
        Material material;
        bool systemReduce;
        std::optional<bool> override;
        bool hidden;
    };
    // An override decides alone, and without one the system setting does. Sidebar with the system
    // at true and an override of false stays visible, and with false and true it is hidden.
    const Case cases[] = {
        {Material::Sidebar, false, std::nullopt, false}, {Material::Sidebar, true, std::nullopt, true},
        {Material::HudWindow, true, std::nullopt, true}, {Material::HudWindow, false, std::nullopt, false},
        {Material::Window, true, std::nullopt, true},    {Material::Sidebar, true, false, false},
        {Material::Sidebar, false, true, true},
    };
    for (const auto& c : cases) {
        setReduceTransparency(false);
        QWidget parent;
        auto* view = new VisualEffectView(c.material, &parent);
        view->setReduceTransparency(c.override);
        parent.show();
        // The setting changes only after the view is built and shown, so the view has to react to
        // the change and not merely read the value at construction.
        setReduceTransparency(c.systemReduce);
        EXPECT_EQ(view->isHidden(), c.hidden) << int(c.material) << c.systemReduce;
        // Switching the system setting back off shows a material that follows it.
        setReduceTransparency(false);
        // A view with an override of true stays hidden here, because the system setting has no say
        // in it.
        EXPECT_EQ(view->isHidden(), c.override.value_or(false));
    }
}

TEST_F(VisualEffectViewTest, PaintsItsMaterialTintAsATranslucentFill)
{
    // Set explicitly so that the result does not depend on the setting of the machine running the
    // test.
    setReduceTransparency(false);
    for (Material material : {Material::Sidebar, Material::HudWindow}) {
        VisualEffectView view(material);
        view.resize(40, 20);
        const QColor tint = view.tint();
        EXPECT_GT(tint.alpha(), 0);
        EXPECT_LT(tint.alpha(), 255) << "a material is translucent";
        const QColor painted = centrePixel(view);
        EXPECT_EQ(painted.alpha(), tint.alpha());
        // The image stores premultiplied colour, so reading a channel back from a translucent
        // pixel can be off by rounding. The alpha is stored as it is and is compared exactly.
        EXPECT_NEAR(painted.red(), tint.red(), 2);
        EXPECT_NE(VisualEffectView::tint(material, true), VisualEffectView::tint(material, false));
    }
}

TEST_F(VisualEffectViewTest, SidebarBackgroundGivesTheWindowColourUnderReduceTransparencyAndFollowsTheContent)
{
    QWidget content;
    content.resize(120, 80);
    auto* background = SidebarBackgroundModifier::apply(&content);
    auto* child = new QWidget(&content);
    content.show();
    EXPECT_EQ(background->geometry(), content.rect());
    content.resize(200, 90);
    // Qt keeps sibling widgets in stacking order with the lowest first, so index 0 means the
    // background lies beneath its siblings.
    EXPECT_EQ(background->geometry(), content.rect());
    // It stays below the content added after it.
    EXPECT_EQ(content.children().indexOf(background), 0);
    EXPECT_GT(content.children().indexOf(child), 0);

    setReduceTransparency(true);
    EXPECT_TRUE(sidebarMaterialIsWindowColor());
    // Unlike a plain material view, the sidebar background stays visible and turns into the window
    // colour, so the sidebar is never left without a fill.
    EXPECT_FALSE(background->isHidden());
    EXPECT_EQ(background->color(), QApplication::palette().color(QPalette::Window));
    // QColor::rgb() always reports an opaque alpha, so this compares the three colour channels
    // only.
    EXPECT_EQ(centrePixel(*background).rgb(), QApplication::palette().color(QPalette::Window).rgb());

    setReduceTransparency(false);
    EXPECT_FALSE(sidebarMaterialIsWindowColor());
    EXPECT_EQ(background->color(), VisualEffectView::tint(Material::Sidebar, AppearanceNotifier::shared().isLight()));
}

} // namespace
