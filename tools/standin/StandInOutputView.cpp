/*
 * Shows plain text under a keyboard overlay and keeps a shared geometry box in step with what is
 * on screen. Both constructors end in the one that takes a bridge, which builds the text view
 * first and then the overlay on the same box. Font changes and resizes measure the grid again,
 * while text changes, scrolling and the screen mode move only the live edges; pinning stops both
 * kinds of write. Selection calls go straight to the text view's cursor.
 */
#include "StandInOutputView.h"

#include "input/TerminalCellMetrics.h"
#include "input/TerminalFocusRouter.h"
#include "input/TerminalInputWidget.h"
#include "platform/qt/Clipboard.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

#include <cmath>

namespace vantile {

namespace {

// Sets only the ID and the box, so that the constructor below can delegate to the one taking a
// bridge. The selection callback is left for that constructor to fill in.
TerminalInputView standInBridge(const QUuid& paneID, std::shared_ptr<TerminalGridGeometryBox> geometry)
{
    TerminalInputView bridge;
    bridge.paneID = paneID;
    bridge.gridGeometry = std::move(geometry);
    return bridge;
}

} // namespace

StandInOutputView::StandInOutputView(const QUuid& paneID, std::shared_ptr<TerminalGridGeometryBox> geometry,
                                     QWidget* parent)
    : StandInOutputView(standInBridge(paneID, std::move(geometry)), parent)
{
}

// The bridge is taken by value because it is completed below before the overlay is made from it.
// m_geometry is never null afterwards, so the other methods use it without a check.
StandInOutputView::StandInOutputView(TerminalInputView bridge, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_paneID(bridge.paneID)
    , m_geometry(bridge.gridGeometry ? bridge.gridGeometry : std::make_shared<TerminalGridGeometryBox>())
    , m_font(TerminalCellMetrics::font(QStringLiteral("SF Mono"), 12))
{
    // The view, the text view and both viewports all refuse focus, so neither a click nor Tab can
    // take the keyboard from the overlay.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setFocusPolicy(Qt::NoFocus);

    m_text = new QPlainTextEdit(viewport());
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setFocusPolicy(Qt::NoFocus);
    m_text->viewport()->setFocusPolicy(Qt::NoFocus);
    m_text->setFont(m_font);
    // The same inset goes into the grid measurement, so the text begins where the geometry says
    // the cells begin.
    m_text->document()->setDocumentMargin(kContentInset);
    auto* layout = new QVBoxLayout(viewport());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text);
    // Qt also emits this when the text scrolls, which moves the edges without changing the text.
    connect(m_text, &QPlainTextEdit::updateRequest, this, [this] { updateLiveEdges(); });

    // The keyboard overlay, filling the terminal area from its top-left corner.
    bridge.gridGeometry = m_geometry;
    // A callback supplied by the caller is kept. It has to be set before createWidget() uses the
    // bridge.
    if (!bridge.onSelectionTornDown)
        bridge.onSelectionTornDown = [this] { clearSelection(); };
    m_inputView = bridge.createWidget(this);
    m_inputView->setOutputSelection(this);
    m_inputView->setGeometry(rect());
    // The overlay is a sibling of the viewport, not its child, so it must be raised to lie above
    // the text.
    m_inputView->raise();
    updateTerminalSize();
}

StandInOutputView::~StandInOutputView() = default;

void StandInOutputView::setPlainText(const QString& text)
{
    m_text->setPlainText(text);
    updateLiveEdges();
}

void StandInOutputView::appendLine(const QString& line)
{
    m_text->appendPlainText(line);
    updateLiveEdges();
}

void StandInOutputView::setTerminalFont(const QString& name, double size)
{
    // m_font has to change first, since updateTerminalSize() measures from it and not from the
    // text view.
    m_font = TerminalCellMetrics::font(name, size);
    m_text->setFont(m_font);
    updateTerminalSize();
}

void StandInOutputView::setAlternateScreen(bool on)
{
    m_alternateScreen = on;
    updateLiveEdges();
}

bool StandInOutputView::hasSelection() const
{
    return m_text->textCursor().hasSelection();
}

QString StandInOutputView::selectedText() const
{
    // Paragraph separators are how the text cursor reports line ends.
    return m_text->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

void StandInOutputView::copySelection()
{
    if (hasSelection())
        Clipboard::setText(selectedText());
}

void StandInOutputView::selectAll()
{
    m_text->selectAll();
}

void StandInOutputView::clearSelection()
{
    // textCursor() returns a copy, so the cleared cursor has to be set back to have an effect.
    QTextCursor cursor = m_text->textCursor();
    cursor.clearSelection();
    m_text->setTextCursor(cursor);
}

void StandInOutputView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // No layout manages the overlay, so it is resized by hand, even when the geometry is pinned.
    m_inputView->setGeometry(rect());
    updateTerminalSize();
}

void StandInOutputView::pinGeometry(const TerminalGridGeometry& geometry)
{
    m_pinned = true;
    m_geometry->geometry = geometry;
}

void StandInOutputView::updateTerminalSize()
{
    if (m_pinned)
        return;
    TerminalGridGeometry& geometry = m_geometry->geometry;
    geometry.cellWidth = TerminalCellMetrics::cellWidth(m_font);
    geometry.cellHeight = TerminalCellMetrics::lineHeight(m_font);
    const auto grid = TerminalCellMetrics::gridSize(QSizeF(size()), QSizeF(geometry.cellWidth, geometry.cellHeight),
                                                    kContentInset);
    geometry.cols = grid.cols;
    geometry.rows = grid.rows;
    geometry.contentInset = kContentInset;
    // Comes last because the live top is worked out from the new row count.
    updateLiveEdges();
}

void StandInOutputView::updateLiveEdges()
{
    if (m_pinned)
        return;
    TerminalGridGeometry& geometry = m_geometry->geometry;
    QTextCursor end(m_text->document());
    end.movePosition(QTextCursor::End);
    const QRect last = m_text->cursorRect(end);
    // QRect::bottom() is the last pixel row inside the rectangle, so one is added to get the edge:
    // top 100 and height 16 give bottom 115 and edge 116. The result is mapped from the text
    // viewport to this view's coordinates.
    geometry.liveBottomY = m_text->viewport()->mapTo(this, QPoint(0, last.bottom() + 1)).y();
    if (!m_alternateScreen) {
        geometry.liveTopY.reset();
        return;
    }
    // With 100 blocks and 24 rows this is block 76, counted from 0; with 10 blocks it is block 0.
    // Taking at least one row keeps the number within the document when the grid has no rows.
    const QTextBlock first = m_text->document()->findBlockByNumber(
        std::max(0, m_text->document()->blockCount() - std::max(geometry.rows, 1)));
    QTextCursor top(first);
    geometry.liveTopY = m_text->viewport()->mapTo(this, QPoint(0, m_text->cursorRect(top).top())).y();
}

} // namespace vantile
