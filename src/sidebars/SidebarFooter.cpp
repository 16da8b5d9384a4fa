/*
 * Builds a one-row strip holding a self-painted gear button, and runs the callback given at
 * construction when the gear is clicked. The gear looks up its colour during each paint and keeps
 * no copy, so recolor needs only to schedule a repaint.
 */
#include "sidebars/SidebarFooter.h"

#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "widgets/SymbolIcon.h"
#include "sidebars/SidebarColors.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

namespace vantile {

namespace {

constexpr double kGearPoints = 16;

class GearButton : public QAbstractButton {
public:
    explicit GearButton(QWidget* parent = nullptr)
        : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(22, 22);
        usePointingHandCursor(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = SidebarColors::textSecondary();
        if (isDown())
            color = SidebarColors::withOpacity(color, 0.6);
        // Centres the icon in the button: with a 22-point side, (22 - 16) / 2 leaves 3 points on
        // each side.
        const QRectF box((width() - kGearPoints) / 2.0, (height() - kGearPoints) / 2.0, kGearPoints, kGearPoints);
        SymbolIcon::named("gearshape").paint(painter, box, color);
    }
};

} // namespace

SidebarFooter::SidebarFooter(std::function<void()> openSettings, QWidget* parent)
    : QWidget(parent)
    , m_settings(new GearButton)
{
    setObjectName(QStringLiteral("sidebarFooter"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 12);
    row->setSpacing(12);
    // The gear was created without a parent; adding it to the row makes the footer its parent and
    // so its owner.
    row->addWidget(m_settings);
    row->addStretch(1);
    m_settings->setAccessibleName(QStringLiteral("Settings"));
    m_settings->setToolTip(plainToolTip(QStringLiteral("Settings")));
    connect(m_settings, &QAbstractButton::clicked, this, std::move(openSettings));
}

void SidebarFooter::recolor()
{
    m_settings->update();
}

} // namespace vantile
