/*
 * Shows one event as a row with a colour dot and two stacked pages: the title with its hover
 * buttons, and a field with a save button. The row keeps its own copy of the event, which only
 * setEvent() replaces; saving merely emits a request, and the new title appears once the owner
 * hands the changed event back. During an edit the draft lives in the field and in m_editColor.
 * Whether the hover buttons show follows from three things, the edit mode, the hover flag and a
 * held pointer position, and is decided in one method.
 */
#include "widgets/EventRowView.h"

#include "model/QtColor.h"
#include "model/StoreSupport.h"
#include "model/StoredValueCaps.h"
#include "platform/qt/ByteLengthValidator.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "theme/AppTheme.h"
#include "widgets/ClampedLabel.h"
#include "widgets/TileSymbolButton.h"
#include "widgets/WidgetColors.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>

namespace vantile {

namespace {

// These colours are handed to the buttons as functions, not as values, so each call reads the
// theme or accent colour of that moment.
QColor editSymbol()
{
    return toQColor(AppTheme::textSecondary());
}
QColor deleteSymbol()
{
    return toQColor(AppTheme::ansiRed);
}
QColor deleteFill()
{
    return toQColor(AppTheme::ansiRed, 0.15);
}
QColor saveSymbol()
{
    return currentAccentColor();
}
QColor saveFill()
{
    return currentAccentColor(0.15);
}

} // namespace

void EventTitleField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Accepted and not passed on, so that Escape ends the edit without also reaching a parent
        // widget.
        event->accept();
        emit cancelled();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

EventColorDot::EventColorDot(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(sizeHint());
    usePointingHandCursor(this);
    // Painting and hit testing both read the running scale, so a step needs only a repaint.
    m_scale.setCallback([this](double) { update(); });
}

void EventColorDot::setColor(EventColor color)
{
    m_color = color;
    update();
}

void EventColorDot::setEditing(bool editing)
{
    m_scale.animateTo(editing ? 1.5 : 1.0, MotionCurve::spring(0.15, 0.85));
}

void EventColorDot::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void EventColorDot::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const QPointF d = event->position() - QPointF(width() / 2.0, height() / 2.0);
    // The clickable circle follows the painted one, also halfway through the animation: at scale
    // 1.5 the radius is 1.5 times the resting one.
    const double radius = kSide * scale() / 2.0;
    if (event->button() == Qt::LeftButton && d.x() * d.x() + d.y() * d.y() <= radius * radius)
        emit clicked();
}

void EventColorDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(displayColor(m_color)));
    const double side = kSide * scale();
    painter.drawEllipse(QRectF((width() - side) / 2, (height() - side) / 2, side, side));
}

