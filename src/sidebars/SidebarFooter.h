#pragma once

#include <QWidget>

#include <memory>

class QAbstractButton;

namespace vantile {

class AppState;

// The strip under the sidebar's list: the gear that opens the settings.
class SidebarFooter : public QWidget {
    Q_OBJECT
public:
    explicit SidebarFooter(std::shared_ptr<AppState> state, QWidget* parent = nullptr);

    QAbstractButton* settingsButton() const { return m_settings; }
    void recolor();

private:
    std::shared_ptr<AppState> m_state;
    QAbstractButton* m_settings;
};

} // namespace vantile
