#pragma once

#include <QString>

class QFont;
class QLabel;

namespace vantile {

// Text that comes from shells, files or the user (titles, directories, preset
// and folder names, commands) is shown exactly as typed. Qt guesses rich text
// for labels and tooltips and reads '&' in action texts as a mnemonic, so every
// such text goes through one of these.

// Sets the label's text with the plain-text format (never guessed as markup).
void setPlainLabelText(QLabel* label, const QString& text);

// A tooltip that shows the text as typed, line breaks and runs of spaces kept.
// Empty text stays empty so that no tooltip appears.
QString plainToolTip(const QString& text);

// Text for rich-text-only places (alerts that insist on markup, item delegates).
QString plainToHtml(const QString& text);

// An action or menu item text: every '&' doubled so it shows and is no mnemonic.
QString plainActionText(const QString& text);

// Elision to a width in points (1 pt = 1 device-independent pixel) in the font.
// Text that fits is returned unchanged; a width of zero or less gives "".
QString elideMiddle(const QString& text, const QFont& font, qreal widthPt);
QString elideTail(const QString& text, const QFont& font, qreal widthPt);

} // namespace vantile
