// Every key of the settings table against the stores, the backup and the
// factory reset: what a fresh launch reads, what a change stores, what a
// backup carries back, what the reset puts back or leaves, and the bounds.
#include "model/SettingsTable.h"
#include "model/AppStateFixture.h"

#include "platform/qt/FilePanelPresenter.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <utility>

using namespace vantile;
using namespace std::chrono_literals;

namespace {

class SettingsTableTest : public AppStateTest {
protected:
    SettingsTableTest()
        : m_panels(m_presenter)
    {
    }

    static SettingsTable::Stores stores(const AppState& state)
    {
        return {state.appearance(), state.widgetData(), state.sidebars(), state.terminalSettings()};
    }
    static QJsonValue read(const SettingKey& setting, const AppState& state)
    {
        return SettingsTable::read(setting, stores(state));
    }
    static QJsonObject backupOf(const AppState& state)
    {
        return QJsonDocument::fromJson(state.settingsBackup().makeSettingsExport().toJson()).object();
    }
    // The whole backup written to a file and imported through the panel.
    SettingsBackup::SettingsImportResult importInto(AppState& state, const QJsonObject& backup)
    {
        const QString file = m_files.path() + "/in.json";
        writeFileBytes(file, QJsonDocument(backup).toJson());
        m_presenter.queueAnswer(file);
        return state.settingsBackup().importSettingsData();
    }

    // A value of the setting's form other than its default.
    static QJsonValue changedValue(const SettingKey& setting)
    {
        if (&setting == &SettingsTable::accentPreset)
            return "teal";
        if (&setting == &SettingsTable::ringColorPreset)
            return "pastel";
        if (&setting == &SettingsTable::defaultShell)
            return "/bin/sh";
        switch (setting.type) {
        case SettingType::flag: return !setting.flag;
        case SettingType::number:
            return setting.clamp == Clamp::none ? setting.number / 2 : (setting.min + setting.max) / 2;
        case SettingType::text: return "#123456";
        case SettingType::date: return 1700000000.25;
        case SettingType::data: break;
        }
        return QJsonValue::Undefined;
    }

