/*
 * Turns a Qt key event into a key code, the typed text, the key's own character and the modifiers.
 * keyEventInput() looks for the code in three places in order: the special keys, the native scan
 * code where the platform gives evdev ones, and the character Qt names. The last two both end in
 * usLayoutKeyCode(), so kUSKeys alone sets the codes of printing keys.
 */
#include "platform/qt/KeyEventInput.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <array>
#include <utility>

namespace vantile {

namespace {

// The key codes of the special keys, by Qt key.
std::uint16_t specialKeyCode(int key, bool keypad)
{
    switch (key) {
    case Qt::Key_Return: return 36;
    // Away from the keypad, Enter counts as Return.
    case Qt::Key_Enter: return keypad ? 76 : 36;
    case Qt::Key_Tab:
    // Shares the code of Tab; keyEventInput() sets shift to tell the two apart.
    case Qt::Key_Backtab: return 48;
    case Qt::Key_Backspace: return 51;
    case Qt::Key_Escape: return 53;
    case Qt::Key_Clear: return keypad ? 71 : KeyEventInput::kNoKeyCode;
    case Qt::Key_Left: return 123;
    case Qt::Key_Right: return 124;
    case Qt::Key_Down: return 125;
    case Qt::Key_Up: return 126;
    case Qt::Key_Home: return 115;
    case Qt::Key_End: return 119;
    case Qt::Key_PageUp: return 116;
    case Qt::Key_PageDown: return 121;
    case Qt::Key_Insert: return 114;
    case Qt::Key_Delete: return 117;
    case Qt::Key_F1: return 122;
    case Qt::Key_F2: return 120;
    case Qt::Key_F3: return 99;
    case Qt::Key_F4: return 118;
    case Qt::Key_F5: return 96;
    case Qt::Key_F6: return 97;
    case Qt::Key_F7: return 98;
    case Qt::Key_F8: return 100;
    case Qt::Key_F9: return 101;
    case Qt::Key_F10: return 109;
    case Qt::Key_F11: return 103;
    case Qt::Key_F12: return 111;
    case Qt::Key_F13: return 105;
    case Qt::Key_F14: return 107;
    case Qt::Key_F15: return 113;
    case Qt::Key_F16: return 106;
    case Qt::Key_F17: return 64;
    case Qt::Key_F18: return 79;
    case Qt::Key_F19: return 80;
    case Qt::Key_F20: return 90;
    default: return KeyEventInput::kNoKeyCode;
    }
}

// Unshifted and shifted character of each US key, by key code.
struct USKey {
    std::uint16_t code;
    char plain;
    char shifted;
};
// The size must match the number of entries: with one too few, the array would be filled up with
// zeros and character 0 would find code 0.
constexpr std::array<USKey, 48> kUSKeys = {{
    {0, 'a', 'A'},  {1, 's', 'S'},  {2, 'd', 'D'},   {3, 'f', 'F'},  {4, 'h', 'H'},  {5, 'g', 'G'},   {6, 'z', 'Z'},
    {7, 'x', 'X'},  {8, 'c', 'C'},  {9, 'v', 'V'},   {11, 'b', 'B'}, {12, 'q', 'Q'}, {13, 'w', 'W'},  {14, 'e', 'E'},
    {15, 'r', 'R'}, {16, 'y', 'Y'}, {17, 't', 'T'},  {18, '1', '!'}, {19, '2', '@'}, {20, '3', '#'},  {21, '4', '$'},
    {22, '6', '^'}, {23, '5', '%'}, {24, '=', '+'},  {25, '9', '('}, {26, '7', '&'}, {27, '-', '_'},  {28, '8', '*'},
    {29, '0', ')'}, {30, ']', '}'}, {31, 'o', 'O'},  {32, 'u', 'U'}, {33, '[', '{'}, {34, 'i', 'I'},  {35, 'p', 'P'},
    {37, 'l', 'L'}, {38, 'j', 'J'}, {39, '\'', '"'}, {40, 'k', 'K'}, {41, ';', ':'}, {42, '\\', '|'}, {43, ',', '<'},
    {44, '/', '?'}, {45, 'n', 'N'}, {46, 'm', 'M'},  {47, '.', '>'}, {49, ' ', ' '}, {50, '`', '~'},
}};

// evdev scan codes of the same keys (linux/input-event-codes.h).
constexpr std::array<std::pair<std::uint32_t, char>, 48> kEvdevKeys = {{
    {2, '1'},  {3, '2'},  {4, '3'},  {5, '4'},  {6, '5'},   {7, '6'},  {8, '7'},   {9, '8'},  {10, '9'}, {11, '0'},
    {12, '-'}, {13, '='}, {16, 'q'}, {17, 'w'}, {18, 'e'},  {19, 'r'}, {20, 't'},  {21, 'y'}, {22, 'u'}, {23, 'i'},
    {24, 'o'}, {25, 'p'}, {26, '['}, {27, ']'}, {30, 'a'},  {31, 's'}, {32, 'd'},  {33, 'f'}, {34, 'g'}, {35, 'h'},
    {36, 'j'}, {37, 'k'}, {38, 'l'}, {39, ';'}, {40, '\''}, {41, '`'}, {43, '\\'}, {44, 'z'}, {45, 'x'}, {46, 'c'},
    {47, 'v'}, {48, 'b'}, {49, 'n'}, {50, 'm'}, {51, ','},  {52, '.'}, {53, '/'},  {57, ' '},
}};

bool platformGivesEvdevScanCodes()
{
    // Worked out once and kept. The name is empty before the QGuiApplication exists, so a first
    // call made that early would fix the answer at false.
    static const bool gives = [] {
        const QString name = QGuiApplication::platformName();
        return name == QLatin1String("xcb") || name.startsWith(QLatin1String("wayland"));
    }();
    return gives;
}

// The key's own character: letters from the key with Shift applied, other
// printable keys as Qt names them (it names shifted symbols as such).
QString ownCharacter(const QKeyEvent& event)
{
    const int key = event.key();
    const bool shift = event.modifiers().testFlag(Qt::ShiftModifier);
    // Qt's letter keys have the values of the ASCII capitals: Key_A is 65, which stays "A" with
    // Shift and becomes 97, "a", without it.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(shift ? key : key - Qt::Key_A + 'a'));
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return QString(QChar(key));
    // Below 0x01000000 a key's value is its Unicode code point; from there on come Qt's special
    // keys, which have no character. Qt names letters by their capital, so key 0xC4 becomes U+00E4
    // without Shift.
    if (key > Qt::Key_AsciiTilde && key < 0x01000000 && QChar::isPrint(char32_t(key))) {
        const QString text = QString::fromUcs4(reinterpret_cast<const char32_t*>(&key), 1);
        return shift ? text : text.toLower();
    }
    return {};
}

} // namespace

std::uint16_t usLayoutKeyCode(char32_t character)
{
    // Either character of a key matches, so '1' and '!' both give 18.
    for (const USKey& key : kUSKeys)
        if (char32_t(static_cast<unsigned char>(key.plain)) == character
            || char32_t(static_cast<unsigned char>(key.shifted)) == character)
            return key.code;
    return KeyEventInput::kNoKeyCode;
}

std::uint16_t keyCodeForEvdevScanCode(std::uint32_t scanCode)
{
    // The character links the two tables: scan code 16 is 'q', and kUSKeys gives 'q' the code 12.
    for (const auto& [code, character] : kEvdevKeys)
        if (code == scanCode)
            return usLayoutKeyCode(char32_t(static_cast<unsigned char>(character)));
    return KeyEventInput::kNoKeyCode;
}

KeyEventInput keyEventInput(const QKeyEvent& event)
{
    KeyEventInput input;
    const Qt::KeyboardModifiers flags = event.modifiers();
    input.isKeypad = flags.testFlag(Qt::KeypadModifier);
    input.modifiers = modifierKeys(flags);
    input.characters = event.text();
    const int key = event.key();
    // Set whether or not the event carries the Shift flag, since the key code alone would read as
    // a plain Tab.
    if (key == Qt::Key_Backtab)
        input.modifiers.shift = true;

    input.keyCode = specialKeyCode(key, input.isKeypad);
    // Keypad digits and operators keep kNoKeyCode. Looked up by character, a keypad 1 would pass
    // for the 1 of the main row, code 18.
    if (input.keyCode == KeyEventInput::kNoKeyCode && !input.isKeypad) {
        const quint32 scan = event.nativeScanCode();
        // The native code is 8 above the evdev one, and the test keeps the unsigned subtraction
        // from wrapping when there is no usable code. A native 24 becomes 16 and so code 12,
        // whatever letter the layout types there.
        if (scan > 8 && platformGivesEvdevScanCodes())
            input.keyCode = keyCodeForEvdevScanCode(scan - 8);
        // Reached on other platforms and for scan codes outside the table. Here the code follows
        // the layout's character rather than the key's place.
        if (input.keyCode == KeyEventInput::kNoKeyCode && key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
            input.keyCode = usLayoutKeyCode(
                char32_t(key >= Qt::Key_A && key <= Qt::Key_Z ? key - Qt::Key_A + 'a' : key));
    }

    // Ctrl turns the text into a control character: the key's own character
    // is needed beside it. Printable text is already that character.
    const QString& text = input.characters;
    // Only the first unit is tested; DEL (0x7F) counts as a control character like those below
    // 0x20.
    const bool printable = !text.isEmpty() && text.at(0).unicode() >= 0x20 && text.at(0).unicode() != 0x7F;
    // For Ctrl+C the text is 0x03, and ownCharacter() supplies "c". Control is tested as well
    // because some Ctrl combinations may still carry printable text. Keys that type nothing also
    // go to ownCharacter(), which may give an empty string.
    input.charactersIgnoringModifiers = printable && !input.modifiers.control ? text : ownCharacter(event);
    return input;
}

} // namespace vantile