EventRowView::EventRowView(const CalendarEvent& event, QWidget* parent)
    : QWidget(parent)
    , m_event(event)
    , m_editColor(event.color)
{
    setObjectName(QStringLiteral("event-") + event.id.toString(QUuid::WithoutBraces));
    // Hover moves (over the row's children too) tell a pointer that came to
    // rest over a re-laid row from one that is moving over it.
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(6);
    m_dot = new EventColorDot(this);
    m_dot->setColor(m_editColor);
    connect(m_dot, &EventColorDot::clicked, this, [this] {
        if (m_editing)
            cycleColor();
    });
    row->addWidget(m_dot, 0, Qt::AlignTop);

    auto* modes = new QWidget(this);
    m_modes = new QStackedLayout(modes);

    auto* view = new QWidget(modes);
    auto* viewRow = new QHBoxLayout(view);
    viewRow->setContentsMargins(0, 0, 0, 0);
    viewRow->setSpacing(6);
    // Two lines at most; a longer title ends in "…".
    m_title = new ClampedLabel(2, view);
    m_title->setFont(Fonts::system(10));
    // The label has no click signal of its own; eventFilter() picks out the mouse release that
    // starts an edit.
    m_title->installEventFilter(this);
    usePointingHandCursor(m_title);
    // At the top, level with the dot, however tall the row.
    viewRow->addWidget(m_title, 1, Qt::AlignTop);
    m_hoverButtons = new QWidget(view);
    auto* buttons = new QHBoxLayout(m_hoverButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    const TileSymbolButton::Look small{7, FontWeight::Bold, 16, 3};
    constexpr auto noFocus = TileSymbolButton::Focus::none;
    m_edit = new TileSymbolButton(SymbolIcon::named("pencil"), small, QStringLiteral("Edit event"),
                                  {editSymbol, TileSymbolButton::borderFill(0.3)}, noFocus, m_hoverButtons);
    m_delete = new TileSymbolButton(SymbolIcon::named("trash"), small, QStringLiteral("Delete event"),
                                    {deleteSymbol, deleteFill}, noFocus, m_hoverButtons);
    buttons->addWidget(m_edit);
    buttons->addWidget(m_delete);
    // Their room stays while they are hidden: a title that re-wrapped under
    // the pointer would make the row jump and cut its first line.
    QSizePolicy hoverPolicy = m_hoverButtons->sizePolicy();
    hoverPolicy.setRetainSizeWhenHidden(true);
    m_hoverButtons->setSizePolicy(hoverPolicy);
    m_hoverButtons->hide();
    viewRow->addWidget(m_hoverButtons, 0, Qt::AlignTop);
    connect(m_edit, &QAbstractButton::clicked, this, &EventRowView::startEditing);
    connect(m_delete, &QAbstractButton::clicked, this, &EventRowView::deleteRequested);

    auto* edit = new QWidget(modes);
    auto* editRow = new QHBoxLayout(edit);
    editRow->setContentsMargins(0, 0, 0, 0);
    editRow->setSpacing(6);
    m_field = new EventTitleField(edit);
    m_field->setPlaceholderText(QStringLiteral("Event title"));
    m_field->setFrame(false);
    m_field->setValidator(new ByteLengthValidator(StoredValueCaps::kMaxTextBytes, m_field));
    m_field->setFont(Fonts::system(10));
    editRow->addWidget(m_field, 1);
    m_save = new TileSymbolButton(SymbolIcon::named("checkmark"), small, QStringLiteral("Save changes"),
                                  {saveSymbol, saveFill}, noFocus, edit);
    editRow->addWidget(m_save);
    connect(m_field, &QLineEdit::returnPressed, this, &EventRowView::commitEdit);
    connect(m_field, &EventTitleField::cancelled, this, &EventRowView::cancelEdit);
    connect(m_save, &QAbstractButton::clicked, this, &EventRowView::commitEdit);

    // The order matters: setEditing() picks the pages by index, 0 for the title and 1 for the
    // field.
    m_modes->addWidget(view);
    m_modes->addWidget(edit);
    row->addWidget(modes, 1);
    refreshTitle();
}

// May arrive in the middle of an edit. The stored event and the title label then change, but the
// typed text and the picked colour are left alone; a later cancel goes back to the new event, not
// to the one the edit began with.
void EventRowView::setEvent(const CalendarEvent& event)
{
    m_event = event;
    refreshTitle();
    if (!m_editing) {
        m_editColor = event.color;
        m_dot->setColor(m_editColor);
    }
}

QString EventRowView::editText() const
{
    return m_field->text();
}

void EventRowView::refreshTitle()
{
    setPlainLabelText(m_title, QString::fromStdString(m_event.title));
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Text, toQColor(AppTheme::textPrimary()));
    // A transparent base lets the background behind the row show through the field.
    palette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(palette);
    setTextColor(m_title, toQColor(AppTheme::textPrimary()));
}

