#pragma once

#include <QWidget>

#include <memory>

class QPushButton;

namespace vantile {

class AppState;

// The welcome tour over the window, from its first page. Finishing or
// skipping it remembers that the program has been launched and dismisses it.
class WelcomeView final : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeView(std::shared_ptr<AppState> state, QWidget* parent = nullptr);
    int page() const { return m_page; }
    QPushButton* finishButton() const { return m_finish; }
    void finish();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<AppState> m_state;
    QPushButton* m_finish = nullptr;
    int m_page = 0;
};

} // namespace vantile
