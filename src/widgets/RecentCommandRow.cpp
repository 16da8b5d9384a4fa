/*
 * Builds one clickable line for a command record and turns pointer input into the two callbacks it
 * was given; it touches neither the clipboard nor the store itself. The left part, m_entry, is a
 * plain widget whose clicks are read by eventFilter(), while the buttons and the context menu
 * reach the same two actions. Every way of copying ends in performCopy(), which sets the check
 * mark and schedules its removal; setCopied() and setHovered() compare with their flags first, so
 * repeated calls change nothing. Texts, age and category colour are set once in the constructor,
 * so a row is replaced rather than updated.
 */
#include "widgets/RecentCommandRow.h"

#include "model/QtColor.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"
#include "widgets/ElidedLabel.h"
#include "widgets/SymbolIcon.h"
#include "widgets/TileSymbolButton.h"
#include "widgets/WidgetColors.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace vantile {

namespace {

ElidedLabel* elidedLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new ElidedLabel(text, Qt::ElideRight, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextColor(label, color);
    return label;
}

QLabel* smallLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFont(font);
    setPlainLabelText(label, text);
    setTextColor(label, color);
    return label;
}

} // namespace

SymbolIcon RecentCommandRow::categoryIcon(const std::string& category)
{
    // Compared exactly: "go" is not "Go".
    if (category == "Frontend")
        return SymbolIcon::named("globe");
    if (category == "DevOps")
        return SymbolIcon::named("server.rack");
    if (category == "Git")
        return SymbolIcon::named("arrow.triangle.branch");
    if (category == "Rust")
        return SymbolIcon::named("wrench");
    if (category == "Python")
        return SymbolIcon::named("chevron.left.forwardslash.chevron.right");
    if (category == "Go")
        return SymbolIcon::named("gorilla");
    if (category == "Swift")
        return SymbolIcon::named("bird");
    if (category == "Network")
        return SymbolIcon::named("network");
    if (category == "SSH")
        return SymbolIcon::named("lock.shield");
    if (category == "Navigation")
        return SymbolIcon::named("folder");
    if (category == "Files")
        return SymbolIcon::named("doc.text");
    return SymbolIcon::named("terminal");
}

// Some categories share a colour, so only the symbol tells them apart: "DevOps" and "Go" are both
// cyan, but one is a server rack and the other a gorilla. The names are compared as exactly as in
// categoryIcon(), and a new category needs a line in both functions.
QColor RecentCommandRow::categoryColor(const std::string& category)
{
    if (category == "Frontend")
        return currentAccentColor();
    if (category == "DevOps" || category == "Go")
        return toQColor(AppTheme::ansiCyan);
    if (category == "Git" || category == "SSH")
        return toQColor(AppTheme::ansiYellow);
    if (category == "Rust")
        return toQColor(AppTheme::ansiRed);
    if (category == "Python")
        return toQColor(AppTheme::ansiBlue);
    if (category == "Swift")
        return toQColor(AppTheme::ansiMagenta);
    if (category == "Network")
        return toQColor(AppTheme::ansiGreen);
    if (category == "Navigation" || category == "Files")
        return toQColor(AppTheme::textMuted());
    return toQColor(AppTheme::textSecondary());
}

