/*
 * Drives the ring colour settings with real clicks, key presses and colour dialog changes, then
 * checks the widget's controls against the AppearanceStore behind it and, for the opacity, against
 * what reached disk. Nearly every test calls open(), which launches an app state from a JSON
 * object of stored settings and builds a fresh widget on that state's store. Control runs both
 * ways: a click must change the store, and a value set on the store must show in the widget at
 * once, without a pass through the event loop. The last test reaches the widget through the
 * settings dialog instead.
 */
#include "settings/RingColorSettings.h"

#include "model/AppStateFixture.h"
#include "model/AppearanceStore.h"
#include "model/QtColor.h"
#include "platform/qt/PlainText.h"
#include "settings/ColorWell.h"
#include "settings/GeneralSettingsTab.h"
#include "settings/SettingsDialog.h"
#include "settings/SettingsSection.h"
#include "settings/SettingsView.h"
#include "widgets/DotView.h"
#include "widgets/StatRing.h"
#include "widgets/SymbolButton.h"

#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

#include <cmath>

namespace vantile {
namespace {

constexpr std::array<StatRingKind, 3> kRings = {StatRingKind::cpu, StatRingKind::ram, StatRingKind::disk};

class RingColorSettingsTest : public AppStateTest {
protected:
    // The returned reference lasts until the next open() or the end of the fixture, because each
    // call destroys the widget before it. A test that loops over open() must take the reference
    // anew in every pass.
    RingColorSettings& open(QJsonObject stored = {})
    {
        // The old widget goes first: it was built on the store of the state that the next line
        // replaces.
        m_settings.reset();
        m_state = launch(std::move(stored));
        m_settings = std::make_unique<RingColorSettings>(appearance());
        m_settings->resize(456, m_settings->sizeHint().height());
        m_settings->show();
        return *m_settings;
    }
    AppearanceStore& appearance() { return m_state->appearance(); }
    static void click(QWidget* widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
    }
    // Gathers every selected preset instead of stopping at the first, so a comparison with a
    // one-element vector also fails when two buttons are selected at once. Empty means that no
    // scheme is in force.
    std::vector<RingColorPreset> selected() const
    {
        std::vector<RingColorPreset> presets;
        for (const RingPresetButton* button : m_settings->presetButtons())
            if (button->isSelected())
                presets.push_back(button->preset());
        return presets;
    }
    int resetButtonsShown() const
    {
        int shown = 0;
        // isVisibleTo() asks whether the button would show if the settings widget did, so the
        // count does not depend on the window itself being on screen.
        for (StatRingKind kind : kRings)
            shown += m_settings->resetButton(kind)->isVisibleTo(m_settings.get()) ? 1 : 0;
        return shown;
    }

