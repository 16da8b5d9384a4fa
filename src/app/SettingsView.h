#pragma once

#include <QWidget>

namespace vantile {

// The settings content, at rest when made: the General tab, nothing raised.
// Its own controls draw dark whatever the system appearance.
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsView(QWidget* parent = nullptr);
    QString selectedTab() const { return m_selectedTab; }

private:
    QString m_selectedTab = QStringLiteral("General");
};

} // namespace vantile
