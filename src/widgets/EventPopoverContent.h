#pragma once

#include "model/CalendarEvent.h"
#include "widgets/CalendarDayData.h"

#include <QFrame>
#include <QUuid>

#include <map>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace vantile {

class CalendarWidget;
class EventRowView;

// A colour to pick for a new event: a 16 pt circle, ringed and a little
// larger when it is the chosen one.
class EventColorSwatch final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 16;
    EventColorSwatch(EventColor color, QWidget* parent = nullptr);

    EventColor color() const { return m_color; }
    bool isChosen() const { return m_chosen; }
    void setChosen(bool chosen);
    QSize sizeHint() const override { return {kSide + 4, kSide + 4}; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    EventColor m_color;
    bool m_chosen = false;
};

// What the calendar's popover shows for the selected day: the day key and
// the count, a row per event (matched to the model's events by id, so an
// edit in progress outlives a change of the model), and the form that adds
// an event with a title and a colour. Every change goes to the store with
// the selected day's key; the form's text and colour live in the calendar,
// so they survive the popover closing.
class EventPopoverContent final : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 220;

    EventPopoverContent(CalendarWidget& calendar, QWidget* parent = nullptr);

    // Reads the selected day's events and the form's state again.
    void sync();
    void focusNewEventField();
    // Adds the typed event (nothing when blank), then empties the form.
    void addEvent();

    QLabel* dayLabel() const { return m_day; }
    QLabel* countLabel() const { return m_count; }
    QLabel* emptyLabel() const { return m_empty; }
    QLineEdit* newEventField() const { return m_field; }
    QAbstractButton* addButton() const { return m_add; }
    const std::vector<EventColorSwatch*>& swatches() const { return m_swatches; }
    std::vector<EventRowView*> rows() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshForm();

    CalendarWidget& m_calendar;
    QLabel* m_day = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_empty = nullptr;
    QVBoxLayout* m_rowList = nullptr;
    std::map<QUuid, EventRowView*> m_rows;
    QLineEdit* m_field = nullptr;
    QAbstractButton* m_add = nullptr;
    std::vector<EventColorSwatch*> m_swatches;
    std::vector<QWidget*> m_dividers;
};

} // namespace vantile