    // Declared before m_settings and so destroyed after it: the widget must not outlive the store
    // it was built on.
    std::shared_ptr<AppState> m_state;
    std::unique_ptr<RingColorSettings> m_settings;
};

TEST_F(RingColorSettingsTest, AFirstLaunchShowsTheBuiltInRingsAtFullOpacityAndNoScheme)
{
    RingColorSettings& settings = open();
    EXPECT_EQ(settings.opacityPercentage()->text(), QStringLiteral("100%"));
    EXPECT_EQ(resetButtonsShown(), 0);
    EXPECT_TRUE(selected().empty());
    // rgb() reports an alpha of 0xFF whatever the colour's own alpha is, so these checks cover
    // red, green and blue only.
    EXPECT_EQ(settings.colorDot(StatRingKind::cpu)->color().rgb(), 0xFF4FC3F7);
    EXPECT_EQ(settings.colorDot(StatRingKind::disk)->color().rgb(), 0xFFA29BFE);
    // The wells show the built-in colours while none is set.
    for (StatRingKind kind : kRings)
        EXPECT_EQ(settings.colorWell(kind)->color(), builtInRingColor(kind));
    const std::array<std::pair<StatRingKind, const char*>, 3> preview{
        {{StatRingKind::cpu, "45%"}, {StatRingKind::ram, "62%"}, {StatRingKind::disk, "35%"}}};
    for (const auto& [kind, value] : preview) {
        EXPECT_EQ(settings.previewRing(kind)->value(), QString::fromLatin1(value));
        // Ties the arc to the printed number: "45%" loses its last character, becomes 45 and then
        // 0.45.
        EXPECT_DOUBLE_EQ(settings.previewRing(kind)->shownProgress(),
                         QString::fromLatin1(value).chopped(1).toDouble() / 100);
    }
    QStringList labels;
    for (const RingPresetButton* button : settings.presetButtons()) {
        labels << button->text();
        EXPECT_EQ(button->toolTip(), plainToolTip(button->text()));
    }
    EXPECT_EQ(labels,
              QStringList({"Default", "High Contrast", "Pastel", "Retro", "Neon", "Ocean", "Forest", "Sunset"}));
    EXPECT_EQ(settings.presetStrip()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(settings.resetButton(StatRingKind::ram)->toolTip(), plainToolTip("Reset RAM ring to default"));
    EXPECT_FALSE(onDisk().contains("ringOpacity")) << "opening writes nothing";
}

TEST_F(RingColorSettingsTest, SchemesWriteTheirColoursSelectThemselvesAndSetOnlyTheirOwnOpacity)
{
    RingColorSettings& settings = open({{"ringOpacity", 0.5}});
    click(settings.presetButton(RingColorPreset::Default));
    EXPECT_EQ(appearance().cpuColorHex(), "4FC3F7");
    EXPECT_EQ(appearance().ramColorHex(), "FFB74D");
    EXPECT_EQ(appearance().diskColorHex(), "A29BFE");
    EXPECT_EQ(selected(), std::vector{RingColorPreset::Default});
    // Even the Default scheme writes explicit colours. The CPU and disk rings look just as they
    // did on a first launch, yet all three now count as set and offer a reset.
    EXPECT_EQ(resetButtonsShown(), 3);

    struct Row {
        RingColorPreset preset;
        const char* percentage;
    };
    // Each from a half opacity: two schemes set their own, the rest keep it.
    for (const Row& row : std::vector<Row>{{RingColorPreset::highContrast, "100%"},
                                           {RingColorPreset::pastel, "75%"},
                                           {RingColorPreset::retro, "50%"},
                                           {RingColorPreset::neon, "50%"},
                                           {RingColorPreset::ocean, "50%"},
                                           {RingColorPreset::forest, "50%"},
                                           {RingColorPreset::sunset, "50%"},
                                           {RingColorPreset::Default, "50%"}}) {
        SCOPED_TRACE(std::string(toString(row.preset)));
        // Set again in every pass. Otherwise the 75% left by pastel would carry over to retro,
        // which keeps whatever opacity it finds.
        appearance().setRingOpacity(0.5);
        // Scrolled into view as a user would, then clicked.
        settings.presetStrip()->ensureWidgetVisible(settings.presetButton(row.preset));
        click(settings.presetButton(row.preset));
        EXPECT_EQ(settings.opacityPercentage()->text(), QString::fromLatin1(row.percentage));
        EXPECT_EQ(selected(), std::vector{row.preset});
        const RingPalette palette = ringPalette(row.preset);
        // The dot must match the palette colour with its alpha included, even while the opacity is
        // 50%. The arc below is compared without alpha.
        EXPECT_EQ(settings.colorDot(StatRingKind::ram)->color(), toQColor(Color::fromHex(palette.ramColorHex)));
        EXPECT_EQ(settings.previewRing(StatRingKind::disk)->arcColor().rgb(),
                  toQColor(Color::fromHex(palette.diskColorHex)).rgb());
    }
}

TEST_F(RingColorSettingsTest, AHandPickedColourEndsTheSchemeAndAResetRestoresTheBuiltInColour)
{
    RingColorSettings& settings = open();
    settings.presetStrip()->ensureWidgetVisible(settings.presetButton(RingColorPreset::neon));
    click(settings.presetButton(RingColorPreset::neon));
    ColorWell* well = settings.colorWell(StatRingKind::ram);
    EXPECT_EQ(well->color(), Color::fromHex("39FF14"));
    click(well);
    ASSERT_NE(well->dialog(), nullptr);
    // The dialog is never accepted: changing its current colour is enough to reach the store.
    well->dialog()->setCurrentColor(QColor(0x12, 0x34, 0x56));
    // A picked colour is stored with a leading '#', the scheme colours without one, so code that
    // compares the stored strings has to allow for both forms.
    EXPECT_EQ(appearance().ramColorHex(), "#123456");
    EXPECT_TRUE(selected().empty());
    // Only the scheme's selection ends. The two rings that were not touched keep their neon
    // colours.
    EXPECT_EQ(appearance().cpuColorHex(), "00F5FF");
    EXPECT_EQ(appearance().diskColorHex(), "FF00FF");
    EXPECT_EQ(settings.colorDot(StatRingKind::ram)->color().rgb(), 0xFF123456);

    // A reset concerns one ring: its button goes, and its dot, well and preview return to the
    // built-in 4FC3F7. RAM and disk stay set, which leaves two reset buttons.
    click(settings.resetButton(StatRingKind::cpu));
    EXPECT_EQ(appearance().cpuColorHex(), "");
    EXPECT_FALSE(settings.resetButton(StatRingKind::cpu)->isVisibleTo(&settings));
    EXPECT_EQ(settings.colorDot(StatRingKind::cpu)->color().rgb(), 0xFF4FC3F7);
    EXPECT_EQ(settings.colorWell(StatRingKind::cpu)->color(), builtInRingColor(StatRingKind::cpu));
    EXPECT_EQ(settings.previewRing(StatRingKind::cpu)->arcColor().rgb(), 0xFF4FC3F7);
    EXPECT_EQ(settings.colorDot(StatRingKind::disk)->color().rgb(), 0xFFFF00FF) << "the others keep theirs";
    EXPECT_EQ(resetButtonsShown(), 2);
}

TEST_F(RingColorSettingsTest, TheSliderStepsByFivePercentAndStoresExactlyStepOverTwenty)
{
    RingColorSettings& settings = open({{"ringOpacity", 0.2}});
    QSlider* slider = settings.opacitySlider();
    // The slider counts in twentieths, so its range is 4 to 20 and one step is 5%.
    EXPECT_EQ(slider->minimum() / 20.0, 0.2);
    EXPECT_EQ(slider->maximum() / 20.0, 1.0);
    slider->setFocus();
    EXPECT_EQ(settings.opacityPercentage()->text(), QStringLiteral("20%"));
    // The stored 0.2 is step 4, so the first key press gives step 5, which is 0.25 and "25%".
    // Sixteen presses reach step 20.
    for (int step = 5; step <= 20; ++step) {
        QTest::keyClick(slider, Qt::Key_Right);
        // An exact comparison of doubles: the value has to be computed as step / 20.0. Adding 0.05
        // over and over would gather rounding errors and fail here.
        EXPECT_EQ(appearance().ringOpacity(), step / 20.0) << step;
        EXPECT_EQ(settings.opacityPercentage()->text(), QString::number(step * 5) + '%');
    }
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(appearance().ringOpacity(), 1.0) << "the slider ends at 100 %";
    // The wheel over it scrolls the form it stands in: the form's own test
    // (GeneralSettingsTabTest) drives it with every other value control.
    EXPECT_EQ(onDisk().value("ringOpacity").toDouble(), 1.0);
    // The percentage truncates: just under 0.7 is 69.
    appearance().setRingOpacity(0.6999);
    EXPECT_EQ(settings.opacityPercentage()->text(), QStringLiteral("69%"));
}

TEST_F(RingColorSettingsTest, AStoredOpacityOutsideTheRangeIsShownClampedAndStaysStored)
{
    struct Row {
        double stored;
        const char* percentage;
        int step;
    };
    // 1e300 times 20 does not fit an int, so the value has to be brought into range before it is
    // turned into a slider step.
    for (const Row& row : std::vector<Row>{{5, "100%", 20}, {-1, "20%", 4}, {1e300, "100%", 20}}) {
        SCOPED_TRACE(row.stored);
        RingColorSettings& settings = open({{"ringOpacity", row.stored}});
        EXPECT_EQ(settings.opacityPercentage()->text(), QString::fromLatin1(row.percentage));
        EXPECT_EQ(settings.opacitySlider()->value(), row.step);
        // Placing the slider at the clamped step must not write that step back: 5 is shown as 100%
        // but stays 5 in the store and on disk.
        EXPECT_EQ(appearance().ringOpacity(), row.stored);
        EXPECT_EQ(onDisk().value("ringOpacity").toDouble(), row.stored);
    }
    // NaN compares false with everything, so an ordinary clamp cannot be relied on to place it. It
    // reads as 100%, while negative infinity falls to the 20% floor.
    EXPECT_EQ(RingColorSettings::percentageText(NAN), QStringLiteral("100%"));
    EXPECT_EQ(RingColorSettings::percentageText(-INFINITY), QStringLiteral("20%"));
}

TEST_F(RingColorSettingsTest, TheSectionIsTheGeneralTabsRingColors)
{
    // Launches the state directly instead of through open(), so m_settings stays null and
    // selected() and resetButtonsShown() cannot be used in this test.
    m_state = launch();
    SettingsDialog dialog(SettingsView::Stores::of(*m_state), Qt::NonModal);
    dialog.show();
    auto* tab = dialog.view()->findChild<GeneralSettingsTab*>();
    ASSERT_NE(tab, nullptr);
    SettingsSection* section = tab->section(GeneralSettingsTab::Section::RingColors);
    EXPECT_EQ(section->title(), QStringLiteral("Ring Colors"));
    auto* settings = section->findChild<RingColorSettings*>();
    ASSERT_NE(settings, nullptr);
    click(settings->presetButton(RingColorPreset::Default));
    // Reads the preset back from the store, which shows that the widget inside the dialog works on
    // the same state the dialog was given.
    EXPECT_EQ(appearance().ringColorPreset(), RingColorPreset::Default);
}

} // namespace
} // namespace vantile
