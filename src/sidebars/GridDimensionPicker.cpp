/*
 * Shows one bounded whole number as a title, a minus and plus button around the value, and a row
 * of pills with one pill per allowed number. A click on a pill or a stepper ends in select, which
 * only calls the creator's callback; the display changes when the creator answers with setValue.
 * setValue then brings the label, the enabled state of the steppers and the selected pill into
 * line with the new number. Pills and steppers read their colours each time they paint, while the
 * two labels hold theirs and need recolor after a colour change.
 */
#include "sidebars/GridDimensionPicker.h"

#include "platform/qt/Fonts.h"
#include "platform/qt/PointingHandCursor.h"
#include "widgets/SymbolIcon.h"
#include "sidebars/SidebarColors.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace vantile {

namespace {

constexpr double kPillHeight = 20;
constexpr double kSmallRadius = 5;
constexpr double kStepperSide = 18;

void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& color)
{
    // Unselected pills and disabled steppers come here with a transparent fill, so the path is not
    // even built for them.
    if (color.alpha() == 0)
        return;
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

// Screen readers read a pill as a button that can be selected, and selected
// while it shows the current value.
class PillAccessible : public QAccessibleWidget {
public:
    explicit PillAccessible(GridDimensionPill* pill)
        : QAccessibleWidget(pill, QAccessible::Button)
    {
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        // The cast holds because the factory below creates this interface for pills alone.
        state.selected = static_cast<const GridDimensionPill*>(widget())->isSelected();
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            static_cast<GridDimensionPill*>(widget())->click();
    }
};

QAccessibleInterface* pillAccessibleFactory(const QString& className, QObject* object)
{
    // Qt passes the class name from the meta-object, namespace included. If the class or the
    // namespace is renamed, this string must follow, or pills fall back to the plain button
    // interface without the selected state.
    if (className == QLatin1String("vantile::GridDimensionPill") && object && object->isWidgetType())
        return new PillAccessible(static_cast<GridDimensionPill*>(object));
    return nullptr;
}

void installPillAccessibleFactory()
{
    // The initialiser of a local static runs once, so the factory is registered with the first
    // pill and not again for each later one.
    static const bool installed = [] {
        QAccessible::installFactory(pillAccessibleFactory);
        return true;
    }();
    (void)installed;
}

} // namespace

GridDimensionPill::GridDimensionPill(const QString& title, int number, QWidget* parent)
    : QAbstractButton(parent)
    , m_number(number)
{
    installPillAccessibleFactory();
    setText(QString::number(number));
    setAccessibleName(title + QLatin1Char(' ') + QString::number(number));
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(kPillHeight));
    usePointingHandCursor(this);
}

