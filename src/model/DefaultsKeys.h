#pragma once

// Keys of the defaults store that more than one area of the store reads or
// writes, spelled as the settings have always been stored.
namespace vantile {

inline constexpr const char* kAccentPresetKey = "accentPreset";
inline constexpr const char* kDefaultShellKey = "defaultShell";
inline constexpr const char* kNoteContentKey = "noteContent";
inline constexpr const char* kNoteLastEditedKey = "noteLastEdited";
inline constexpr const char* kRingColorPresetKey = "ringColorPreset";
inline constexpr const char* kRingOpacityKey = "ringOpacity";
inline constexpr const char* kTerminalBgColorHexKey = "terminalBgColorHex";
inline constexpr const char* kTerminalFontNameKey = "terminalFontName";
inline constexpr const char* kTerminalFontSizeKey = "terminalFontSize";
inline constexpr const char* kTerminalOpacityKey = "terminalOpacity";
inline constexpr const char* kTerminalTextColorHexKey = "terminalTextColorHex";

} // namespace vantile
