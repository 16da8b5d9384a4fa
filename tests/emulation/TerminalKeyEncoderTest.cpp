#include "emulation/TerminalKeyEncoder.h"

#include <gtest/gtest.h>

#include <string>

namespace vantile {
namespace {

namespace Key = TerminalKeyEncoder::KeyCode;

constexpr std::uint8_t kShift = TerminalKeyModifiers::shift;
constexpr std::uint8_t kControl = TerminalKeyModifiers::control;
constexpr std::uint8_t kOption = TerminalKeyModifiers::option;
constexpr std::uint8_t kCommand = TerminalKeyModifiers::command;

TEST(TerminalKeyEncoderTest, ModifierParameterCountsShiftOptionControl)
{
    const std::pair<std::uint8_t, int> cases[] = {
        {0, 1},
        {kShift, 2},
        {kOption, 3},
        {kShift | kOption, 4},
        {kControl, 5},
        {kShift | kControl, 6},
        {kOption | kControl, 7},
        {kShift | kOption | kControl, 8},
        {kCommand, 1},
        {kCommand | kShift | kOption | kControl, 8},
    };
    for (const auto& [bits, parameter] : cases)
        EXPECT_EQ(TerminalKeyEncoder::modifierParameter({bits}), parameter) << int(bits);
}

TEST(TerminalKeyEncoderTest, SpecialKeysGiveTheirBytes)
{
    struct Case {
        std::uint16_t key;
        std::uint8_t modifiers;
        bool application;
        const char* bytes;
    };
    const Case cases[] = {
        // Cursor keys: the mode matters only without modifiers.
        {Key::upArrow, 0, false, "\033[A"},
        {Key::upArrow, 0, true, "\033OA"},
        {Key::upArrow, kShift, false, "\033[1;2A"},
        {Key::upArrow, kShift, true, "\033[1;2A"},
        {Key::upArrow, kControl, false, "\033[1;5A"},
        {Key::downArrow, 0, true, "\033OB"},
        {Key::rightArrow, 0, false, "\033[C"},
        {Key::leftArrow, kCommand, true, "\033OD"},
        {Key::home, 0, true, "\033OH"},
        {Key::end, kShift | kControl, false, "\033[1;6F"},
        // Option alone on the horizontal arrows moves by words.
        {Key::leftArrow, kOption, false, "\033b"},
        {Key::rightArrow, kOption, true, "\033f"},
        {Key::leftArrow, kOption | kShift, false, "\033[1;4D"},
        {Key::rightArrow, kOption | kCommand, false, "\033[1;3C"},
        {Key::upArrow, kOption, false, "\033[1;3A"},
        // PF and tilde keys.
        {Key::f1, 0, false, "\033OP"},
        {Key::f1, kControl, false, "\033[1;5P"},
        {Key::f4, kShift, true, "\033[1;2S"},
        {Key::f5, 0, false, "\033[15~"},
        {Key::f5, kShift, false, "\033[15;2~"},
        {Key::f6, 0, false, "\033[17~"},
        {Key::f10, 0, false, "\033[21~"},
        {Key::f12, kOption | kControl, false, "\033[24;7~"},
        {Key::f13, 0, false, "\033[25~"},
        {Key::f16, 0, false, "\033[29~"},
        {Key::f17, 0, false, "\033[31~"},
        {Key::f20, 0, false, "\033[34~"},
        {Key::help, 0, false, "\033[2~"},
        {Key::forwardDelete, kShift, false, "\033[3;2~"},
        {Key::pageUp, 0, true, "\033[5~"},
        {Key::pageDown, kControl, false, "\033[6;5~"},
        // Return, Tab, Delete, Escape: only the named modifiers count.
        {Key::returnKey, 0, false, "\r"},
        {Key::keypadEnter, kOption, false, "\033\r"},
        {Key::returnKey, kShift | kControl, false, "\r"},
        {Key::tab, 0, false, "\t"},
        {Key::tab, kShift, false, "\033[Z"},
        {Key::tab, kShift | kOption, false, "\033\033[Z"},
        {Key::tab, kControl, false, "\t"},
        {Key::deleteKey, 0, false, "\x7f"},
        {Key::deleteKey, kControl, false, "\x08"},
        {Key::deleteKey, kControl | kOption, false, "\033\x08"},
        {Key::deleteKey, kOption, false, "\033\x7f"},
        {Key::escape, 0, false, "\033"},
        {Key::escape, kOption, false, "\033\033"},
    };
    for (const Case& c : cases) {
        const auto action = TerminalKeyEncoder::specialKey(c.key, {c.modifiers}, c.application);
        ASSERT_TRUE(action.has_value()) << c.key;
        EXPECT_EQ(*action, TerminalKeyAction::send(c.bytes)) << c.key << " modifiers " << int(c.modifiers);
    }
    EXPECT_EQ(TerminalKeyEncoder::specialKey(Key::keypadClear, {}, false), TerminalKeyAction::ignored());
    // Letters, keypad digits (82-92) and unknown codes are not special.
    for (std::uint16_t code : {0, 12, 49, 82, 83, 92, 200, 0xFFFF})
        EXPECT_EQ(TerminalKeyEncoder::specialKey(code, {kControl}, false), std::nullopt) << code;
}

TEST(TerminalKeyEncoderTest, ControlBytes)
{
    const std::pair<const char*, int> cases[] = {
        {"a", 0x01},
        {"A", 0x01},
        {"z", 0x1A},
        {"Z", 0x1A},
        {" ", 0x00},
        {"2", 0x00},
        {"@", 0x00},
        {"`", 0x00},
        {"3", 0x1B},
        {"[", 0x1B},
        {"4", 0x1C},
        {"\\", 0x1C},
        {"5", 0x1D},
        {"]", 0x1D},
        {"6", 0x1E},
        {"^", 0x1E},
        {"~", 0x1E},
        {"7", 0x1F},
        {"-", 0x1F},
        {"/", 0x1F},
        {"_", 0x1F},
        {"8", 0x7F},
        {"?", 0x7F},
        // None.
        {"1", -1},
        {"9", -1},
        {".", -1},
        {"é", -1},
        {"", -1},
        {"ab", -1},
        {"\x80", -1},
    };
    for (const auto& [character, byte] : cases) {
        const auto got = TerminalKeyEncoder::controlByte(std::string_view(character));
        EXPECT_EQ(got ? int(*got) : -1, byte) << character;
    }
}

TEST(TerminalKeyEncoderTest, ControlBaseCharacterFallsBackToTheUSLayout)
{
    struct Case {
        std::uint16_t key;
        std::optional<std::string_view> characters;
        std::optional<char> expected;
    };
    const Case cases[] = {
        {12, "Q", 'q'},
        {12, "й", 'q'}, // a Cyrillic layout
        {0, "a\u0301", 'a'}, // not an ASCII character: the key's place
        {42, std::nullopt, '\\'}, // backslash
        {49, "", ' '}, // space
        {50, std::nullopt, '`'},
        {10, std::nullopt, std::nullopt}, // no entry
        {36, "é", std::nullopt},
        {200, std::nullopt, std::nullopt},
        {300, "[", '['},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TerminalKeyEncoder::controlBaseCharacter(c.key, c.characters), c.expected) << c.key;
}

TEST(TerminalKeyEncoderTest, EditingCommands)
{
    struct Case {
        const char* command;
        bool application;
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        {"insertNewline:", false, "\r"},
        {"insertLineBreak:", false, "\r"},
        {"insertNewlineIgnoringFieldEditor:", false, "\r"},
        {"insertParagraphSeparator:", false, "\r"},
        {"insertTab:", false, "\t"},
        {"insertTabIgnoringFieldEditor:", false, "\t"},
        {"insertBacktab:", false, "\033[Z"},
        {"deleteBackward:", false, "\x7f"},
        {"deleteBackwardByDecomposingPreviousCharacter:", false, "\x7f"},
        {"deleteForward:", false, "\033[3~"},
        {"deleteWordBackward:", false, "\033\x7f"},
        {"deleteWordForward:", false, "\033d"},
        {"deleteToBeginningOfLine:", false, "\x15"},
        {"deleteToEndOfLine:", false, "\x0b"},
        {"deleteToEndOfParagraph:", false, "\x0b"},
        {"cancelOperation:", false, "\033"},
        {"moveUp:", false, "\033[A"},
        {"moveUp:", true, "\033OA"},
        {"moveDown:", true, "\033OB"},
        {"moveRight:", false, "\033[C"},
        {"moveLeft:", true, "\033OD"},
        {"moveWordLeft:", true, "\033b"},
        {"moveWordBackward:", false, "\033b"},
        {"moveWordRight:", false, "\033f"},
        {"moveWordForward:", false, "\033f"},
        {"moveToBeginningOfLine:", false, "\x01"},
        {"moveToLeftEndOfLine:", false, "\x01"},
        {"moveToBeginningOfParagraph:", false, "\x01"},
        {"moveToEndOfLine:", false, "\x05"},
        {"moveToRightEndOfLine:", false, "\x05"},
        {"moveToEndOfParagraph:", false, "\x05"},
        {"pageUp:", false, "\033[5~"},
        {"scrollPageUp:", true, "\033[5~"},
        {"pageDown:", false, "\033[6~"},
        {"scrollPageDown:", false, "\033[6~"},
        {"transpose:", false, std::nullopt},
        {"moveUp", false, std::nullopt},
        {"", false, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<EditingCommand> command = editingCommandFromString(c.command);
        EXPECT_EQ(command ? std::optional(TerminalKeyEncoder::bytes(*command, c.application)) : std::nullopt, c.bytes)
            << c.command;
    }
}

TEST(TerminalKeyEncoderTest, EditingCommandNamesRoundTrip)
{
    for (auto raw = int(EditingCommand::insertNewline); raw <= int(EditingCommand::pageDown); ++raw) {
        const auto command = EditingCommand(raw);
        EXPECT_EQ(editingCommandFromString(toString(command)), command) << raw;
    }
}

TEST(TerminalKeyEncoderTest, PrivateUseKeyCharacters)
{
    EXPECT_EQ(TerminalKeyEncoder::strippingPrivateUse("\uF700a"), "a");
    EXPECT_EQ(TerminalKeyEncoder::strippingPrivateUse("x\uF6FF\uF8FF\uF900y"), "x\uF6FF\uF900y");
    EXPECT_EQ(TerminalKeyEncoder::strippingPrivateUse("a\xE2\x28"), "a\xE2\x28");
    EXPECT_TRUE(TerminalKeyEncoder::containsPrivateUse("ab\uF704"));
    EXPECT_FALSE(TerminalKeyEncoder::containsPrivateUse("plain text é"));
    EXPECT_FALSE(TerminalKeyEncoder::containsPrivateUse("\xEF\x9C"));
}

} // namespace
} // namespace vantile
