/*
 * Follows accent and ring settings along the three ways a change travels: into the stored
 * defaults, into the global theme that drawing code reads, and out as signals. The theme must be
 * updated before anyone is told, since a listener repaints from it straight away. Stored values
 * and hand-made changes follow different rules from palettes, so loading, applying a palette and
 * setting a single colour are tested apart. Sessions start no shells here, and each launch begins
 * with cleared defaults.
 */
#include "model/AppStateFixture.h"

#include "platform/qt/AppearanceNotifier.h"

#include <QSignalSpy>

#include <functional>

#include <gtest/gtest.h>

using namespace vantile;

namespace {

using AppearanceTest = AppStateTest;

// Steps through the presets and checks the store, the global theme and the stored key after each
// step, so none of the three can fall behind the others.
TEST_F(AppearanceTest, CyclingVisitsEveryPresetAndWritesEach)
{
    // Indigo is the last preset and green the first, so the very first step already tests the
    // wrap-around.
    const auto state = launchWithoutShells({{"accentPreset", "indigo"}});
    EXPECT_EQ(state->appearance().accentPreset(), ThemePreset::indigo);
    EXPECT_EQ(AppTheme::currentPreset(), ThemePreset::indigo);
    state->appearance().cycleAccentPreset();
    EXPECT_EQ(state->appearance().accentPreset(), ThemePreset::green);
    EXPECT_EQ(AppTheme::currentPreset(), ThemePreset::green);
    EXPECT_EQ(onDisk().value("accentPreset"), "green");

    // Green is at index 0, so step i must land on index i. The final step has i equal to the
    // number of presets, and the remainder brings it back to index 0, having visited each one.
    for (std::size_t i = 1; i <= kAllThemePresets.size(); ++i) {
        state->appearance().cycleAccentPreset();
        const ThemePreset expected = kAllThemePresets[i % kAllThemePresets.size()];
        EXPECT_EQ(state->appearance().accentPreset(), expected);
        EXPECT_EQ(AppTheme::currentPreset(), expected);
        EXPECT_EQ(defaults().stringValue("accentPreset"), QString::fromLatin1(toString(expected).data()));
    }
}

// Writing the accent that is already set still stores it and hands it to the theme; only the
// signal is left out. The write can therefore repair a theme or a stored key that has drifted away
// from the store.
TEST_F(AppearanceTest, AnEqualAccentIsWrittenAndHandedOnButNotAnnounced)
{
    // Names are matched with their exact case, so "Teal" is unknown and the accent falls back to
    // green. Launching leaves that text in the defaults, and the equal write below replaces it
    // with "green".
    const auto state = launchWithoutShells({{"accentPreset", "Teal"}});
    EXPECT_EQ(state->appearance().accentPreset(), ThemePreset::green);
    // Something else moved the palette meanwhile: the write puts it back.
    AppTheme::setCurrentPreset(ThemePreset::red);
    QSignalSpy changed(&state->appearance(), &AppearanceStore::accentPresetChanged);
    state->appearance().setAccentPreset(ThemePreset::green);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(AppTheme::currentPreset(), ThemePreset::green);
    EXPECT_EQ(onDisk().value("accentPreset"), "green");
    state->appearance().setAccentPreset(ThemePreset::teal);
    EXPECT_EQ(changed.count(), 1);
}

// Applying a palette stores five keys together: three colours, the palette name and the opacity.
// Setting one colour by hand afterwards breaks the link, so the name is dropped while the other
// colours stay as the palette left them.
TEST_F(AppearanceTest, PalettesSetTheRingsUntilAColourIsSetByHand)
{
    const auto state = launchWithoutShells();
    state->appearance().applyRingColorPreset(RingColorPreset::pastel);
    QJsonObject disk = onDisk();
    // Palette colours are stored without a leading #, while a colour set by hand keeps the form it
    // was given in, as "#123456" shows further down.
    EXPECT_EQ(disk.value("cpuColorHex"), "A8D8EA");
    EXPECT_EQ(disk.value("ramColorHex"), "FFD3B6");
    EXPECT_EQ(disk.value("diskColorHex"), "DCD3FF");
    EXPECT_EQ(disk.value("ringColorPreset"), "pastel");
    EXPECT_EQ(disk.value("ringOpacity"), 0.75);
    EXPECT_EQ(state->appearance().ringColorPreset(), RingColorPreset::pastel);
    EXPECT_EQ(AppTheme::userCPUColorOverride(), Color::rgb8(0xA8, 0xD8, 0xEA));
    EXPECT_EQ(AppTheme::userRingOpacityOverride(), 0.75);

    state->appearance().applyRingColorPreset(RingColorPreset::retro);
    EXPECT_EQ(state->appearance().cpuColorHex(), "FF9500");
    EXPECT_EQ(state->appearance().ringColorPreset(), RingColorPreset::retro);
    EXPECT_EQ(state->appearance().ringOpacity(), 0.75);
    EXPECT_EQ(onDisk().value("ringColorPreset"), "retro");

    QSignalSpy presetChanged(&state->appearance(), &AppearanceStore::ringColorPresetChanged);
    // One colour changed by hand means that the three no longer match retro. The name goes from
    // the store and its key from the file, but the processor and disk colours remain retro's.
    state->appearance().setRamColorHex("#123456");
    EXPECT_EQ(state->appearance().ringColorPreset(), std::nullopt);
    EXPECT_EQ(presetChanged.count(), 1);
    disk = onDisk();
    EXPECT_FALSE(disk.contains("ringColorPreset"));
    EXPECT_EQ(disk.value("ramColorHex"), "#123456");
    EXPECT_EQ(disk.value("cpuColorHex"), "FF9500");
    EXPECT_EQ(disk.value("diskColorHex"), "BF5AF2");
    EXPECT_EQ(AppTheme::userRAMColorOverride(), Color::rgb8(0x12, 0x34, 0x56));

    // Clearing a colour by hand removes the theme override, so drawing returns to the built-in
    // colour. The key stays in the file with an empty value. Loading an empty colour is different:
    // that leaves an existing override alone.
    state->appearance().setCpuColorHex("");
    EXPECT_EQ(AppTheme::userCPUColorOverride(), std::nullopt);
    EXPECT_EQ(onDisk().value("cpuColorHex"), "");
    // Not six hex digits: kept as typed, drawn white.
    state->appearance().setDiskColorHex("nonsense");
    EXPECT_EQ(AppTheme::userDiskColorOverride(), Color::fromHex("nonsense"));
    EXPECT_EQ(onDisk().value("diskColorHex"), "nonsense");

    // The palette already in force is written whole again.
    state->appearance().applyRingColorPreset(RingColorPreset::highContrast);
    // Spoils all five stored keys behind the store's back. The store still believes that the
    // palette is in force, so applying it again restores them only if no key is skipped for being
    // unchanged.
    defaults().setValues({{"cpuColorHex", QJsonValue::Null},
                          {"ramColorHex", QJsonValue::Null},
                          {"diskColorHex", QJsonValue::Null},
                          {"ringColorPreset", QJsonValue::Null},
                          {"ringOpacity", QJsonValue::Null}});
    state->appearance().applyRingColorPreset(RingColorPreset::highContrast);
    disk = onDisk();
    EXPECT_EQ(disk.value("cpuColorHex"), "00E5FF");
    EXPECT_EQ(disk.value("ramColorHex"), "FFD600");
    EXPECT_EQ(disk.value("diskColorHex"), "E040FB");
    EXPECT_EQ(disk.value("ringColorPreset"), "highContrast");
    EXPECT_EQ(disk.value("ringOpacity"), 1.0);
}

// The palette name is only a label when loading: the stored colours win even where they differ
// from neon's own. Applying the palette at launch would overwrite colours that the user had kept.
TEST_F(AppearanceTest, ALaunchKeepsTheStoredColoursOfAPreset)
{
    const auto state = launchWithoutShells(
        {{"ringColorPreset", "neon"}, {"cpuColorHex", "#010203"}, {"ringOpacity", "high"}});
    EXPECT_EQ(state->appearance().ringColorPreset(), RingColorPreset::neon);
    EXPECT_EQ(state->appearance().cpuColorHex(), "#010203");
    EXPECT_EQ(state->appearance().ramColorHex(), "");
    // The text "high" is not a number, so the opacity in use is 1.0. The stored text is left as it
    // is, as the file check below shows, until something sets the opacity.
    EXPECT_EQ(state->appearance().ringOpacity(), 1.0);
    // Loading applies no palette and writes none of the ring keys.
    const QJsonObject disk = onDisk();
    EXPECT_EQ(disk.value("ringColorPreset"), "neon");
    EXPECT_EQ(disk.value("ringOpacity"), "high");
    EXPECT_FALSE(disk.contains("ramColorHex"));
}

using Listen = std::function<QMetaObject::Connection(AppState&, std::function<void()>)>;

// Packs a getter and a signal of any sub-store into one uniform function, so the table below can
// name a signal without knowing which store owns it. Only the pointers are captured; the store
// itself is looked up when the connection is made, so the state must be alive by then.
template <typename Store> Listen on(Store& (AppState::*store)() const, void (Store::*signal)())
{
    return [store, signal](AppState& s, std::function<void()> slot) {
        return QObject::connect(&(s.*store)(), signal, std::move(slot));
    };
}

// Checks every drawn setting for three things: one call from the notifier and one from the store's
// own signal per change, the right kind of change, and a theme that is already up to date when
// either call arrives.
TEST_F(AppearanceTest, EachDrawnSettingThatChangesTellsTheNotifierOnceAfterItIsInForce)
{
    const auto state = launchWithoutShells();
    using Change = AppearanceNotifier::Change;
    struct Case {
        const char* name;
        std::function<void(AppState&)> write;
        Change change;
        // Connects to the signal of the store that holds the setting.
        Listen listen;
    };
    // The cases share one state and run in order, so each must write a value that is new to it.
    // The opacities 0.6 and 0.4, for example, both differ from the launch value of 1.0.
    const Case cases[] = {
        {"accent", [](AppState& s) { s.appearance().setAccentPreset(ThemePreset::indigo); }, Change::AccentPreset,
         on(&AppState::appearance, &AppearanceStore::accentPresetChanged)},
        {"background", [](AppState& s) { s.terminalSettings().setTerminalBgColorHex("#102030"); },
         Change::TerminalBackground,
         on(&AppState::terminalSettings, &TerminalSettingsStore::terminalBgColorHexChanged)},
        {"terminal opacity", [](AppState& s) { s.terminalSettings().setTerminalOpacity(0.6); },
         Change::TerminalBackground, on(&AppState::terminalSettings, &TerminalSettingsStore::terminalOpacityChanged)},
        {"cpu ring", [](AppState& s) { s.appearance().setCpuColorHex("#FF0000"); }, Change::RingColors,
         on(&AppState::appearance, &AppearanceStore::cpuColorHexChanged)},
        {"ram ring", [](AppState& s) { s.appearance().setRamColorHex("#00FF00"); }, Change::RingColors,
         on(&AppState::appearance, &AppearanceStore::ramColorHexChanged)},
        {"disk ring", [](AppState& s) { s.appearance().setDiskColorHex("#0000FF"); }, Change::RingColors,
         on(&AppState::appearance, &AppearanceStore::diskColorHexChanged)},
        {"ring opacity", [](AppState& s) { s.appearance().setRingOpacity(0.4); }, Change::RingColors,
         on(&AppState::appearance, &AppearanceStore::ringOpacityChanged)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        int storeCalls = 0;
        AppearanceNotifier::Changes seen;
        // What a view repaints with must already be in force when it hears,
        // through the notifier or through the store's own signal.
        const auto inForce = [&] {
            EXPECT_EQ(AppTheme::currentPreset(), state->appearance().accentPreset());
            // An unset opacity override means fully opaque, so it is read as 1.0 before being
            // compared with the store.
            EXPECT_EQ(AppTheme::userRingOpacityOverride().value_or(1.0), state->appearance().ringOpacity());
            const std::string cpu = state->appearance().cpuColorHex();
            // The store's empty string and the theme's unset override both mean that no colour was
            // chosen, so they have to be matched to each other here.
            EXPECT_EQ(AppTheme::userCPUColorOverride(),
                      cpu.empty() ? std::nullopt : std::optional(Color::fromHex(cpu)));
        };
        // The notifier is shared by the whole process and outlives this loop. The connection is
        // kept so that it can be cut at the end of the case, because the lambda refers to locals
        // of this iteration.
        const auto connection = QObject::connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed,
                                                 [&](AppearanceNotifier::Changes what) {
                                                     ++calls;
                                                     seen = what;
                                                     inForce();
                                                 });
        const auto storeConnection = c.listen(*state, [&] {
            ++storeCalls;
            inForce();
        });
        c.write(*state);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(storeCalls, 1);
        // Compares the whole set of flags, so a change reported together with an unrelated kind
        // would fail as well.
        EXPECT_EQ(seen, c.change);
        // Repeats the same write. The value is now equal, so neither counter may move.
        c.write(*state);
        EXPECT_EQ(calls, 1) << "an unchanged value announces nothing";
        EXPECT_EQ(storeCalls, 1);
        // Both connections must go before the counters leave scope. Otherwise the next case would
        // call into variables that no longer exist.
        QObject::disconnect(connection);
        QObject::disconnect(storeConnection);
    }

    // Settings that are not drawn stay quiet.
    QSignalSpy spy(&AppearanceNotifier::shared(), &AppearanceNotifier::changed);
    state->widgetData().setNoteContent("x");
    state->terminalSettings().setTerminalFontName("Mono");
    state->appearance().setRingColorPreset(std::nullopt);
    EXPECT_EQ(spy.count(), 0);
}

} // namespace
