#pragma once

#include "platform/qt/Clock.h"

#include <QWidget>

namespace vantile {

// A small indeterminate spinner: a ring of ticks whose brightest one turns
// twelve times a second while the spinner is shown (on the shared Clock, so
// no timer runs while it is hidden). Under reduce motion it stands still.
class BusySpinner final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTicks = 8;
    static constexpr std::chrono::milliseconds kStep{83};

    // `side` in points; the ticks take the palette's text colour.
    explicit BusySpinner(int side, QWidget* parent = nullptr);

    // The tick drawn brightest, 0 to kTicks - 1.
    int phase() const { return m_phase; }
    bool isSpinning() const { return m_steps.isPending(); }
    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_side;
    int m_phase = 0;
    TaskHandle m_steps;
};

} // namespace vantile
