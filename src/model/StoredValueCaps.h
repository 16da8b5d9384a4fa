#pragma once

#include "model/CalendarEvent.h"
#include "model/GridPreset.h"
#include "model/QuickActionFolder.h"

#include <QJsonValue>
#include <QString>

#include <cstddef>
#include <string>

namespace vantile {

class DefaultsStore;

// The caps on every stored value but the note (WidgetDataStore::kMaxNoteBytes)
// in one table. The whole settings file is read at launch and written on
// every saved setting, so each value is held to a size that keeps both fast
// with every value at its cap (bench/StoredValuesBench.cpp measures it).
// Texts are counted in UTF-8 bytes.
namespace StoredValueCaps {

// Calendar event titles, preset names, folder labels, the pane title kept
// with a recent command, the font name: a line of text shown in one row.
inline constexpr std::size_t kMaxTextBytes = 4096;
// A folder's path and the shell's path: PATH_MAX, past which the system
// cannot open the path anyway.
inline constexpr std::size_t kMaxPathBytes = 4096;
// A recent command as it is listed and run again.
inline constexpr std::size_t kMaxCommandBytes = 4096;
// Counts. Recent commands keep WidgetDataStore::kMaxRecentCommands (50).
inline constexpr std::size_t kMaxEventsPerDay = 100;
inline constexpr std::size_t kMaxCalendarEvents = 2000;
inline constexpr std::size_t kMaxPresets = 100;
inline constexpr std::size_t kMaxQuickActionFolders = 100;

// "4 KiB", for the messages that name a cap.
QString sizeText(std::size_t bytes);

// The length of the longest start of `text` of at most `maxBytes` that ends
// on a character boundary.
std::size_t wholeCharactersWithin(const std::string& text, std::size_t maxBytes);

// Cuts `text` to its cap at a character boundary; true when it did.
bool cut(std::string& text, std::size_t maxBytes);

// Events past kMaxEventsPerDay in a day, then past kMaxCalendarEvents in
// all (the earliest days kept), and titles past kMaxTextBytes cut. True when
// anything was cut.
bool capCalendarEvents(CalendarEvents& events);

// The first reason a backup's events are over a cap, or an empty string.
QString calendarEventsOverCap(const CalendarEvents& events);

// The first reason a list coming in whole (a backup, a presets file) is over
// a cap, or an empty string.
QString presetsOverCap(const std::vector<GridPreset>& presets);
QString foldersOverCap(const std::vector<QuickActionFolder>& folders);
// Presets past kMaxPresets dropped and names cut; true when anything was.
bool capPresets(std::vector<GridPreset>& presets);

// A loader's handling of a value stored over its cap (from before the caps,
// a hand edit): copies the stored value of `key` aside whole, writes
// `withinCaps` in its place (until then every saved setting would write the
// long value again) and logs one line saying what was cut and where the
// whole value is. Should the copy fail, the stored value stays as it is.
void replaceCut(DefaultsStore& defaults, const char* key, const QJsonValue& withinCaps, const std::string& what);

} // namespace StoredValueCaps

} // namespace vantile
