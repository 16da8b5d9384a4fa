#pragma once

#include <QString>

class QLabel;
class QLayout;
class QWidget;

namespace vantile {

// The pieces the settings rows are built of, coloured by the current
// appearance; refreshRowPartColors() recolours every one under a widget.

// A row's label: its symbol at 11 pt in the accent colour in a 16 pt frame,
// 8 pt apart from its title.
QWidget* makeSettingRowLabel(const char* symbol, const QString& title, QWidget* parent, double points = 12);
// The title of a row label made above.
QLabel* rowLabelTitle(QWidget* rowLabel);
// The label, a flexible space and the control at the trailing edge.
QLayout* makeSettingRow(const char* symbol, const QString& title, QWidget* control);
QLayout* makeSettingRow(const char* symbol, const QString& title, QLayout* control);
// "info.circle" and a muted 9 pt text, 6 pt apart; the text keeps the height
// of two lines. `text()` of the returned line's label is the hint.
QWidget* makeHintLine(const QString& text, QWidget* parent);
QLabel* hintLineLabel(QWidget* hintLine);
// A hairline in the border colour with 4 pt above and below.
QWidget* makeDividerLine(QWidget* parent);

void refreshRowPartColors(QWidget* root);

} // namespace vantile
