#pragma once

#include <QColor>
#include <QWidget>

namespace vantile {

// A small filled circle of one colour (a pane's running dot, the status
// strip's connection dot); repaints only when the colour changes. Clicks pass
// through to the widget below.
class DotView final : public QWidget {
public:
    DotView(int diameter, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

} // namespace vantile
