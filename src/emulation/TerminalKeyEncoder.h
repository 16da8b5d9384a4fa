#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vantile {

// Modifier keys held with a key, as bits.
struct TerminalKeyModifiers {
    static constexpr std::uint8_t shift = 1;
    static constexpr std::uint8_t control = 2;
    static constexpr std::uint8_t option = 4;
    static constexpr std::uint8_t command = 8;

    std::uint8_t bits = 0;

    constexpr bool has(std::uint8_t flag) const { return (bits & flag) != 0; }
    bool operator==(const TerminalKeyModifiers&) const = default;
};

// The standard editing commands of a text field (a key with no text of its
// own, or what an input method asks for), each of which a terminal sends as
// bytes.
enum class EditingCommand : std::uint8_t {
    insertNewline,
    insertTab,
    insertBacktab,
    deleteBackward,
    deleteForward,
    deleteWordBackward,
    deleteWordForward,
    deleteToBeginningOfLine,
    deleteToEndOfLine,
    cancelOperation,
    moveUp,
    moveDown,
    moveRight,
    moveLeft,
    moveWordLeft,
    moveWordRight,
    moveToBeginningOfLine,
    moveToEndOfLine,
    pageUp,
    pageDown,
};

// A command's name as the replay's input events spell it ("insertNewline:").
std::string_view toString(EditingCommand command);
// The command a name stands for, its aliases included ("insertLineBreak:" is
// insertNewline); nothing for names of no command here.
std::optional<EditingCommand> editingCommandFromString(std::string_view name);

// What a key-down does: send bytes, or one of the actions without bytes.
struct TerminalKeyAction {
    enum class Kind : std::uint8_t {
        bytes,
        textInput, // let the text-input system interpret the key
        defaultHandling, // pass the key on to the platform's own handling
        ignore, // send nothing, do nothing else
    };

    Kind kind = Kind::ignore;
    std::string bytes; // with Kind::bytes only

    static TerminalKeyAction send(std::string bytes) { return {Kind::bytes, std::move(bytes)}; }
    static TerminalKeyAction ignored() { return {Kind::ignore, {}}; }

    bool operator==(const TerminalKeyAction&) const = default;
};

// Keys into the bytes a terminal sends, in the xterm conventions: cursor keys
// in normal or application mode, function keys as SS3 or CSI ... ~, and the
// modifier parameter 1 + shift + 2 * option + 4 * control. Keys are named by
// fixed virtual key codes, those of Mac keyboards (the constants below); the
// keyboard layer maps its own keys onto them. Pure and safe on any thread.
namespace TerminalKeyEncoder {

namespace KeyCode {
inline constexpr std::uint16_t returnKey = 36;
inline constexpr std::uint16_t tab = 48;
inline constexpr std::uint16_t space = 49;
inline constexpr std::uint16_t deleteKey = 51; // backspace
inline constexpr std::uint16_t escape = 53;
inline constexpr std::uint16_t keypadClear = 71;
inline constexpr std::uint16_t keypadEnter = 76;
inline constexpr std::uint16_t f1 = 122;
inline constexpr std::uint16_t f2 = 120;
inline constexpr std::uint16_t f3 = 99;
inline constexpr std::uint16_t f4 = 118;
inline constexpr std::uint16_t f5 = 96;
inline constexpr std::uint16_t f6 = 97;
inline constexpr std::uint16_t f7 = 98;
inline constexpr std::uint16_t f8 = 100;
inline constexpr std::uint16_t f9 = 101;
inline constexpr std::uint16_t f10 = 109;
inline constexpr std::uint16_t f11 = 103;
inline constexpr std::uint16_t f12 = 111;
inline constexpr std::uint16_t f13 = 105;
inline constexpr std::uint16_t f14 = 107;
inline constexpr std::uint16_t f15 = 113;
inline constexpr std::uint16_t f16 = 106;
inline constexpr std::uint16_t f17 = 64;
inline constexpr std::uint16_t f18 = 79;
inline constexpr std::uint16_t f19 = 80;
inline constexpr std::uint16_t f20 = 90;
inline constexpr std::uint16_t help = 114; // Insert on PC keyboards
inline constexpr std::uint16_t home = 115;
inline constexpr std::uint16_t pageUp = 116;
inline constexpr std::uint16_t forwardDelete = 117;
inline constexpr std::uint16_t end = 119;
inline constexpr std::uint16_t pageDown = 121;
inline constexpr std::uint16_t leftArrow = 123;
inline constexpr std::uint16_t rightArrow = 124;
inline constexpr std::uint16_t downArrow = 125;
inline constexpr std::uint16_t upArrow = 126;
} // namespace KeyCode

// 1 to 8; command adds nothing.
int modifierParameter(TerminalKeyModifiers modifiers);

// The bytes of a special key (Return, Tab, Delete, Escape, arrows, editing
// and function keys), the ignore action for keypad Clear, or nothing when the
// key is not a special key.
std::optional<TerminalKeyAction> specialKey(std::uint16_t keyCode, TerminalKeyModifiers modifiers,
                                            bool applicationCursorKeys);

// The character a control combination stands for: the first character of
// `charactersIgnoringModifiers` lower-cased when it is ASCII, else the US
// layout's character at the key's position, so that control keys work on
// layouts whose keys give other scripts.
std::optional<char> controlBaseCharacter(std::uint16_t keyCode,
                                         std::optional<std::string_view> charactersIgnoringModifiers);

// The C0 byte of control plus the character (a = 01, space = 00, ? = 7F, ...);
// nothing for a character that has none. `character` is one character as
// UTF-8.
std::optional<std::uint8_t> controlByte(std::string_view character);
std::optional<std::uint8_t> controlByte(char character);

// The bytes a terminal sends for a standard editing command.
std::string bytes(EditingCommand command, bool applicationCursorKeys);

// The private-use scalars U+F700 to U+F8FF, in which the platform reports
// function keys as event characters.
bool containsPrivateUse(std::string_view text);
std::string strippingPrivateUse(std::string_view text);

} // namespace TerminalKeyEncoder

} // namespace vantile
