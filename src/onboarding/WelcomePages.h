#pragma once

#include <QString>
#include <QWidget>

namespace vantile {

struct ShortcutConfig;

// The four pages of the welcome tour, built afresh for every showing of a
// page: the introduction with the logo, then layouts, terminals, and the
// sidebars with three of the user's own shortcuts. They only display; their
// colours are those of the theme when they are built.
namespace WelcomePages {

constexpr int kCount = 4;

// The page with that index; any index past the terminals page (or before
// the first) gives the sidebars page.
QWidget* build(int page, const ShortcutConfig& shortcuts, QWidget* parent = nullptr);

// The chip labels of the last page with the bindings they show.
struct Chip {
    QString label;
    QString keys;
};
std::vector<Chip> chips(const ShortcutConfig& shortcuts);

} // namespace WelcomePages

// One selling point: a check in the accent and the text.
class BulletRow final : public QWidget {
    Q_OBJECT
public:
    explicit BulletRow(const QString& text, QWidget* parent = nullptr);
    QString text() const { return m_text; }

private:
    QString m_text;
};

} // namespace vantile
