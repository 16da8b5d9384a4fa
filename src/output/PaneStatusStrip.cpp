/*
 * Builds and paints two thin strips, one with a dot and a shell name, the other with a session's
 * state, directory and figures, and fits their contents to the width at hand. Names and the
 * directory stay in full in members, while the labels hold what fitName() or fitItems() last cut
 * from them; setters and resizes lead to those two. Both strips paint through a StripBackground,
 * which blends the card colour over the backdrop and keeps the result until either changes. Text
 * and dot colours are set by refreshColors(), not while painting, so a theme change has to call
 * it.
 */
#include "output/PaneStatusStrip.h"

#include "output/ShortDirectory.h"
#include "output/TerminalStatsChip.h"
#include "output/ViewColors.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/SystemStats.h"
#include "theme/AppTheme.h"
#include "widgets/DotView.h"
#include "widgets/OpaqueBackdrop.h"
#include "widgets/SymbolIcon.h"
#include "widgets/WidgetColors.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vantile {

namespace {

constexpr double kFolderPoints = 7;
// Used both by the directory item's layout and by the width sum in fitItems(); the two must agree
// or the directory text is cut for the wrong room.
constexpr int kFolderSpacing = 4;
// Narrowest the directory item shrinks to before it goes: the folder and a
// few characters around the "…".
constexpr int kDirectoryMinimumWidth = 48;

// Whole points the label asks for with this text: its text's bounds, which
// can pass the advance by a few points.
int textWidth(const QLabel* label, const QString& text)
{
    const QRect bounds = QFontMetrics(label->font()).boundingRect(QRect(0, 0, 4000, 200), Qt::TextSingleLine, text);
    // The larger of the two measures, rounded up, so that a text judged to fit is not short by a
    // fraction of a point.
    return std::max(bounds.width(), int(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(text))));
}

// Returns the text whole when it fits, else cut at its end with an ellipsis. The result may be
// empty when not even the ellipsis fits, which also covers a negative width.
QString elideRight(const QLabel* label, const QString& text, int width)
{
    if (textWidth(label, text) <= width)
        return text;
    // The loop after this drops the ellipsis and one more character, then puts the ellipsis back:
    // "abcd…" becomes "abc…". A lone "…" becomes the empty string, which ends the loop.
    QString elided = QFontMetricsF(label->font()).elidedText(text, Qt::ElideRight, std::max(0, width));
    // The metrics' own elision may round up past the room: shorten until whole.
    while (!elided.isEmpty() && textWidth(label, elided) > width)
        elided = elided.size() <= 1 ? QString() : elided.left(elided.size() - 2) + QChar(0x2026);
    return elided;
}

void setShown(QWidget* widget, bool shown)
{
    // isHidden() is the widget's own flag, where isVisible() would also be false under a hidden
    // parent. Skipping a call that changes nothing matters because fitItems() runs again on layout
    // requests.
    if (widget->isHidden() == shown)
        widget->setVisible(shown);
}

QColor faint(QColor color)
{
    color.setAlphaF(color.alphaF() * 0.5f);
    return color;
}

QLabel* textLabel(QWidget* parent, const QFont& font)
{
    auto* label = new QLabel(parent);
    // Plain text keeps a session or directory name that holds markup characters from being
    // rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

QLabel* separatorLabel(QWidget* parent)
{
    QLabel* label = textLabel(parent, Fonts::system(9));
    label->setText(QStringLiteral("\u00B7"));
    return label;
}

} // namespace

// strip background

void StripBackground::setBackdrop(QWidget* strip, const QColor& backdrop)
{
    setOpaqueBackdrop(*strip, m_backdrop, backdrop);
}

// Invalid while there is no backdrop, which paint() takes as the sign to fill with the translucent
// card instead.
QColor StripBackground::color()
{
    if (!m_backdrop.isValid())
        return {};
    // Read afresh on each call, so a new theme's card differs from m_blendedCard and forces a new
    // blend. An opaque card at opacity 0.8 gives a blend of four fifths card and one fifth
    // backdrop.
    QColor card = ViewColors::cardBackground();
    card.setAlphaF(card.alphaF() * float(m_opacity));
    if (m_blendedCard != card || m_blendedBackdrop != m_backdrop) {
        // Blended once by the engine that would blend it over the pane, so
        // the opaque strip shows the very pixels the see-through one did.
        QImage pixel(1, 1, QImage::Format_RGB32);
        pixel.fill(m_backdrop);
        // The painter is a temporary that ends with this statement, so the drawing is finished
        // before the pixel is read back.
        QPainter(&pixel).fillRect(0, 0, 1, 1, card);
        m_blend = pixel.pixelColor(0, 0);
        // Both inputs are stored along with the blend; leaving one out would return a stale colour
        // or blend again on each call.
        m_blendedCard = card;
        m_blendedBackdrop = m_backdrop;
    }
    return m_blend;
}