void GridDimensionPill::setSelected(bool selected)
{
    // setValue calls this on every pill. Going from 3 to 4 therefore repaints and announces two
    // pills, and the others return here.
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
    // The event says which flag changed, not its new value. Screen readers ask state() for that,
    // so m_selected has to be assigned before the event is sent.
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

QColor GridDimensionPill::fillColor() const
{
    return m_selected ? SidebarColors::accent() : QColor(Qt::transparent);
}
QColor GridDimensionPill::textColor() const
{
    return m_selected ? QColor(Qt::white) : SidebarColors::textSecondary();
}

QSize GridDimensionPill::sizeHint() const
{
    return QSize(14, int(kPillHeight));
}

void GridDimensionPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillRounded(painter, QRectF(rect()), kSmallRadius, fillColor());
    // The interface fonts draw digits of equal width by default.
    painter.setFont(Fonts::system(11, m_selected ? FontWeight::Semibold : FontWeight::Regular));
    painter.setPen(textColor());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

GridStepperButton::GridStepperButton(Direction direction, QWidget* parent)
    : QAbstractButton(parent)
    , m_direction(direction)
{
    setAccessibleName(direction == Direction::Minus ? QStringLiteral("Decrease") : QStringLiteral("Increase"));
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(int(kStepperSide), int(kStepperSide));
    usePointingHandCursor(this);
}

QColor GridStepperButton::symbolColor() const
{
    return isEnabled() ? SidebarColors::textPrimary() : SidebarColors::textMuted();
}

QColor GridStepperButton::fillColor() const
{
    return isEnabled() ? SidebarColors::cardBackground() : QColor(Qt::transparent);
}

QSize GridStepperButton::sizeHint() const
{
    return QSize(int(kStepperSide), int(kStepperSide));
}

void GridStepperButton::changeEvent(QEvent* event)
{
    // Both the symbol colour and the fill depend on isEnabled(), so a change of it calls for a new
    // paint.
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

void GridStepperButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillRounded(painter, QRectF(rect()), kSmallRadius, fillColor());
    const SymbolIcon symbol = m_direction == Direction::Minus ? SymbolIcon::named("minus") : SymbolIcon::named("plus");
    symbol.paint(painter, QRectF(rect()), symbolColor(), FontWeight::Bold);
}

GridDimensionPicker::GridDimensionPicker(const QString& title, int value, int minimum, int maximum,
                                         std::function<void(int)> onSelect, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_value(value)
    , m_minimum(std::min(minimum, maximum))
    , m_maximum(std::max(minimum, maximum))
    , m_onSelect(std::move(onSelect))
    , m_titleLabel(new QLabel(title))
    , m_valueLabel(new QLabel)
    , m_minus(new GridStepperButton(GridStepperButton::Direction::Minus))
    , m_plus(new GridStepperButton(GridStepperButton::Direction::Plus))
{
    // The labels and buttons were created without a parent; they get this widget as theirs when
    // the rows are added to this layout.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(3);
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setFont(Fonts::system(11, FontWeight::Semibold));
    m_valueLabel->setFont(Fonts::system(11, FontWeight::Semibold, FontDesign::Monospaced));
    m_valueLabel->setAlignment(Qt::AlignCenter);
    // The fixed size keeps the two steppers in place when the value gains or loses a digit.
    m_valueLabel->setFixedSize(20, 18);
    titleRow->addWidget(m_titleLabel);
    titleRow->addStretch(1);
    titleRow->addSpacing(2);
    titleRow->addWidget(m_minus);
    titleRow->addWidget(m_valueLabel);
    titleRow->addWidget(m_plus);
    column->addLayout(titleRow);

    auto* pillRow = new QHBoxLayout;
    pillRow->setSpacing(4);
    // Both ends are included: bounds 1 and 6 give six pills, as do 6 and 1, since the initialisers
    // put them in order. The equal stretch shares the width evenly, and each handler keeps its own
    // copy of n.
    for (int n = m_minimum; n <= m_maximum; ++n) {
        auto* pill = new GridDimensionPill(title, n);
        connect(pill, &QAbstractButton::clicked, this, [this, n] { select(n); });
        pillRow->addWidget(pill, 1);
        m_pills.push_back(pill);
    }
    column->addLayout(pillRow);

    // The next value is worked out from m_value at the time of the click and held to the bounds:
    // with a minimum of 1, a value of 1 gives max(0, 1) = 1.
    connect(m_minus, &QAbstractButton::clicked, this, [this] { select(std::max(m_value - 1, m_minimum)); });
    connect(m_plus, &QAbstractButton::clicked, this, [this] { select(std::min(m_value + 1, m_maximum)); });
    // Comes after the loop because it walks m_pills and sets the state of both steppers.
    setValue(value);
    recolor();
}

// Leaves m_value alone, so a creator that refuses the choice simply doesn't call setValue. An
// empty callback makes clicks do nothing.
void GridDimensionPicker::select(int value)
{
    if (m_onSelect)
        m_onSelect(value);
}

void GridDimensionPicker::setValue(int value)
{
    // The callback is not called from here, so the creator can call setValue from inside it
    // without a loop. A value outside the bounds is shown as given, and no pill is selected then.
    m_value = value;
    m_valueLabel->setText(QString::number(value));
    m_minus->setEnabled(value > m_minimum);
    m_plus->setEnabled(value < m_maximum);
    for (GridDimensionPill* pill : m_pills)
        pill->setSelected(pill->number() == value);
}

QString GridDimensionPicker::valueText() const
{
    return m_valueLabel->text();
}

void GridDimensionPicker::recolor()
{
    const QColor primary = SidebarColors::textPrimary();
    for (QLabel* label : {m_titleLabel, m_valueLabel}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, primary);
        label->setPalette(palette);
    }
    const QColor card = SidebarColors::cardBackground();
    // The style sheet holds the card colour as plain numbers, so it has to be built again whenever
    // the colours change.
    m_valueLabel->setStyleSheet(QStringLiteral("QLabel { background-color: rgba(%1, %2, %3, %4); border-radius: 5px; }")
                                    .arg(card.red())
                                    .arg(card.green())
                                    .arg(card.blue())
                                    .arg(card.alpha()));
    update();
    for (QWidget* child : findChildren<QWidget*>())
        child->update();
}

void GridDimensionPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A line one unit wide lies half on each side of its path. With a width of 100 the box runs
    // from 0.5 to 99.5, so the outline fills 0 to 1 and 99 to 100 and isn't cut at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    painter.fillPath(path, SidebarColors::withOpacity(SidebarColors::windowBackground(), 0.5));
    painter.setPen(QPen(SidebarColors::withOpacity(SidebarColors::border(), 0.8), 1));
    painter.drawPath(path);
}

} // namespace vantile
