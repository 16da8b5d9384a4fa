/*
 * Draws one cell of the grid preview, a rounded square with a short text and, for large populated
 * cells, a name label beneath. A populated cell shows the shortened session name and grows under
 * the pointer; an empty one shows its position and keeps its size. Hovering sets the target of a
 * spring, whose steps trigger repaints, and paintEvent applies the current scale. A completed left
 * click calls the callback given at construction.
 */
#include "sidebars/PreviewCellView.h"

#include "platform/Unicode.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "sidebars/SidebarColors.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vantile {

namespace {

constexpr std::size_t kShortName = 4;
constexpr double kCornerRadius = 4;
constexpr double kLabelPoints = 7;

// The first `count` grapheme clusters of the text.
std::string_view leadingGraphemes(std::string_view text, std::size_t count)
{
    // Cuts only between clusters, so an accented letter or a joined emoji is not split. The
    // iterator's position after the loop is the length to keep; a text with fewer clusters than
    // asked for is returned whole.
    Unicode::GraphemeIterator it(text);
    std::string_view cluster;
    std::size_t taken = 0;
    while (taken < count && it.next(cluster))
        ++taken;
    return text.substr(0, it.position());
}

} // namespace

// Names of up to four graphemes stay as they are. Longer ones with several words become initials,
// with numbers kept whole, and a single long word is cut to four graphemes: "main" stays "main",
// "Terminal 10" gives "T10" and "workspace" gives "work".
std::string PreviewCellView::abbreviatedName(std::string_view name)
{
    if (Unicode::graphemeCount(name) <= kShortName)
        return std::string(name);
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // Splits at spaces and skips empty pieces, so double or trailing spaces add nothing. After a
    // trailing space, start equals the size; the search then finds no further space and the loop
    // ends.
    while (start <= name.size()) {
        const std::size_t space = name.find(' ', start);
        const std::size_t end = space == std::string_view::npos ? name.size() : space;
        if (end > start)
            pieces.push_back(name.substr(start, end - start));
        if (space == std::string_view::npos)
            break;
        start = space + 1;
    }
    if (pieces.size() > 1) {
        std::string initials;
        // A number stays whole: "Terminal 10" and "Terminal 11" must not both
        // become "T1".
        for (std::string_view piece : pieces)
            initials += std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; })
                ? piece
                : leadingGraphemes(piece, 1);
        return initials;
    }
    return std::string(leadingGraphemes(name, kShortName));
}

QString PreviewCellView::abbreviatedName(const QString& name)
{
    // The bytes need a named variable, because the string view passed on only points into them.
    const QByteArray utf8 = name.toUtf8();
    return QString::fromStdString(abbreviatedName(std::string_view(utf8.constData(), std::size_t(utf8.size()))));
}

