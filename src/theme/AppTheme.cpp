/*
 * Chooses interface colours by appearance and contrast, and holds the process-wide settings behind
 * that choice. The light flag and the preset are atomics, and the user's overrides share one
 * mutex, so threads can read them while another writes. Colours are worked out on each call and
 * not cached. A setter notifies nobody: it changes only what later calls return, and repainting is
 * up to the caller.
 */
#include "theme/AppTheme.h"

#include "platform/AccessibilityEnvironment.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace vantile {

namespace {

// Relaxed ordering is enough for these two: each value stands alone and no other data is published
// through it.
std::atomic<bool> g_lightMode{false};
std::atomic<ThemePreset> g_currentPreset{ThemePreset::green};

// The overrides change only when a setting does and are read once per
// rendering, so one lock for all of them is plenty.
struct Overrides {
    std::mutex lock;
    std::optional<Color> terminalBg;
    std::optional<Color> cpu;
    std::optional<Color> ram;
    std::optional<Color> disk;
    std::optional<double> ringOpacity;
};

Overrides& overrides()
{
    // Built on first use, with initialization that C++ makes thread-safe, so no start-up order has
    // to be kept.
    static Overrides instance;
    return instance;
}

// The member pointer selects the field. The result is copied while the lock is held, so the caller
// owns its value and a later write cannot change it.
template <typename T> std::optional<T> readOverride(std::optional<T> Overrides::*member)
{
    auto& o = overrides();
    std::lock_guard guard(o.lock);
    return o.*member;
}

// Here T is the whole optional, unlike in readOverride, so writing an empty one clears the
// override.
template <typename T> void writeOverride(T Overrides::*member, T value)
{
    auto& o = overrides();
    std::lock_guard guard(o.lock);
    o.*member = std::move(value);
}

bool contrastIncreased()
{
    return AccessibilityEnvironment::shared().colorSchemeContrast() == ColorSchemeContrast::Increased;
}

// The high-contrast pair comes first, and light precedes dark in both pairs. All four are of the
// same type, so the compiler will not notice swapped arguments.
Color pick(Color highLight, Color highDark, Color light, Color dark)
{
    const bool increased = contrastIncreased();
    const bool lightMode = AppTheme::isLightMode();
    if (increased)
        return lightMode ? highLight : highDark;
    return lightMode ? light : dark;
}

} // namespace

bool AppTheme::isLightMode()
{
    return g_lightMode.load(std::memory_order_relaxed);
}

void AppTheme::setLightMode(bool light)
{
    g_lightMode.store(light, std::memory_order_relaxed);
}

Color AppTheme::border()
{
    return pick(highContrastLightBorder, highContrastDarkBorder, lightBorder, darkBorder);
}

Color AppTheme::textSecondary()
{
    return pick(highContrastLightTextSec, highContrastDarkTextSec, lightTextSecondary, darkTextSecondary);
}

Color AppTheme::textMuted()
{
    return pick(highContrastLightTextMuted, highContrastDarkTextMuted, lightTextMuted, darkTextMuted);
}

Color AppTheme::windowBackground()
{
    // This colour and the two below have no high-contrast member, so increased contrast leaves
    // them unchanged.
    return isLightMode() ? lightBackground : darkBackground;
}

Color AppTheme::cardBackground()
{
    return isLightMode() ? lightCardBackground : darkCardBackground;
}

Color AppTheme::textPrimary()
{
    return isLightMode() ? lightTextPrimary : darkTextPrimary;
}

Color AppTheme::terminalBackground()
{
    // Tested and used from one copy; reading twice could find the override cleared in between.
    if (const auto user = userTerminalBgOverride())
        return *user;
    return isLightMode() ? lightTerminalBg : darkTerminalBg;
}

Color AppTheme::terminalTextColor(std::string_view hex)
{
    const Color text = Color::fromHex(hex);
    // Only exact white is open to replacement; any other chosen colour is kept, even if it is hard
    // to read on the background.
    if (!(text == Color::white()))
        return text;
    // Relative luminance, near enough for telling a light background.
    const Color bg = terminalBackground();
    // With channels from 0 to 1, the light terminal background (232, 232, 237) gives about 0.91
    // and takes the dark text, while (20, 21, 23) gives about 0.08 and keeps white. The user's own
    // background is judged as well, so a pale one gets dark text in dark mode too.
    const float luminance = 0.2126f * bg.red + 0.7152f * bg.green + 0.0722f * bg.blue;
    return luminance > 0.5f ? lightTextPrimary : text;
}

ThemePreset AppTheme::currentPreset()
{
    return g_currentPreset.load(std::memory_order_relaxed);
}

void AppTheme::setCurrentPreset(ThemePreset preset)
{
    g_currentPreset.store(preset, std::memory_order_relaxed);
}

std::optional<Color> AppTheme::userTerminalBgOverride()
{
    return readOverride(&Overrides::terminalBg);
}

void AppTheme::setUserTerminalBgOverride(std::optional<Color> color)
{
    writeOverride(&Overrides::terminalBg, color);
}

std::optional<Color> AppTheme::userCPUColorOverride()
{
    // An empty result means the user has set no colour; picking a fallback is left to the caller,
    // unlike in terminalBackground. The other override getters work the same way.
    return readOverride(&Overrides::cpu);
}

void AppTheme::setUserCPUColorOverride(std::optional<Color> color)
{
    writeOverride(&Overrides::cpu, color);
}

std::optional<Color> AppTheme::userRAMColorOverride()
{
    return readOverride(&Overrides::ram);
}

void AppTheme::setUserRAMColorOverride(std::optional<Color> color)
{
    writeOverride(&Overrides::ram, color);
}

std::optional<Color> AppTheme::userDiskColorOverride()
{
    return readOverride(&Overrides::disk);
}

void AppTheme::setUserDiskColorOverride(std::optional<Color> color)
{
    writeOverride(&Overrides::disk, color);
}

std::optional<double> AppTheme::userRingOpacityOverride()
{
    return readOverride(&Overrides::ringOpacity);
}

void AppTheme::setUserRingOpacityOverride(std::optional<double> opacity)
{
    // The value is stored as given, with no range check.
    writeOverride(&Overrides::ringOpacity, opacity);
}

} // namespace vantile
