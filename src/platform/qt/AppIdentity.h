#pragma once

#include <QString>

namespace vantile {

// The program's fixed identity: the folder name of its defaults, caches and
// data ("com.keldrin.vantile"), its display name and its desktop file name.
// Called once, right after the application object exists.
void configureApplicationIdentity();

inline constexpr const char* kBundleIdentifier = "com.keldrin.vantile";

namespace Paths {
// $XDG_CONFIG_HOME/com.keldrin.vantile (default ~/.config/…)
QString configDirectory();
// $XDG_CACHE_HOME/com.keldrin.vantile (default ~/.cache/…)
QString cacheDirectory();
// $XDG_DATA_HOME/com.keldrin.vantile (default ~/.local/share/…)
QString applicationSupportDirectory();
// $XDG_STATE_HOME/com.keldrin.vantile/logs (default ~/.local/state/…)
QString logsDirectory();
// Creates the folder and any missing parents with mode 0700 and sets the
// folder itself to 0700; false on failure.
bool ensurePrivateDirectory(const QString& path);
// Sets each of our folders above that exists with a looser mode to 0700, as
// older versions may have left them. A link or a folder of another owner is
// left alone. Run once at launch, before any file in them is opened.
void tightenPrivateDirectories();
} // namespace Paths

} // namespace vantile
