/*
 * Turns one key with its modifiers into the forms other code needs: JSON, menu glyphs, an id for
 * comparison and Qt modifier flags. fromJson checks the form alone and leaves the rule to fault(),
 * so a parsed binding may still be one that fault() refuses; displayString and normalizedID
 * therefore cope with a key of several characters or none. The raw names from toString serve both
 * the JSON and the id, so renaming one makes stored bindings unreadable. ShortcutConfig starts its
 * actions from the default bindings at the end.
 */
#include "model/ShortcutBinding.h"

#include "platform/Unicode.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <array>

namespace vantile {

namespace {

using M = ShortcutModifier;

// Upper-cases the whole key as text; arrows and punctuation stay as they are.
std::string upperCased(const std::string& key)
{
    // A key may hold several characters, so the text is mapped as a whole. The result can be
    // longer than the input: "ß" becomes "SS".
    return QString::fromStdString(key).toUpper().toStdString();
}

bool isArrow(char32_t ch)
{
    // The four code points in a row are left, up, right and down.
    return ch >= 0x2190 && ch <= 0x2193;
}

// The keys a binding names by a control character: Return, Tab, Escape.
bool isNamedControlKey(char32_t ch)
{
    return ch == '\r' || ch == '\t' || ch == 0x1b;
}

// A character a menu can show as a key of its own: no control, format (the
// bidi controls among them), private-use or unassigned character, no line
// or paragraph separator, no blank but the space, no mark that would join
// the glyph before it.
bool isPrintableKey(char32_t ch)
{
    using C = Unicode::GeneralCategory;
    switch (Unicode::generalCategory(ch)) {
    case C::Cc:
    case C::Cf:
    case C::Cs:
    case C::Co:
    case C::Cn:
    case C::Zl:
    case C::Zp:
    case C::Mn:
    case C::Mc:
    case C::Me: return false;
    case C::Zs: return ch == ' ';
    default: return true;
    }
}

} // namespace

// The checks run from the key to the modifiers and stop at the first fault, so a binding with
// several faults reports one. An empty key with a repeated modifier gives notOneKey.
std::optional<ShortcutBinding::Fault> ShortcutBinding::fault() const
{
    // One character is at most four bytes: a longer key is refused unread.
    if (key.empty() || key.size() > 4)
        return Fault::notOneKey;
    // A negative result counts as an unprintable key. Otherwise the length must cover the whole
    // key: for "ab", a length of 1 against 2 bytes gives notOneKey.
    const int length = Unicode::scanUtf8(reinterpret_cast<const unsigned char*>(key.data()), key.size());
    if (length < 0)
        return Fault::unprintableKey;
    if (std::size_t(length) != key.size())
        return Fault::notOneKey;
    const char32_t ch = Unicode::decodeUtf8(key, 0).scalar;
    // Return, Tab and Escape are control characters that isPrintableKey refuses, so they need
    // their own test. A line feed is not among them and is refused here, although displayString
    // has a glyph for it.
    if (!isNamedControlKey(ch) && !isArrow(ch) && !isPrintableKey(ch))
        return Fault::unprintableKey;
    // Indexed by the enumerator's value, 0 to 3. A new modifier must also go into
    // kAllShortcutModifiers, or its index would run past the end.
    std::array<bool, kAllShortcutModifiers.size()> seen{};
    // Stays true for an empty list and for Shift alone; one other modifier clears it for good. An
    // arrow with no modifiers is therefore still refused, while Shift with an arrow passes.
    bool shiftAtMost = true;
    for (const ShortcutModifier modifier : modifiers) {
        bool& held = seen[std::size_t(modifier)];
        if (held)
            return Fault::repeatedModifier;
        held = true;
        shiftAtMost = shiftAtMost && modifier == ShortcutModifier::shift;
    }
    // Without Super, Ctrl or Alt the press is the pane's: Shift+A types "A"
    // and Shift+Tab is Backtab. Only an arrow, which types no text, stands
    // with Shift alone.
    if (shiftAtMost && (modifiers.empty() || !isArrow(ch)))
        return Fault::typingModifiers;
    return std::nullopt;
}

std::string_view ShortcutBinding::faultText(Fault fault)
{
    // There is no default label, so a compiler can warn when a new fault has no text. The empty
    // return after the switch covers a value outside the enum.
    switch (fault) {
    case Fault::notOneKey: return "needs exactly one key: a printable character, Return, Tab, Escape or an arrow.";
    case Fault::unprintableKey:
        return "has a key that is neither a printable character nor Return, Tab, Escape or an arrow.";
    case Fault::repeatedModifier: return "lists a modifier more than once.";
    case Fault::typingModifiers:
        return "needs Super, Ctrl or Alt (\u201Ccommand\u201D, \u201Ccontrol\u201D or \u201Coption\u201D); "
               "Shift alone goes only with an arrow.";
    }
    return {};
}

std::string_view toString(ShortcutModifier modifier)
{
    switch (modifier) {
    case M::command: return "command";
    case M::shift: return "shift";
    case M::option: return "option";
    case M::control: return "control";
    }
    return {};
}

std::optional<ShortcutModifier> shortcutModifierFromString(std::string_view raw)
{
    // Searching through toString keeps reading and writing on one spelling: a name changed there
    // changes here too.
    for (ShortcutModifier modifier : kAllShortcutModifiers)
        if (toString(modifier) == raw)
            return modifier;
    return std::nullopt;
}

std::string_view glyph(ShortcutModifier modifier)
{
    switch (modifier) {
    case M::command: return "\u2318";
    case M::shift: return "\u21E7";
    case M::option: return "\u2325";
    case M::control: return "\u2303";
    }
    return {};
}

ModifierKey modifierKey(ShortcutModifier modifier)
{
    switch (modifier) {
    case M::command: return ModifierKey::command;
    case M::shift: return ModifierKey::shift;
    case M::option: return ModifierKey::option;
    case M::control: return ModifierKey::control;
    }
    return ModifierKey::command;
}

// Works for bindings that fault() refuses as well: a repeated modifier shows its glyph twice, and
// a key of several characters is shown whole.
std::string ShortcutBinding::displayString() const
{
    // The glyphs are each one three-byte UTF-8 sequence in the same block, so
    // byte order is code point order.
    std::vector<std::string_view> glyphs;
    glyphs.reserve(modifiers.size());
    for (ShortcutModifier modifier : modifiers)
        glyphs.push_back(glyph(modifier));
    // Makes the text independent of the stored order: command, shift and "c" gives "⇧⌘C", since
    // U+21E7 sorts before U+2318.
    std::sort(glyphs.begin(), glyphs.end());
    std::string out;
    for (std::string_view g : glyphs)
        out += g;
    if (key == "\r" || key == "\n")
        out += "\u21A9";
    else if (key == "\t")
        out += "\u21E5";
    else if (key == " ")
        out += "\u2423";
    else if (key == "\x1b")
        out += "Esc";
    else
        out += upperCased(key);
    return out;
}

std::string ShortcutBinding::normalizedID() const
{
    std::vector<std::string_view> names;
    names.reserve(modifiers.size());
    for (ShortcutModifier modifier : modifiers)
        names.push_back(toString(modifier));
    // Sorting lets {shift, command} and {command, shift} share an id although operator== tells
    // them apart. Repeats and the key's case are kept, so "c" and "C" differ.
    std::sort(names.begin(), names.end());
    std::string out;
    for (std::string_view name : names)
        out += name;
    out += ':';
    out += key;
    return out;
}

Qt::KeyboardModifiers ShortcutBinding::eventModifiers() const
{
    Qt::KeyboardModifiers result;
    // Combining flags with OR makes the order irrelevant and folds a repeated modifier into one.
    for (ShortcutModifier modifier : modifiers)
        result |= qtModifier(modifierKey(modifier));
    return result;
}

QJsonValue ShortcutBinding::toJson() const
{
    // The modifiers keep their stored order, so a binding read back by fromJson still compares
    // equal under operator==.
    QJsonArray names;
    for (ShortcutModifier modifier : modifiers)
        names.append(QString::fromLatin1(toString(modifier).data(), qsizetype(toString(modifier).size())));
    return QJsonObject{{QStringLiteral("key"), QString::fromStdString(key)}, {QStringLiteral("modifiers"), names}};
}

std::optional<ShortcutBinding> ShortcutBinding::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue key = object.value(QStringLiteral("key"));
    const QJsonValue names = object.value(QStringLiteral("modifiers"));
    // A missing member comes back as an undefined value and fails here too. An empty key string or
    // an empty array passes, and fault() has to catch it.
    if (!key.isString() || !names.isArray())
        return std::nullopt;
    ShortcutBinding binding;
    binding.key = key.toString().toStdString();
    for (const QJsonValue& name : names.toArray()) {
        if (!name.isString())
            return std::nullopt;
        const std::optional<ShortcutModifier> modifier = shortcutModifierFromString(name.toString().toStdString());
        // One unknown name rejects the whole binding; dropping just the name would leave a
        // different shortcut from the one written.
        if (!modifier)
            return std::nullopt;
        binding.modifiers.push_back(*modifier);
    }
    return binding;
}

