/*
 * Builds a legal text dialog once, in the constructor, from a Content value; afterwards only its
 * colours change. The constructor stacks header, divider and scroll area and keeps pointers to the
 * labels it makes. refreshColors walks those pointers, first at the end of construction and later
 * when the appearance notifier or an application palette change announces a new look.
 */
#include "onboarding/LegalTextSheet.h"

#include "model/QtColor.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "theme/AppTheme.h"
#include "widgets/SymbolButton.h"
#include "widgets/WidgetColors.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vantile {

namespace {

constexpr double kTitlePoints = 16;
constexpr double kClosePoints = 18;
constexpr double kSectionTitlePoints = 12;
constexpr double kBodyPoints = 10.5;
constexpr double kFooterPoints = 9;

void fill(QWidget* widget, const QColor& color)
{
    // Starting from the widget's own palette keeps its other roles; only Window is replaced.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    // A plain child widget does not paint its Window colour unless this is on.
    widget->setAutoFillBackground(true);
}

QLabel* wrappedLabel(const QString& text, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(parent);
    setPlainLabelText(label, text);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

LegalTextSheet::LegalTextSheet(const Content& content, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("legalTextSheet"));
    setWindowTitle(content.title);
    setWindowModality(Qt::WindowModal);
    // Closing deletes the sheet, so it must be created with new, and a raw pointer to it must not
    // be used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("legalHeader"));
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(20, 14, 20, 14);
    m_title = new QLabel(m_header);
    setPlainLabelText(m_title, content.title);
    m_title->setFont(Fonts::system(kTitlePoints, FontWeight::Semibold));
    header->addWidget(m_title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    m_close = new SymbolButton(SymbolIcon::named("xmark.circle.fill"), kClosePoints, QStringLiteral("Close"), m_header);
    // The Escape key ends a QDialog through reject as well, so both ways out behave alike.
    connect(m_close, &QAbstractButton::clicked, this, &QDialog::reject);
    header->addWidget(m_close, 0, Qt::AlignVCenter);
    column->addWidget(m_header);

    m_divider = new QWidget(this);
    m_divider->setFixedHeight(1);
    column->addWidget(m_divider);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The body takes the viewport's width, so the wrapped labels break there and the text grows
    // downwards.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* body = new QWidget(m_scroll);
    body->setObjectName(QStringLiteral("legalBody"));
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(16);
    // With no introduction there is no label and the pointer stays null, which refreshColors
    // checks. The footer works the same way.
    if (!content.introduction.isEmpty()) {
        m_introduction = wrappedLabel(content.introduction, Fonts::system(kBodyPoints), body);
        stack->addWidget(m_introduction);
    }
    for (const LegalSection& section : content.sections) {
        auto* block = new QVBoxLayout;
        block->setSpacing(6);
        auto* title = new QLabel(body);
        setPlainLabelText(title, section.title);
        title->setFont(Fonts::system(kSectionTitlePoints, FontWeight::Semibold));
        block->addWidget(title);
        auto* text = wrappedLabel(section.body, Fonts::system(kBodyPoints), body);
        block->addWidget(text);
        stack->addLayout(block);
        // Both vectors grow once a section, so the same index in each means the same section.
        m_titles.push_back(title);
        m_bodies.push_back(text);
    }
    if (!content.footer.isEmpty()) {
        stack->addSpacing(8);
        m_footer = wrappedLabel(content.footer, Fonts::system(kFooterPoints), body);
        m_footer->setAlignment(Qt::AlignHCenter);
        stack->addWidget(m_footer);
    }
    // Takes up the spare height when the text is shorter than the viewport, keeping the sections
    // at the top.
    stack->addStretch(1);
    m_scroll->setWidget(body);
    column->addWidget(m_scroll, 1);

    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, &LegalTextSheet::refreshColors);
    // Must come after every widget is built, because it uses the header, divider, close button,
    // viewport and body without null checks.
    refreshColors();
}

QStringList LegalTextSheet::sectionTitles() const
{
    QStringList titles;
    for (const QLabel* title : m_titles)
        titles << title->text();
    return titles;
}

void LegalTextSheet::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // fill sets widget palettes, which raises PaletteChange rather than this event, so a refresh
    // does not trigger itself.
    if (event->type() == QEvent::ApplicationPaletteChange)
        refreshColors();
}

void LegalTextSheet::refreshColors()
{
    const bool light = AppTheme::isLightMode();
    const QColor primary = toQColor(AppTheme::textPrimary());
    const QColor secondary = toQColor(AppTheme::textSecondary());
    fill(this, toQColor(light ? AppTheme::lightBackground : AppTheme::darkBackground));
    fill(m_header, toQColor(light ? AppTheme::lightCardBackground : AppTheme::darkCardBackground));
    fill(m_divider, toQColor(AppTheme::border()));
    // The viewport and the body inside it are separate widgets, so each needs the background.
    fill(m_scroll->viewport(), toQColor(light ? AppTheme::lightBackground : AppTheme::darkBackground));
    fill(m_scroll->widget(), toQColor(light ? AppTheme::lightBackground : AppTheme::darkBackground));
    setTextColor(m_title, primary);
    m_close->setColor(secondary);
    for (QLabel* title : m_titles)
        setTextColor(title, primary);
    for (QLabel* body : m_bodies)
        setTextColor(body, secondary);
    if (m_introduction)
        setTextColor(m_introduction, secondary);
    if (m_footer)
        setTextColor(m_footer, toQColor(AppTheme::textMuted()));
}

} // namespace vantile
