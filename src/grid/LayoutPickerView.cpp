#include "grid/LayoutPickerView.h"

#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"
#include "model/AppearanceStore.h"
#include "model/QtColor.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "widgets/SymbolIcon.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vantile {

namespace {

QColor accentColour(double opacity = 1)
{
    return toQColor(accent(AppTheme::currentPreset()), opacity);
}

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

// A ring, a faint disc and the grid symbol, all in the accent colour. The
// ring's stroke is centred on its 64-pt circle, so the widget leaves room
// for its outer half.
class PickerIcon final : public QWidget {
public:
    static constexpr double kRing = 64;
    static constexpr double kDisc = 48;
    static constexpr double kSymbol = 22;
    static constexpr double kLineWidth = 1.5;

    explicit PickerIcon(QWidget* parent)
        : QWidget(parent)
    {
        const int side = int(std::ceil(kRing + kLineWidth));
        setFixedSize(side, side);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(QStringLiteral("square.grid.3x3"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        const auto square = [&](double side) { return QRectF(centre - QPointF(side, side) / 2, QSizeF(side, side)); };
        painter.setPen(QPen(accentColour(0.2), kLineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(square(kRing));
        painter.setPen(Qt::NoPen);
        painter.setBrush(accentColour(0.08));
        painter.drawEllipse(square(kDisc));
        SymbolIcon::named("square.grid.3x3").paint(painter, square(kSymbol), accentColour(), FontWeight::Semibold);
    }
};

} // namespace

// tile

// picker

LayoutPickerView::LayoutPickerView(LayoutStore& layouts, AppearanceStore& appearance, std::function<void()> onCancel,
                                   QWidget* parent)
    : QWidget(parent)
    , m_onCancel(std::move(onCancel))
{
    setObjectName(QStringLiteral("layoutPicker"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* column = new QVBoxLayout;
    column->setSpacing(20);
    outer->addLayout(column);

    column->addStretch(1);
    m_icon = new PickerIcon(this);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    m_title = new QLabel(this);
    setPlainLabelText(m_title, QString::fromLatin1(kTitle));
    m_title->setFont(Fonts::system(16, FontWeight::Semibold));
    m_title->setAlignment(Qt::AlignCenter);
    texts->addWidget(m_title, 0, Qt::AlignHCenter);
    m_hint = new QLabel(this);
    setPlainLabelText(m_hint, QString::fromLatin1(kHint));
    m_hint->setFont(Fonts::system(11));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    m_hint->setContentsMargins(20, 0, 20, 0);
    // Two lines at most; a narrow pane cuts the rest rather than growing.
    m_hint->setMaximumHeight(int(std::ceil(2 * QFontMetricsF(m_hint->font()).lineSpacing())));
    texts->addWidget(m_hint);
    column->addLayout(texts);

    auto* tiles = new QVBoxLayout;
    tiles->setSpacing(10);
    tiles->setContentsMargins(16, 0, 16, 0);
    constexpr std::size_t perRow = 3;
    for (std::size_t first = 0; first < kAllLayoutTypes.size(); first += perRow) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addStretch(1);
        for (std::size_t i = first; i < std::min(first + perRow, kAllLayoutTypes.size()); ++i) {
            auto* tile = new LayoutQuickButton(layouts, kAllLayoutTypes[i], this);
            m_tiles.push_back(tile);
            row->addWidget(tile);
        }
        row->addStretch(1);
        tiles->addLayout(row);
    }
    column->addLayout(tiles);

    auto* cancelRow = new QVBoxLayout;
    cancelRow->setContentsMargins(0, 4, 0, 0);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setFlat(true);
    cancel->setFont(Fonts::system(10, FontWeight::Medium));
    cancel->setFocusPolicy(Qt::TabFocus);
    usePointingHandCursor(cancel);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_onCancel)
            m_onCancel();
    });
    m_cancel = cancel;
    cancelRow->addWidget(cancel, 0, Qt::AlignHCenter);
    column->addLayout(cancelRow);
    column->addStretch(1);

    recolor();
    connect(&appearance, &AppearanceStore::accentPresetChanged, this, &LayoutPickerView::recolor);
    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, &LayoutPickerView::recolor);
}

LayoutQuickButton* LayoutPickerView::tile(LayoutType layout) const
{
    for (LayoutQuickButton* tile : m_tiles)
        if (tile->layout() == layout)
            return tile;
    return nullptr;
}

QColor LayoutPickerView::backgroundColor() const
{
    return toQColor(AppTheme::isLightMode() ? AppTheme::lightBackground : AppTheme::darkBackground);
}

void LayoutPickerView::recolor()
{
    setTextColour(m_title, toQColor(AppTheme::isLightMode() ? AppTheme::lightTextPrimary : AppTheme::darkTextPrimary));
    setTextColour(m_hint, toQColor(AppTheme::textSecondary()));
    m_cancel->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; color: %1; padding: 0 4px; }")
            .arg(toQColor(AppTheme::textMuted()).name(QColor::HexArgb)));
    update();
    for (LayoutQuickButton* tile : m_tiles)
        tile->update();
    m_icon->update();
}

void LayoutPickerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitToHeight();
}

void LayoutPickerView::fitToHeight()
{
    // Squeezed below its content a box layout lays widgets over each other;
    // the parts that only explain go instead, least needed first.
    constexpr int spacing = 20;
    const int tilesHeight = 2 * LayoutQuickButton::kSize.height() + 10;
    const int cancelHeight = m_cancel->sizeHint().height() + 4;
    const int hintHeight = std::min(m_hint->heightForWidth(width()), m_hint->maximumHeight());
    int needed = tilesHeight + spacing + cancelHeight;
    const auto fits = [&](int more) {
        if (needed + more > height())
            return false;
        needed += more;
        return true;
    };
    const bool title = fits(m_title->sizeHint().height() + spacing);
    const bool hint = title && fits(6 + std::max(0, hintHeight));
    const bool icon = hint && fits(m_icon->height() + spacing);
    m_title->setVisible(title);
    m_hint->setVisible(hint);
    m_icon->setVisible(icon);
}

void LayoutPickerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor());
}

} // namespace vantile