    ScriptedFilePanelPresenter m_presenter;
    ScopedFilePanelPresenter m_panels;
    QTemporaryDir m_files;
};

TEST_F(SettingsTableTest, EveryPlainSettingRoundTripsThroughTheStoreTheBackupAndTheReset)
{
    m_clock.setWallTime(std::chrono::system_clock::time_point(std::chrono::seconds(1750000000)));
    int plain = 0;
    for (const SettingKey* row : SettingsTable::kAll) {
        if (!SettingsTable::isPlainProperty(*row))
            continue;
        const SettingKey& setting = *row;
        SCOPED_TRACE(setting.key);
        ++plain;
        const auto state = launchWithoutShells();
        // What the reset assigns; null for "no ring preset", which reads as
        // none.
        const auto asRead = [](const QJsonValue& value) {
            return value.isNull() ? QJsonValue(QJsonValue::Undefined) : value;
        };
        const QJsonValue fresh = read(setting, *state);
        EXPECT_EQ(fresh, asRead(SettingsTable::factoryValue(setting, stores(*state))))
            << "a fresh launch reads the default";

        // A change is stored under the key, after its save delay at most.
        const QJsonValue changed = changedValue(setting);
        SettingsTable::Stores target = stores(*state);
        ASSERT_TRUE(SettingsTable::write(setting, target, changed));
        EXPECT_EQ(read(setting, *state), changed);
        m_clock.advance(2s);
        EXPECT_EQ(onDisk().value(setting.name()), changed);

        // The backup carries it back, or leaves it out.
        const QJsonObject backup = backupOf(*state);
        const bool inBackup = setting.backup == InBackup::required || setting.backup == InBackup::optional;
        EXPECT_EQ(backup.contains(setting.propertyName()), inBackup);
        {
            const auto restored = launchWithoutShells();
            ASSERT_TRUE(importInto(*restored, backup).success);
            EXPECT_EQ(read(setting, *restored), inBackup ? changed : fresh);
        }

        // The reset assigns the factory value through the store, or keeps it.
        const auto reset = launchWithoutShells({{setting.name(), changed}});
        EXPECT_EQ(read(setting, *reset), changed) << "a stored value is read at launch";
        const QJsonValue after = setting.reset == OnReset::kept
            ? changed
            : asRead(SettingsTable::factoryValue(setting, stores(*reset)));
        reset->settingsBackup().resetAllSettings();
        m_clock.advance(2s);
        EXPECT_EQ(read(setting, *reset), after);
        EXPECT_EQ(onDisk().value(setting.name()), after);
    }
    EXPECT_EQ(plain, 25) << "every store property of a flag, number, text or date is in the table";
}

TEST_F(SettingsTableTest, TheBackupHoldsTheTablesKeysAndAsksForTheRequiredOnes)
{
    const auto state = launchWithoutShells();
    const QJsonObject backup = backupOf(*state);
    std::set<QString> named = {"version"};
    for (const SettingKey* setting : SettingsTable::kAll) {
        SCOPED_TRACE(setting->key);
        const QString name = QString::fromLatin1(setting->propertyName());
        named.insert(name);
        if (setting->backup == InBackup::required) {
            EXPECT_TRUE(backup.contains(name));
        }
        if (setting->backup == InBackup::no || setting->backup == InBackup::importOnly) {
            EXPECT_FALSE(backup.contains(name));
        }
        if (setting->backup == InBackup::no)
            continue;
        // Without it, a file is refused only when the key is required.
        QJsonObject without = backup;
        without.remove(name);
        const auto target = launchWithoutShells();
        const SettingsBackup::SettingsImportResult result = importInto(*target, without);
        EXPECT_EQ(result.success, setting->backup != InBackup::required);
        if (setting->backup == InBackup::required) {
            EXPECT_EQ(result.errorMessage,
                      "The selected file is not a valid settings backup.\nThe key \u201C" + name.toStdString()
                          + "\u201D is missing.");
        }
    }
    for (const QString& key : backup.keys())
        EXPECT_TRUE(named.count(key)) << key.toStdString() << " is in the backup but not in the table";
}

TEST_F(SettingsTableTest, AStoredNumberPastItsBoundsIsReadOrUsedAtTheBound)
{
    for (const SettingKey* row : SettingsTable::kAll) {
        const SettingKey& setting = *row;
        if (setting.clamp == Clamp::none)
            continue;
        const std::array<std::pair<double, double>, 2> cases = {
            {{setting.min - 1, setting.min}, {setting.max + 1, setting.max}}};
        for (const auto& [stored, bound] : cases) {
            SCOPED_TRACE(std::string(setting.key) + " stored as " + std::to_string(stored));
            const auto state = launchWithoutShells({{setting.name(), stored}});
            const double value = read(setting, *state).toDouble();
            // Read at the bound, or kept as written (the file is the user's)
            // and used at the bound.
            EXPECT_EQ(value, setting.clamp == Clamp::whenRead ? bound : stored);
            EXPECT_EQ(setting.clamped(value), bound);
            EXPECT_EQ(onDisk().value(setting.name()), stored) << "launch leaves the stored value alone";
        }
    }
    EXPECT_EQ(TerminalSettingsStore::usableFontSize(std::nan("")), SettingsTable::terminalFontSize.number);
}

TEST_F(SettingsTableTest, TheResetRemovesEveryKeyTheTableMarksAndNoOther)
{
    // Every plain key holds a value other than its default, each family a
    // weight per layout, then the reset runs.
    QJsonObject stored;
    for (const SettingKey* setting : SettingsTable::kAll) {
        if (setting->family)
            for (LayoutType layout : kAllLayoutTypes)
                stored.insert(setting->name() + QString::fromLatin1(toString(layout).data()), QJsonArray{1.2, 0.8});
        else if (setting->type != SettingType::data)
            stored.insert(setting->name(), changedValue(*setting));
    }
    stored.remove(SettingsTable::terminalCols.name()); // moved into the sizes at launch
    stored.remove(SettingsTable::terminalRows.name());
    stored.insert(SettingsTable::layoutTerminalCols.name(), QJsonObject{{"Grid 4", 100}});
    const auto state = launchWithoutShells(stored);
    m_clock.advance(2s);
    const QJsonObject before = onDisk();

    state->settingsBackup().resetAllSettings();
    const QJsonObject after = onDisk();
    for (const SettingKey* setting : SettingsTable::kAll) {
        SCOPED_TRACE(setting->key);
        if (setting->family) {
            const QString key = setting->name() + "2 Columns";
            EXPECT_EQ(after.contains(key), setting->reset != OnReset::removed);
        } else if (setting->reset == OnReset::kept) {
            EXPECT_EQ(after.value(setting->name()), before.value(setting->name()));
        } else if (!setting->hasProperty) {
            EXPECT_FALSE(after.contains(setting->name())) << "nothing writes it again";
        }
    }
}

} // namespace
