#include "widgets/CalendarWidget.h"

#include "model/QtColor.h"
#include "model/WidgetDataStore.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "theme/AppTheme.h"
#include "widgets/CalendarDayData.h"
#include "widgets/DayCellView.h"
#include "widgets/EventPopoverContent.h"
#include "widgets/MonthTitleLabel.h"
#include "widgets/TileSymbolButton.h"
#include "widgets/WidgetColors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace vantile {

namespace {

QColor pageArrowColor()
{
    return toQColor(AppTheme::textSecondary());
}

QDate firstOfMonth(QDate date)
{
    return QDate(date.year(), date.month(), 1);
}

// "Today": the word alone in the accent, no bezel.
class TodayButton final : public QAbstractButton {
public:
    explicit TodayButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(QStringLiteral("Today"));
        setFont(Fonts::system(9, FontWeight::Medium));
        setFocusPolicy(Qt::NoFocus);
        usePointingHandCursor(this);
    }
    QSize sizeHint() const override { return fontMetrics().size(Qt::TextSingleLine, text()) + QSize(2, 2); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(currentAccentColor(isDown() ? 0.6 : 1.0));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The picture of the grid before paging, fading out over the new one; it
// takes no clicks and goes away once faded (at once under reduce motion).
class GridFade final : public QWidget {
public:
    GridFade(QWidget* grid, QWidget* parent)
        : QWidget(parent)
        , m_picture(grid->grab())
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(grid->geometry());
        show();
        raise();
        m_fade.setCallback([this](double value) {
            update();
            if (value >= 1.0)
                deleteLater();
        });
        m_fade.animateTo(1.0, MotionCurve::easeOut(0.25));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setOpacity(1.0 - m_fade.value());
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
    Motion m_fade{0.0};
};

// The popover: a popup frame that closes on a click outside it. It is
// always as large as its content asks, and is placed again each time that
// changes, so a growing list never runs off the screen. A press outside both
// closes it and goes on to what lies under the pointer in the calendar's
// window, so paging with the popover open takes one click.
class EventPopover final : public QFrame {
public:
    struct Callbacks {
        std::function<void()> closed;
        std::function<void()> resized;
        std::function<void(const QMouseEvent&)> pressedOutside;
    };
    EventPopover(QWidget* anchor, Callbacks callbacks)
        : QFrame(anchor, Qt::Popup)
        , m_callbacks(std::move(callbacks))
    {
        setAttribute(Qt::WA_DeleteOnClose);
        // The press that closes it is passed on here, never replayed as well.
        setAttribute(Qt::WA_NoMouseReplay);
        // Named for screen readers and for drivers that look windows up.
        setWindowTitle(QStringLiteral("Day Events"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        QFrame::closeEvent(event);
        if (m_callbacks.closed)
            std::exchange(m_callbacks.closed, nullptr)();
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QFrame::resizeEvent(event);
        if (m_callbacks.resized)
            m_callbacks.resized();
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (rect().contains(event->position().toPoint())) {
            QFrame::mousePressEvent(event);
            return;
        }
        event->accept();
        // Closing only schedules the deletion: the event and a copy of the
        // callback outlive it.
        const auto pressedOutside = m_callbacks.pressedOutside;
        close();
        if (pressedOutside)
            pressedOutside(*event);
    }

private:
    Callbacks m_callbacks;
};

} // namespace

QPoint eventPopoverPosition(const QRect& anchor, const QSize& size, const QRect& screen)
{
    constexpr int kGap = 4;
    QPoint at(anchor.left() + anchor.width() / 2 - size.width() / 2, anchor.top() + anchor.height() + kGap);
    if (screen.isEmpty())
        return at;
    if (at.y() + size.height() > screen.bottom() + 1) {
        const int above = anchor.top() - kGap - size.height();
        at.setY(above >= screen.top() ? above : screen.bottom() + 1 - size.height());
    }
    at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())));
    at.setY(std::max(at.y(), screen.top()));
    return at;
}

