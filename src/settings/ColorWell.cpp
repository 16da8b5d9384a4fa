#include "settings/ColorWell.h"

#include "model/QtColor.h"
#include "platform/qt/PointingHandCursor.h"
#include "theme/AppTheme.h"
#include "widgets/KeyboardFocusRing.h"

#include <QAbstractSpinBox>
#include <QColorDialog>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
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
    if (m_dialog) {
        disconnect(m_dialog.data(), nullptr, this, nullptr);
        delete m_dialog.data();
    }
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
    // The dialog shows where the value is now, and says nothing back. Its own
    // colour coming back is left alone: moving it would rewrite the code
    // being typed in its field.
    if (m_dialog && m_dialog->currentColor().rgb() != toQColor(m_read()).rgb()) {
        const QSignalBlocker blocker(m_dialog.data());
        m_dialog->setCurrentColor(toQColor(m_read()));
    }
    update();
}

bool ColorWell::isCompleteHexCode(const QString& text)
{
    static const QRegularExpression code(QStringLiteral("^#?[0-9A-Fa-f]{6}$"));
    return code.match(text.trimmed()).hasMatch();
}

QColor ColorWell::colorOfCode(const QString& text)
{
    QString code = text.trimmed();
    if (!code.startsWith(QLatin1Char('#')))
        code.prepend(QLatin1Char('#'));
    return QColor::fromString(code);
}

QLineEdit* ColorWell::hexField() const
{
    if (!m_dialog)
        return nullptr;
    // The dialog's one field that is not part of a number box.
    for (QLineEdit* field : m_dialog->findChildren<QLineEdit*>())
        if (!qobject_cast<QAbstractSpinBox*>(field->parentWidget()))
            return field;
    return nullptr;
}

bool ColorWell::isTypingPartialCode(const QColor& picked) const
{
    // The dialog takes every prefix it can read as a colour ("#1a2" is
    // #11AA22): while the field still holds such a prefix, nothing is written.
    const QLineEdit* field = hexField();
    if (!field)
        return false;
    const QString text = field->text();
    return !isCompleteHexCode(text) && colorOfCode(text).rgb() == picked.rgb();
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
        for (QWidget* part : m_dialog->findChildren<QWidget*>())
            part->installEventFilter(this);
        connect(m_dialog.data(), &QObject::destroyed, this, &ColorWell::endDrag);
        connect(m_dialog.data(), &QColorDialog::currentColorChanged, this, [this](const QColor& picked) {
            if (picked.isValid() && !isTypingPartialCode(picked))
                m_write(fromQColor(picked));
            update();
        });
        if (QLineEdit* field = hexField()) {
            // A whole code is written as typed, also when the dialog took its
            // colour already from a short prefix ("#fff" before "#ffffff")
            // and so announces no change; a short code ("#c30") counts once
            // the field is left with it.
            const auto writeTyped = [this, field](bool whole) {
                const QColor typed = colorOfCode(field->text());
                if (typed.isValid() && isCompleteHexCode(field->text()) == whole
                    && typed.rgb() != toQColor(m_read()).rgb())
                    m_write(fromQColor(typed));
            };
            connect(field, &QLineEdit::textEdited, this, [writeTyped] { writeTyped(true); });
            connect(field, &QLineEdit::editingFinished, this, [writeTyped] { writeTyped(false); });
        }
    }
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}

bool ColorWell::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && !m_dragging) {
        m_dragging = true;
        emit dragStarted();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        endDrag();
    }
    return QAbstractButton::eventFilter(watched, event);
}

void ColorWell::endDrag()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    emit dragFinished();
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
