/*
 * Lets the user pick a layout and step its terminal columns and rows, with the store as the single
 * source of what is shown. A click on a chip changes only which layout is being edited. A step in
 * a number box writes both numbers to the store, and the reset button asks the store to drop the
 * layout's size. The store's change signals lead back to one sync routine, which refills the
 * chips, numbers and reset button without writing anything. Theme changes take a shorter path that
 * only recolours.
 */
#include "settings/TerminalSizeEditor.h"

#include "settings/SettingsRowParts.h"
#include "settings/SettingsSection.h"

#include "model/QtColor.h"
#include "model/TerminalSizeStore.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"
#include "widgets/KeyboardFocusRing.h"
#include "widgets/SymbolButton.h"
#include "widgets/SymbolIcon.h"
#include "widgets/WidgetColors.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vantile {

namespace {

// The theme is read on each call, so a repaint after an appearance change picks up the other card
// colour with nothing cached to refresh.
QColor cardBackground(double opacity)
{
    return toQColor(AppTheme::isLightMode() ? AppTheme::lightCardBackground : AppTheme::darkCardBackground, opacity);
}

QString quotedLayout(LayoutType layout)
{
    return QChar(0x201C) + QString::fromUtf8(toString(layout)) + QChar(0x201D);
}

// A layout's chip: its symbol and name on a rounded fill, tinted while it is
// the layout being edited.
class LayoutChip final : public QAbstractButton {
public:
    // These metrics are shared by sizeHint and paintEvent. Changing the layout in one place but
    // not the other would clip the name or leave it off balance.
    static constexpr double kSymbolPoints = 8;
    static constexpr double kSpacing = 4;
    static constexpr double kPadX = 8;
    static constexpr double kPadY = 4;

    LayoutChip(LayoutType layout, QWidget* parent)
        : QAbstractButton(parent)
        , m_layout(layout)
    {
        setText(QString::fromUtf8(toString(layout)));
        setAccessibleName(text());
        setCheckable(true);
        // Chips under the same parent exclude one another, and clicking the checked chip leaves it
        // checked, so a click can't leave the row with no selection.
        setAutoExclusive(true);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        usePointingHandCursor(this);
        useKeyboardFocusRing(this);
    }