// A card-coloured strip with a line along its top edge.
void StripBackground::paint(QWidget* strip, const QRect& area)
{
    QPainter painter(strip);
    QColor fill = color();
    if (!fill.isValid()) {
        fill = ViewColors::cardBackground();
        fill.setAlphaF(fill.alphaF() * float(m_opacity));
    }
    // Only the exposed area is filled, while the border line is given at the strip's full width
    // and left to the paint event's clipping.
    painter.fillRect(area, fill);
    painter.fillRect(QRect(0, 0, strip->width(), 1), toQColor(AppTheme::border()));
}

// shell strip

ShellStrip::ShellStrip(QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Shell"));
    auto* layout = new QHBoxLayout(this);
    // The extra point at the top is the row paint() draws the border line in; the status strip's
    // margins do the same.
    layout->setContentsMargins(10, 3 + 1, 10, 3);
    layout->setSpacing(6);
    m_dot = new DotView(4, this);
    layout->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_name = textLabel(this, Fonts::system(8, FontWeight::Regular, FontDesign::Monospaced));
    layout->addWidget(m_name, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    refreshColors();
}

void ShellStrip::setShellName(const QString& name)
{
    if (name == m_shellName)
        return;
    m_shellName = name;
    m_name->setAccessibleName(name);
    m_name->setToolTip(plainToolTip(QStringLiteral("Shell: /") + name));
    fitName();
}

QString ShellStrip::shellName() const
{
    return m_shellName;
}

void ShellStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitName();
}

void ShellStrip::fitName()
{
    const QMargins margins = layout()->contentsMargins();
    const int room = width() - margins.left() - margins.right() - m_dot->sizeHint().width() - layout()->spacing();
    // Cut from the full name and not from the label's text, so that a strip made wider gets its
    // lost characters back.
    const QString shown = elideRight(m_name, m_shellName, room);
    if (shown != m_name->text())
        setPlainLabelText(m_name, shown);
}

void ShellStrip::refreshColors()
{
    m_dot->setColor(ViewColors::accent());
    setTextColor(m_name, ViewColors::textMuted());
    update();
}

void ShellStrip::setBackdrop(const QColor& color)
{
    m_background.setBackdrop(this, color);
}

void ShellStrip::paintEvent(QPaintEvent* event)
{
    m_background.paint(this, event->rect());
}

// status strip

PaneStatusStrip::PaneStatusStrip(QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Pane status"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4 + 1, 10, 4);
    layout->setSpacing(8);

    m_dot = new DotView(5, this);
    // The dot carries a tooltip, so it takes the hover.
    m_dot->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    layout->addWidget(m_dot, 0, Qt::AlignVCenter);

    m_session = textLabel(this, Fonts::system(9, FontWeight::Medium));
    layout->addWidget(m_session, 0, Qt::AlignVCenter);

    m_directorySeparator = separatorLabel(this);
    layout->addWidget(m_directorySeparator, 0, Qt::AlignVCenter);
    m_directory = new QWidget(this);
    m_directory->setFont(Fonts::system(8, FontWeight::Regular, FontDesign::Monospaced));
    auto* directoryLayout = new QHBoxLayout(m_directory);
    directoryLayout->setContentsMargins(0, 0, 0, 0);
    directoryLayout->setSpacing(kFolderSpacing);
    m_folder = new SymbolIconView(SymbolIcon::named("folder"), kFolderPoints, QColor(), FontWeight::Regular,
                                  m_directory);
    directoryLayout->addWidget(m_folder, 0, Qt::AlignVCenter);
    m_directoryText = textLabel(m_directory, m_directory->font());
    directoryLayout->addWidget(m_directoryText, 0, Qt::AlignVCenter);
    // This cap is also what fitItems() limits the item's wanted width to.
    m_directory->setMaximumWidth(int(kDirectoryWidth));
    layout->addWidget(m_directory, 0, Qt::AlignVCenter);

    m_paneSeparator = separatorLabel(this);
    layout->addWidget(m_paneSeparator, 0, Qt::AlignVCenter);
    m_pane = textLabel(this, Fonts::system(9));
    layout->addWidget(m_pane, 0, Qt::AlignVCenter);
    m_size = textLabel(this, Fonts::system(9, FontWeight::Medium, FontDesign::Monospaced));
    layout->addWidget(m_size, 0, Qt::AlignVCenter);
    // The stretch takes up the spare width, keeping the statistics at the far end and the other
    // items together at the start.
    layout->addStretch(1);
    m_stats = new TerminalStatsChip(SharedSystemStats::shared(), this);
    m_stats->addTo(layout);

    // These come after the last child is made, because the setters run fitItems(), which reads and
    // changes the items throughout the strip.
    setRunning(false);
    setDirectory(QString());
    setPaneNumbers(0, 1);
    setTerminalSize(80, 24);
    refreshColors();
}