// These objects are built during static initialization, and ShortcutConfig's member initializers
// copy them. A ShortcutConfig constructed by a static in another source file might copy them
// before they exist.
const ShortcutBinding ShortcutBinding::defaultClearTerminal{"k", {M::command}};
const ShortcutBinding ShortcutBinding::defaultClearHistory{"c", {M::command, M::shift}};
const ShortcutBinding ShortcutBinding::defaultSaveNoteCmd{"\r", {M::command}};
const ShortcutBinding ShortcutBinding::defaultSaveNote{"s", {M::command}};
const ShortcutBinding ShortcutBinding::defaultNewTab{"t", {M::command}};
const ShortcutBinding ShortcutBinding::defaultCloseTab{"w", {M::command}};
const ShortcutBinding ShortcutBinding::defaultSwitchLeft{"[", {M::command}};
const ShortcutBinding ShortcutBinding::defaultSwitchRight{"]", {M::command}};
const ShortcutBinding ShortcutBinding::defaultMoveLeft{"\u2190", {M::command}};
const ShortcutBinding ShortcutBinding::defaultMoveRight{"\u2192", {M::command}};
const ShortcutBinding ShortcutBinding::defaultMoveUp{"\u2191", {M::command}};
const ShortcutBinding ShortcutBinding::defaultMoveDown{"\u2193", {M::command}};
const ShortcutBinding ShortcutBinding::defaultRenameTab{"r", {M::command}};
// Shares its key with defaultSaveNote and differs by Shift, so the ids are "commandshift:s" and
// "command:s" and do not clash.
const ShortcutBinding ShortcutBinding::defaultToggleSidebar{"s", {M::command, M::shift}};
const ShortcutBinding ShortcutBinding::defaultFocusNotes{"n", {M::command, M::shift}};

} // namespace vantile
