/*
 * Paints and runs the three-segment switch between the settings tabs. A click goes to the
 * exclusive button group, which unchecks the former segment and reports the clicked id; the switch
 * passes that on as selectedChanged. setSelected() changes the checked button without that signal,
 * so a host can mirror its own state without a loop. The switch paints the track, and each button
 * paints its plate, symbol and title over it, reading the theme at every paint.
 */
#include "settings/SettingsTabSwitch.h"

#include "model/QtColor.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PointingHandCursor.h"
#include "theme/AppTheme.h"
#include "widgets/KeyboardFocusRing.h"
#include "widgets/SymbolIcon.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace vantile {

namespace {

// sizeHint() and paintEvent() both measure with these figures, so a change to one of them moves
// the layout and the drawing together.
constexpr double kSymbolPoints = 12;
constexpr double kTextPoints = 11;
constexpr double kSpacing = 5;
constexpr int kHeight = 24;
constexpr double kRadius = 6;
constexpr int kInset = 2;

} // namespace

SettingsTabButton::SettingsTabButton(const char* symbolName, const QString& title, QWidget* parent)
    : QToolButton(parent)
    , m_symbolName(QString::fromLatin1(symbolName))
{
    setText(title);
    setAccessibleName(title);
    setCheckable(true);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setFont(Fonts::system(kTextPoints, FontWeight::Medium));
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    usePointingHandCursor(this);
    useKeyboardFocusRing(this);
}

QSize SettingsTabButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The last 24 is side padding, 12 on each side once the content is centred. With a title 40.3
    // wide: 12 + 5 + 40.3 + 24 = 81.3, hence 82. The height is 24 - 2 * 2 = 20, which fills the
    // track between its insets.
    return {int(std::ceil(kSymbolPoints + kSpacing + metrics.horizontalAdvance(text()) + 24)), kHeight - 2 * kInset};
}

void SettingsTabButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool light = AppTheme::isLightMode();
    if (isChecked()) {
        const QColor plate = light ? QColor(Qt::white) : toQColor(AppTheme::darkBorder).lighter(150);
        painter.setPen(light ? QPen(toQColor(AppTheme::border()), 0.5) : Qt::NoPen);
        painter.setBrush(plate);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 1, kRadius - 1);
    }
    QColor color = toQColor(isChecked() ? AppTheme::textPrimary() : AppTheme::textSecondary());
    // A pressed segment dims its symbol and title to 60 %, whether it is checked or not.
    if (isDown())
        color.setAlphaF(color.alphaF() * 0.6f);
    const QFontMetricsF metrics(font());
    // Symbol, gap and title are centred as one block. At a width of 110 with a title 43 wide, the
    // content is 60, the symbol starts at 25 and the title at 42.
    const double content = kSymbolPoints + kSpacing + metrics.horizontalAdvance(text());
    const double left = (width() - content) / 2;
    const double middle = height() / 2.0;
    SymbolIcon::named(m_symbolName)
        .paint(painter, QRectF(left, middle - kSymbolPoints / 2, kSymbolPoints, kSymbolPoints), color);
    painter.setFont(font());
    painter.setPen(color);
    // The box is wider than the space left, so a long title is cut at the widget's edge and not
    // shortened with an ellipsis.
    painter.drawText(QRectF(left + kSymbolPoints + kSpacing, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
    paintKeyboardFocusRing(painter, this, QRectF(rect()).adjusted(1, 1, -1, -1), kRadius - 1);
}

SettingsTabSwitch::SettingsTabSwitch(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsTabSwitch"));
    setAccessibleName(QStringLiteral("Settings section"));
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kInset, kInset, kInset, kInset);
    row->setSpacing(2);
    // The position in this array becomes the button's group id, and so the tab number that
    // selected(), setSelected() and button() use. Reordering the entries renumbers the tabs.
    m_buttons = {new SettingsTabButton("gearshape", QStringLiteral("General"), this),
                 new SettingsTabButton("keyboard", QStringLiteral("Shortcuts"), this),
                 new SettingsTabButton("info.circle", QStringLiteral("About"), this)};
    m_group.setExclusive(true);
    for (std::size_t tab = 0; tab < m_buttons.size(); ++tab) {
        m_group.addButton(m_buttons[tab], int(tab));
        row->addWidget(m_buttons[tab]);
    }
    m_buttons[0]->setChecked(true);
    // idClicked follows clicks and not setChecked(). Clicking the segment already checked reports
    // it again, so receivers must cope with a repeat.
    connect(&m_group, &QButtonGroup::idClicked, this, &SettingsTabSwitch::selectedChanged);
}

void SettingsTabSwitch::setSelected(int tab)
{
    // A number without a button gives null here and leaves the selection as it was.
    if (auto* chosen = m_group.button(tab))
        chosen->setChecked(true);
}

void SettingsTabSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor track = toQColor(AppTheme::textMuted());
    track.setAlphaF(AppTheme::isLightMode() ? 0.22f : 0.25f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

} // namespace vantile