void PaneStatusStrip::setRunning(bool isRunning)
{
    // There is no early return for an unchanged state: refreshColors() calls this with the current
    // one to give the dot the new theme's colour.
    m_isRunning = isRunning;
    m_dot->setColor(isRunning ? ViewColors::accent() : toQColor(AppTheme::ansiRed));
    m_dot->setToolTip(isRunning ? QStringLiteral("Session running") : QStringLiteral("Session stopped"));
}

void PaneStatusStrip::setSessionName(const QString& name)
{
    if (name == m_sessionName)
        return;
    m_sessionName = name;
    // A cut name still reads in full to a screen reader.
    m_session->setAccessibleName(name);
    m_session->setToolTip(plainToolTip(QStringLiteral("Session: ") + name));
    fitItems();
}

void PaneStatusStrip::setDirectory(const QString& directory)
{
    m_directoryPath = directory;
    m_shortDirectory = shortDirectory(directory);
    m_directory->setToolTip(plainToolTip(directory));
    m_directory->setAccessibleName(m_shortDirectory);
    fitItems();
}

void PaneStatusStrip::setPaneNumbers(int index, int count)
{
    // The index is 0-based and the text 1-based: index 1 of 3 panes reads "Pane 2 of 3". The
    // label's own text serves as the record of the last value.
    const QString text = QStringLiteral("Pane %1 of %2").arg(index + 1).arg(count);
    if (text == m_pane->text())
        return;
    m_pane->setText(text);
    m_pane->setToolTip(text);
    fitItems();
}

void PaneStatusStrip::setTerminalSize(std::uint16_t cols, std::uint16_t rows)
{
    const QString text = QStringLiteral("%1\u00D7%2").arg(cols).arg(rows);
    if (text == m_size->text())
        return;
    m_size->setText(text);
    fitItems();
}

bool PaneStatusStrip::event(QEvent* event)
{
    // The base class handles the event first, so the fit that follows works on a layout already
    // told of the change.
    const bool handled = QWidget::event(event);
    // A child's text changed width (the statistics every few seconds).
    if (event->type() == QEvent::LayoutRequest)
        fitItems();
    return handled;
}

void PaneStatusStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitItems();
}

