#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace vantile {

class SymbolIconView;

// One headed section of a settings form: the header (a symbol and a title)
// above a rounded card that holds the section's rows. A section without rows
// shows its header alone, so a place kept for later content takes no card.
class SettingsSection final : public QWidget {
    Q_OBJECT
public:
    SettingsSection(const char* symbol, const QString& title, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QString symbolName() const;
    QLabel* header() const { return m_header; }
    QWidget* card() const { return m_card; }
    // Rows go in this column (12 pt inside the card, 8 pt apart); adding one
    // shows the card.
    QVBoxLayout* content() const { return m_content; }
    void addRow(QWidget* row);
    void addRow(QLayout* row);

    // A muted caption (10 pt unless told). With `lines` above 0 it keeps the
    // height of that many lines even when its text is shorter.
    static QLabel* makeCaption(const QString& text, int lines, QWidget* parent, double points = 10);
    // Recolours the captions and the row parts (SettingsRowParts) under `root` for
    // the appearance and accent in force.
    static void refreshPieceColors(QWidget* root);

    void refreshColors();

private:
    QString m_title;
    SymbolIconView* m_symbol = nullptr;
    QLabel* m_header = nullptr;
    QWidget* m_card = nullptr;
    QVBoxLayout* m_content = nullptr;
};

} // namespace vantile
