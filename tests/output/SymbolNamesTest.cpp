/*
 * Checks that icon names computed at run time, from theme presets and from folder labels, appear
 * among the names SymbolIcon has registered.
 */
#include "theme/ThemePreset.h"
#include "model/QuickActionFolder.h"
#include "widgets/SymbolIcon.h"

#include <gtest/gtest.h>

namespace vantile {
namespace {

// Symbol names that the model hands the views as data, not as literals.
TEST(SymbolNames, NamesTheModelChoosesAreRegistered)
{
    const QStringList registered = SymbolIcon::registeredNames();
    for (ThemePreset preset : kAllThemePresets) {
        const QString name = QString::fromUtf8(std::string(iconName(preset)));
        EXPECT_TRUE(registered.contains(name)) << name.toStdString();
    }
    // The labels vary in case and in singular or plural, and the last is free text, so an
    // arbitrary label must also lead to a registered name.
    for (const char* label :
         {"Downloads", "documents", "Desktop", "Projects", "project", "Sites", "code", "GitHub", "Applications",
          "Movies", "video", "Music", "audio", "Pictures", "photos", "images", "Trash", "anything else"}) {
        QuickActionFolder folder;
        folder.label = label;
        const QString name = QString::fromStdString(folder.iconName());
        EXPECT_TRUE(registered.contains(name)) << label << " " << name.toStdString();
    }
}

} // namespace
} // namespace vantile
