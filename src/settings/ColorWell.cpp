#include "settings/ColorWell.h"

#include "model/QtColor.h"
#include "platform/qt/PointingHandCursor.h"
#include "theme/AppTheme.h"
#include "widgets/KeyboardFocusRing.h"

#include <QColorDialog>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

namespace vantile {

namespace {

constexpr double kRadius = 5;

Color fromQColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return Color{float(rgb.redF()), float(rgb.greenF()), float(rgb.blueF()), 1.0f};
}

} // namespace

ColorWell::ColorWell(std::function<Color()> read, std::function<void(const Color&)> write, const QString& label,
                     QWidget* parent)
    : QAbstractButton(parent)
    , m_read(std::move(read))
    , m_write(std::move(write))
{
    setObjectName(QStringLiteral("colorWell"));
    setAccessibleName(label);
    setToolTip(label);
    setFixedSize(kWidth, kHeight);
    setFocusPolicy(Qt::TabFocus);
    usePointingHandCursor(this);
    useKeyboardFocusRing(this);
    connect(this, &QAbstractButton::clicked, this, &ColorWell::openDialog);
}

ColorWell::~ColorWell()
{
    delete m_dialog.data();
}

QColorDialog* ColorWell::dialog() const
{
    return m_dialog.data();
}

QSize ColorWell::sizeHint() const
{
    return {kWidth, kHeight};
}

void ColorWell::refresh()
{
    if (m_dialog) {
        // The dialog shows where the value is now, and says nothing back.
        const QSignalBlocker blocker(m_dialog.data());
        m_dialog->setCurrentColor(toQColor(m_read()));
    }
    update();
}

void ColorWell::openDialog()
{
    if (!m_dialog) {
        // A window of its own beside the settings, so the panes stay in
        // sight while the colour is dragged; it follows the settings'
        // palette, light or dark, as a child of its window.
        m_dialog = new QColorDialog(window());
        m_dialog->setWindowTitle(accessibleName());
        m_dialog->setOption(QColorDialog::DontUseNativeDialog, true);
        m_dialog->setOption(QColorDialog::ShowAlphaChannel, false);
        m_dialog->setOption(QColorDialog::NoButtons, true);
        m_dialog->setAttribute(Qt::WA_DeleteOnClose);
        m_dialog->setCurrentColor(toQColor(m_read()));
        connect(m_dialog.data(), &QColorDialog::currentColorChanged, this, [this](const QColor& picked) {
            if (picked.isValid())
                m_write(fromQColor(picked));
            update();
        });
    }
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}

void ColorWell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QPainterPath path;
    path.addRoundedRect(frame, kRadius, kRadius);
    painter.fillPath(path, toQColor(m_read()));
    painter.setPen(QPen(toQColor(AppTheme::border()), 1));
    painter.drawPath(path);
    if (isDown()) {
        painter.fillPath(path, QColor(0, 0, 0, 40));
    }
    paintKeyboardFocusRing(painter, this, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius + 1);
}

} // namespace vantile