    QSize sizeHint() const override
    {
        // Measured in the bolder weight, so selecting a chip moves no other.
        const QFontMetricsF metrics(Fonts::system(9, FontWeight::Semibold));
        // Rounded up so that a fractional text width isn't cut off. A name 30.2 wide gives 16 + 8
        // + 4 + 30.2 = 58.2, so the chip is 59 wide.
        return {int(std::ceil(2 * kPadX + kSymbolPoints + kSpacing + metrics.horizontalAdvance(text()))),
                int(std::ceil(2 * kPadY + std::max(metrics.height(), kSymbolPoints)))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = isChecked();
        QPainterPath shape;
        // A one-pixel pen is centred on its path, so the half-pixel inset puts the outline on
        // whole pixels inside the widget instead of being cut at its edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        shape.addRoundedRect(box, 5, 5);
        painter.fillPath(shape, selected ? currentAccentColor(0.12) : cardBackground(0.4));
        painter.setPen(QPen(selected ? currentAccentColor(0.4) : toQColor(AppTheme::border(), 0.3), 1));
        painter.drawPath(shape);

        const QColor ink = selected ? currentAccentColor() : toQColor(AppTheme::textSecondary());
        const double middle = height() / 2.0;
        SymbolIcon::named(layoutSymbolName(m_layout))
            .paint(painter, QRectF(kPadX, middle - kSymbolPoints / 2, kSymbolPoints, kSymbolPoints), ink);
        painter.setFont(Fonts::system(9, selected ? FontWeight::Semibold : FontWeight::Regular));
        painter.setPen(ink);
        // The text starts at 8 + 8 + 4 = 20, the same sum sizeHint uses. The right padding is left
        // inside the text rectangle as slack.
        const double left = kPadX + kSymbolPoints + kSpacing;
        painter.drawText(QRectF(left, 0, width() - left, height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
        // Painted last, so the fill and outline don't cover the ring.
        paintKeyboardFocusRing(painter, this, box, 5);
    }

private:
    LayoutType m_layout;
};

} // namespace

// A number box

TerminalSizeBox::TerminalSizeBox(const QString& caption, int minimum, int maximum, int numberMinWidth, QWidget* parent)
    : QWidget(parent)
    , m_minimum(minimum)
    , m_maximum(maximum)
{
    setAccessibleName(caption);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(2);

    m_caption = new QLabel(caption, this);
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setFont(Fonts::system(9));
    row->addWidget(m_caption);

    m_number = new QLabel(this);
    m_number->setTextFormat(Qt::PlainText);
    m_number->setFont(Fonts::system(12, FontWeight::Semibold, FontDesign::Monospaced));
    // Up to this width the arrows stay put when the digit count changes, because the right-aligned
    // number grows to the left.
    m_number->setMinimumWidth(numberMinWidth);
    m_number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_number);

    // The small stepper: two stacked arrows, repeating while held.
    auto* arrows = new QVBoxLayout;
    arrows->setContentsMargins(2, 0, 0, 0);
    arrows->setSpacing(0);
    // The caption is captured by reference, which works because this lambda runs only inside the
    // constructor. The click handler outlives it and so captures only the box and the delta, by
    // value.
    const auto makeArrow = [this, arrows, &caption](const char* symbol, const QString& label, int delta) {
        auto* button = new SymbolButton(SymbolIcon::named(symbol), 7, label + QLatin1Char(' ') + caption, this);
        button->setFixedSize(12, 10);
        button->setAutoRepeat(true);
        connect(button, &QAbstractButton::clicked, this, [this, delta] { stepBy(delta); });
        arrows->addWidget(button);
        return button;
    };
    m_up = makeArrow("chevron.up", QStringLiteral("More"), 1);
    m_down = makeArrow("chevron.down", QStringLiteral("Fewer"), -1);
    row->addLayout(arrows);

    // Has to come after both arrows are made: setValue goes on to syncButtons, which uses them.
    setValue(minimum);
    refreshColors();
}

// Staying silent is what ends the loop: a step writes the store, the store's signal runs the
// editor's sync, and sync ends here without another step.
void TerminalSizeBox::setValue(int value)
{
    m_value = value;
    m_number->setText(QString::number(value));
    syncButtons();
}

int TerminalSizeBox::steppedValue(int delta) const
{
    // With bounds 40 to 999, a step up from 999 gives 999 again, so nothing changes, while a step
    // down from an imported 1200 gives 1199, held to 999.
    return std::clamp(m_value + delta, m_minimum, m_maximum);
}

void TerminalSizeBox::stepBy(int delta)
{
    const int next = steppedValue(delta);
    if (next == m_value)
        return;
    // The new number is in place before the signal goes out, so a listener that reads value() sees
    // the same number it was handed.
    setValue(next);
    emit stepped(next);
}

void TerminalSizeBox::syncButtons()
{
    // An arrow that would change nothing is off; below the bounds, the upward
    // one lands on the minimum.
    m_up->setEnabled(steppedValue(1) != m_value);
    m_down->setEnabled(steppedValue(-1) != m_value);
    // The arrows' opacity depends on whether they are enabled, so the colours are redone after
    // both states are set.
    refreshColors();
}

void TerminalSizeBox::refreshColors()
{
    setTextColor(m_caption, toQColor(AppTheme::textMuted()));
    setTextColor(m_number, currentAccentColor());
    for (SymbolButton* arrow : {m_up, m_down})
        arrow->setColor(toQColor(AppTheme::textSecondary(), arrow->isEnabled() ? 1.0 : 0.3));
    // The labels and arrows were given their colours above, but the card behind them takes its own
    // in paintEvent and needs a repaint.
    update();
}

void TerminalSizeBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(shape, cardBackground(0.5));
    painter.setPen(QPen(toQColor(AppTheme::border()), 1));
    painter.drawPath(shape);
}

// The editor

TerminalSizeEditor::TerminalSizeEditor(TerminalSizeStore& terminalSizes, QWidget* parent)
    : QWidget(parent)
    , m_terminalSizes(terminalSizes)
{
    setObjectName(QStringLiteral("terminalSizeEditor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_explanation = SettingsSection::makeCaption(
        QStringLiteral("Each layout can have its own terminal size. Select a layout below, then set its "
                       "Columns \u00D7 Rows."),
        2, this, 9);
    column->addWidget(m_explanation);

    auto* chips = new QWidget(this);
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 4);
    chipRow->setSpacing(6);
    for (std::size_t i = 0; i < kAllLayoutTypes.size(); ++i) {
        const LayoutType layout = kAllLayoutTypes[i];
        // Chips sit at the same index as their layout in kAllLayoutTypes. The loops in sync and
        // layoutChip rely on this.
        m_chips[i] = new LayoutChip(layout, chips);
        // Listens to clicked rather than toggled: setChecked doesn't emit clicked, so sync can
        // move the selection without coming back here.
        connect(m_chips[i], &QAbstractButton::clicked, this, [this, layout] { setEditingLayout(layout); });
        chipRow->addWidget(m_chips[i]);
    }
    chipRow->addStretch(1);
    column->addWidget(chips);

    auto* sizeRow = new QHBoxLayout;
    // The title starts empty because it names the edited layout; sync fills it in, along with the
    // reset button's help text.
    QWidget* label = makeSettingRowLabel("rectangle.3.group", QString(), this, 11);
    m_sizeTitle = rowLabelTitle(label);
    sizeRow->addWidget(label);
    sizeRow->addStretch(1);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(6);
    m_columns = new TerminalSizeBox(QStringLiteral("Columns"), kMinCols, kMaxSide, 36, this);
    m_times = new QLabel(QStringLiteral("\u00D7"), this);
    m_times->setFont(Fonts::system(12, FontWeight::Medium));
    m_rows = new TerminalSizeBox(QStringLiteral("Rows"), kMinRows, kMaxSide, 30, this);
    m_reset = new SymbolButton(SymbolIcon::named("arrow.counterclockwise"), 9, QString(), this);
    controls->addWidget(m_columns);
    controls->addWidget(m_times);
    controls->addWidget(m_rows);
    controls->addWidget(m_reset);
    sizeRow->addLayout(controls);
    column->addLayout(sizeRow);

    // A pane on screen always gives its shell the grid it shows (its area in
    // the current font); the stored size is what a shell starts with, and
    // keeps while no pane has measured it.
    m_hint = makeHintLine(QStringLiteral("Panes on screen fit their terminal to the pane and font; this size is "
                                         "what new terminals start with until their pane is measured."),
                          this);
    column->addWidget(m_hint);

    // A step writes its own number and the other one as shown, so the first
    // step on a layout without a size stores both.
    connect(m_columns, &TerminalSizeBox::stepped, this,
            [this](int cols) { m_terminalSizes.setTerminalDimensions(cols, shownRows(), m_editingLayout); });
    // The other number is read from the store when the step happens. With 100 columns stored and
    // no rows, stepping the columns up writes 101 and the default rows.
    connect(m_rows, &TerminalSizeBox::stepped, this,
            [this](int rows) { m_terminalSizes.setTerminalDimensions(shownCols(), rows, m_editingLayout); });
    connect(m_reset, &QAbstractButton::clicked, this,
            [this] { m_terminalSizes.resetTerminalDimensions(m_editingLayout); });
    // Both signals lead to the same full sync. It reads both numbers afresh, so running twice for
    // one change does no harm.
    connect(&m_terminalSizes, &TerminalSizeStore::layoutTerminalColsChanged, this, &TerminalSizeEditor::sync);
    connect(&m_terminalSizes, &TerminalSizeStore::layoutTerminalRowsChanged, this, &TerminalSizeEditor::sync);
    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, &TerminalSizeEditor::refreshColors);
    // Comes last because sync touches the chips, both boxes and the reset button, which must all
    // exist by then.
    sync();
}

