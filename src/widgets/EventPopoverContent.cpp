/*
 * Builds the popover's widgets once and then keeps them in step through sync(), which reads the
 * selected day, its events and the form's state from the calendar widget. Typing and swatch clicks
 * write back to that widget, while adding, editing and deleting go to its store under the selected
 * day's key. The handlers leave the list of rows alone; it changes when sync() runs again. A map
 * from event id to row carries the row widgets over from one sync() to the next.
 */
#include "widgets/EventPopoverContent.h"

#include "model/QtColor.h"
#include "model/StoreSupport.h"
#include "model/StoredValueCaps.h"
#include "platform/qt/ByteLengthValidator.h"
#include "model/WidgetDataStore.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "theme/AppTheme.h"
#include "widgets/CalendarWidget.h"
#include "widgets/EventRowView.h"
#include "widgets/SymbolIcon.h"
#include "widgets/WidgetColors.h"

#include <QAbstractButton>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace vantile {

namespace {

// The add button: the accent plus in a circle, faded while there is nothing
// to add.
class AddEventButton final : public QAbstractButton {
public:
    explicit AddEventButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setAccessibleName(QStringLiteral("Add event"));
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(18, 18);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Disabled is tested first, so it decides the fade whatever the pressed state.
        const double opacity = !isEnabled() ? 0.4 : isDown() ? 0.6 : 1.0;
        SymbolIcon::named("plus.circle.fill").paint(painter, QRectF(2, 2, 14, 14), currentAccentColor(opacity));
    }
};

QWidget* makeDivider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    // The line is nothing but its background, filled from the palette's Window colour, which
    // sync() sets.
    line->setAutoFillBackground(true);
    return line;
}

} // namespace

EventColorSwatch::EventColorSwatch(EventColor color, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
{
    setObjectName(QStringLiteral("swatch-")
                  + QString::fromLatin1(toString(color).data(), qsizetype(toString(color).size())));
    setFixedSize(sizeHint());
    usePointingHandCursor(this);
}

void EventColorSwatch::setChosen(bool chosen)
{
    m_chosen = chosen;
    update();
}

void EventColorSwatch::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void EventColorSwatch::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const QPointF d = event->position() - QPointF(width() / 2.0, height() / 2.0);
    // The limit is the squared radius, 16 * 16 / 4 = 64. It stays the same for a chosen swatch,
    // though that one is painted larger.
    if (event->button() == Qt::LeftButton && d.x() * d.x() + d.y() * d.y() <= kSide * kSide / 4.0)
        emit clicked();
}

void EventColorSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A chosen circle is 16 * 1.15 = 18.4 wide and still fits the 20 of sizeHint(), so it is not
    // cut at the edges.
    const double side = kSide * (m_chosen ? 1.15 : 1.0);
    const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(displayColor(m_color)));
    painter.drawEllipse(circle);
    if (m_chosen) {
        QColor ring(Qt::white);
        ring.setAlphaF(0.6f);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        // The inset of half the pen's width keeps the ring within the circle.
        painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
}

EventPopoverContent::EventPopoverContent(CalendarWidget& calendar, QWidget* parent)
    : QFrame(parent)
    , m_calendar(calendar)
{
    setObjectName(QStringLiteral("eventPopoverContent"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    m_day = new QLabel(this);
    m_day->setTextFormat(Qt::PlainText);
    m_day->setFont(Fonts::system(11, FontWeight::Semibold));
    m_count = new QLabel(this);
    m_count->setTextFormat(Qt::PlainText);
    m_count->setFont(Fonts::system(9));
    header->addWidget(m_day);
    header->addStretch(1);
    header->addWidget(m_count);
    column->addLayout(header);
    m_dividers.push_back(makeDivider(this));
    column->addWidget(m_dividers.back());

    m_empty = new QLabel(QStringLiteral("No events"), this);
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setFont(Fonts::system(10));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setContentsMargins(0, 4, 0, 4);
    column->addWidget(m_empty);
    m_rowList = new QVBoxLayout;
    m_rowList->setContentsMargins(0, 0, 0, 0);
    m_rowList->setSpacing(8);
    column->addLayout(m_rowList);
    m_dividers.push_back(makeDivider(this));
    column->addWidget(m_dividers.back());

    auto* form = new QHBoxLayout;
    form->setSpacing(6);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("New event\u2026"));
    m_field->setFrame(false);
    m_field->setValidator(new ByteLengthValidator(StoredValueCaps::kMaxTextBytes, m_field));
    m_field->setFont(Fonts::system(10));
    m_add = new AddEventButton(this);
    form->addWidget(m_field, 1);
    form->addWidget(m_add);
    column->addLayout(form);
    // textEdited comes only from the user's typing, not from setText(), so refreshForm() can write
    // to the field without setting this off again.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_calendar.setNewEventTitle(text);
        refreshForm();
    });
    connect(m_field, &QLineEdit::returnPressed, this, &EventPopoverContent::addEvent);
    connect(m_add, &QAbstractButton::clicked, this, &EventPopoverContent::addEvent);

    auto* colours = new QHBoxLayout;
    colours->setContentsMargins(0, 2, 0, 0);
    colours->setSpacing(6);
    for (const EventColor color : kAllEventColors) {
        auto* swatch = new EventColorSwatch(color, this);
        // The colour is captured by value, as the loop variable is gone by the time of a click.
        connect(swatch, &EventColorSwatch::clicked, this, [this, color] {
            m_calendar.setSelectedEventColor(color);
            refreshForm();
        });
        colours->addWidget(swatch);
        m_swatches.push_back(swatch);
    }
    colours->addStretch(1);
    column->addLayout(colours);
    // Has to come last: it uses the labels, dividers, field, button and swatches made above.
    sync();
}

