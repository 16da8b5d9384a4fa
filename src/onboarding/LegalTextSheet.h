#pragma once

#include <QDialog>
#include <QString>

#include <vector>

class QLabel;
class QScrollArea;

namespace vantile {

class SymbolButton;

// One numbered section of a legal text: "3. Privacy" and its body. Bodies are
// plain text: paragraphs split by an empty line, list items that start with
// "• ".
struct LegalSection {
    QString title;
    QString body;
};

// A fixed-size window-modal sheet of legal text: a header bar with the title
// and a close button that stays put, a divider, then the sections in a
// scroll area (an introduction before them and a footer after them where
// given). Every text is shown as plain text. It only displays: closing it is
// all it does. Colours follow the appearance while it is open.
class LegalTextSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 500;

    struct Content {
        QString title;
        QString introduction; // empty: none
        std::vector<LegalSection> sections;
        QString footer; // empty: none
    };

    explicit LegalTextSheet(const Content& content, QWidget* parent = nullptr);

    QWidget* headerBar() const { return m_header; }
    SymbolButton* closeButton() const { return m_close; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QStringList sectionTitles() const;
    // The labels that show the section bodies, in order.
    const std::vector<QLabel*>& sectionBodies() const { return m_bodies; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshColors();

    QWidget* m_header = nullptr;
    QLabel* m_title = nullptr;
    SymbolButton* m_close = nullptr;
    QWidget* m_divider = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_introduction = nullptr;
    QLabel* m_footer = nullptr;
    std::vector<QLabel*> m_titles;
    std::vector<QLabel*> m_bodies;
};

} // namespace vantile
