/*
 * Builds the search strip from an icon, a text field, a clear button and a "Done" button, and
 * passes the user's actions to its owner through callbacks. Edits run through textChanged to
 * onQueryChanged, while the cancel key and "Done" both end in onClose. A query set by the owner
 * takes the same path with the report held back. Colours are copied into the children by
 * refreshColors, so it has to run again after a theme change.
 */
#include "output/OutputFindBar.h"

#include "theme/AppTheme.h"
#include "output/ViewColors.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PointingHandCursor.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace vantile {

namespace {

constexpr double kFieldPoints = 11;
constexpr double kGlassPoints = 11;
constexpr double kClearPoints = 10;
constexpr double kDonePoints = 10;

} // namespace

// field

FindField::FindField(QWidget* parent)
    : QLineEdit(parent)
{
    setFrame(false);
    setFocusPolicy(Qt::StrongFocus);
    // The macOS focus ring is separate from the frame and has to be turned off on its own.
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setAccessibleName(QStringLiteral("Find"));
}

// The keypad flag is masked out, so it does not matter where Escape came from. Escape with Shift
// or another modifier counts only if the platform binds that combination to cancel.
bool FindField::isCancelKey(const QKeyEvent& event)
{
    const auto modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return (event.key() == Qt::Key_Escape && modifiers == Qt::NoModifier) || event.matches(QKeySequence::Cancel);
}

bool FindField::event(QEvent* event)
{
    // Claimed before any shortcut is looked up, so that a window or menu
    // shortcut on the same key never fires while the field has the focus.
    if (event->type() == QEvent::ShortcutOverride && isCancelKey(*static_cast<QKeyEvent*>(event))) {
        // Once the override is accepted, Qt delivers the key as an ordinary press, which
        // keyPressEvent then handles.
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void FindField::keyPressEvent(QKeyEvent* event)
{
    if (isCancelKey(*event)) {
        // The key is consumed even when no onCancel is set, so it does not travel on to the parent
        // widgets.
        event->accept();
        if (onCancel)
            onCancel();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// The release is swallowed as well, otherwise a parent could receive a release whose press it
// never saw.
void FindField::keyReleaseEvent(QKeyEvent* event)
{
    if (isCancelKey(*event)) {
        event->accept();
        return;
    }
    QLineEdit::keyReleaseEvent(event);
}

// buttons

FindBarButton::FindBarButton(const SymbolIcon& symbol, double points, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_points(points)
{
    // Clicking the button leaves the keyboard focus in the field.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(symbol.name());
    usePointingHandCursor(this);
}

FindBarButton::FindBarButton(const QString& text, const QFont& font, QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setText(text);
    setFont(font);
    setAccessibleName(text);
    usePointingHandCursor(this);
}

void FindBarButton::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize FindBarButton::sizeHint() const
{
    if (m_symbol) {
        // The point size is rounded up and given one pixel on each side: 10 points make a 12 by 12
        // button.
        const int side = int(std::ceil(m_points)) + 2;
        return {side, side};
    }
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 2, metrics.height()};
}

void FindBarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = m_color;
    // While pressed, the colour is drawn at 60% of its own opacity; m_color stays unchanged.
    if (isDown())
        color.setAlphaF(color.alphaF() * 0.6f);
    if (m_symbol) {
        m_symbol->paint(painter, QRectF(rect()), color);
        return;
    }
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// bar

OutputFindBar::OutputFindBar(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(8);

    // The icon starts with an invalid colour, which refreshColors replaces at the end of the
    // constructor.
    m_glass = new SymbolIconView(SymbolIcon::named("magnifyingglass"), kGlassPoints, QColor(), FontWeight::Regular,
                                 this);
    layout->addWidget(m_glass, 0, Qt::AlignVCenter);

    m_field = new FindField(this);
    m_field->setPlaceholderText(QStringLiteral("Find\u2026"));
    m_field->setFont(Fonts::system(kFieldPoints));
    // onClose is looked up when the key is pressed, so the owner can set it after construction.
    m_field->onCancel = [this] {
        if (onClose)
            onClose();
    };
    connect(m_field, &QLineEdit::textChanged, this, &OutputFindBar::textChanged);
    // The field alone has a stretch factor and so takes the width the other children leave.
    layout->addWidget(m_field, 1, Qt::AlignVCenter);

    m_clear = new FindBarButton(SymbolIcon::named("xmark.circle.fill"), kClearPoints, this);
    m_clear->setToolTip(QStringLiteral("Clear"));
    // The field starts empty without emitting textChanged, so the button has to be hidden here.
    m_clear->hide();
    // Clearing goes through textChanged too: the owner is told of the empty query and the button
    // hides itself.
    connect(m_clear, &QAbstractButton::clicked, m_field, &QLineEdit::clear);
    layout->addWidget(m_clear, 0, Qt::AlignVCenter);

    m_done = new FindBarButton(QStringLiteral("Done"), Fonts::system(kDonePoints, FontWeight::Medium), this);
    connect(m_done, &QAbstractButton::clicked, this, [this] {
        if (onClose)
            onClose();
    });
    layout->addWidget(m_done, 0, Qt::AlignVCenter);

    // This touches the icon, the field and both buttons, so it must come after they are created.
    refreshColors();
}

void OutputFindBar::setQuery(const QString& query)
{
    // Setting the same text again would move the cursor to the end and drop the undo history,
    // disturbing someone who is typing.
    if (m_field->text() == query)
        return;
    // setText emits textChanged before it returns, so the flag covers exactly that one signal.
    m_settingQuery = true;
    m_field->setText(query);
    m_settingQuery = false;
}

void OutputFindBar::textChanged(const QString& text)
{
    // The clear button follows the text even when the change came from setQuery and is not
    // reported.
    m_clear->setVisible(!text.isEmpty());
    if (!m_settingQuery && onQueryChanged)
        onQueryChanged(text);
}

void OutputFindBar::refreshColors()
{
    m_glass->setColor(toQColor(AppTheme::textSecondary()));
    QPalette palette = m_field->palette();
    const QColor primary = ViewColors::textPrimary();
    // A transparent base lets the background painted by the bar show through the field.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, primary);
    palette.setColor(QPalette::Highlight, ViewColors::accent());
    QColor placeholder = ViewColors::textMuted();
    palette.setColor(QPalette::PlaceholderText, placeholder);
    m_field->setPalette(palette);
    m_clear->setColor(ViewColors::textMuted());
    m_done->setColor(ViewColors::accent());
    update();
}

void OutputFindBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ViewColors::cardBackground());
    // The border is the bottom pixel row, painted after the background so that it stays visible.
    painter.fillRect(QRect(0, height() - 1, width(), 1), toQColor(AppTheme::border()));
}

} // namespace vantile