CalendarWidget::CalendarWidget(WidgetDataStore& widgetData, std::function<void()> onDismiss, QWidget* parent)
    : SidebarWidgetCard(WidgetType::calendar, std::move(onDismiss), parent)
    , m_widgetData(widgetData)
    , m_shownMonth(firstOfMonth(calendarLocalDateNow()))
{
    setObjectName(QStringLiteral("CalendarWidget"));
    setRowSpacing(8);
    setDismissLook(CardDismissButton::Look::HoverSquare, QStringLiteral("Hide calendar"),
                   QStringLiteral("Dismiss calendar"));

    // The header's own title gives way to the paging controls.
    titleLabel()->hide();
    auto* controls = new QWidget(this);
    auto* controlsRow = new QHBoxLayout(controls);
    controlsRow->setContentsMargins(0, 0, 0, 0);
    // The sidebar leaves the header little room: the controls sit close so
    // the month's name can stay whole.
    controlsRow->setSpacing(kHeaderSpacing);
    setHeaderSpacing(kHeaderSpacing);
    const TileSymbolButton::Look arrow{10, FontWeight::Semibold, 22, 4};
    const TileSymbolButton::Colors arrowColors{pageArrowColor, TileSymbolButton::borderFill(0.3)};
    m_previous = new TileSymbolButton(SymbolIcon::named("chevron.left"), arrow, QStringLiteral("Previous month"),
                                      arrowColors, TileSymbolButton::Focus::none, controls);
    m_next = new TileSymbolButton(SymbolIcon::named("chevron.right"), arrow, QStringLiteral("Next month"), arrowColors,
                                  TileSymbolButton::Focus::none, controls);
    m_monthTitle = new MonthTitleLabel(controls);
    m_monthTitle->setObjectName(QStringLiteral("monthTitle"));
    m_monthTitle->setFont(Fonts::system(10, FontWeight::Semibold));
    m_today = new TodayButton(controls);
    // Its place stays while it is hidden, so the paging buttons never move
    // under the pointer when it comes and goes.
    QSizePolicy todayPolicy = m_today->sizePolicy();
    todayPolicy.setRetainSizeWhenHidden(true);
    m_today->setSizePolicy(todayPolicy);
    // The title takes the free width, so the buttons keep their places
    // whatever the month's name.
    controlsRow->addWidget(m_previous);
    controlsRow->addWidget(m_monthTitle, 1);
    controlsRow->addWidget(m_next);
    controlsRow->addWidget(m_today);
    addHeaderItem(controls);
    // The controls take the header's width, not the stretch after the title.
    if (auto* header = qobject_cast<QBoxLayout*>(rows()->itemAt(0)->layout())) {
        header->setStretch(header->indexOf(titleLabel()) + 1, 0);
        header->setStretchFactor(controls, 1);
    }
    connect(m_previous, &QAbstractButton::clicked, this, [this] { moveMonth(-1); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { moveMonth(1); });
    connect(m_today, &QAbstractButton::clicked, this, [this] { showToday(); });

    auto* weekdays = new QHBoxLayout;
    weekdays->setContentsMargins(0, 0, 0, 0);
    weekdays->setSpacing(0);
    for (const char* name : kWeekdays) {
        auto* label = new QLabel(QString::fromLatin1(name), this);
        label->setTextFormat(Qt::PlainText);
        label->setFont(Fonts::system(7, FontWeight::Semibold));
        label->setAlignment(Qt::AlignCenter);
        weekdays->addWidget(label, 1);
        m_weekdayLabels.push_back(label);
    }
    rows()->addLayout(weekdays);

    m_grid = new QWidget(this);
    m_grid->setObjectName(QStringLiteral("monthGrid"));
    m_gridRows = new QVBoxLayout(m_grid);
    m_gridRows->setContentsMargins(0, 0, 0, 0);
    m_gridRows->setSpacing(6);
    rows()->addWidget(m_grid);

    connect(&m_widgetData, &WidgetDataStore::calendarEventsChanged, this, &CalendarWidget::refresh);
    refreshColors();
    refresh();
}

CalendarWidget::~CalendarWidget()
{
    // The popover is a child window; it must not call back into a widget
    // being torn down.
    if (m_popover)
        delete m_popover.data();
}

QString CalendarWidget::dateKeyFor(int day) const
{
    const QDate date(m_shownMonth.year(), m_shownMonth.month(), day);
    return date.isValid() ? QString::fromStdString(calendarDateKey(date)) : QString();
}

std::optional<QString> CalendarWidget::dateKeyForSelectedDay() const
{
    if (!m_selectedDay)
        return std::nullopt;
    const QString key = dateKeyFor(*m_selectedDay);
    if (key.isEmpty())
        return std::nullopt;
    return key;
}

std::vector<CalendarEvent> CalendarWidget::eventsForSelectedDay() const
{
    const std::optional<QString> key = dateKeyForSelectedDay();
    if (!key)
        return {};
    const auto day = m_widgetData.calendarEvents().find(key->toStdString());
    return day == m_widgetData.calendarEvents().end() ? std::vector<CalendarEvent>() : day->second;
}

void CalendarWidget::moveMonth(int value)
{
    const QDate moved = m_shownMonth.addMonths(value);
    if (!moved.isValid())
        return;
    fadeOutOldGrid();
    m_shownMonth = firstOfMonth(moved);
    m_selectedDay.reset();
    closePopover();
    refresh();
}

void CalendarWidget::showToday()
{
    const QDate month = firstOfMonth(calendarLocalDateNow());
    if (month != m_shownMonth)
        fadeOutOldGrid();
    m_shownMonth = month;
    m_selectedDay.reset();
    refresh();
}

void CalendarWidget::selectDay(int day)
{
    if (!QDate(m_shownMonth.year(), m_shownMonth.month(), day).isValid())
        return;
    m_selectedDay = day;
    refresh();
    openPopover();
}

DayCellView* CalendarWidget::cellOfDay(int day) const
{
    for (DayCellView* cell : m_cells)
        if (cell->isCurrentMonth() && cell->number() == day)
            return cell;
    return nullptr;
}

void CalendarWidget::clearViewState()
{
    closePopover();
    m_shownMonth = firstOfMonth(calendarLocalDateNow());
    m_selectedDay.reset();
    m_newEventTitle.clear();
    m_selectedEventColor = EventColor::blue;
    refresh();
}

void CalendarWidget::refreshColors()
{
    setTextColor(m_monthTitle, toQColor(AppTheme::textPrimary()));
    for (QLabel* label : m_weekdayLabels)
        setTextColor(label, toQColor(AppTheme::textMuted()));
    if (EventPopoverContent* content = eventPopoverContent())
        content->sync();
    update();
}

void CalendarWidget::paintEvent(QPaintEvent* event)
{
    SidebarWidgetCard::paintEvent(event);
    // Today is read at each paint: past midnight the mark moves on its own.
    if (!m_refreshQueued && calendarLocalDateNow() != m_lastToday) {
        m_refreshQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_refreshQueued = false;
            refresh();
        });
    }
}