void TerminalSizeEditor::setEditingLayout(LayoutType layout)
{
    m_editingLayout = layout;
    sync();
}

// Columns and rows are looked up separately, so a layout with only one of them stored shows that
// one beside the default for the other. The default is only shown, not stored.
std::uint16_t TerminalSizeEditor::shownCols() const
{
    const auto found = m_terminalSizes.layoutTerminalCols().find(std::string(toString(m_editingLayout)));
    return found == m_terminalSizes.layoutTerminalCols().end() ? TerminalSizeStore::kDefaultTerminalCols
                                                               : found->second;
}

std::uint16_t TerminalSizeEditor::shownRows() const
{
    const auto found = m_terminalSizes.layoutTerminalRows().find(std::string(toString(m_editingLayout)));
    return found == m_terminalSizes.layoutTerminalRows().end() ? TerminalSizeStore::kDefaultTerminalRows
                                                               : found->second;
}

bool TerminalSizeEditor::hasCustomSize() const
{
    const std::string name(toString(m_editingLayout));
    // Either number is enough, and what counts is being stored, not differing from the default: a
    // layout stepped away and back to the default numbers can still be reset.
    return m_terminalSizes.layoutTerminalCols().count(name) > 0 || m_terminalSizes.layoutTerminalRows().count(name) > 0;
}

