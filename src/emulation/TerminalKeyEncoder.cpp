/*
 * Turns key presses and editing commands into the bytes a terminal program reads, and maps editing
 * commands to and from text names. A key press is looked up by key code and modifiers, and a key
 * with no sequence of its own gives no value. A Control combination takes two steps: one picks a
 * base character from the typed text or the key's US position, the other turns that character into
 * a control byte. Nothing is remembered between calls: the cursor key mode is passed in, and the
 * tables are compile-time constants.
 */
#include "emulation/TerminalKeyEncoder.h"

#include "platform/Unicode.h"

#include <array>
#include <utility>

namespace vantile::TerminalKeyEncoder {

namespace {

constexpr char kEsc = 0x1B;

// The character of each key on a US keyboard; 0 where a key has none.
constexpr std::array<char, 51> kUSLayoutCharacters = [] {
    // Zero-filled, so the codes not listed below (10, 36 and 48) read as "no character".
    std::array<char, 51> table{};
    const std::pair<int, char> entries[] = {
        {0, 'a'},   {1, 's'},  {2, 'd'},  {3, 'f'},  {4, 'h'},  {5, 'g'},  {6, 'z'},  {7, 'x'},   {8, 'c'},  {9, 'v'},
        {11, 'b'},  {12, 'q'}, {13, 'w'}, {14, 'e'}, {15, 'r'}, {16, 'y'}, {17, 't'}, {18, '1'},  {19, '2'}, {20, '3'},
        {21, '4'},  {22, '6'}, {23, '5'}, {24, '='}, {25, '9'}, {26, '7'}, {27, '-'}, {28, '8'},  {29, '0'}, {30, ']'},
        {31, 'o'},  {32, 'u'}, {33, '['}, {34, 'i'}, {35, 'p'}, {37, 'l'}, {38, 'j'}, {39, '\''}, {40, 'k'}, {41, ';'},
        {42, '\\'}, {43, ','}, {44, '/'}, {45, 'n'}, {46, 'm'}, {47, '.'}, {49, ' '}, {50, '`'},
    };
    // Runs at compile time, so a code of 51 or more stops the build instead of writing past the
    // table.
    for (const auto& [code, character] : entries)
        table[static_cast<std::size_t>(code)] = character;
    return table;
}();

// Application mode changes only the unmodified form: Up is ESC [ A or ESC O A, but Shift+Up is ESC
// [ 1 ; 2 A in both modes.
std::string cursorKey(char final, int parameter, bool applicationCursorKeys)
{
    if (parameter == 1)
        return {kEsc, applicationCursorKeys ? 'O' : '[', final};
    return std::string("\033[1;") + std::to_string(parameter) + final;
}

// Differs from cursorKey in that the unmodified form is ESC O whatever the mode: F1 is ESC O P,
// and Control+F1 is ESC [ 1 ; 5 P.
std::string pfKey(char final, int parameter)
{
    if (parameter == 1)
        return {kEsc, 'O', final};
    return std::string("\033[1;") + std::to_string(parameter) + final;
}

// Keys told apart by a number before a closing "~": forward delete is ESC [ 3 ~, and with Control
// ESC [ 3 ; 5 ~.
std::string tildeKey(int number, int parameter)
{
    std::string out = "\033[" + std::to_string(number);
    // A parameter of 1 means no modifiers and is left out, so plain keys keep their short form.
    if (parameter != 1)
        out += ';' + std::to_string(parameter);
    out += '~';
    return out;
}

// Looks at Option alone. Callers whose bytes also depend on Shift or Control choose them first,
// and the ESC goes in front of the result.
std::string withOption(TerminalKeyModifiers modifiers, std::string bytes)
{
    if (modifiers.has(TerminalKeyModifiers::option))
        bytes.insert(bytes.begin(), kEsc);
    return bytes;
}

} // namespace

// One plus a weight for each modifier held, so the result runs from 1 to 8: Shift+Control is 1 + 1
// + 4 = 6. Other modifier bits do not count.
int modifierParameter(TerminalKeyModifiers modifiers)
{
    int parameter = 1;
    if (modifiers.has(TerminalKeyModifiers::shift))
        parameter += 1;
    if (modifiers.has(TerminalKeyModifiers::option))
        parameter += 2;
    if (modifiers.has(TerminalKeyModifiers::control))
        parameter += 4;
    return parameter;
}

// No value means the key has no sequence here and the caller has to handle it otherwise; an
// ignored action is a real answer and must not be taken for that.
std::optional<TerminalKeyAction> specialKey(std::uint16_t keyCode, TerminalKeyModifiers modifiers,
                                            bool applicationCursorKeys)
{
    const int p = modifierParameter(modifiers);
    // Compares all the bits, so Option with any other modifier fails the test: Option+Left sends
    // ESC b, but Option+Shift+Left sends ESC [ 1 ; 4 D.
    const bool onlyOption = modifiers.bits == TerminalKeyModifiers::option;
    auto send = [](std::string bytes) { return std::optional(TerminalKeyAction::send(std::move(bytes))); };
    switch (keyCode) {
    case KeyCode::returnKey:
    case KeyCode::keypadEnter: return send(withOption(modifiers, "\r"));
    // Shift selects the back-tab sequence before Option adds its ESC, so Option+Shift+Tab gives
    // ESC ESC [ Z.
    case KeyCode::tab: return send(withOption(modifiers, modifiers.has(TerminalKeyModifiers::shift) ? "\033[Z" : "\t"));
    case KeyCode::deleteKey:
        // Control swaps DEL (0x7F) for backspace (0x08); with Option alone the result is ESC 0x7F,
        // the same as the deleteWordBackward command.
        return send(withOption(modifiers, modifiers.has(TerminalKeyModifiers::control) ? "\x08" : "\x7f"));
    case KeyCode::escape: return send(withOption(modifiers, "\x1b"));
    case KeyCode::keypadClear: return TerminalKeyAction::ignored();
    case KeyCode::leftArrow: return send(onlyOption ? "\033b" : cursorKey('D', p, applicationCursorKeys));
    case KeyCode::rightArrow: return send(onlyOption ? "\033f" : cursorKey('C', p, applicationCursorKeys));
    case KeyCode::upArrow: return send(cursorKey('A', p, applicationCursorKeys));
    case KeyCode::downArrow: return send(cursorKey('B', p, applicationCursorKeys));
    case KeyCode::home: return send(cursorKey('H', p, applicationCursorKeys));
    case KeyCode::end: return send(cursorKey('F', p, applicationCursorKeys));
    // Help takes number 2, which xterm uses for Insert.
    case KeyCode::help: return send(tildeKey(2, p));
    case KeyCode::forwardDelete: return send(tildeKey(3, p));
    case KeyCode::pageUp: return send(tildeKey(5, p));
    case KeyCode::pageDown: return send(tildeKey(6, p));
    case KeyCode::f1: return send(pfKey('P', p));
    case KeyCode::f2: return send(pfKey('Q', p));
    case KeyCode::f3: return send(pfKey('R', p));
    case KeyCode::f4: return send(pfKey('S', p));
    // From here the numbers have gaps (16, 22, 27 and 30 are skipped), so they cannot be computed
    // from the function key's number.
    case KeyCode::f5: return send(tildeKey(15, p));
    case KeyCode::f6: return send(tildeKey(17, p));
    case KeyCode::f7: return send(tildeKey(18, p));
    case KeyCode::f8: return send(tildeKey(19, p));
    case KeyCode::f9: return send(tildeKey(20, p));
    case KeyCode::f10: return send(tildeKey(21, p));
    case KeyCode::f11: return send(tildeKey(23, p));
    case KeyCode::f12: return send(tildeKey(24, p));
    case KeyCode::f13: return send(tildeKey(25, p));
    case KeyCode::f14: return send(tildeKey(26, p));
    case KeyCode::f15: return send(tildeKey(28, p));
    case KeyCode::f16: return send(tildeKey(29, p));
    case KeyCode::f17: return send(tildeKey(31, p));
    case KeyCode::f18: return send(tildeKey(32, p));
    case KeyCode::f19: return send(tildeKey(33, p));
    case KeyCode::f20: return send(tildeKey(34, p));
    default: return std::nullopt;
    }
}

// Prefers the character the layout gives and falls back to the key's US position, so a Control
// shortcut still works on a layout without Latin letters: key code 8 with Cyrillic text gives 'c'.
std::optional<char> controlBaseCharacter(std::uint16_t keyCode,
                                         std::optional<std::string_view> charactersIgnoringModifiers)
{
    if (charactersIgnoringModifiers && !charactersIgnoringModifiers->empty()) {
        const std::string_view text = *charactersIgnoringModifiers;
        const auto first = static_cast<unsigned char>(text[0]);
        // An ASCII byte followed by a combining mark is not an ASCII character.
        if (first < 0x80 && Unicode::nextGraphemeBoundary(text, 0) == 1)
            return first >= 'A' && first <= 'Z' ? static_cast<char>(first - 'A' + 'a') : static_cast<char>(first);
    }
    // The size test guards the index, and the zero test rejects the gaps in the table.
    if (keyCode < kUSLayoutCharacters.size() && kUSLayoutCharacters[keyCode] != 0)
        return kUSLayoutCharacters[keyCode];
    return std::nullopt;
}

// 0x00 is a valid result (Control+Space), so callers must test whether there is a value, not
// whether it is nonzero.
std::optional<std::uint8_t> controlByte(char character)
{
    // Plain char may be signed; without the cast, bytes from 0x80 up could be negative and pass
    // the ASCII test.
    const auto c = static_cast<unsigned char>(character);
    if (c >= 0x80)
        return std::nullopt;
    const unsigned char lower = c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
    // Letters count from 1, in either case: 'c' and 'C' both give 3.
    if (lower >= 'a' && lower <= 'z')
        return static_cast<std::uint8_t>(lower - 'a' + 1);
    // Keeping only the low five bits would suit '[' (0x5B gives 0x1B) but not the digits, '-', '/'
    // or '?', so each is spelled out. '2' to '8' run through 0x00, 0x1B to 0x1F and 0x7F; '0', '1'
    // and '9' have no control byte.
    switch (lower) {
    case ' ':
    case '2':
    case '@':
    case '`': return 0x00;
    case '3':
    case '[': return 0x1B;
    case '4':
    case '\\': return 0x1C;
    case '5':
    case ']': return 0x1D;
    case '6':
    case '^':
    case '~': return 0x1E;
    case '7':
    case '-':
    case '/':
    case '_': return 0x1F;
    case '8':
    case '?': return 0x7F;
    default: return std::nullopt;
    }
}

std::optional<std::uint8_t> controlByte(std::string_view character)
{
    // The size is in bytes, so an empty text and a character of several UTF-8 bytes both give
    // nothing.
    if (character.size() != 1)
        return std::nullopt;
    return controlByte(character[0]);
}

// Commands carry no modifiers, so the four plain cursor moves are the only ones that depend on the
// mode; the rest are fixed bytes.
std::string bytes(EditingCommand command, bool applicationCursorKeys)
{
    // Cursor moves depend on the mode.
    const auto move = [applicationCursorKeys](char final) { return cursorKey(final, 1, applicationCursorKeys); };
    using C = EditingCommand;
    switch (command) {
    case C::insertNewline: return "\r";
    case C::insertTab: return "\t";
    case C::insertBacktab: return "\033[Z";
    case C::deleteBackward: return "\x7f";
    case C::deleteForward: return "\033[3~";
    case C::deleteWordBackward: return "\033\x7f";
    case C::deleteWordForward: return "\033d";
    case C::deleteToBeginningOfLine: return "\x15";
    case C::deleteToEndOfLine: return "\x0b";
    case C::cancelOperation: return "\033";
    case C::moveUp: return move('A');
    case C::moveDown: return move('B');
    case C::moveRight: return move('C');
    case C::moveLeft: return move('D');
    case C::moveWordLeft: return "\033b";
    case C::moveWordRight: return "\033f";
    // Line moves send Control-A and Control-E, the Emacs-style line editing keys, unlike the Home
    // and End keys in specialKey, which send cursor sequences.
    case C::moveToBeginningOfLine: return "\x01";
    case C::moveToEndOfLine: return "\x05";
    case C::pageUp: return "\033[5~";
    case C::pageDown: return "\033[6~";
    }
    // Reached only by a value that matches no case; the result is then empty.
    return {};
}

namespace {

bool isPrivateUseKey(char32_t scalar)
{
    // The range AppKit uses for function keys. Unicode's private use area starts lower, at U+E000,
    // so icon glyphs below U+F700 are not matched.
    return scalar >= 0xF700 && scalar <= 0xF8FF;
}

} // namespace

bool containsPrivateUse(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const Unicode::DecodedScalar decoded = Unicode::decodeUtf8(text, i);
        if (isPrivateUseKey(decoded.scalar))
            return true;
        // The walk ends only if the decoded length is at least 1, for malformed bytes too.
        i += decoded.length;
    }
    return false;
}