void CalendarWidget::refresh()
{
    const QDate today = calendarLocalDateNow();
    m_lastToday = today;
    const std::vector<CalendarDayData> cells = calendarDayCells(m_shownMonth, today);
    std::vector<QString> ids;
    ids.reserve(cells.size());
    for (const CalendarDayData& cell : cells)
        ids.push_back(cell.id);
    if (ids != m_cellIds)
        rebuildGrid(cells);

    const CalendarEvents& events = m_widgetData.calendarEvents();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        DayCellView* view = m_cells[i];
        const CalendarDayData& cellData = cells[i];
        view->setToday(cellData.isToday);
        view->setDate(cellDate(cellData));
        view->setSelected(cellData.isCurrentMonth && m_selectedDay == cellData.number);
        std::vector<CalendarEvent> dayEvents;
        if (cellData.isCurrentMonth)
            if (const auto day = events.find(dateKeyFor(cellData.number).toStdString()); day != events.end())
                dayEvents = day->second;
        view->setEvents(std::move(dayEvents));
    }

    QStringList titles;
    for (const QString& format :
         {QStringLiteral("MMMM yyyy"), QStringLiteral("MMM yyyy"), QStringLiteral("MMM \u2019yy")})
        titles << m_locale.toUpper(m_locale.toString(m_shownMonth, format));
    m_monthTitle->setTitles(titles);
    m_today->setVisible(m_shownMonth != firstOfMonth(today));
    if (EventPopoverContent* content = eventPopoverContent())
        content->sync();
}

