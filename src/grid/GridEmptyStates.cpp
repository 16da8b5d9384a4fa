#include "grid/GridEmptyStates.h"

#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"
#include "model/LayoutStore.h"
#include "model/ShortcutStore.h"
#include "model/QtColor.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "widgets/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantile {

namespace {

QColor accentColour(double opacity = 1)
{
    return toQColor(accent(AppTheme::currentPreset()), opacity);
}

QColor terminalBackground()
{
    if (const auto override = AppTheme::userTerminalBgOverride())
        return toQColor(*override);
    return toQColor(AppTheme::isLightMode() ? AppTheme::lightTerminalBg : AppTheme::darkTerminalBg);
}

// A rounded card filled with `fill` and outlined 1 pt with the theme's border.
void paintCard(QWidget* widget, const QColor& fill, double radius)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(toQColor(AppTheme::border()), 1));
    painter.drawPath(shape);
}

QLabel* textLabel(const QString& text, double points, FontWeight weight, QWidget* parent)
{
    auto* label = new QLabel(parent);
    setPlainLabelText(label, text);
    label->setFont(Fonts::system(points, weight));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

// The "keyboard" glyph and friends: a symbol as a small fixed widget.
SymbolIconView* symbolView(const char* name, double points, const QColor& colour, FontWeight weight, QWidget* parent)
{
    auto* view = new SymbolIconView(SymbolIcon::named(name), points, colour, weight, parent);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    return view;
}

// Two rings and the grid symbol in the accent colour.
class EmptyStateIcon final : public QWidget {
public:
    explicit EmptyStateIcon(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(80, 80);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(accentColour(0.2), 1.5));
        painter.drawEllipse(QRectF(0.75, 0.75, 78.5, 78.5));
        painter.setPen(Qt::NoPen);
        painter.setBrush(accentColour(0.08));
        painter.drawEllipse(QRectF(8, 8, 64, 64));
        SymbolIcon::named("square.grid.3x3.fill")
            .paint(painter, QRectF(28, 28, 24, 24), accentColour(), FontWeight::Semibold);
    }
};

} // namespace

EmptyPanePlaceholder::EmptyPanePlaceholder(LayoutStore& layouts, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("emptyPanePlaceholder"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(symbolView("plus.square.dashed", 32, toQColor(AppTheme::textMuted()), FontWeight::Regular, this),
                      0, Qt::AlignHCenter);
    auto* title = textLabel(QStringLiteral("No panes open"), 13, FontWeight::Regular, this);
    setTextColour(title, toQColor(AppTheme::textSecondary()));
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* button = new QPushButton(QStringLiteral("New Tab"), this);
    const QColor tint = accentColour();
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: "
                                         "5px; padding: 4px 12px; }")
                              .arg(tint.name()));
    usePointingHandCursor(button);
    connect(button, &QPushButton::clicked, this, [&layouts] { layouts.newTab(); });
    m_newTab = button;
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void EmptyPanePlaceholder::paintEvent(QPaintEvent*)
{
    paintCard(this, terminalBackground(), 8);
}

LayoutSelectorButton::LayoutSelectorButton(LayoutStore& layouts, LayoutType layout, QWidget* parent, const Style& style)
    : QAbstractButton(parent)
    , m_layout(layout)
    , m_style(style)
{
    const QString name = QString::fromUtf8(toString(layout).data(), qsizetype(toString(layout).size()));
    setText(name);
    setAccessibleName(name);
    setToolTip(plainToolTip(name + QStringLiteral(" layout")));
    setFixedSize(style.size);
    usePointingHandCursor(this);
    // The view a card sits in may be rebuilt by the switch; the store
    // outlives it.
    const bool fresh = style.customStartsFresh && layout == LayoutType::custom;
    connect(this, &QAbstractButton::clicked, this, [&layouts, layout, fresh] { layouts.selectLayout(layout, fresh); });
}

void LayoutSelectorButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_style.cornerRadius, m_style.cornerRadius);
    painter.fillPath(shape,
                     toQColor(AppTheme::isLightMode() ? AppTheme::lightCardBackground : AppTheme::darkCardBackground));
    // Keyboard focus shows as a firmer outline.
    painter.setPen(QPen(accentColour(hasFocus() ? 0.8 : 0.3), 1));
    painter.drawPath(shape);
    if (isDown())
        painter.fillPath(shape, accentColour(0.08));

    // The symbol over the name, the pair centred.
    const double symbol = m_style.symbolSize;
    const QFont font = Fonts::system(m_style.fontSize, FontWeight::Medium);
    const QFontMetricsF metrics(font);
    const double top = (height() - (symbol + m_style.gap + metrics.height())) / 2;
    SymbolIcon::named(layoutSymbolName(m_layout))
        .paint(painter, QRectF((width() - symbol) / 2, top, symbol, symbol), accentColour(), FontWeight::Semibold);
    painter.setFont(font);
    painter.setPen(accentColour());
    painter.drawText(QRectF(0, top + symbol + m_style.gap, width(), metrics.height()), Qt::AlignCenter, text());
}