std::string strippingPrivateUse(std::string_view text)
{
    std::string out;
    // Characters are only dropped, so the input size is enough for the whole result.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Unicode::DecodedScalar decoded = Unicode::decodeUtf8(text, i);
        // Everything else is kept byte for byte, broken UTF-8 included.
        if (!isPrivateUseKey(decoded.scalar))
            out.append(text.substr(i, decoded.length));
        i += decoded.length;
    }
    return out;
}

} // namespace vantile::TerminalKeyEncoder

namespace vantile {

namespace {

// Names are string literals, so views of them stay valid for the life of the program.
struct EditingCommandName {
    std::string_view name;
    EditingCommand command;
};

// The first name of each command is its own; the others are aliases.
constexpr EditingCommandName kEditingCommandNames[] = {
    {"insertNewline:", EditingCommand::insertNewline},
    {"insertLineBreak:", EditingCommand::insertNewline},
    {"insertNewlineIgnoringFieldEditor:", EditingCommand::insertNewline},
    {"insertParagraphSeparator:", EditingCommand::insertNewline},
    {"insertTab:", EditingCommand::insertTab},
    {"insertTabIgnoringFieldEditor:", EditingCommand::insertTab},
    {"insertBacktab:", EditingCommand::insertBacktab},
    {"deleteBackward:", EditingCommand::deleteBackward},
    {"deleteBackwardByDecomposingPreviousCharacter:", EditingCommand::deleteBackward},
    {"deleteForward:", EditingCommand::deleteForward},
    {"deleteWordBackward:", EditingCommand::deleteWordBackward},
    {"deleteWordForward:", EditingCommand::deleteWordForward},
    {"deleteToBeginningOfLine:", EditingCommand::deleteToBeginningOfLine},
    {"deleteToEndOfLine:", EditingCommand::deleteToEndOfLine},
    {"deleteToEndOfParagraph:", EditingCommand::deleteToEndOfLine},
    {"cancelOperation:", EditingCommand::cancelOperation},
    {"moveUp:", EditingCommand::moveUp},
    {"moveDown:", EditingCommand::moveDown},
    {"moveRight:", EditingCommand::moveRight},
    {"moveLeft:", EditingCommand::moveLeft},
    {"moveWordLeft:", EditingCommand::moveWordLeft},
    {"moveWordBackward:", EditingCommand::moveWordLeft},
    {"moveWordRight:", EditingCommand::moveWordRight},
    {"moveWordForward:", EditingCommand::moveWordRight},
    {"moveToBeginningOfLine:", EditingCommand::moveToBeginningOfLine},
    {"moveToLeftEndOfLine:", EditingCommand::moveToBeginningOfLine},
    {"moveToBeginningOfParagraph:", EditingCommand::moveToBeginningOfLine},
    {"moveToEndOfLine:", EditingCommand::moveToEndOfLine},
    {"moveToRightEndOfLine:", EditingCommand::moveToEndOfLine},
    {"moveToEndOfParagraph:", EditingCommand::moveToEndOfLine},
    {"pageUp:", EditingCommand::pageUp},
    {"scrollPageUp:", EditingCommand::pageUp},
    {"pageDown:", EditingCommand::pageDown},
    {"scrollPageDown:", EditingCommand::pageDown},
};

} // namespace

// Takes the first match, so the table's order matters: "moveWordBackward:" is read as moveWordLeft
// but written back as "moveWordLeft:". A command missing from the table gives an empty name.
std::string_view toString(EditingCommand command)
{
    for (const EditingCommandName& entry : kEditingCommandNames) {
        if (entry.command == command)
            return entry.name;
    }
    return {};
}

// Accepts aliases as well, but the match is exact, case and final colon included: "moveUp" without
// its colon gives nothing.
std::optional<EditingCommand> editingCommandFromString(std::string_view name)
{
    for (const EditingCommandName& entry : kEditingCommandNames) {
        if (entry.name == name)
            return entry.command;
    }
    return std::nullopt;
}

} // namespace vantile