QString TerminalSizeEditor::resetHelpText(LayoutType layout)
{
    // The arg calls bind to the last literal alone, so a percent sign in a layout's name could not
    // be taken for a placeholder.
    return QStringLiteral("Reset ") + quotedLayout(layout)
        + QStringLiteral(" to %1\u00D7%2")
              .arg(TerminalSizeStore::kDefaultTerminalCols)
              .arg(TerminalSizeStore::kDefaultTerminalRows);
}

QAbstractButton* TerminalSizeEditor::layoutChip(LayoutType layout) const
{
    for (std::size_t i = 0; i < kAllLayoutTypes.size(); ++i)
        if (kAllLayoutTypes[i] == layout)
            return m_chips[i];
    // Reached only for a value that kAllLayoutTypes doesn't list, so callers passing such a value
    // must expect null.
    return nullptr;
}

void TerminalSizeEditor::sync()
{
    for (std::size_t i = 0; i < kAllLayoutTypes.size(); ++i) {
        const QSignalBlocker blocker(m_chips[i]);
        // Qt ignores unchecking the current chip of an exclusive set. Going from the first chip to
        // the third, the first stays checked until the third is checked, which then clears it.
        m_chips[i]->setChecked(kAllLayoutTypes[i] == m_editingLayout);
    }
    m_sizeTitle->setText(QStringLiteral("Size for ") + quotedLayout(m_editingLayout));
    m_columns->setValue(shownCols());
    m_rows->setValue(shownRows());
    const QString help = resetHelpText(m_editingLayout);
    m_reset->setToolTip(plainToolTip(help));
    m_reset->setAccessibleName(help);
    // Without a size of its own there is nothing to reset: dimmed and inert.
    m_reset->setEnabled(hasCustomSize());
    // Follows the setEnabled call above, since the reset symbol's opacity is chosen from the
    // enabled state.
    refreshColors();
}

void TerminalSizeEditor::refreshColors()
{
    SettingsSection::refreshPieceColors(this);
    setTextColor(m_times, toQColor(AppTheme::textMuted()));
    m_columns->refreshColors();
    m_rows->refreshColors();
    m_reset->setColor(toQColor(AppTheme::textMuted(), m_reset->isEnabled() ? 1.0 : 0.3));
    // Chips hold no colours of their own and look them up while painting, so a repaint is all they
    // need.
    for (QAbstractButton* chip : m_chips)
        chip->update();
}

} // namespace vantile