PreviewCellView::PreviewCellView(int index, double cellSize, const QString& sessionName, bool isPopulated,
                                 std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_index(index)
    , m_cellSize(cellSize)
    , m_sessionName(sessionName)
    , m_isPopulated(isPopulated)
    , m_onTap(std::move(onTap))
{
    // The extra 12 gives the label more room than the square alone: a cell of 28 makes the widget
    // 40 wide.
    const int width = int(std::ceil(cellSize + 12));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // Room for the cell; painted by this widget, scaled about its centre.
    column->addSpacing(int(std::ceil(cellSize)));
    // The label is created here or not at all; setNameLabelAllowed can only show or hide an
    // existing one, which is why it tests the pointer.
    if (showsNameLabel()) {
        m_nameLabel = new QLabel;
        m_nameLabel->setFont(Fonts::system(kLabelPoints));
        m_nameLabel->setAlignment(Qt::AlignHCenter);
        m_nameLabel->setFixedWidth(width);
        setPlainLabelText(m_nameLabel, elideTail(sessionName, m_nameLabel->font(), width));
        column->addWidget(m_nameLabel);
    }
    setFixedWidth(width);
    setAttribute(Qt::WA_Hover);
    setToolTip(isPopulated ? plainToolTip(sessionName) : QString());
    // An empty cell has no session name, so it is announced by its position counted from 1.
    setAccessibleName(isPopulated ? sessionName : QString::number(index + 1));
    usePointingHandCursor(this);
    m_scale.setCallback([this](double) { update(); });
    recolor();
}

bool PreviewCellView::showsNameLabel() const
{
    return m_nameLabelAllowed && m_cellSize > kLabelThreshold && m_isPopulated;
}

void PreviewCellView::setNameLabelAllowed(bool allowed)
{
    if (allowed == m_nameLabelAllowed)
        return;
    m_nameLabelAllowed = allowed;
    if (m_nameLabel)
        m_nameLabel->setVisible(showsNameLabel());
    // Without the label the widget shrinks to the square at its full hover size, rounded up, plus
    // one pixel.
    setFixedWidth(showsNameLabel() ? int(std::ceil(m_cellSize + 12)) : int(std::ceil(m_cellSize * kHoverScale)) + 1);
    updateGeometry();
}

QString PreviewCellView::cellText() const
{
    return m_isPopulated ? abbreviatedName(m_sessionName) : QString::number(m_index + 1);
}

double PreviewCellView::cellFontPoints() const
{
    return m_cellSize > kLabelThreshold ? 9 : 7;
}

QColor PreviewCellView::fillColor() const
{
    if (!m_isPopulated)
        return SidebarColors::withOpacity(SidebarColors::border(), 0.3);
    // Even and odd indexes get different strengths of the accent, so consecutive cells can be told
    // apart.
    return SidebarColors::withOpacity(SidebarColors::accent(), m_index % 2 == 0 ? 0.6 : 0.35);
}

double PreviewCellView::outlineWidth() const
{
    return m_hovered ? 1.5 : 0.5;
}

QRectF PreviewCellView::cellRect() const
{
    // Centred across the widget and flush with its top: a cell of 28 in a width of 40 starts at x
    // = 6. The label lies below this square.
    return QRectF((width() - m_cellSize) / 2.0, 0, m_cellSize, m_cellSize);
}

void PreviewCellView::recolor()
{
    if (m_nameLabel) {
        QPalette palette = m_nameLabel->palette();
        palette.setColor(QPalette::WindowText, SidebarColors::textSecondary());
        m_nameLabel->setPalette(palette);
    }
    update();
}

void PreviewCellView::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    // Empty cells keep a target of 1.0, so they do not grow.
    const double target = hovered && m_isPopulated ? kHoverScale : 1.0;
    m_scale.animateTo(target, MotionCurve::spring(0.15, 0.85));
    // The outline changes with the hover state too, so a repaint is needed even where the scale
    // stays the same.
    update();
}

void PreviewCellView::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void PreviewCellView::leaveEvent(QEvent* event)
{
    setHovered(false);
    m_pressed = false;
    QWidget::leaveEvent(event);
}

void PreviewCellView::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void PreviewCellView::mouseReleaseEvent(QMouseEvent* event)
{
    // The test uses the whole widget, so a click on the name label or beside the square counts as
    // well.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    // Comes last, so no member is used after the callback, which may close the popup holding this
    // cell.
    if (click && m_onTap)
        m_onTap();
}

void PreviewCellView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF cell = cellRect();
    // Moving the origin to the centre, scaling and moving back keeps the centre fixed while the
    // square grows evenly around it. Everything drawn afterwards is scaled, including the text and
    // the outline's width.
    painter.translate(cell.center());
    painter.scale(m_scale.value(), m_scale.value());
    painter.translate(-cell.center());

    QPainterPath path;
    path.addRoundedRect(cell, kCornerRadius, kCornerRadius);
    painter.fillPath(path, fillColor());

    if (m_isPopulated) {
        painter.setFont(Fonts::system(cellFontPoints(), FontWeight::Semibold));
        painter.setPen(Qt::white);
    } else {
        painter.setFont(Fonts::system(cellFontPoints(), FontWeight::Medium));
        painter.setPen(SidebarColors::withOpacity(Qt::white, 0.4));
    }
    painter.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine, cellText());

    // Drawn after the fill and the text, so the outline lies on top of both.
    painter.setPen(QPen(SidebarColors::withOpacity(Qt::white, m_hovered ? 0.35 : 0.1), outlineWidth()));
    painter.drawPath(path);
}

} // namespace vantile