// Either callback may be empty; both are tested before they are called. `record` is only read
// here, and what the row needs later is copied out of it.
RecentCommandRow::RecentCommandRow(const CommandRecord& record, Clock::WallTimePoint now, std::function<void()> onCopy,
                                   std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent)
    , m_command(QString::fromStdString(record.command))
    , m_onCopy(std::move(onCopy))
    , m_onDelete(std::move(onDelete))
{
    setObjectName(QStringLiteral("RecentCommandRow"));
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_Hover);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(8);

    m_entry = new QWidget(this);
    m_entry->setObjectName(QStringLiteral("entry"));
    m_entry->setToolTip(plainToolTip(QStringLiteral("Click to copy command")));
    // The entry is a plain QWidget without a clicked signal, so its presses and releases are
    // watched from here.
    m_entry->installEventFilter(this);
    auto* entry = new QHBoxLayout(m_entry);
    entry->setContentsMargins(0, 0, 0, 0);
    entry->setSpacing(8);
    m_symbol = new SymbolIconView(categoryIcon(record.category), 9, categoryColor(record.category), FontWeight::Regular,
                                  m_entry);
    m_symbol->setFixedWidth(16);
    entry->addWidget(m_symbol);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    // One line, cut at the tail; the whole command stays in the tooltip.
    m_commandLabel = elidedLabel(m_command, Fonts::system(10, FontWeight::Regular, FontDesign::Monospaced),
                                 toQColor(AppTheme::textPrimary()), m_entry);
    m_commandLabel->setToolTip(plainToolTip(m_command));
    texts->addWidget(m_commandLabel);

    auto* detail = new QHBoxLayout;
    detail->setContentsMargins(0, 0, 0, 0);
    detail->setSpacing(4);
    const QString pane = record.paneTitle.empty() ? QStringLiteral("Terminal")
                                                  : QString::fromStdString(record.paneTitle);
    m_paneLabel = elidedLabel(pane, Fonts::system(8, FontWeight::Medium), toQColor(AppTheme::ansiCyan), m_entry);
    // Its own width when there is room, less when the row is narrow.
    m_paneLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    const QFont small = Fonts::system(8);
    auto* dot = smallLabel(QStringLiteral("·"), small, toQColor(AppTheme::textMuted(), 0.5), m_entry);
    m_timeLabel = smallLabel(QString::fromStdString(record.timeAgo(now)), small, toQColor(AppTheme::textMuted()),
                             m_entry);
    detail->addWidget(m_paneLabel, 0);
    detail->addWidget(dot);
    detail->addWidget(m_timeLabel);
    detail->addStretch(1);
    texts->addLayout(detail);
    entry->addLayout(texts, 1);
    usePointingHandCursor(m_entry);
    // The stretch gives the entry all the spare width, which keeps the two buttons at the right
    // edge.
    row->addWidget(m_entry, 1);

    const TileSymbolButton::Look look;
    constexpr auto tab = TileSymbolButton::Focus::tab;
    // Reads m_isCopied at each call instead of fixing a colour now, so setCopied() has only to ask
    // for a repaint.
    const auto copyColor = [this] { return m_isCopied ? currentAccentColor() : toQColor(AppTheme::textMuted()); };
    m_copy = new TileSymbolButton(SymbolIcon::named("doc.on.doc"), look, QStringLiteral("Copy command"),
                                  {.symbol = copyColor}, tab, this);
    m_copy->setObjectName(QStringLiteral("copyButton"));
    m_copy->setAccessibleName(QStringLiteral("Copy command ") + m_command);
    connect(m_copy, &QAbstractButton::clicked, this, &RecentCommandRow::performCopy);
    row->addWidget(m_copy);

    m_delete = new TileSymbolButton(SymbolIcon::named("xmark"), look, QStringLiteral("Delete command"), {}, tab, this);
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    m_delete->setAccessibleName(QStringLiteral("Delete command ") + m_command);
    // Hidden, it keeps its place: the row does not shift under the pointer.
    QSizePolicy keep = m_delete->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_delete->setSizePolicy(keep);
    // Agrees with m_isHovered, which starts as false; from here on setHovered() changes the two
    // together.
    m_delete->setVisible(false);
    connect(m_delete, &QAbstractButton::clicked, this, [this] {
        if (m_onDelete)
            m_onDelete();
    });
    row->addWidget(m_delete);
}

RecentCommandRow::~RecentCommandRow() = default;

QString RecentCommandRow::commandText() const
{
    return m_commandLabel->fullText();
}

QString RecentCommandRow::paneText() const
{
    return m_paneLabel->fullText();
}

QString RecentCommandRow::timeText() const
{
    return m_timeLabel->text();
}

