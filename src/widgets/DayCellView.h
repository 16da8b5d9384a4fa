#pragma once

#include "model/CalendarEvent.h"
#include "platform/qt/Motion.h"

#include <QColor>
#include <QDate>
#include <QLocale>
#include <QWidget>

#include <optional>
#include <vector>

namespace vantile {

struct CalendarDayData;

// One day of the calendar's month grid: the number (in the locale's digits)
// in a 22 pt circle, and a 4 pt dot in the colour of the day's first event.
// Today has an accent ring and an accent bold number; the selected day sits
// in a filled accent circle, its number white and 1.15 times as large. Days of
// the months around the shown one are muted: no dot, no tooltip, no hover
// growth, and clicks do nothing (the pointing hand stays, as on every cell).
class DayCellView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCircle = 22;
    static constexpr int kDot = 4;

    DayCellView(const CalendarDayData& cellData, const QLocale& locale, QWidget* parent = nullptr);

    int number() const { return m_number; }
    bool isMuted() const { return m_muted; }
    bool isToday() const { return m_today; }
    bool isCurrentMonth() const { return !m_muted; }
    bool isSelected() const { return m_selected; }
    std::optional<QColor> dotColor() const;
    const std::vector<CalendarEvent>& events() const { return m_events; }

    // The state that changes without a new grid.
    void setToday(bool today);
    void setSelected(bool selected);
    // The day's events; muted cells take none.
    void setEvents(std::vector<CalendarEvent> events);
    // The cell's own date, which names it for screen readers with its count.
    void setDate(QDate date);
    QDate date() const { return m_date; }

    // One line per event, "" without (the tooltip shows it as typed).
    QString tooltipText() const;
    // What it paints, for tests and the painter alike.
    QString numberText() const { return m_numberText; }
    QColor numberColor() const;
    bool showsTodayRing() const { return m_today && !m_muted && !m_selected; }
    bool showsSelectionFill() const { return m_selected; }
    double numberScale() const { return m_selectScale.value(); }
    double hoverScale() const { return m_hoverScale.value(); }
    bool isHovered() const { return m_hovered; }

    QSize sizeHint() const override { return {kCircle, kCircle + 1 + kDot}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // A click inside the day's circle, on a day of the shown month.
    void tapped();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF circleRect() const;
    bool inCircle(QPointF point) const;
    void refreshAccessibleName();

    int m_number;
    bool m_muted;
    bool m_today;
    bool m_selected = false;
    bool m_hovered = false;
    bool m_pressed = false;
    QString m_numberText;
    QDate m_date;
    std::vector<CalendarEvent> m_events;
    Motion m_hoverScale{1.0};
    Motion m_selectScale{1.0};
};

} // namespace vantile
