#pragma once

#include <QWidget>

#include <memory>

class QGridLayout;

namespace vantile {

class AppState;

// What the window shows until the composed main window takes its place: one
// tile per displayed pane (title, its shell and whether it runs), the active
// one marked. Each shown pane's session is asked for, as a pane view does, so
// its shell starts.
class LaunchStandInContent final : public QWidget {
    Q_OBJECT
public:
    explicit LaunchStandInContent(std::shared_ptr<AppState> state, QWidget* parent = nullptr);

private:
    void rebuild();

    std::shared_ptr<AppState> m_state;
    QGridLayout* m_grid;
};

} // namespace vantile
