// The driver's road into the appearance presets, the settings backup and
// the factory reset; the dump shows what the palette holds.
#include "ModelDriver.h"

#include "theme/AppTheme.h"

namespace vantile {

namespace {

// Undefined covers two cases: no colour is set, or the colour has no hex form. The dump does not
// tell them apart.
QJsonValue colorJson(const std::optional<Color>& color)
{
    const std::optional<std::string> hex = color ? color->toHex() : std::nullopt;
    return hex ? QJsonValue(QString::fromStdString(*hex)) : QJsonValue(QJsonValue::Undefined);
}

// Reads AppTheme's static state and not the application store, so the dump shows what the palette
// itself holds after a preset, an import or a reset.
QJsonObject themeJson()
{
    QJsonObject theme{{"currentPreset", QString::fromUtf8(toString(AppTheme::currentPreset()))}};
    const auto insert = [&theme](const char* name, const QJsonValue& value) {
        // Leaves out overrides that are not set, so a missing key in "theme" means there is no
        // override.
        if (!value.isUndefined())
            theme.insert(QString::fromLatin1(name), value);
    };
    insert("userTerminalBgOverride", colorJson(AppTheme::userTerminalBgOverride()));
    insert("userCPUColorOverride", colorJson(AppTheme::userCPUColorOverride()));
    insert("userRAMColorOverride", colorJson(AppTheme::userRAMColorOverride()));
    insert("userDiskColorOverride", colorJson(AppTheme::userDiskColorOverride()));
    // Tests whether the optional holds a value, not the value itself, so an override of 0 is still
    // written.
    if (const std::optional<double> opacity = AppTheme::userRingOpacityOverride())
        insert("userRingOpacityOverride", *opacity);
    return theme;
}

} // namespace

void registerSettingsOperations(ModelDriver& driver)
{
    // References to the driver and its store, not copies: the stored lambdas use them long after
    // this function has returned.
    AppState& state = driver.state;
    const ModelDriver& d = driver;
    driver.operations.insert({
        {"cycleAccentPreset",
         [&](const QJsonObject&) -> std::optional<QJsonValue> {
             state.appearance().cycleAccentPreset();
             return std::nullopt;
         }},
        {"applyRingColorPreset",
         [&](const QJsonObject& r) -> std::optional<QJsonValue> {
             const QString name = d.stringArgument(r, "preset");
             const std::optional<RingColorPreset> preset = ringColorPresetFromString(name.toStdString());
             // An unknown name throws before the store is called, so the ring colours stay as they
             // were.
             if (!preset)
                 throw DriverError{QStringLiteral("\"preset\" names no ring colour preset")};
             state.appearance().applyRingColorPreset(*preset);
             return std::nullopt;
         }},
        {"exportSettingsData",
         [&](const QJsonObject&) -> std::optional<QJsonValue> {
             // A failed export is still a result: it prints as {"result": {"error": text}}, unlike
             // a DriverError, which prints as {"error": text}. The message is looked at first, so
             // "written" and "cancelled" appear only when there is none. The save panel takes its
             // answer from the "panel" operation, which a script has to run beforehand.
             const SettingsBackup::SettingsExportResult result = state.settingsBackup().exportSettingsData();
             if (result.errorMessage)
                 return QJsonValue(QJsonObject{{"error", QString::fromStdString(*result.errorMessage)}});
             return QJsonValue(result.written ? "written" : "cancelled");
         }},
        {"importSettingsData",
         [&](const QJsonObject&) -> std::optional<QJsonValue> {
             const SettingsBackup::SettingsImportResult result = state.settingsBackup().importSettingsData();
             // success is there in each answer, and errorMessage only when the import gave one.
             // Test success, not the absence of a message.
             QJsonObject answer{{"success", result.success}};
             if (result.errorMessage)
                 answer.insert("errorMessage", QString::fromStdString(*result.errorMessage));
             return QJsonValue(answer);
         }},
        {"resetAllSettings",
         [&](const QJsonObject&) -> std::optional<QJsonValue> {
             state.settingsBackup().resetAllSettings();
             return std::nullopt;
         }},
    });
    // The state parameter goes unused because themeJson takes everything from AppTheme.
    driver.dumpExtras.push_back([](const AppState&, QJsonObject& dump) { dump.insert("theme", themeJson()); });
}

} // namespace vantile