std::vector<EventRowView*> EventPopoverContent::rows() const
{
    // Read from the layout and not from m_rows, because the map is sorted by id while the layout
    // has the order on screen.
    std::vector<EventRowView*> result;
    for (int i = 0; i < m_rowList->count(); ++i)
        if (auto* row = qobject_cast<EventRowView*>(m_rowList->itemAt(i)->widget()))
            result.push_back(row);
    return result;
}

void EventPopoverContent::sync()
{
    const std::optional<QString> key = m_calendar.dateKeyForSelectedDay();
    const std::vector<CalendarEvent> events = m_calendar.eventsForSelectedDay();
    // With no day selected the label is emptied.
    setPlainLabelText(m_day, key.value_or(QString()));
    setPlainLabelText(m_count, eventCountText(events.size()));
    m_empty->setVisible(events.empty());

    // Rows follow the events by id: a row being edited is kept, not rebuilt.
    std::map<QUuid, EventRowView*> kept;
    // Each event takes its row out of m_rows, so what is left there afterwards has no event any
    // more. With rows 1, 2, 3 and events 2, 4, row 2 is kept, row 4 is made, and 1 and 3 remain to
    // be removed.
    for (const CalendarEvent& event : events) {
        EventRowView* row = nullptr;
        if (const auto found = m_rows.find(event.id); found != m_rows.end()) {
            row = found->second;
            m_rows.erase(found);
            row->setEvent(event);
        } else {
            row = new EventRowView(event, this);
            // The handlers keep a copy of the id, since the event belongs to a list that ends with
            // this call. They ask for the day key only when they run, and do nothing when no day
            // is selected.
            const QUuid id = event.id;
            connect(row, &EventRowView::updateRequested, this, [this, id](const QString& title, EventColor color) {
                if (const std::optional<QString> dayKey = m_calendar.dateKeyForSelectedDay())
                    m_calendar.widgetData().updateCalendarEvent(dayKey->toStdString(), id, title.toStdString(), color);
            });
            connect(row, &EventRowView::deleteRequested, this, [this, id] {
                // The rows below move up under a pointer that has not moved.
                for (const auto& shown : m_rows)
                    shown.second->holdHoverButtonsAt(QCursor::pos());
                if (const std::optional<QString> dayKey = m_calendar.dateKeyForSelectedDay())
                    m_calendar.widgetData().removeCalendarEvent(dayKey->toStdString(), id);
            });
        }
        kept.emplace(event.id, row);
    }
    // A gone row leaves the list at once (it may be running the click that
    // deleted it, so it is freed later): the rows close up now.
    for (auto& [id, row] : m_rows) {
        m_rowList->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    // Only now may the new map take over: the loop above needed the old one to find the rows to
    // remove.
    m_rows = std::move(kept);
    // Taking each row out and appending it again puts the layout in the order of the events, new
    // rows included. The widgets themselves stay, and with them an edit in progress.
    for (const CalendarEvent& event : events) {
        EventRowView* row = m_rows.at(event.id);
        m_rowList->removeWidget(row);
        m_rowList->addWidget(row);
    }

    // Colours are set on each sync and not in the constructor, so a changed theme reaches the
    // labels, dividers and field with the next one.
    const QColor primary = toQColor(AppTheme::textPrimary());
    const QColor muted = toQColor(AppTheme::textMuted());
    setTextColor(m_day, primary);
    setTextColor(m_count, muted);
    setTextColor(m_empty, muted);
    for (QWidget* divider : m_dividers) {
        QPalette palette = divider->palette();
        palette.setColor(QPalette::Window, toQColor(AppTheme::border()));
        divider->setPalette(palette);
    }
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setColor(QPalette::Text, primary);
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(fieldPalette);
    refreshForm();
    // The popover takes its new size (and place) now, not a frame later.
    if (QWidget* window = this->window(); window != this && window->layout()) {
        layout()->activate();
        window->layout()->activate();
    }
}

void EventPopoverContent::refreshForm()
{
    const QString title = m_calendar.newEventTitle();
    // Setting the same text again would send the cursor to the end, and this runs after each typed
    // character; someone typing in the middle of a title would lose their place.
    if (m_field->text() != title)
        m_field->setText(title);
    // Judged on the trimmed title, so one of spaces alone leaves the button disabled.
    m_add->setEnabled(!trimmedSpacesAndTabs(title.toStdString()).empty());
    for (EventColorSwatch* swatch : m_swatches)
        swatch->setChosen(swatch->color() == m_calendar.selectedEventColor());
}

void EventPopoverContent::focusNewEventField()
{
    m_field->setFocus(Qt::PopupFocusReason);
}

void EventPopoverContent::addEvent()
{
    const std::optional<QString> key = m_calendar.dateKeyForSelectedDay();
    if (!key)
        return;
    // Title and colour are copied out first, as the reset below overwrites both in the calendar.
    const QString title = m_calendar.newEventTitle();
    const EventColor color = m_calendar.selectedEventColor();
    // The form empties first: the store's change syncs this view again.
    m_calendar.setNewEventTitle(QString());
    m_calendar.setSelectedEventColor(EventColor::blue);
    refreshForm();
    m_calendar.widgetData().addCalendarEvent(key->toStdString(), title.toStdString(), color);
}

void EventPopoverContent::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(AppTheme::windowBackground()));
}

} // namespace vantile
