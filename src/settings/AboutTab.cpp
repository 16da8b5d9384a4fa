#include "settings/AboutTab.h"

#include "settings/LegalRowButton.h"

#include "model/QtColor.h"
#include "onboarding/PrivacyPolicyView.h"
#include "platform/Version.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"
#include "widgets/SymbolIcon.h"
#include "widgets/WidgetColors.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace vantile {

namespace {

// The product's tile: an accent gradient from the top-left corner to the
// accent at 60 % in the bottom-right, the terminal in black at 70 %, and a
// soft accent shadow below.
class IconTile final : public QWidget {
public:
    static constexpr int kSide = 64;
    // Empty margin on each side, so the widget measures 64 + 2 * 12 = 88 and the tile spans 12 to
    // 76. The tab's layout allows for it when it places the tile.
    static constexpr int kShadowRoom = 12;

    explicit IconTile(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("aboutIconTile"));
        setAccessibleName(QStringLiteral("terminal"));
        setFixedSize(kSide + 2 * kShadowRoom, kSide + 2 * kShadowRoom);
        m_shadow = new QGraphicsDropShadowEffect(this);
        m_shadow->setBlurRadius(16);
        m_shadow->setOffset(0, 4);
        setGraphicsEffect(m_shadow);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QColor accent = currentAccentColor();
        QColor glow = accent;
        glow.setAlphaF(0.3f);
        // A new colour makes the effect ask for another repaint, and this runs inside one, so it
        // is set only when the colour differs.
        if (m_shadow->color() != glow)
            m_shadow->setColor(glow);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF tile(kShadowRoom, kShadowRoom, kSide, kSide);
        QColor faded = accent;
        faded.setAlphaF(0.6f);
        QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
        gradient.setColorAt(0, accent);
        gradient.setColorAt(1, faded);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(tile, 12, 12);
        const QRectF symbol(tile.center().x() - 14, tile.center().y() - 14, 28, 28);
        SymbolIcon::named("terminal").paint(painter, symbol, QColor(0, 0, 0, 179), FontWeight::Semibold);
    }

private:
    QGraphicsDropShadowEffect* m_shadow = nullptr;
};

// A section's ground: a rounded plate a shade off the page, with a hairline.
class SectionPlate final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor border = toQColor(AppTheme::border());
        border.setAlphaF(0.6f);
        painter.setPen(QPen(border, 1));
        painter.setBrush(toQColor(AppTheme::windowBackground()));
        // The 1-wide pen is centred on the path, so the inset of half a unit keeps the whole
        // stroke inside the widget instead of cutting its outer half off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

// Sets text and font only. The colour is left to refreshColors, so a label added to the tab needs
// a line there too.
QLabel* textLabel(const QString& text, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(parent);
    setPlainLabelText(label, text);
    label->setFont(font);
    return label;
}

} // namespace

QString AboutTab::versionText()
{
    return QStringLiteral("Version ") + QString::fromLatin1(versionString());
}

QString AboutTab::buildText()
{
    return QStringLiteral("(Build %1)").arg(buildNumber());
}