EmptyTerminalState::EmptyTerminalState(LayoutStore& layouts, ShortcutStore& shortcuts, QWidget* parent)
    : QWidget(parent)
    , m_shortcuts(shortcuts)
{
    setObjectName(QStringLiteral("emptyTerminalState"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(24);
    column->addStretch(1);
    column->addWidget(new EmptyStateIcon(this), 0, Qt::AlignHCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->setContentsMargins(0, 0, 0, 8);
    auto* title = textLabel(QStringLiteral("New Terminal"), 18, FontWeight::Bold, this);
    setTextColour(title, toQColor(AppTheme::isLightMode() ? AppTheme::lightTextPrimary : AppTheme::darkTextPrimary));
    texts->addWidget(title, 0, Qt::AlignHCenter);
    auto* subtitle = textLabel(QStringLiteral("Choose a layout from the sidebar to arrange your terminals,\n"
                                              "or select one below to get started."),
                               13, FontWeight::Regular, this);
    subtitle->setContentsMargins(40, 0, 40, 0);
    setTextColour(subtitle, toQColor(AppTheme::textSecondary()));
    texts->addWidget(subtitle, 0, Qt::AlignHCenter);
    column->addLayout(texts);

    auto* cards = new QVBoxLayout;
    cards->setSpacing(12);
    const auto cardRow = [&](std::initializer_list<LayoutType> rowLayouts) {
        auto* row = new QHBoxLayout;
        row->setSpacing(16);
        row->addStretch(1);
        for (LayoutType layout : rowLayouts) {
            auto* card = new LayoutSelectorButton(layouts, layout, this);
            m_cards.push_back(card);
            row->addWidget(card);
        }
        row->addStretch(1);
        cards->addLayout(row);
    };
    cardRow({LayoutType::twoColumns, LayoutType::twoRows, LayoutType::threeColumns});
    cardRow({LayoutType::grid4, LayoutType::custom});
    column->addLayout(cards);

    auto* footer = new QVBoxLayout;
    footer->setSpacing(10);
    footer->setContentsMargins(0, 12, 0, 0);
    const QColor muted = toQColor(AppTheme::textMuted());
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setFlat(true);
    cancel->setFont(Fonts::system(11, FontWeight::Medium));
    cancel->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }")
                              .arg(muted.name(QColor::HexArgb)));
    usePointingHandCursor(cancel);
    connect(cancel, &QPushButton::clicked, this, [&layouts] { layouts.newTab(); });
    m_cancel = cancel;
    footer->addWidget(cancel, 0, Qt::AlignHCenter);
    auto* hintRow = new QHBoxLayout;
    hintRow->setSpacing(6);
    hintRow->addStretch(1);
    hintRow->addWidget(symbolView("keyboard", 9, muted, FontWeight::Regular, this), 0, Qt::AlignVCenter);
    m_hint = textLabel(QString(), 10, FontWeight::Regular, this);
    setTextColour(m_hint, muted);
    hintRow->addWidget(m_hint);
    hintRow->addStretch(1);
    footer->addLayout(hintRow);
    column->addLayout(footer);
    column->addStretch(1);

    updateHint();
    connect(&shortcuts, &ShortcutStore::shortcutConfigChanged, this, &EmptyTerminalState::updateHint);
}

QString EmptyTerminalState::hintText(const ShortcutStore& shortcuts)
{
    return QStringLiteral("Or press ") + QString::fromStdString(shortcuts.shortcutConfig().newTab.displayString())
        + QStringLiteral(" to open a new tab");
}

void EmptyTerminalState::updateHint()
{
    setPlainLabelText(m_hint, hintText(m_shortcuts));
}

LayoutSelectorButton* EmptyTerminalState::card(LayoutType layout) const
{
    for (auto* card : m_cards)
        if (card->layout() == layout)
            return card;
    return nullptr;
}

void EmptyTerminalState::paintEvent(QPaintEvent*)
{
    paintCard(this, toQColor(AppTheme::isLightMode() ? AppTheme::lightBackground : AppTheme::darkBackground), 12);
}

} // namespace vantile
