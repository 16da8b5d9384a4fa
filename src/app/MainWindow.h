#pragma once

#include <QMainWindow>
#include <QRect>
#include <QTimer>

#include <memory>

namespace vantile {

class AppState;
class MainWindowView;

// The program's one main window, holding the main view. Its frame is kept in
// the defaults under "MainWindow" when a move or resize settles and at quit,
// and comes back at the next launch; a first window (or one whose frame no
// longer decodes or lies on no screen) is centred with 1280 x 800 of content.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char* kFrameKey = "MainWindow";
    static constexpr int kFirstContentWidth = 1280;
    static constexpr int kFirstContentHeight = 800;
    static constexpr int kFrameSaveDelayMs = 500;

    explicit MainWindow(std::shared_ptr<AppState> state, QWidget* parent = nullptr);
    ~MainWindow() override;

    MainWindowView* view() const { return m_view; }
    // Writes the frame now.
    void saveFrame();
    // The stored frame when it decodes and lies on a screen; false (and the
    // first-window frame) otherwise.
    bool restoreFrame();
    void placeAsFirstWindow();
    int menuBarHeight() const;
    bool isFrameSavePending() const { return m_saveTimer.isActive(); }

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void frameChanged();

    std::shared_ptr<AppState> m_state;
    MainWindowView* m_view = nullptr;
    QTimer m_saveTimer;
    bool m_restoring = false;
    // Placed as a first window before the menus were added: placed again at
    // the first showing, with the menu bar's real height.
    bool m_placeAgainWhenShown = false;
};

} // namespace vantile