AboutTab::AboutTab(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("aboutTabContent"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(6);

    // A headed section: the header line, then the rows on their plate.
    const auto section = [&](const char* symbol, const QString& title) {
        // Without a symbol there is no header and the title goes unused; the footer relies on
        // this.
        if (symbol) {
            auto* header = new QHBoxLayout;
            header->setContentsMargins(4, 8, 0, 0);
            header->setSpacing(6);
            header->addWidget(new SymbolIconView(SymbolIcon::named(symbol), 11, toQColor(AppTheme::textSecondary()),
                                                 FontWeight::Regular, this));
            auto* label = textLabel(title, Fonts::system(11, FontWeight::Semibold), this);
            m_headers << label;
            header->addWidget(label);
            header->addStretch(1);
            column->addLayout(header);
        }
        auto* plate = new SectionPlate(this);
        m_plates << plate;
        auto* rows = new QVBoxLayout(plate);
        rows->setContentsMargins(12, 8, 12, 8);
        column->addWidget(plate);
        // The layout belongs to the plate, so widgets added to it, directly or in a nested layout,
        // become the plate's children even though they were created with the tab as parent.
        return rows;
    };

    QVBoxLayout* about = section("info.circle.fill", QStringLiteral("About"));
    auto* card = new QHBoxLayout;
    // The tile widget brings 12 of empty margin, so the layout gives some back: 4 - 12 / 2 = -2
    // above and below. The spacing of 16 - 12 = 4 plus that margin leaves a visible gap of 16
    // before the text.
    card->setContentsMargins(0, 4 - IconTile::kShadowRoom / 2, 0, 4 - IconTile::kShadowRoom / 2);
    card->setSpacing(16 - IconTile::kShadowRoom);
    m_tile = new IconTile(this);
    card->addWidget(m_tile);
    auto* identity = new QVBoxLayout;
    identity->setSpacing(4);
    m_name = textLabel(productName(), Fonts::system(15, FontWeight::Semibold), this);
    m_name->setObjectName(QStringLiteral("aboutName"));
    identity->addWidget(m_name);
    auto* versions = new QHBoxLayout;
    versions->setSpacing(6);
    m_version = textLabel(versionText(), Fonts::system(11), this);
    m_build = textLabel(buildText(), Fonts::system(10), this);
    versions->addWidget(m_version);
    versions->addWidget(m_build);
    versions->addStretch(1);
    identity->addLayout(versions);
    m_tagline = textLabel(tagline(), Fonts::system(10), this);
    identity->addWidget(m_tagline);
    card->addLayout(identity);
    card->addStretch(1);
    about->addLayout(card);

    QVBoxLayout* legal = section("scale.3d", QStringLiteral("Legal"));
    legal->setSpacing(8);
    legal->setContentsMargins(12, 12, 12, 12);
    // The colour is passed as a function, so each call gives the accent in force at that moment,
    // not the one from construction.
    m_termsRow = new LegalRowButton(
        "doc.text.fill", QStringLiteral("Terms of Service"), [] { return currentAccentColor(); }, this);
    m_legalDivider = new QWidget(this);
    m_legalDivider->setFixedHeight(1);
    // Makes Qt fill the bare widget with its palette's Window colour, which refreshColors
    // supplies.
    m_legalDivider->setAutoFillBackground(true);
    m_privacyRow = new LegalRowButton(
        "hand.raised.fill", QStringLiteral("Privacy Policy"), [] { return toQColor(AppTheme::ansiCyan); }, this);
    legal->addWidget(m_termsRow);
    auto* dividerRow = new QHBoxLayout;
    // Starts under the row titles.
    dividerRow->setContentsMargins(26, 0, 0, 0);
    dividerRow->addWidget(m_legalDivider);
    legal->addLayout(dividerRow);
    legal->addWidget(m_privacyRow);

    column->addSpacing(8);
    QVBoxLayout* footer = section(nullptr, {});
    m_footer = textLabel(PrivacyPolicyView::copyrightNotice(), Fonts::system(9), this);
    m_footer->setObjectName(QStringLiteral("aboutFooter"));
    m_footer->setAlignment(Qt::AlignHCenter);
    footer->addWidget(m_footer);
    column->addStretch(1);

    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, &AboutTab::refreshColors);
    // The signal tells only of later changes, so the first colours are applied by hand. This must
    // come last: refreshColors uses the labels and the divider without a null check.
    refreshColors();
}

void AboutTab::refreshColors()
{
    const QColor primary = toQColor(AppTheme::textPrimary());
    const QColor secondary = toQColor(AppTheme::textSecondary());
    const QColor muted = toQColor(AppTheme::textMuted());
    setTextColor(m_name, primary);
    setTextColor(m_version, secondary);
    setTextColor(m_build, muted);
    setTextColor(m_tagline, muted);
    setTextColor(m_footer, muted);
    for (QLabel* header : m_headers)
        setTextColor(header, secondary);
    // The header icons are not kept in members; findChildren searches all levels, so it reaches
    // them wherever the layouts put them.
    for (auto* symbol : findChildren<SymbolIconView*>())
        symbol->setColor(secondary);
    QPalette divider = m_legalDivider->palette();
    divider.setColor(QPalette::Window, toQColor(AppTheme::border()));
    m_legalDivider->setPalette(divider);
    update();
    for (auto* child : findChildren<QWidget*>())
        child->update();
}

} // namespace vantile
