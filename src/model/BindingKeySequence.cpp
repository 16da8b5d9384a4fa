/*
 * Maps the one character of a shortcut binding to a Qt key, through a table for arrows and control
 * characters and by upper-casing for the rest.
 */
#include "model/BindingKeySequence.h"

#include <QString>

namespace vantile {

std::optional<QKeySequence> bindingKeySequence(const ShortcutBinding& binding)
{
    // Counting code points lets a character outside the 16-bit range still count as one.
    const QList<uint> characters = QString::fromStdString(binding.key).toUcs4();
    if (characters.size() != 1)
        return std::nullopt;
    const uint ch = characters.front();
    int key = 0;
    switch (ch) {
    case 0x2190: key = Qt::Key_Left; break;
    case 0x2191: key = Qt::Key_Up; break;
    case 0x2192: key = Qt::Key_Right; break;
    case 0x2193: key = Qt::Key_Down; break;
    case '\r':
    case '\n': key = Qt::Key_Return; break;
    case '\t': key = Qt::Key_Tab; break;
    case 0x1b: key = Qt::Key_Escape; break;
    case 0x7f:
    case 0x08: key = Qt::Key_Backspace; break;
    default:
        // Qt names a character key by its upper-case code point.
        key = int(QChar::toUpper(char32_t(ch)));
        // 'a' (0x61) has become 0x41, which is Qt::Key_A; a control character without a case
        // above, such as 0x01, stays below 0x20 and is refused.
        if (key < 0x20)
            return std::nullopt;
    }
    return QKeySequence(QKeyCombination(binding.eventModifiers(), Qt::Key(key)));
}

} // namespace vantile
