/*
 * Lays out a headed card of settings rows and keeps its colours in step with the theme. The
 * constructor builds the header and a hidden card, then calls refreshColors(), which gives the
 * header its first colours; the owner calls it again when the appearance changes. That call also
 * passes through refreshPieceColors() to the captions and row parts inside the section. The card
 * stores no colour and reads the theme whenever it paints.
 */
#include "settings/SettingsSection.h"

#include "settings/SettingsRowParts.h"

#include "model/QtColor.h"
#include "platform/qt/Fonts.h"
#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"
#include "widgets/SymbolIcon.h"
#include "widgets/WidgetColors.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace vantile {

namespace {

constexpr double kCardRadius = 8;
// Marks captions for refreshPieceColors(); a label made without makeCaption() lacks the name and
// keeps its colour.
constexpr const char* kCaptionName = "settingsCaption";

// The card of a grouped form: a shade apart from the window, with a hairline.
class SectionCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The last figure is alpha out of 255: about 4 % black in light mode, about 5 % white in
        // dark, so the window's background shows through.
        const QColor fill = AppTheme::isLightMode() ? QColor(0, 0, 0, 10) : QColor(255, 255, 255, 13);
        QPainterPath path;
        // Half a unit inward puts the middle of the 1-unit pen on pixel centres. Without it the
        // outline would blur over two pixels and lose its outer half at the widget's edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
        painter.fillPath(path, fill);
        painter.setPen(QPen(toQColor(AppTheme::border()), 1));
        painter.drawPath(path);
    }
};

} // namespace

SettingsSection::SettingsSection(const char* symbol, const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
{
    setObjectName(QStringLiteral("settingsSection"));
    setAccessibleName(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(4, 0, 0, 0);
    headerRow->setSpacing(6);
    // The invalid colour is only a placeholder until refreshColors() runs at the end of the
    // constructor.
    m_symbol = new SymbolIconView(SymbolIcon::named(symbol), 11, QColor(), FontWeight::Regular, this);
    m_header = new QLabel(this);
    m_header->setTextFormat(Qt::PlainText);
    m_header->setText(title);
    m_header->setFont(Fonts::system(11, FontWeight::Semibold));
    headerRow->addWidget(m_symbol);
    headerRow->addWidget(m_header);
    headerRow->addStretch(1);
    column->addLayout(headerRow);

    m_card = new SectionCard(this);
    m_content = new QVBoxLayout(m_card);
    m_content->setContentsMargins(12, 12, 12, 12);
    m_content->setSpacing(8);
    column->addWidget(m_card);
    m_card->hide();
    refreshColors();
}

QString SettingsSection::symbolName() const
{
    return m_symbol->symbol().name();
}

void SettingsSection::addRow(QWidget* row)
{
    m_content->addWidget(row);
    // Only the addRow() overloads show the card; a widget put straight into content() leaves it
    // hidden if it was.
    m_card->show();
}

void SettingsSection::addRow(QLayout* row)
{
    m_content->addLayout(row);
    m_card->show();
}

QLabel* SettingsSection::makeCaption(const QString& text, int lines, QWidget* parent, double points)
{
    auto* caption = new QLabel(parent);
    caption->setObjectName(QString::fromLatin1(kCaptionName));
    caption->setTextFormat(Qt::PlainText);
    caption->setText(text);
    caption->setWordWrap(true);
    caption->setFont(Fonts::system(points));
    caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // With 0 or fewer lines the caption takes its natural height. Otherwise the height is rounded
    // up: 2 lines at a spacing of 12.4 make 24.8, hence 25.
    if (lines > 0)
        caption->setMinimumHeight(int(std::ceil(QFontMetricsF(caption->font()).lineSpacing() * lines)));
    setTextColor(caption, toQColor(AppTheme::textMuted()));
    return caption;
}

// Needs no section, so captions and row parts placed elsewhere in a tab can be recoloured through
// any common ancestor.
void SettingsSection::refreshPieceColors(QWidget* root)
{
    const QColor muted = toQColor(AppTheme::textMuted());
    for (QLabel* caption : root->findChildren<QLabel*>(QString::fromLatin1(kCaptionName)))
        setTextColor(caption, muted);
    refreshRowPartColors(root);
}

// Uses the symbol, header and card, so the constructor may call it only after all three exist.
void SettingsSection::refreshColors()
{
    m_symbol->setColor(toQColor(AppTheme::textSecondary()));
    setTextColor(m_header, toQColor(AppTheme::textSecondary()));
    refreshPieceColors(this);
    m_card->update();
}

} // namespace vantile
