#pragma once

#include "model/CalendarEvent.h"
#include "platform/qt/Motion.h"

#include <QLineEdit>
#include <QPoint>
#include <QWidget>

#include <optional>

class QLabel;
class QStackedLayout;

namespace vantile {

class TileSymbolButton;

// The title field of an event row: Escape cancels the edit and stays inside
// the row, so the popup around it does not close.
class EventTitleField final : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

signals:
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The dot of an event row: the event's colour, 1.5 times as large while the
// row is edited, when a click moves the colour on.
class EventColorDot final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 8;
    explicit EventColorDot(QWidget* parent = nullptr);

    EventColor color() const { return m_color; }
    void setColor(EventColor color);
    void setEditing(bool editing);
    double scale() const { return m_scale.value(); }
    QSize sizeHint() const override { return {kSide * 3 / 2 + 2, kSide * 3 / 2 + 2}; }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    EventColor m_color = EventColor::blue;
    Motion m_scale{1.0};
};

// One event of the day popover: its dot and title (up to two lines); on
// hover an edit and a delete button. A click on the title or on edit turns
// the row into a title field with a save button: Return or save keeps a
// non-blank title with the colour the dot was clicked to, Escape or a blank
// title puts the event back as it was. Changes leave through the signals;
// the row never writes the model itself.
class EventRowView final : public QWidget {
    Q_OBJECT
public:
    explicit EventRowView(const CalendarEvent& event, QWidget* parent = nullptr);

    const CalendarEvent& event() const { return m_event; }
    // The event as the model has it now; an edit in progress stays.
    void setEvent(const CalendarEvent& event);

    bool isEditing() const { return m_editing; }
    QString editText() const;
    EventColor editColor() const { return m_editColor; }
    bool isHovered() const { return m_hovered; }
    // The hover buttons stay away while the pointer rests at `globalPos`,
    // where a re-laid list brought this row under it: they come when the
    // pointer moves on or enters the row again. A delete removes a row under
    // the pointer, and the row sliding into its place must not offer its own
    // delete button to the next click.
    void holdHoverButtonsAt(QPoint globalPos);
    bool showsHoverButtons() const;

    void startEditing();
    void commitEdit();
    void cancelEdit();
    // The next colour in order, pink back to red; only while editing.
    void cycleColor();

    EventColorDot* dot() const { return m_dot; }
    QLabel* titleLabel() const { return m_title; }
    EventTitleField* titleField() const { return m_field; }
    TileSymbolButton* saveButton() const { return m_save; }
    TileSymbolButton* editButton() const { return m_edit; }
    TileSymbolButton* deleteButton() const { return m_delete; }

signals:
    void updateRequested(const QString& title, vantile::EventColor color);
    void deleteRequested();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setEditing(bool editing);
    void refreshTitle();
    void pointerAt(QPoint globalPos);
    void refreshHoverButtons();

    CalendarEvent m_event;
    bool m_editing = false;
    bool m_hovered = false;
    std::optional<QPoint> m_hoverHeldAt;
    EventColor m_editColor;
    EventColorDot* m_dot = nullptr;
    QStackedLayout* m_modes = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_hoverButtons = nullptr;
    TileSymbolButton* m_edit = nullptr;
    TileSymbolButton* m_delete = nullptr;
    EventTitleField* m_field = nullptr;
    TileSymbolButton* m_save = nullptr;
};

} // namespace vantile