// Decides on paper first which items stay and how wide they are, then applies it all at once.
// Texts and visibility are touched only where they differ, so a layout request caused by one fit
// leads to another that changes nothing.
void PaneStatusStrip::fitItems()
{
    // Showing items and activating the layout below can lead back here through event() or
    // resizeEvent(); the flag stops that recursion.
    if (m_fitting)
        return;
    m_fitting = true;
    const QMargins margins = layout()->contentsMargins();
    const int spacing = layout()->spacing();
    const int room = width() - margins.left() - margins.right();
    // As the layout sizes an item (a dot has a fixed size and no hint).
    const auto hint = [](const QWidget* widget) {
        return std::min(std::max(widget->sizeHint().width(), widget->minimumWidth()), widget->maximumWidth());
    };
    const int folder = hint(m_folder) + kFolderSpacing;

    // The name and directory are measured in full, not as now shown, so cut or hidden items return
    // when the strip widens.
    const int session = textWidth(m_session, m_sessionName);
    // The spare point added here is taken off again when the directory is elided.
    const int fullDirectory = std::min(int(kDirectoryWidth), folder + textWidth(m_directoryText, m_shortDirectory) + 1);
    int directory = fullDirectory;
    bool showDirectory = !m_shortDirectory.isEmpty();
    bool showPane = true;
    bool showSize = true;
    bool showStats = true;
    // Captures by reference, so each flag cleared and each change of `directory` below counts in
    // the next call. An item brings its separator and the spacing around it, and drops them
    // together.
    const auto total = [&](int sessionWidth) {
        int sum = hint(m_dot) + spacing + sessionWidth;
        if (showDirectory)
            sum += spacing + hint(m_directorySeparator) + spacing + directory;
        if (showPane)
            sum += spacing + hint(m_paneSeparator) + spacing + hint(m_pane);
        if (showSize)
            sum += spacing + hint(m_size);
        if (showStats)
            sum += spacing + hint(m_stats->cpuGroup()) + spacing + hint(m_stats->separator()) + spacing
                + hint(m_stats->memoryGroup());
        return sum;
    };
    // Least important first.
    for (bool* item : {&showStats, &showSize, &showPane})
        if (total(session) > room)
            *item = false;
    if (showDirectory && total(session) > room) {
        // With room 400 and a total of 430, a directory of 100 shrinks to 70. With a total of 480
        // it would need 20, is held at 48, and the total of 428 still does not fit, so it goes. A
        // directory already narrower than the minimum is not shrunk but dropped.
        directory = std::max(kDirectoryMinimumWidth, directory - (total(session) - room));
        if (total(session) > room)
            showDirectory = false;
    }
    // What the remaining items leave over: with room 400, a total of 430 and a name of 150, the
    // others take 280 and the name gets 120. It can be negative in a very narrow strip, and the
    // name is then empty.
    const int sessionRoom = room - (total(session) - session);

    setShown(m_stats->cpuGroup(), showStats);
    setShown(m_stats->separator(), showStats);
    setShown(m_stats->memoryGroup(), showStats);
    setShown(m_size, showSize);
    setShown(m_pane, showPane);
    setShown(m_paneSeparator, showPane);
    setShown(m_directory, showDirectory);
    setShown(m_directorySeparator, showDirectory);
    if (showDirectory) {
        // The folder symbol, its spacing and the spare point come off the item's width, leaving
        // the room for the text alone.
        const QString shown = elideMiddle(m_shortDirectory, m_directoryText->font(), directory - folder - 1);
        if (shown != m_directoryText->text())
            setPlainLabelText(m_directoryText, shown);
    }
    const QString sessionText = elideRight(m_session, m_sessionName, sessionRoom);
    if (sessionText != m_session->text())
        setPlainLabelText(m_session, sessionText);
    // Placed at once: a turn of the event loop with the old places would
    // show the new texts cut.
    layout()->activate();
    // Cleared only after the layout has been activated, so that calls it sets off directly are
    // still ignored.
    m_fitting = false;
}

void PaneStatusStrip::refreshColors()
{
    setRunning(m_isRunning);
    const QColor secondary = toQColor(AppTheme::textSecondary());
    const QColor muted = ViewColors::textMuted();
    setTextColor(m_session, secondary);
    setTextColor(m_directorySeparator, faint(muted));
    setTextColor(m_paneSeparator, faint(muted));
    setTextColor(m_directoryText, muted);
    m_folder->setColor(muted);
    setTextColor(m_pane, muted);
    setTextColor(m_size, secondary);
    m_stats->refreshColors();
    // The chip lies on the strip, so its backdrop is the blended colour and not the pane's. Asking
    // for it here blends again with the new theme's card; it is invalid while the strip is
    // see-through.
    m_stats->setBackdrop(m_background.color());
    update();
}

void PaneStatusStrip::setBackdrop(const QColor& color)
{
    m_background.setBackdrop(this, color);
    // Must follow the line above, since color() blends over the backdrop just set.
    m_stats->setBackdrop(m_background.color());
}

void PaneStatusStrip::paintEvent(QPaintEvent* event)
{
    m_background.paint(this, event->rect());
}

} // namespace vantile