QDate CalendarWidget::cellDate(const CalendarDayData& cell) const
{
    // Muted cells before the 1st are numbered 23 and up, those after it 6 and down.
    const QDate month = !cell.isMuted ? m_shownMonth : m_shownMonth.addMonths(cell.number >= 23 ? -1 : 1);
    return QDate(month.year(), month.month(), cell.number);
}

void CalendarWidget::rebuildGrid(const std::vector<CalendarDayData>& cells)
{
    while (QLayoutItem* item = m_gridRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_cells.clear();
    m_cellIds.clear();
    for (const std::vector<CalendarDayData>& week : calendarGridRows(cells)) {
        auto* row = new QWidget(m_grid);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (const CalendarDayData& cellData : week) {
            auto* cell = new DayCellView(cellData, m_locale, row);
            const int day = cellData.number;
            const bool muted = cellData.isMuted;
            connect(cell, &DayCellView::tapped, this, [this, day, muted] {
                if (!muted)
                    selectDay(day);
            });
            layout->addWidget(cell, 1);
            m_cells.push_back(cell);
            m_cellIds.push_back(cellData.id);
        }
        m_gridRows->addWidget(row);
    }
}

void CalendarWidget::fadeOutOldGrid()
{
    if (m_grid->isVisible() && !m_grid->size().isEmpty())
        new GridFade(m_grid, this);
}

EventPopoverContent* CalendarWidget::eventPopoverContent() const
{
    return m_popover ? m_popover->findChild<EventPopoverContent*>() : nullptr;
}

void CalendarWidget::openPopover()
{
    m_showEventPopover = true;
    if (!m_popover) {
        auto* popover = new EventPopover(this, {[this] { popoverClosed(); }, [this] { placePopover(); },
                                                [this](const QMouseEvent& press) { passOnPress(press); }});
        auto* content = new EventPopoverContent(*this, popover);
        popover->layout()->addWidget(content);
        m_popover = popover;
    }
    if (EventPopoverContent* content = eventPopoverContent())
        content->sync();
    m_popover->layout()->activate();
    placePopover();
    m_popover->show();
    // The new-event field takes the keys once the popover is up.
    QTimer::singleShot(0, m_popover.data(), [this] {
        if (EventPopoverContent* content = eventPopoverContent())
            content->focusNewEventField();
    });
}

void CalendarWidget::placePopover()
{
    if (!m_popover)
        return;
    const QRect anchor(m_grid->mapToGlobal(QPoint(0, 0)), m_grid->size());
    const QScreen* screen = m_grid->screen();
    m_popover->move(eventPopoverPosition(anchor, m_popover->size(), screen ? screen->availableGeometry() : QRect()));
}

void CalendarWidget::passOnPress(const QMouseEvent& press)
{
    // The window under the pointer takes the press as if the popover had not
    // been there (it picks the widget and keeps it for the release the
    // window system sends next), as long as it is the calendar's own window.
    QWidget* top = window();
    QWindow* handle = top->windowHandle();
    const QPointF at = top->mapFromGlobal(press.globalPosition());
    if (!handle || !top->rect().contains(at.toPoint()))
        return;
    QMouseEvent passed(QEvent::MouseButtonPress, at, at, press.globalPosition(), press.button(), press.buttons(),
                       press.modifiers(), press.pointingDevice());
    QCoreApplication::sendEvent(handle, &passed);
}

void CalendarWidget::closePopover()
{
    if (QWidget* popover = m_popover.data()) {
        m_popover.clear();
        popover->close();
    }
    m_showEventPopover = false;
}

void CalendarWidget::popoverClosed()
{
    // A click outside closed it; the selection stays.
    m_popover.clear();
    m_showEventPopover = false;
}

} // namespace vantile
