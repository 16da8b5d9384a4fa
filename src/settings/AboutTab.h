#pragma once

#include <QWidget>

class QLabel;

namespace vantile {

class LegalRowButton;

// The settings' About tab: the identity card (the gradient tile with the
// terminal, the name, version, build and tagline), the two rows that open the
// legal texts, and the copyright line. It only shows; the settings view
// connects the rows to its sheets. Colours follow the accent and appearance.
class AboutTab final : public QWidget {
    Q_OBJECT
public:
    // The version and build are the project's, as --version prints them.
    static QString productName() { return QStringLiteral("Vantile"); }
    static QString versionText();
    static QString buildText();
    static QString tagline() { return QStringLiteral("A premium Linux terminal multiplexer"); }

    explicit AboutTab(QWidget* parent = nullptr);

    LegalRowButton* termsRow() const { return m_termsRow; }
    LegalRowButton* privacyRow() const { return m_privacyRow; }
    QWidget* iconTile() const { return m_tile; }
    QLabel* nameLabel() const { return m_name; }
    QLabel* footerLabel() const { return m_footer; }

private:
    void refreshColors();

    QWidget* m_tile = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_build = nullptr;
    QLabel* m_tagline = nullptr;
    QLabel* m_footer = nullptr;
    QWidget* m_legalDivider = nullptr;
    LegalRowButton* m_termsRow = nullptr;
    LegalRowButton* m_privacyRow = nullptr;
    QList<QLabel*> m_headers;
    QList<QWidget*> m_plates;
};

} // namespace vantile