QSize RecentCommandRow::sizeHint() const
{
    // The height matches the fixed one set in the constructor. RecentCommandsWidget::listHeight()
    // multiplies the same constant, so a row of another height would no longer fit the list area.
    return {QWidget::sizeHint().width(), kHeight};
}

void RecentCommandRow::performCopy()
{
    // The callback must leave this row alive, since its members are used right after. Without a
    // callback the check mark still appears.
    if (m_onCopy)
        m_onCopy();
    setCopied(true);
    // Drops the handles whose end has already run, so the vector holds only the pending ones
    // however often the row is copied.
    m_copyEnds.erase(std::remove_if(m_copyEnds.begin(), m_copyEnds.end(),
                                    [](const TaskHandle& handle) { return !handle.isPending(); }),
                     m_copyEnds.end());
    // Copies at 0 s and 0.8 s schedule ends at 1.2 s and 2.0 s. The first end takes the mark away
    // 0.4 s after the second copy; the second end then finds m_isCopied already false and changes
    // nothing.
    m_copyEnds.push_back(Clock::shared().schedule(kCopiedDuration, [this] { setCopied(false); }));
}

void RecentCommandRow::setCopied(bool copied)
{
    if (copied == m_isCopied)
        return;
    m_isCopied = copied;
    m_copy->setSymbol(copied ? SymbolIcon::named("checkmark") : SymbolIcon::named("doc.on.doc"));
    // The colour depends on m_isCopied too, so a repaint is asked for besides the new symbol.
    m_copy->update();
}

void RecentCommandRow::setHovered(bool hovered)
{
    if (hovered == m_isHovered)
        return;
    m_isHovered = hovered;
    m_delete->setVisible(hovered);
}

// Moving on to a child, such as the delete button, sends the row no leave event, so the hover
// state holds while the pointer is anywhere inside.
void RecentCommandRow::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void RecentCommandRow::leaveEvent(QEvent* event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void RecentCommandRow::contextMenuEvent(QContextMenuEvent* event)
{
    // Not exec(): a list rebuilt while the menu is open must not return into
    // a row that is gone.
    auto* menu = new QMenu(this);
    // popup() returns at once and the menu lives on after this function. It goes when it closes,
    // or with the row, which is its parent.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The actions run later, from the event loop, so both check that the row still exists before
    // using it.
    const QPointer<RecentCommandRow> self(this);
    menu->addAction(SymbolIcon::named("doc.on.doc").icon(12, palette().color(QPalette::WindowText)),
                    QStringLiteral("Copy"), this, [self] {
                        if (self)
                            self->performCopy();
                    });
    menu->addSeparator();
    menu->addAction(SymbolIcon::named("trash").icon(12, toQColor(AppTheme::ansiRed)), QStringLiteral("Delete"), this,
                    [self] {
                        if (self && self->m_onDelete)
                            self->m_onDelete();
                    });
    menu->popup(event->globalPos());
    event->accept();
}

bool RecentCommandRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_entry) {
        // Only the left button is taken, and the press is merely remembered; the copy waits for
        // the release. The second press of a double click arrives as MouseButtonDblClick, which is
        // not handled here, so a double click copies once.
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_entryPressed = true;
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // Qt sends the release to the widget that got the press even when the pointer has left
            // it, so the position decides. Pressing on the entry and letting go at x = -5 copies
            // nothing.
            const bool inside = m_entry->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint());
            // Cleared on every left release, inside or not, so an abandoned press cannot count
            // towards a later one.
            const bool wasPressed = std::exchange(m_entryPressed, false);
            if (wasPressed && inside)
                performCopy();
            return true;
        }
    }
    // Other events go on as usual; a context menu event on the entry thus still reaches
    // contextMenuEvent() of the row.
    return QWidget::eventFilter(watched, event);
}

void RecentCommandRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half see-through, so what lies behind the row tints it.
    const QColor card = toQColor(AppTheme::cardBackground(), 0.5);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(shape, card);
}

} // namespace vantile