void EventRowView::startEditing()
{
    // The draft starts from the stored event each time, so nothing is left over from an earlier
    // edit.
    m_field->setText(QString::fromStdString(m_event.title));
    m_editColor = m_event.color;
    m_dot->setColor(m_editColor);
    setEditing(true);
    // The field takes the keys once it is on screen.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::OtherFocusReason); });
}

void EventRowView::commitEdit()
{
    const std::string title = trimmedSpacesAndTabs(m_field->text().toStdString());
    // A title with nothing left after trimming counts as a cancel, so the old title comes back and
    // no request goes out.
    if (title.empty()) {
        cancelEdit();
        return;
    }
    const EventColor color = m_editColor;
    // Editing ends before the signal, because its handler may lead straight back to setEvent(),
    // which gives the dot the event's colour only while no edit is on.
    setEditing(false);
    emit updateRequested(QString::fromStdString(title), color);
}

void EventRowView::cancelEdit()
{
    m_field->setText(QString::fromStdString(m_event.title));
    m_editColor = m_event.color;
    m_dot->setColor(m_editColor);
    setEditing(false);
}

void EventRowView::cycleColor()
{
    if (!m_editing)
        return;
    const auto index = std::size_t(m_editColor);
    // Steps to the next colour, and the remainder wraps the last one round to index 0. This relies
    // on the enum's values counting from 0 in the order of the array.
    m_editColor = kAllEventColors[(index + 1) % kAllEventColors.size()];
    m_dot->setColor(m_editColor);
}

void EventRowView::setEditing(bool editing)
{
    m_editing = editing;
    m_dot->setEditing(editing);
    m_modes->setCurrentIndex(editing ? 1 : 0);
    // The buttons depend on the mode too: they go when an edit starts and may return when it ends
    // under the pointer.
    refreshHoverButtons();
}

void EventRowView::holdHoverButtonsAt(QPoint globalPos)
{
    // From here on the buttons stay hidden, even on a hovered row, until the pointer moves far
    // enough or leaves. Without this, a second click at the same spot could delete the row that
    // moved up.
    m_hoverHeldAt = globalPos;
    refreshHoverButtons();
}

bool EventRowView::showsHoverButtons() const
{
    // Asks for the widget's own hidden flag; isVisible() would also be false whenever a parent is
    // not on screen.
    return !m_hoverButtons->isHidden();
}

void EventRowView::refreshHoverButtons()
{
    m_hoverButtons->setVisible(!m_editing && m_hovered && !m_hoverHeldAt);
}

void EventRowView::pointerAt(QPoint globalPos)
{
    // A hand on the mouse trembles by a point or two; a move of a button's
    // width is meant.
    constexpr int kDeliberateMove = 16;
    // Measured from the held point and not from the last position, so small steps in one direction
    // add up. A move of 10 across and 5 down makes 15 and keeps the hold; 10 and 6 make 16 and end
    // it.
    if (m_hoverHeldAt && (globalPos - *m_hoverHeldAt).manhattanLength() >= kDeliberateMove)
        m_hoverHeldAt.reset();
    refreshHoverButtons();
}

void EventRowView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    // Entering does not end the hold by itself: a row that slides under a resting pointer gets an
    // enter event as well.
    pointerAt(event->globalPosition().toPoint());
}

void EventRowView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    // The pointer went elsewhere: coming back is a deliberate entry.
    m_hoverHeldAt.reset();
    refreshHoverButtons();
}

bool EventRowView::event(QEvent* event)
{
    // A move over the row is proof it is hovered, also when the enter was
    // lost (the widget that had the pointer before was deleted).
    if (event->type() == QEvent::HoverMove) {
        m_hovered = true;
        pointerAt(static_cast<QHoverEvent*>(event)->globalPosition().toPoint());
    }
    // The event still goes on to QWidget, which hands enter, leave and mouse events to the
    // handlers of this class.
    return QWidget::event(event);
}

bool EventRowView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_title && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        startEditing();
        // The release is used up here and does not reach the label; all other events of the title
        // pass through.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vantile
