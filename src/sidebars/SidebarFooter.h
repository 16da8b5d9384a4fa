#pragma once

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace vantile {

// The strip under the sidebar's list: the gear that opens the settings,
// running `openSettings`.
class SidebarFooter : public QWidget {
    Q_OBJECT
public:
    explicit SidebarFooter(std::function<void()> openSettings, QWidget* parent = nullptr);

    QAbstractButton* settingsButton() const { return m_settings; }
    void recolor();

private:
    QAbstractButton* m_settings;
};

} // namespace vantile
