/*
 * Shows a terminal session's output in a scroll area and keeps its layout, scrolling, selection,
 * cursor blink and overlays in step with the session. Session signals lead to handlers that lay
 * out the live line, refresh the blink, recompute the scroll range and then hand a snapshot to the
 * follow state, whose answers perform() turns into focus, search and scroll actions. Small edits
 * to the live or redrawn rows skip the full layout and repaint just the cells or rows that
 * changed. Committed lines are addressed by lasting IDs and live rows by their position, so a
 * selection survives trimming but is dropped when the live text under it changes. The input view
 * lies over the rows and shares one grid geometry box with this view, so layout and scrolling must
 * refresh that box before a pointer is mapped to a cell.
 */
#include "output/TerminalOutputView.h"

#include "input/TerminalCellMetrics.h"
#include "input/TerminalInputWidget.h"
#include "model/AppearanceStore.h"
#include "model/LayoutStore.h"
#include "model/WidgetDataStore.h"
#include "output/OutputAccessibility.h"
#include "output/OutputOverlays.h"
#include "output/OverlayScrollIndicator.h"
#include "output/ShellPlaceholders.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/Clipboard.h"
#include "sessions/PTYSession.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>
#include <climits>
#include <cmath>

namespace vantile {

// Every repaint of an output view and its area (QT_LOGGING_RULES
// "vantile.output.paint.debug=true"): the idle and latency benchmarks count them.
Q_LOGGING_CATEGORY(lcOutputPaint, "vantile.output.paint", QtWarningMsg)

namespace {

using RowKind = OutputRowRenderer::RowKind;
constexpr RowKind Committed = OutputRowRenderer::Committed;
constexpr RowKind AltScrollback = OutputRowRenderer::AltScrollback;
constexpr RowKind AltScreen = OutputRowRenderer::AltScreen;
constexpr RowKind InlineRow = OutputRowRenderer::InlineRow;
constexpr RowKind LiveRow = OutputRowRenderer::LiveRow;

// Stands in for a missing line where a word is looked up. The object is static, so the reference
// stays valid after the return.
const StyledText& emptyLine()
{
    static const StyledText empty;
    return empty;
}

FontDescription padFontOf(const QString& name, double size)
{
    return FontDescription{name.toStdString(), size, false};
}

} // namespace

// The order of the set-up counts. The font is set while there is no input view yet, so
// setTerminalFont just hands it to the rows and skips its layout half. The overlays are made
// before the first layer update, and the session is connected before its state is first read.
TerminalOutputView::TerminalOutputView(std::shared_ptr<PTYSession> session, TerminalInputView bridge, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_session(std::move(session))
    , m_geometry(bridge.gridGeometry ? bridge.gridGeometry : std::make_shared<TerminalGridGeometryBox>())
    , m_blink([this] {
        // A tick repaints the cursor alone.
        const QRectF cursor = cursorViewportRect();
        if (!cursor.isEmpty())
            viewport()->update(cursor.toAlignedRect().adjusted(-1, -1, 1, 1));
    })
    , m_rows(m_session.get(), kContentInset)
    , m_scroller(verticalScrollBar(), [this] { setScrollLocked(); })
{
    installOutputAccessibility();
    // Keyboard focus belongs to the input view, which perform() focuses directly, so neither this
    // widget nor its viewport may take it on a click.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The hidden bar still holds the scroll offset: the scroller was given it above and works
    // through it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The background is painted with the rows, translucent when asked.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
    // Every repaint replaces each pixel it covers (the background is put
    // down, not blended, however translucent), so what lies behind the view
    // need not be painted first: an echo repaints its row, not the pane and
    // the window beneath it too.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Terminal output"));
    setTerminalFont(m_fontName, m_fontSize);

    // The bridge is filled in before createWidget uses it, so that the input view gets the same
    // session and the same geometry box that updateTerminalSize writes to.
    bridge.session = m_session;
    bridge.gridGeometry = m_geometry;
    bridge.selectToCopyEnabled = true;
    // The caller's callback is moved out before the field is overwritten, and the new one calls it
    // first. The local epoch goes up afterwards, which gives the rows new identities and drops the
    // selection held here.
    auto tornDown = std::move(bridge.onSelectionTornDown);
    bridge.onSelectionTornDown = [this, tornDown] {
        if (tornDown)
            tornDown();
        bumpLocalEpoch();
    };
    // Wrapped in the same way: the caller's callback hears of the request first, then whoever
    // listens to this view's signal.
    auto requestFocus = std::move(bridge.onRequestFocus);
    bridge.onRequestFocus = [this, requestFocus] {
        if (requestFocus)
            requestFocus();
        emit focusRequested();
    };
    m_inputView = bridge.createWidget(this);
    // Keys wake a cursor that stopped blinking, even those that send nothing.
    m_inputView->installEventFilter(this);
    m_inputView->setOutputSelection(this);
    m_inputView->setGeometry(rect());
    m_inputView->raise();
    // Until this pointer is set, updateStrips and layoutStrips do nothing, as both test it first.
    m_overlays = std::make_unique<OutputOverlays>(*this);
    // The filter answers false while the scroller itself moves the bar, so that following output
    // is told apart from a scroll by the user.
    m_overlays->scrollIndicator()->setScrollFilter([this] { return !m_scroller.isProgrammaticScroll(); });

    // Twenty steps a second. As autoscrollStep moves three rows at most, a drag held past the edge
    // scrolls at up to 60 rows a second.
    m_autoscroll.setInterval(50);
    connect(&m_autoscroll, &QTimer::timeout, this, &TerminalOutputView::autoscrollStep);

    connectSession();
    // The committed lines are taken in first, then the live line is laid out, and relayout comes
    // after both because the content height counts the rows of each.
    syncLines();
    layoutLiveLine();
    updateBlink();
    relayout();
    updateTerminalSize();
    updateLayers();
    setUpStrips();
    // The first look is recorded, never acted on.
    observeSession();
}

// Defined here because destroying the overlays through their unique_ptr needs the complete
// OutputOverlays type, which this file includes.
TerminalOutputView::~TerminalOutputView() = default;

// Handlers that change the layout call observeSession last, so a scroll asked for by the follow
// state is carried out against the new range. Without a session nothing is connected and the view
// stays empty.
void TerminalOutputView::connectSession()
{
    if (!m_session)
        return;
    PTYSession* s = m_session.get();
    connect(s, &PTYSession::linesChanged, this, [this] {
        // While locked, lines trimmed at the top must not move the lines on
        // view: the offset drops by the height that left.
        double removed = 0;
        // This must run before syncLines: the rows still hold the old lines here, while the
        // session already has the new first ID, and the lines before that ID are the ones trimmed.
        // If three lines that wrapped to five rows of 18 px have gone, removed is 90.
        if (isScrollLocked() && m_rows.lineCount() > 0 && !m_session->outputRoad().lineIDs().empty()) {
            const std::size_t dropped = m_rows.linesBefore(m_session->outputRoad().lineIDs().front());
            if (dropped > 0)
                removed = m_rows.rowsBeforeLine(dropped) * rowHeight();
        }
        // Read before the relayout, because a shorter range may move the bar and lose the offset
        // the user was at.
        const double before = scrollY();
        syncLines();
        layoutLiveLine();
        dropSelectionIfItsLiveTextChanged();
        updateBlink();
        relayout();
        // With an offset of 400 and 90 px trimmed, the view goes to 310 and the same text stays in
        // place. The alternate screen has a layout of its own, so the correction is not applied
        // there.
        if (removed > 0 && !composition().alternateScreen)
            setScrollProgrammatically(before - removed);
        updateLayers();
        observeSession();
    });
    connect(s, &PTYSession::linesRestyled, this, [this] {
        // Committed rows are cached by id alone; the selection stays.
        m_rows.invalidateRows();
        viewport()->update();
    });
    connect(s, &PTYSession::currentLineChanged, this, [this] {
        onLiveLineChanged();
        // The follow state is told after the layout, so that a scroll it asks for uses the new
        // height.
        perform(m_scroller.follow().observeCurrentLineChange());
        // A first prompt arrives as a live line alone: the welcome screen
        // must give way to it. Checked cheaply, as this runs on every
        // change of the live line.
        if (composition().placeholder != shownShellPlaceholder())
            updateLayers();
    });
    // Entering or leaving the alternate screen, or a change to its rows or scrollback, can alter
    // the content height, so these three signals lead to a full layout rather than to a repaint of
    // single rows.
    for (auto signal : {&SessionAltScreen::isAlternateScreenChanged, &SessionAltScreen::screenBufferLinesChanged,
                        &SessionAltScreen::screenBufferScrollbackLinesChanged}) {
        connect(&s->altScreen(), signal, this, [this] {
            layoutLiveLine();
            updateBlink();
            relayout();
            updateLayers();
            observeSession();
        });
    }
    connect(&s->inlineRegion(), &SessionInlineRegion::inlineRegionLinesChanged, this,
            &TerminalOutputView::onInlineRegionChanged);
    // A revision change only needs to reach the follow state. The layout is the business of the
    // signals for the lines themselves.
    connect(&s->altScreen(), &SessionAltScreen::screenBufferScrollbackRevisionChanged, this,
            &TerminalOutputView::observeSession);
    connect(&s->inlineRegion(), &SessionInlineRegion::inlineRegionRevisionChanged, this,
            &TerminalOutputView::observeSession);
    for (auto signal : {&PTYSession::cursorStyleChanged, &PTYSession::cursorVisibleChanged})
        connect(s, signal, this, &TerminalOutputView::onLiveLineChanged);
    // Whether the shell runs bears both on the cursor of an empty live line and on which
    // placeholder or banner is shown, hence the two calls.
    connect(s, &PTYSession::isRunningChanged, this, [this] {
        onLiveLineChanged();
        updateLayers();
    });
    for (auto signal : {&PTYSession::suppressShellPlaceholderChanged, &PTYSession::hasProducedOutputChanged})
        connect(s, signal, this, &TerminalOutputView::updateLayers);
    for (auto signal : {&PTYSession::shellNameChanged, &PTYSession::currentWorkingDirectoryChanged})
        connect(s, signal, this, &TerminalOutputView::updateLayers);
}

// Fields the pane sets

void TerminalOutputView::setEpoch(std::int64_t epoch)
{
    // A repeat of the same epoch must stop here, or it would drop the user's selection for
    // nothing.
    if (epoch == m_epoch)
        return;
    m_epoch = epoch;
    invalidateRows();
}

void TerminalOutputView::setActive(bool isActive)
{
    if (isActive == m_isActive)
        return;
    m_isActive = isActive;
    // Told before the live line is laid out, because onLiveLineChanged may go on to followNow,
    // which should act on the new state.
    m_scroller.follow().setActive(isActive);
    onLiveLineChanged();
}

void TerminalOutputView::setTerminalFocused(bool isFocused)
{
    if (isFocused == m_isTerminalFocused)
        return;
    m_isTerminalFocused = isFocused;
    // The cursor of a non-empty line turns transparent in an active pane without focus, so the
    // live line's drawing depends on this flag and is made again.
    onLiveLineChanged();
}

// Counted apart from the epoch the pane sets, so the view can renew its rows by itself and a later
// setEpoch does not undo it.
void TerminalOutputView::bumpLocalEpoch()
{
    ++m_localEpoch;
    invalidateRows();
}

void TerminalOutputView::invalidateRows()
{
    // Every committed, in-place and live row gets a new identity, and a
    // selection in them goes with them.
    m_rows.invalidateRows();
    // A new live line shows its cursor at once.
    updateBlink();
    // The remembered live text may stay as it is: it is looked at only while a selection exists,
    // and setSelection replaces it.
    if (m_selection) {
        m_selection.reset();
        emit selectionChanged();
    }
    viewport()->update();
}

// Stores the size of the shell's grid. A column count of 0 sets no wrap limit in fittingColumns.
// The wrapping is redone only once the input view exists, since updateColumns performs a full
// layout.
void TerminalOutputView::setTerminalSize(std::uint16_t cols, std::uint16_t rows)
{
    m_terminalCols = cols;
    m_terminalRows = rows;
    updateStrips();
    if (m_inputView)
        updateColumns();
}

int TerminalOutputView::fittingColumns() const
{
    // With a viewport of 816 px, an inset of 8 and cells of 8 px, 800 / 8 gives 100 columns. The
    // 1e-6 keeps a quotient such as 99.9999999, a rounding error, from being floored to 99. A pane
    // narrower than one cell still gets one column.
    const int fit = std::max(1, int(std::floor((viewport()->width() - 2 * kContentInset) / cellWidth() + 1e-6)));
    // The shell wraps at its own width: lines wrap there too, so a line
    // keeps its rows when it is committed. A terminal wider than the pane
    // wraps at what fits.
    return m_terminalCols > 0 ? std::min(fit, int(m_terminalCols)) : fit;
}

// Rows cached for the old width are wrapped in the wrong places, so the cache goes before anything
// is laid out. A view that was following the output is put back at the bottom, as the new wrapping
// changes the height; a locked one is left to relayout.
void TerminalOutputView::updateColumns()
{
    const int columns = fittingColumns();
    if (columns == m_rows.columns())
        return;
    m_rows.setColumns(columns);
    m_rows.clearCache();
    layoutLiveLine();
    updateBlink();
    relayout();
    if (!isScrollLocked())
        setScrollProgrammatically(maxScrollY());
}

// The cell size follows from the font, so the columns, the live line, the scroll range and the
// grid are worked out again, in that order. Before the input view exists only the rows learn the
// font, and the constructor does the rest.
void TerminalOutputView::setTerminalFont(const QString& name, double size)
{
    m_fontName = name;
    m_fontSize = size;
    m_rows.setFont(TerminalCellMetrics::font(name, size));
    if (m_inputView) {
        m_rows.setColumns(fittingColumns());
        layoutLiveLine();
        relayout();
        if (!isScrollLocked())
            setScrollProgrammatically(maxScrollY());
        updateTerminalSize();
    }
}

void TerminalOutputView::setTerminalOpacity(double opacity)
{
    // A NaN would pass through std::clamp unchanged, because its comparisons are all false. NaN
    // and the infinities are therefore taken as fully opaque before clamping.
    if (!std::isfinite(opacity))
        opacity = 1;
    m_opacity = std::clamp(opacity, 0.0, 1.0);
    viewport()->update();
}

void TerminalOutputView::setStripBackdrop(const QColor& color)
{
    m_overlays->setStripBackdrop(color);
}

// The stores are kept as plain pointers and are not owned, so they must outlive their use by this
// view. It may be called again, for example with a new pane index: old connections are dropped
// before new ones are made, so a signal does not arrive twice.
void TerminalOutputView::setPaneContext(WidgetDataStore& widgetData, LayoutStore& layouts, AppearanceStore& appearance,
                                        QUuid paneID, int paneIndex)
{
    // These connections depend on the two stores alone, so a call that changes just the pane's ID
    // or index leaves them in place.
    if (&widgetData != m_widgetData || &appearance != m_appearance) {
        for (const auto& connection : m_placeholderStateConnections)
            disconnect(connection);
        m_placeholderStateConnections.clear();
        // The welcome screen lists the quick folders in the accent colour.
        m_placeholderStateConnections.push_back(
            connect(&widgetData, &WidgetDataStore::quickActionFoldersChanged, this, &TerminalOutputView::updateLayers));
        m_placeholderStateConnections.push_back(
            connect(&appearance, &AppearanceStore::accentPresetChanged, this, &TerminalOutputView::updateLayers));
    }
    m_widgetData = &widgetData;
    m_layouts = &layouts;
    m_appearance = &appearance;
    m_paneID = paneID;
    m_paneIndex = paneIndex;
    m_overlays->setPaneContext(widgetData, layouts, m_paneID, m_paneIndex);
    // Made anew on each call, as the layout store may have changed. On the first call the slots
    // hold empty connections, which disconnect simply refuses.
    for (auto& connection : m_stateConnections)
        disconnect(connection);
    m_stateConnections[0] = connect(&layouts, &LayoutStore::panesChanged, this, &TerminalOutputView::updateStrips);
    m_stateConnections[1] = connect(&appearance, &AppearanceStore::accentPresetChanged, this,
                                    &TerminalOutputView::recolorStrips);
    updateStrips();
    updateLayers();
}

// The two index sets are kept apart because they count different things: the first holds indices
// of committed lines, the second indices of rows redrawn in place. Index 3 in one has nothing to
// do with index 3 in the other.
void TerminalOutputView::setSearch(bool showSearch, const QString& query, std::unordered_set<int> matchIndices,
                                   std::unordered_set<int> regionMatchIndices)
{
    m_showSearch = showSearch;
    m_searchQuery = query;
    // Converted once here, because the painting and highlighting code reads the UTF-8 form for
    // each row it handles.
    m_searchQueryUtf8 = query.toStdString();
    m_searchMatches = std::move(matchIndices);
    m_searchRegionMatches = std::move(regionMatchIndices);
    // An open search bar with an empty query does not count as a search for the follow state.
    m_scroller.follow().setSearchActive(m_showSearch && !m_searchQuery.isEmpty());
    m_overlays->setSearchQuery(query);
    updateLayers();
    viewport()->update();
}

void TerminalOutputView::setImeMarkedText(const QString& text)
{
    m_markedText = text;
    updateLayers();
}

// What the view reads of its session

OutputComposition TerminalOutputView::composition() const
{
    // Built afresh on each call, so the answer matches the session at that moment and nothing has
    // to be invalidated. Without a session the state's defaults stand, and just the search and
    // marked text flags are filled in.
    OutputCompositionState state;
    if (m_session) {
        const PTYSession& s = *m_session;
        state.isAlternateScreen = s.isAlternateScreen();
        // screenBuffer() holds the session's lock only for the look-up.
        state.hasScreenBuffer = state.isAlternateScreen && s.altScreen().screenBuffer() != nullptr;
        state.screenBufferLineCount = s.altScreen().screenBufferLines().size();
        state.lineCount = s.lines().size();
        state.rawLineCount = s.rawLines().size();
        state.currentLineEmpty = s.currentLine().empty();
        state.rawCurrentLineEmpty = s.rawCurrentLine().empty();
        state.inlineRegionLineCount = s.inlineRegion().inlineRegionLines().size();
        state.suppressShellPlaceholder = s.suppressShellPlaceholder();
        state.hasProducedOutput = s.hasProducedOutput();
        state.isRunning = s.isRunning();
    }
    state.showSearch = m_showSearch;
    state.hasMarkedText = !m_markedText.isEmpty();
    return composeOutput(state);
}

// An index without a committed line gives a row with no text and no highlight, though its padding
// and selection fields are still set.
PTYOutputLine TerminalOutputView::outputRow(int index) const
{
    PTYOutputLine row;
    if (const StyledText* line = committedLine(index)) {
        row.attributedLine = *line;
        row.isHighlighted = isOutputLineHighlighted(index, m_showSearch, m_searchQueryUtf8, m_searchMatches);
    }
    row.allowsTextSelection = true;
    row.padToColumns = outputPadColumns(m_terminalCols);
    row.padFont = padFontOf(m_fontName, m_fontSize);
    return row;
}

std::optional<ScreenBufferRow> TerminalOutputView::screenBufferRow(int index) const
{
    if (!m_session || index < 0 || std::size_t(index) >= m_session->altScreen().screenBufferLines().size())
        return std::nullopt;
    return ScreenBufferRow{m_session->altScreen().screenBufferLines()[std::size_t(index)], rowHeight()};
}

std::optional<PTYOutputLine> TerminalOutputView::inlineRegionRow(int index) const
{
    if (!m_session || index < 0 || std::size_t(index) >= m_session->inlineRegion().inlineRegionLines().size())
        return std::nullopt;
    PTYOutputLine row;
    row.attributedLine = m_session->inlineRegion().inlineRegionLines()[std::size_t(index)];
    // Tested against the region's own matches, since index counts rows of the region and not
    // committed lines.
    row.isHighlighted = isOutputLineHighlighted(index, m_showSearch, m_searchQueryUtf8, m_searchRegionMatches);
    return row;
}

// Line metrics and the live line

void TerminalOutputView::syncLines()
{
    m_rows.syncLines();
    // Comes after the rows have taken the new lines, as it compares the selection with the first
    // ID that is left.
    clampSelectionToLines();
}

int TerminalOutputView::wrappedRows(int index) const
{
    return m_rows.wrappedRows(index);
}

double TerminalOutputView::liveTopContentY() const
{
    return m_rows.liveTopContentY();
}

// Gives true when the layout changed the height, which the callers take as the sign that a full
// relayout is needed.
bool TerminalOutputView::layoutLiveLine()
{
    OutputRowRenderer::LiveLineContext context;
    context.isActive = m_isActive;
    context.isTerminalFocused = m_isTerminalFocused;
    // Until the view has been shown once its width is not settled, so 0 is passed; showEvent sets
    // the flag and lays the line out again.
    context.viewportWidth = m_reportedSize ? viewport()->width() : 0;
    context.terminalCols = m_terminalCols;
    return m_rows.layoutLiveLine(context);
}

QRectF TerminalOutputView::cursorViewportRect() const
{
    return m_rows.cursorViewportRect(scrollY());
}

// Merely listens: the result is the base class's, so a key still reaches the input view.
bool TerminalOutputView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_inputView && (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod))
        m_blink.noteActivity();
    return QAbstractScrollArea::eventFilter(watched, event);
}

// Needs a live line that is already laid out, because the cursor's rectangle, visibility and place
// are read from it.
void TerminalOutputView::updateBlink()
{
    // Called for whatever the pane shows anew (output, a move, focus): the
    // cursor blinks on for a while.
    m_blink.noteActivity();
    const std::optional<LiveLineLayout::LiveLine>& live = m_rows.liveLine();
    const bool shown = live && live->cursor && !cursorViewportRect().isEmpty();
    m_blink.setCursorStyle(m_session ? m_session->cursorStyle() : 0);
    // A cursor that keeps its place but is drawn transparent counts as not visible. When shown is
    // false the right side is not evaluated, so a missing live line or cursor is not touched.
    m_blink.setVisible(shown && live->cursor->drawing.isVisible);
    m_blink.setEpoch(std::uint64_t(rowEpoch()));
    // Output that moves the cursor (a prompt drawn after a clear) shows it
    // at once; else it may wait out an "off" phase at its new place.
    if (shown) {
        // Adding the scroll offset gives a place in the content, so scrolling alone is no move: a
        // cursor at y 300 with offset 1200 and the same one at y 400 with offset 1100 are both at
        // 1500.
        const QPointF place = cursorViewportRect().topLeft() + QPointF(0, scrollY());
        if (place != m_blinkPlace) {
            m_blinkPlace = place;
            m_blink.moved();
        }
    }
}

void TerminalOutputView::onLiveLineChanged()
{
    // The old cursor, top and row count must be read before layoutLiveLine replaces them, or there
    // would be nothing to tell which pixels to clear.
    const QRectF oldCursor = cursorViewportRect();
    const double oldTop = liveTopContentY();
    const int oldRows = liveRowCount();
    // The layout has to stand on the left of the ||: on the right it would be skipped whenever the
    // range is stale, and the old live line would stay.
    const bool heightChanged = layoutLiveLine() || isScrollRangeStale();
    dropSelectionIfItsLiveTextChanged();
    updateBlink();
    if (heightChanged) {
        relayout();
        // The screen's blank rows below the live line come and go with no
        // new output to follow: the bottom is kept in view by hand.
        m_scroller.followNow();
        return;
    }
    // Only the live rows and the cursor's old and new places are repainted;
    // rows redrawn in place stand for the live line, and repaint themselves
    // when they change.
    QRegion dirty;
    if (!m_session || m_session->inlineRegion().inlineRegionLines().empty()) {
        // Repainting cells alone is right only if the first live row stays where it was, the
        // number of rows is the same and nothing spans whole rows. Otherwise the area starts at
        // the higher of the two tops and covers the larger row count, so that a row no longer
        // there is cleared too.
        const std::optional<CellSpan> change = m_rows.liveRowChange();
        if (change && oldTop == liveTopContentY() && oldRows == liveRowCount() && repaintsCellsAlone())
            dirty = cellsRect(oldTop - scrollY(), *change);
        else
            dirty = rowsRect(std::min(oldTop, liveTopContentY()) - scrollY(),
                             double(std::max(oldRows, liveRowCount())));
    }
    updateCursorMove(dirty, oldCursor);
}

// The top is in viewport coordinates. Rounding goes outwards, so rows that start on a fraction of
// a pixel are covered to their edges.
QRect TerminalOutputView::rowsRect(double top, double rows) const
{
    // Rows draw only between the insets: the margins beside them, and the
    // pane's ring lying over their edge, need no repaint.
    return QRectF(kContentInset, top, viewport()->width() - 2 * kContentInset, rows * rowHeight()).toAlignedRect();
}

// With an inset and a cell width of 8 px, a span from 4 to 6 gives left = 8 + 3 * 8 = 32 and right
// = 8 + 7 * 8 = 64, which is the span with a cell to spare on either side. An empty span gives an
// empty rectangle, which adds nothing to a region.
QRect TerminalOutputView::cellsRect(double top, CellSpan cells) const
{
    if (cells.isEmpty())
        return {};
    // A cell's glyph may reach a little into its neighbours (italics, a
    // glyph a shade wider than its cell): they are repainted with it.
    const double left = kContentInset + double(cells.from - 1) * cellWidth();
    // The end is capped at kWholeRow before it is turned into pixels, and the intersection with
    // the row's rectangle cuts off what reaches past the insets, such as the spare cell before
    // column 0.
    const double right = kContentInset + (double(std::min(cells.to, kWholeRow)) + 1) * cellWidth();
    return QRectF(left, top, right - left, rowHeight()).toAlignedRect() & rowsRect(top, 1);
}

bool TerminalOutputView::repaintsCellsAlone() const
{
    // A selection's band and a search's dimming span whole rows whatever
    // cells changed.
    return !m_selection && !m_showSearch;
}

// Takes the region that changed and adds the places where the cursor was and is. A single
// rectangle is sent when that wastes little, else the exact region.
void TerminalOutputView::updateCursorMove(QRegion dirty, const QRectF& oldCursor)
{
    const QRect shown = viewport()->rect();
    // Each cursor place with a pixel around it; an empty one adds nothing.
    const auto around = [](const QRectF& cursor) {
        return cursor.isEmpty() ? QRect() : cursor.toAlignedRect().adjusted(-1, -1, 1, 1);
    };
    // Three places, because several changes may come between two paints: m_shownCursor is what the
    // last paint left on the screen, oldCursor is where the layout before this one had it, and the
    // last is where it is now.
    const QRect cursors[] = {around(m_shownCursor), around(oldCursor), around(cursorViewportRect())};
    // An echo's cells and the cursor's old and new places lie side by side:
    // their box goes to the window system as one picture, not three. When
    // one of them covers half the box, so does their union, and the box is
    // found without a region's arithmetic (an echo does this twice).
    QRect box;
    qint64 largest = 0;
    // Clips to the viewport first, so that parts scrolled out of view neither stretch the box nor
    // count towards the largest part.
    const auto add = [&](const QRect& rect) {
        const QRect part = rect & shown;
        if (part.isEmpty())
            return;
        box |= part;
        largest = std::max(largest, qint64(part.width()) * part.height());
    };
    for (const QRect& rect : dirty)
        add(rect);
    for (const QRect& cursor : cursors)
        add(cursor);
    // Everything that changed lies outside the viewport, so no repaint is asked for.
    if (box.isEmpty())
        return;
    // A box of 100 by 20 px has 2000 pixels; if its largest part has 1200, then 2000 <= 2400 holds
    // and the box is sent. The parts together cover at least as much as the largest, so the longer
    // test below could not come out otherwise.
    if (qint64(box.width()) * box.height() <= 2 * largest) {
        viewport()->update(box);
        return;
    }
    for (const QRect& cursor : cursors)
        dirty |= cursor;
    dirty &= shown;
    // The rectangles of a region do not overlap, so their areas add up to the true size of the
    // union.
    qint64 area = 0;
    for (const QRect& rect : dirty)
        area += qint64(rect.width()) * rect.height();
    // A cursor that jumps down the view shows the other case: two spots of 10 by 20 px make 400
    // pixels in a box of 10 by 600. As 6000 is more than 800, the two spots are sent and the rows
    // between them are left alone.
    viewport()->update(qint64(box.width()) * box.height() <= 2 * area ? QRegion(box) : dirty);
}

// Reached through a connection that is made only when there is a session, which is why m_session
// is used without a test.
void TerminalOutputView::onInlineRegionChanged()
{
    const std::vector<StyledText>& rows = m_session->inlineRegion().inlineRegionLines();
    const QRectF oldCursor = cursorViewportRect();
    // As in onLiveLineChanged, the layout stands on the left of the || so that it runs in either
    // case.
    const bool heightChanged = layoutLiveLine() || isScrollRangeStale();
    dropSelectionIfItsLiveTextChanged();
    updateBlink();
    // A prompt being edited changes a row or two a key: those are repainted,
    // not the whole view. A region that grows, shrinks, comes or goes moves
    // what is below it and is laid out anew.
    if (heightChanged || rows.size() != m_shownInlineRows.size() || rows.empty()) {
        // This copy is what the next change is compared with, so it must be replaced on this path
        // too, where the rows are not compared one by one.
        m_shownInlineRows = rows;
        relayout();
        m_scroller.followNow();
        updateLayers();
        observeSession();
        return;
    }
    QRegion dirty;
    // The redrawn rows take the place of the live line, so the first of them is at the live top.
    const double top = liveTopContentY() - scrollY();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == m_shownInlineRows[i])
            continue;
        // With top at 100 and rows of 18 px, row 2 starts at 136.
        const double rowTop = top + double(i) * rowHeight();
        dirty |= repaintsCellsAlone() ? cellsRect(rowTop, changedCells(m_shownInlineRows[i], rows[i], 0))
                                      : rowsRect(rowTop, 1);
        // Copied just where it differs; after the loop the copy equals the session's rows again.
        m_shownInlineRows[i] = rows[i];
    }
    updateCursorMove(dirty, oldCursor);
    observeSession();
}

// Following output and the scroll lock

void TerminalOutputView::observeSession()
{
    // Takes a snapshot of counts, IDs and revisions and lets the follow state decide what it
    // means. It belongs after the layout, since the actions may scroll.
    if (!m_session)
        return;
    const PTYSession& s = *m_session;
    OutputFollowState::Snapshot now;
    now.committedLineCount = s.lines().size();
    // The count alone can miss new output: when a line is trimmed for each line added it stands
    // still, while the last ID goes on rising. With no lines the ID stays unset.
    if (!s.outputRoad().lineIDs().empty())
        now.lastLineID = s.outputRoad().lineIDs().back();
    now.isAlternateScreen = s.isAlternateScreen();
    now.screenLineCount = s.altScreen().screenBufferLines().size();
    now.scrollbackRevision = s.altScreen().screenBufferScrollbackRevision();
    now.inlineRegionRevision = s.inlineRegion().inlineRegionRevision();
    m_scroller.follow().setActive(m_isActive);
    perform(m_scroller.follow().observe(now));
}

// Carries out what the follow state decided. Focus comes first because it may lay out the live
// line again, and the scrolling comes last so that it works on the final height.
void TerminalOutputView::perform(const OutputFollowState::Actions& actions)
{
    if (actions.focusTerminal) {
        // Set here without waiting for the pane to report the focus. When setTerminalFocused(true)
        // arrives later it finds the value unchanged and returns.
        m_isTerminalFocused = true;
        m_inputView->setFocus(Qt::OtherFocusReason);
        onLiveLineChanged();
        emit focusRequested();
    }
    if (actions.refreshSearch)
        emit searchRefreshNeeded();
    // The scroller knows lines and not wrapping, so it is given a way to find a line's top: with
    // 12 wrapped rows before the line, rows of 18 px and an inset of 8, that is 8 + 216 = 224.
    m_scroller.perform(actions,
                       [this](std::size_t line) { return kContentInset + m_rows.rowsBeforeLine(line) * rowHeight(); });
}

void TerminalOutputView::applyScrollLock()
{
    m_scroller.applyScrollLock(viewport()->height(), contentHeight() - kContentInset);
}

// Takes no value, as the scroller holds the lock and calls this through the function it got in the
// constructor. The capsule and the listeners get the state from isScrollLocked.
void TerminalOutputView::setScrollLocked()
{
    updateCapsule();
    emit scrollLockChanged(isScrollLocked());
}

void TerminalOutputView::requestPromptJump(std::optional<long long> target)
{
    // The target has to be stored first, because the overload called next takes none.
    setPromptNavTarget(target);
    requestPromptJump();
}

void TerminalOutputView::requestPromptJump()
{
    if (!m_session)
        return;
    perform(m_scroller.requestPromptJump(m_session->outputRoad().lineIDs().size()));
}

void TerminalOutputView::pressScrollToBottom()
{
    perform(m_scroller.pressScrollToBottom());
}

QWidget* TerminalOutputView::scrollToBottomCapsule() const
{
    return m_overlays->scrollToBottomCapsule();
}

void TerminalOutputView::updateCapsule()
{
    m_overlays->updateCapsule(isScrollLocked(), outputArea());
}

double TerminalOutputView::altScreenTopContentY() const
{
    return m_rows.altScreenTopContentY();
}

// The height that the scroll range is made from. It must agree with what is painted, or the bottom
// of the range would show the wrong row.
double TerminalOutputView::contentHeight() const
{
    if (composition().alternateScreen) {
        // At the bottom the screen's first row sits at the top, however
        // much taller than the screen the view is.
        const auto screen = double(m_session->altScreen().screenBufferLines().size());
        const double screenTop = altScreenTopContentY();
        // In a viewport of 600 px a screen of 24 rows at 18 px needs 432 px and the margins, so
        // 600 is the larger value. The greatest offset is the height less 600, which is screenTop
        // less the inset, and that puts the screen's first row exactly at the inset.
        return screenTop - kContentInset
            + std::max(double(viewport()->height()), 2 * kContentInset + screen * rowHeight() + kBottomAnchorHeight);
    }
    const int rows = committedRowTotal() + liveRowCount();
    // Ten committed rows and two live ones at 18 px make 216 px, to which both insets and the
    // bottom anchor are added.
    const double height = 2 * kContentInset + rows * rowHeight() + kBottomAnchorHeight;
    // Whole blank rows leave the viewport's bottom a part row short: the
    // rest is made up so that at the bottom an erased screen's first row
    // sits at the top inset, where the terminal's first row is.
    if (const std::optional<double> screenTop = m_rows.erasedScreenTopContentY())
        return std::max(height, *screenTop - kContentInset + viewport()->height());
    return height;
}

// Gives the line's index and the wrapped row within it. A first value of -1 means no committed
// line is there, which pointAt tests before it tries the live rows. A y that is not finite is
// turned away before it can be converted to a row number.
std::pair<int, int> TerminalOutputView::committedLineAt(double contentY) const
{
    if (composition().alternateScreen || !std::isfinite(contentY))
        return {-1, 0};
    return m_rows.committedLineAt(contentY);
}

// Scrolling and geometry

double TerminalOutputView::scrollY() const
{
    return m_scroller.scrollY();
}

void TerminalOutputView::setScrollY(double y)
{
    m_scroller.setScrollY(y);
}

void TerminalOutputView::scrollToBottom()
{
    m_scroller.scrollToBottom();
}

// The range comes first, since changing it may move the offset from which the live edges are
// computed.
void TerminalOutputView::relayout()
{
    updateScrollRange();
    updateLiveEdges();
    viewport()->update();
}

void TerminalOutputView::updateScrollRange()
{
    // Kept as the height the present range was made for, so that a later change of the content can
    // be noticed.
    m_rangedContentHeight = contentHeight();
    if (m_scroller.updateRange(m_rangedContentHeight, viewport()->height(), rowHeight()))
        applyScrollLock();
}

// Called when the bar's value changes. The distances are ignored because the whole viewport is
// repainted rather than its pixels shifted. The lock is judged again only for a scroll by the
// user; a scroll made to follow output must not set or release it.
void TerminalOutputView::scrollContentsBy(int, int)
{
    updateLiveEdges();
    if (!m_scroller.isProgrammaticScroll())
        applyScrollLock();
    viewport()->update();
}

void TerminalOutputView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The strips come first, as their height decides the output area. If that already ran
    // outputAreaResized, the call below finds the columns and the reported size as they should be
    // and emits nothing twice.
    layoutStrips();
    outputAreaResized();
}

// Brings all that depends on the viewport's size up to date. Part rows are not counted: at 600 px,
// with 17 px taken by insets and anchor, 583 / 18 = 32.4 gives 32 viewport rows.
void TerminalOutputView::outputAreaResized()
{
    const int columns = fittingColumns();
    if (columns != m_rows.columns()) {
        m_rows.setColumns(columns);
        m_rows.clearCache();
    }
    m_inputView->setGeometry(outputArea());
    // Whole rows to the viewport's bottom; contentHeight makes up the part
    // row left, so that the rows never push the screen's top above the inset.
    if (rowHeight() > 0)
        m_rows.setViewportRows(
            int(std::floor((viewport()->height() - 2 * kContentInset - kBottomAnchorHeight) / rowHeight() + 1e-6)));
    // Runs after the columns and the viewport rows are set, since the live line is laid out within
    // them.
    layoutLiveLine();
    updateBlink();
    relayout();
    m_scroller.follow().setViewportHeight(viewport()->height());
    if (!isScrollLocked())
        setScrollProgrammatically(maxScrollY());
    updateTerminalSize();
    updateLayers();
    updateCapsule();
    if (isVisible() && QSizeF(outputArea().size()) != m_lastReportedSize) {
        // Stored before the signal goes out, so that a slot which leads back here finds the size
        // unchanged and does not set it off again. While the view is hidden nothing is reported;
        // showEvent makes up for it.
        m_lastReportedSize = QSizeF(outputArea().size());
        emit outputAreaSizeChanged(m_lastReportedSize);
    }
}

void TerminalOutputView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    if (!m_reportedSize || QSizeF(outputArea().size()) != m_lastReportedSize) {
        // Set before the layout below, which passes a width of 0 for as long as this is false.
        m_reportedSize = true;
        m_lastReportedSize = QSizeF(outputArea().size());
        // The live line wraps at the width now known.
        layoutLiveLine();
        updateBlink();
        relayout();
        if (!isScrollLocked())
            setScrollProgrammatically(maxScrollY());
        emit outputAreaSizeChanged(m_lastReportedSize);
    }
}

// Writes the grid into the box shared with the input view. While pinned, the grid keeps its
// values, but relayout and scrolling still refresh the live edges through updateLiveEdges.
void TerminalOutputView::updateTerminalSize()
{
    if (m_pinned)
        return;
    TerminalGridGeometry& geometry = m_geometry->geometry;
    geometry.cellWidth = cellWidth();
    geometry.cellHeight = rowHeight();
    const auto grid = TerminalCellMetrics::gridSize(QSizeF(outputArea().size()), QSizeF(cellWidth(), rowHeight()),
                                                    kContentInset);
    geometry.cols = grid.cols;
    geometry.rows = grid.rows;
    geometry.contentInset = kContentInset;
    updateLiveEdges();
}

// Both edges are in viewport coordinates, so they must be refreshed after each scroll as well as
// after a layout.
void TerminalOutputView::updateLiveEdges()
{
    // Where the rows are drawn is this view's to say, pinned or not: a
    // pointer maps to the cell painted under it.
    TerminalGridGeometry& geometry = m_geometry->geometry;
    const double scroll = scrollY();
    if (composition().alternateScreen) {
        const auto rows = double(m_session->altScreen().screenBufferLines().size());
        geometry.liveTopY = altScreenTopContentY() - scroll;
        // A screen of 24 rows at 18 px ends 432 px below its top.
        geometry.liveBottomY = *geometry.liveTopY + rows * rowHeight();
        return;
    }
    // The live rows begin right after the committed lines.
    geometry.liveTopY = liveTopContentY() - scroll;
    // Counted from the content's top: with ten committed and two live rows at 18 px, an inset of 8
    // and an offset of 50, the edge is at 8 + 216 - 50 = 174.
    geometry.liveBottomY = kContentInset + (committedRowTotal() + liveRowCount()) * rowHeight() - scroll;
}

// Decides afresh from composition() which placeholder, banner or overlay shows, so it can be
// called after a change of any kind. It returns early while the input view is not there yet.
void TerminalOutputView::updateLayers()
{
    if (!m_inputView)
        return;
    m_overlays->updateLayers(composition(), outputArea(), m_rows.font(), m_markedText);
    // The exit banner, come or gone, takes or gives back its room.
    layoutStrips();
}

// The hosted widgets

QLineEdit* TerminalOutputView::findField() const
{
    return m_overlays->findField();
}

void TerminalOutputView::focusFindField()
{
    m_overlays->focusFindField();
}

QWidget* TerminalOutputView::compositionOverlay() const
{
    return m_overlays->compositionOverlay();
}

void TerminalOutputView::rerunSearch()
{
    // New committed lines: the pane's matches name lines by index, so the
    // query is searched again, only while the bar is open with one.
    if (m_showSearch && !m_searchQuery.isEmpty() && m_callbacks.onSearchQueryChanged)
        m_callbacks.onSearchQueryChanged(m_searchQuery);
}

OutputShellPlaceholder TerminalOutputView::shownShellPlaceholder() const
{
    return m_overlays->shownShellPlaceholder();
}

ShellStartingPlaceholder* TerminalOutputView::shellStartingPlaceholder() const
{
    return m_overlays->shellStartingPlaceholder();
}

ShellNotRunningPlaceholder* TerminalOutputView::shellNotRunningPlaceholder() const
{
    return m_overlays->shellNotRunningPlaceholder();
}

ShellExitedBanner* TerminalOutputView::shellExitedBanner() const
{
    return m_overlays->shellExitedBanner();
}

// The strips

QRect TerminalOutputView::outputArea() const
{
    // In this widget's coordinates and not the viewport's, because the input view placed in it is
    // a child of this widget.
    return viewport()->geometry();
}

QWidget* TerminalOutputView::shellStrip() const
{
    return m_overlays->shellStrip();
}

void TerminalOutputView::setUpStrips()
{
    m_overlays->setUpStrips();
    // The view answers its own signal: perform() emits it when the follow state asks for a new
    // search, and rerunSearch passes the query on.
    connect(this, &TerminalOutputView::searchRefreshNeeded, this, &TerminalOutputView::rerunSearch);
    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, &TerminalOutputView::recolorStrips);
    if (m_session) {
        PTYSession* s = m_session.get();
        for (auto signal : {&PTYSession::isRunningChanged, &PTYSession::shellNameChanged,
                            &PTYSession::currentWorkingDirectoryChanged})
            connect(s, signal, this, &TerminalOutputView::updateStrips);
    }
    updateStrips();
    // updateStrips lays out only when the overlays report a change, so the first margins are set
    // here in either case.
    layoutStrips();
}

void TerminalOutputView::updateStrips()
{
    if (m_overlays && m_overlays->updateStrips(m_terminalCols, m_terminalRows))
        layoutStrips();
}

void TerminalOutputView::layoutStrips()
{
    // No value means that there is nothing to lay out, and the margins stay as they are.
    const std::optional<int> stripsHeight = m_overlays ? m_overlays->layoutStrips(size()) : std::nullopt;
    if (!stripsHeight)
        return;
    const QMargins margins(0, 0, 0, *stripsHeight);
    // This test ends a circle: new margins lead to outputAreaResized, which calls updateLayers,
    // which comes back here. The second time the margins are equal and the chain stops.
    if (margins == viewportMargins())
        return;
    // The rows make room: the output area, and so the terminal's grid, is
    // what lies above the strips.
    setViewportMargins(margins);
    if (m_inputView)
        outputAreaResized();
}

void TerminalOutputView::recolorStrips()
{
    m_overlays->recolor();
}

PaneStatusStrip* TerminalOutputView::statusStrip() const
{
    return m_overlays->statusStrip();
}

OverlayScrollIndicator* TerminalOutputView::scrollIndicator() const
{
    return m_overlays->scrollIndicator();
}

// Painting

void TerminalOutputView::paintContent(QPainter& painter, const QRectF& area)
{
    // The frame points at the search sets, the query and the selection rather than copying them,
    // so it is good for this one paint call.
    OutputRowRenderer::Frame frame;
    frame.alternateScreen = composition().alternateScreen;
    frame.scrollY = scrollY();
    frame.viewportSize = QSizeF(viewport()->size());
    frame.opacity = m_opacity;
    frame.epoch = rowEpoch();
    frame.showSearch = m_showSearch;
    frame.searchQuery = &m_searchQueryUtf8;
    frame.searchMatches = &m_searchMatches;
    frame.searchRegionMatches = &m_searchRegionMatches;
    frame.selection = &m_selection;
    QColor highlight = palette().color(QPalette::Highlight);
    // An alpha of 110 out of 255 is about 43 percent, so text stays readable wherever the
    // highlight lies over it.
    highlight.setAlpha(110);
    frame.selectionColor = highlight;
    frame.cursorBlinkOn = m_blink.isBlinkOn();
    frame.atBottom = scrollY() >= maxScrollY();
    m_rows.paint(painter, area, frame);
}

void TerminalOutputView::paintEvent(QPaintEvent* event)
{
    m_paintedRegion |= event->region();
    qCDebug(lcOutputPaint) << "paint" << m_paneIndex << event->rect();
    QPainter painter(viewport());
    paintContent(painter, QRectF(event->rect()));
    // Remembers the cursor just when this paint covered some of it. updateCursorMove relies on
    // that to clear the cursor really on the screen, and painting into an image through
    // renderViewport leaves it untouched.
    if (const QRectF cursor = cursorViewportRect(); cursor.intersects(QRectF(event->rect())))
        m_shownCursor = cursor;
}

// The image is sized in device pixels while painting goes on in the view's own units: a view of
// 400 by 300 at ratio 2 gives 800 by 600 pixels. It is cleared first because the memory of a new
// QImage is not initialised.
QImage TerminalOutputView::renderViewport(qreal devicePixelRatio)
{
    QImage image(viewport()->size() * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintViewport(painter);
    return image;
}

void TerminalOutputView::paintViewport(QPainter& painter)
{
    paintContent(painter, QRectF(QPointF(0, 0), QSizeF(viewport()->size())));
}

// The selection

void TerminalOutputView::setSelection(std::optional<OutputSelectionRange> selection)
{
    // Repaints and emits even if the range is the same as before, so callers that run often, such
    // as a drag, compare first.
    m_selection = std::move(selection);
    // The text of the live rows is kept with the range, because those rows are known by position
    // alone and may be rewritten in place.
    m_selectedLiveText = m_selection ? liveTextUnder(*m_selection) : std::vector<std::string>();
    viewport()->update();
    emit selectionChanged();
}

bool TerminalOutputView::hasSelection() const
{
    return m_selection && !m_selection->isEmpty();
}

QString TerminalOutputView::selectedText() const
{
    if (!hasSelection())
        return {};
    const OutputSelectionPoint start = m_selection->start();
    const OutputSelectionPoint end = m_selection->end();
    std::string text;
    bool first = true;
    auto add = [&](const OutputSelectionPoint& rowStart) {
        const bool startsHere = rowStart.kind == start.kind && rowStart.line == start.line;
        const bool endsHere = rowStart.kind == end.kind && rowStart.line == end.line;
        // The break goes before each row but the first, even when the row has no text, so blank
        // lines are kept and none is added at the end.
        if (!first)
            text.push_back('\n');
        first = false;
        if (const StyledText* line = selectableLine(rowStart))
            text += outputTextBetween(*line, startsHere ? start.column : 0, endsHere ? end.column : INT_MAX,
                                      rowAreaColumns());
    };
    if (start.kind == OutputRowKind::Committed) {
        // A selection that runs on into the live rows takes in the committed lines to the last
        // one: with a first ID of 100 and 20 lines that is 119.
        const std::int64_t last = end.kind == OutputRowKind::Committed
            ? end.line
            : m_rows.firstID() + std::int64_t(m_rows.lineCount()) - 1;
        // Starting no earlier than the first ID skips lines that were trimmed, and the test inside
        // stops the loop once it passes the lines still held.
        for (std::int64_t id = std::max(start.line, m_rows.firstID()); id <= last; ++id) {
            if (std::size_t(id - m_rows.firstID()) >= m_rows.lineCount())
                break;
            add({OutputRowKind::Committed, id, 0});
        }
    }
    if (end.kind == OutputRowKind::Live) {
        const std::int64_t from = start.kind == OutputRowKind::Live ? start.line : 0;
        // Also bounded by the rows there are now, as the live line may have fewer than when the
        // selection was made.
        for (std::int64_t row = from; row <= end.line && std::size_t(row) < selectableLiveRows(); ++row)
            add({OutputRowKind::Live, row, 0});
    }
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::vector<TerminalOutputView::VisibleTextRow> TerminalOutputView::visibleTextRows() const
{
    std::vector<VisibleTextRow> result;
    if (!m_session)
        return result;
    const double scroll = scrollY();
    for (const VisibleRow& row :
         m_rows.visibleRows(scroll, scroll + viewport()->height(), composition().alternateScreen)) {
        const StyledText* line = nullptr;
        int from = 0;
        int to = INT_MAX;
        switch (row.kind) {
        case Committed:
            line = committedLine(row.lineIndex);
            // A committed line is split into its wrapped rows: at 80 columns, row 2 covers columns
            // 160 to 240. For the other kinds the entry is a row by itself, so the whole text is
            // taken.
            from = row.row * rowAreaColumns();
            to = from + rowAreaColumns();
            break;
        case AltScrollback: line = &m_session->altScreen().screenBufferScrollbackLines()[std::size_t(row.id)]; break;
        case AltScreen: line = &m_session->altScreen().screenBufferLines()[std::size_t(row.id)]; break;
        case InlineRow: line = &m_session->inlineRegion().inlineRegionLines()[std::size_t(row.id)]; break;
        case LiveRow: line = selectableLine({OutputRowKind::Live, row.id, 0}); break;
        // A row without text is still listed, with an empty string, so its place is not lost.
        default: break;
        }
        const std::string text = line ? outputTextBetween(*line, from, to) : std::string();
        result.push_back({QString::fromUtf8(text.data(), qsizetype(text.size())), row.top - scroll});
    }
    return result;
}

void TerminalOutputView::copySelection()
{
    // With nothing selected the clipboard keeps what it had.
    if (hasSelection())
        Clipboard::setText(selectedText());
}

void TerminalOutputView::selectAll()
{
    const std::size_t liveRows = selectableLiveRows();
    if (m_rows.lineCount() == 0 && liveRows == 0)
        return;
    const OutputSelectionPoint first = m_rows.lineCount() == 0
        ? OutputSelectionPoint{OutputRowKind::Live, 0, 0}
        : OutputSelectionPoint{OutputRowKind::Committed, m_rows.firstID(), 0};
    // With no committed lines this would name a line before the first ID, but then there are live
    // rows, as the test above made sure, and last is replaced.
    OutputSelectionPoint last{OutputRowKind::Committed, m_rows.firstID() + std::int64_t(m_rows.lineCount()) - 1, 0};
    if (liveRows > 0)
        last = {OutputRowKind::Live, std::int64_t(liveRows) - 1, 0};
    // Set after the last row is settled, because the width is that of the row named by the kind
    // and line.
    last.column = selectableWidth(last);
    setSelection(OutputSelectionRange{first, last});
}

void TerminalOutputView::clearSelection()
{
    if (!m_selection)
        return;
    setSelection(std::nullopt);
}

// Takes whole rows and not just the selected columns, so a change elsewhere in a touched row
// counts as well. A missing row gives an empty string, which keeps the two lists in step when they
// are compared.
std::vector<std::string> TerminalOutputView::liveTextUnder(const OutputSelectionRange& range) const
{
    std::vector<std::string> rows;
    if (range.end().kind != OutputRowKind::Live)
        return rows;
    const std::int64_t from = range.start().kind == OutputRowKind::Live ? range.start().line : 0;
    for (std::int64_t row = from; row <= range.end().line; ++row) {
        const StyledText* line = selectableLine({OutputRowKind::Live, row, 0});
        rows.push_back(line ? line->text() : std::string());
    }
    return rows;
}

void TerminalOutputView::dropSelectionIfItsLiveTextChanged()
{
    // Call this after the live line has been laid out; before that it would compare the old text
    // with itself.
    if (!m_selection || m_selection->end().kind != OutputRowKind::Live
        || liveTextUnder(*m_selection) == m_selectedLiveText)
        return;
    // A drag in progress ends too, else the next mouse move would bring the selection back from
    // its old anchor.
    m_selecting = false;
    m_autoscroll.stop();
    setSelection(std::nullopt);
}

void TerminalOutputView::clampSelectionToLines()
{
    if (!m_selection)
        return;
    OutputSelectionRange range = *m_selection;
    // A selection that begins in the live rows holds no committed line, so trimming cannot touch
    // it.
    if (range.start().kind == OutputRowKind::Live)
        return;
    if (m_rows.lineCount() == 0) {
        setSelection(std::nullopt);
        return;
    }
    const OutputSelectionPoint firstPoint{OutputRowKind::Committed, m_rows.firstID(), 0};
    if (range.end().kind == OutputRowKind::Committed && range.end().line < m_rows.firstID()) {
        setSelection(std::nullopt);
        return;
    }
    // If the first ID moves from 100 to 110, a selection from 105 to 120 now starts at 110, column
    // 0. The earlier end may be either the anchor or the focus, depending on the direction of the
    // drag, so the right one of the two is moved.
    if (range.start().line < m_rows.firstID()) {
        // The lines it began in were trimmed: it now begins at the first line.
        if (range.anchor < range.focus)
            range.anchor = firstPoint;
        else
            range.focus = firstPoint;
        setSelection(range);
    }
}

// The pointer leads into the session's or the rows' own storage, so it must not be kept past the
// next change of the lines. It is null for a point with no row, which callers have to allow for.
const StyledText* TerminalOutputView::selectableLine(const OutputSelectionPoint& point) const
{
    if (point.kind == OutputRowKind::Live) {
        // Rows redrawn in place stand where the live line's rows stand.
        if (m_session && !m_session->inlineRegion().inlineRegionLines().empty()) {
            const std::vector<StyledText>& region = m_session->inlineRegion().inlineRegionLines();
            return point.line >= 0 && std::size_t(point.line) < region.size() ? &region[std::size_t(point.line)]
                                                                              : nullptr;
        }
        const std::optional<LiveLineLayout::LiveLine>& live = m_rows.liveLine();
        if (!live || point.line < 0 || std::size_t(point.line) >= live->rows.size())
            return nullptr;
        return &live->rows[std::size_t(point.line)];
    }
    // IDs stay with their lines while indices shift: ID 119 with a first ID of 100 is index 19.
    return committedLine(int(point.line - m_rows.firstID()));
}

int TerminalOutputView::selectableWidth(const OutputSelectionPoint& point) const
{
    if (point.kind == OutputRowKind::Live) {
        const StyledText* row = selectableLine(point);
        return row ? measureOutputLine(*row, std::max(1, rowAreaColumns())).displayWidth : 0;
    }
    // A trimmed line gives a negative difference, which becomes a huge unsigned value, fails the
    // test below and yields a width of 0.
    const auto index = std::size_t(point.line - m_rows.firstID());
    return index < m_rows.lineCount() ? m_rows.lineMetrics(index).displayWidth : 0;
}

// Has to choose between redrawn rows and the live line just as selectableLine does, because
// pointAt relies on each row counted here having text to point to.
std::size_t TerminalOutputView::selectableLiveRows() const
{
    if (m_session && !m_session->inlineRegion().inlineRegionLines().empty())
        return m_session->inlineRegion().inlineRegionLines().size();
    const std::optional<LiveLineLayout::LiveLine>& live = m_rows.liveLine();
    if (!live || !m_session)
        return 0;
    return live->rows.size();
}

// Gives no point on the alternate screen or when there is nothing to select. With clampToLines a
// position outside the text goes to the nearest end of it; without, it gives no point.
std::optional<OutputSelectionPoint> TerminalOutputView::pointAt(QPointF viewportPos, bool clampToLines) const
{
    const std::size_t liveRows = selectableLiveRows();
    if ((m_rows.lineCount() == 0 && liveRows == 0) || composition().alternateScreen)
        return std::nullopt;
    const double contentY = viewportPos.y() + scrollY();
    auto [line, row] = committedLineAt(contentY);
    // Kept as a fraction, so the column look-up can tell where in a cell the pointer is: x 100
    // with an inset and cells of 8 px is 11.5.
    double cell = (viewportPos.x() - kContentInset) / cellWidth();
    if (line < 0) {
        const double liveOffset = contentY - liveTopContentY();
        if (liveOffset >= 0 && liveRows > 0) {
            const auto liveRow = std::size_t(std::floor(liveOffset / rowHeight()));
            // Within this bound selectableLine has a row to return, so its result is used below
            // without a test.
            if (liveRow < liveRows) {
                const OutputSelectionPoint point{OutputRowKind::Live, std::int64_t(liveRow), 0};
                return OutputSelectionPoint{
                    OutputRowKind::Live, std::int64_t(liveRow),
                    outputColumnAt(*selectableLine(point), rowAreaColumns(), 0, std::max(0.0, cell))};
            }
        }
        if (!clampToLines)
            return std::nullopt;
        // Above the first row the point goes to the very start of the text, whatever x is.
        if (contentY < kContentInset) {
            if (m_rows.lineCount() == 0)
                return OutputSelectionPoint{OutputRowKind::Live, 0, 0};
            line = 0;
            row = 0;
            cell = 0;
        } else if (liveRows > 0) {
            // Below the rows the point is the end of the last live row or, with no live rows, of
            // the last committed line, so that a drag past the bottom takes in the rest.
            const OutputSelectionPoint last{OutputRowKind::Live, std::int64_t(liveRows) - 1, 0};
            return OutputSelectionPoint{OutputRowKind::Live, last.line, selectableWidth(last)};
        } else {
            line = int(m_rows.lineCount()) - 1;
            return OutputSelectionPoint{OutputRowKind::Committed, m_rows.firstID() + line,
                                        m_rows.lineMetrics(m_rows.lineCount() - 1).displayWidth};
        }
    }
    const StyledText* text = committedLine(line);
    // A position in the left margin gives a negative cell, which counts as column 0.
    const int column = text ? outputColumnAt(*text, rowAreaColumns(), row, std::max(0.0, cell)) : 0;
    return OutputSelectionPoint{OutputRowKind::Committed, m_rows.firstID() + line, column};
}

void TerminalOutputView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    event->accept();
    emit focusRequested();
    const QPointF pos = event->position();
    // A press continues a series when it comes within the system's double click time and no
    // farther from the last press than the distance that starts a drag.
    const bool repeated = m_lastClick.isValid()
        && m_lastClick.elapsed() <= QGuiApplication::styleHints()->mouseDoubleClickInterval()
        && QLineF(pos, m_lastClickPos).length() <= QGuiApplication::styleHints()->startDragDistance();
    // Stops at 3, so a fourth quick press selects the line again instead of starting over.
    m_clickCount = repeated ? std::min(3, m_clickCount + 1) : 1;
    m_lastClick.start();
    m_lastClickPos = pos;

    const std::optional<OutputSelectionPoint> point = pointAt(pos, true);
    if (!point) {
        clearSelection();
        return;
    }
    m_selecting = true;
    m_dragPos = pos;
    // Empty for a single press: it becomes a selection once the pointer moves, and
    // mouseReleaseEvent drops it if it is still empty.
    OutputSelectionRange range{*point, *point};
    if (m_clickCount == 2) {
        m_selectUnit = SelectUnit::Word;
        const StyledText* line = selectableLine(*point);
        const auto [first, end] = outputWordAt(line ? *line : emptyLine(), point->column, rowAreaColumns());
        range = {{point->kind, point->line, first}, {point->kind, point->line, end}};
    } else if (m_clickCount == 3) {
        m_selectUnit = SelectUnit::Line;
        const int width = selectableWidth(*point);
        range = {{point->kind, point->line, 0}, {point->kind, point->line, width}};
    } else {
        m_selectUnit = SelectUnit::Cluster;
    }
    // The word or line first pressed is remembered whole, so that extendSelectionTo can keep it
    // selected in whichever direction the drag goes.
    m_unitAnchor = range;
    setSelection(range);
}

void TerminalOutputView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Clicks are counted on presses; the toolkit's double click is one.
    mousePressEvent(event);
}

void TerminalOutputView::extendSelectionTo(QPointF viewportPos)
{
    const std::optional<OutputSelectionPoint> point = pointAt(viewportPos, true);
    if (!point)
        return;
    OutputSelectionRange range{m_unitAnchor.start(), *point};
    if (m_selectUnit == SelectUnit::Cluster) {
        range.anchor = m_unitAnchor.anchor;
    } else {
        OutputSelectionRange unit{*point, *point};
        if (m_selectUnit == SelectUnit::Word) {
            const StyledText* line = selectableLine(*point);
            const auto [first, end] = outputWordAt(line ? *line : emptyLine(), point->column, rowAreaColumns());
            unit = {{point->kind, point->line, first}, {point->kind, point->line, end}};
        } else {
            unit = {{point->kind, point->line, 0}, {point->kind, point->line, selectableWidth(*point)}};
        }
        // The unit pressed first stays covered. If it is the word at 10 to 15, a drag back to a
        // word at 2 to 6 gives 15 to 2, and a drag forward to one at 20 to 24 gives 10 to 24.
        if (unit.start() < m_unitAnchor.start())
            range = {m_unitAnchor.end(), unit.start()};
        else
            range = {m_unitAnchor.start(), unit.end()};
    }
    // Moves within one cluster, word or line leave the range as it is, and skipping them saves a
    // repaint and a signal.
    if (!m_selection || *m_selection != range)
        setSelection(range);
}

void TerminalOutputView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_selecting || !(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    event->accept();
    m_dragPos = event->position();
    extendSelectionTo(m_dragPos);
    const bool outside = m_dragPos.y() < 0 || m_dragPos.y() >= viewport()->height();
    // A running timer is not started again, since that would begin its interval anew and steady
    // movement of the mouse could hold off the scrolling.
    if (outside && !m_autoscroll.isActive())
        m_autoscroll.start();
    else if (!outside)
        m_autoscroll.stop();
}

void TerminalOutputView::autoscrollStep()
{
    if (!m_selecting) {
        m_autoscroll.stop();
        return;
    }
    const double height = viewport()->height();
    // Keeps its sign for the direction. With a height of 600 and rows of 18 px, y = 640 is 40
    // beyond and scrolls 40, y = -5 is raised to a whole row and scrolls -18, and y = 800 is held
    // to 54.
    const double beyond = m_dragPos.y() < 0 ? m_dragPos.y() : std::max(0.0, m_dragPos.y() - height);
    if (beyond == 0) {
        m_autoscroll.stop();
        return;
    }
    // Farther past the edge scrolls faster, up to three rows a step.
    const double step = std::copysign(std::clamp(std::abs(beyond), rowHeight(), 3 * rowHeight()), beyond);
    setScrollY(scrollY() + step);
    // After the scroll, the pointer is taken to be on the edge of the view, so the selection grows
    // to the row that has just come in there.
    extendSelectionTo(QPointF(m_dragPos.x(), std::clamp(m_dragPos.y(), 0.0, height - 1)));
}

void TerminalOutputView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_selecting) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    m_selecting = false;
    m_autoscroll.stop();
    // This is how a plain click clears the selection: its press set an empty range and no drag
    // filled it.
    if (m_selection && m_selection->isEmpty())
        setSelection(std::nullopt);
}

bool TerminalOutputView::scrollScrollback(ScrollbackMove move)
{
    // False tells the caller that nothing was scrolled, as on the alternate screen, where there
    // are no committed rows to page through.
    if (!m_session || m_session->isAlternateScreen())
        return false;
    m_scroller.stopAnimation();
    // A page is the whole rows on view: the row at the bottom before a page
    // up stands just below the view after it.
    const double rows = std::max(1.0, std::floor((viewport()->height() - 2 * kContentInset) / rowHeight()));
    // With a height of 600, insets of 8 and rows of 18 px, 584 / 18 is floored to 32 rows, so a
    // page is 576 px. A very low view still moves by one row.
    const double page = rows * rowHeight();
    switch (move) {
    case ScrollbackMove::pageUp: setScrollY(scrollY() - page); break;
    case ScrollbackMove::pageDown: setScrollY(scrollY() + page); break;
    case ScrollbackMove::top: setScrollY(0); break;
    case ScrollbackMove::bottom: setScrollY(m_scroller.maxScrollY()); break;
    }
    return true;
}

void TerminalOutputView::wheelEvent(QWheelEvent* event)
{
    // The welcome screen lies under the input view: it scrolls from here.
    if (ShellStartingPlaceholder* welcome = shellStartingPlaceholder()) {
        QCoreApplication::sendEvent(welcome->viewport(), event);
        return;
    }
    // The user's scroll wins over an animation under way.
    m_scroller.stopAnimation();
    // Exact pixel distances are preferred where the device gives them. Otherwise a wheel notch,
    // reported as 120, scrolls three rows, and a finer wheel scrolls a matching part of that.
    double delta = event->pixelDelta().y();
    if (delta == 0)
        delta = event->angleDelta().y() / 120.0 * 3 * rowHeight();
    // A purely sideways movement is ignored, so that a parent widget can still make use of the
    // event.
    if (delta == 0) {
        event->ignore();
        return;
    }
    // A positive delta means turning the wheel away from the user, which goes back to earlier
    // output, hence the subtraction.
    setScrollY(scrollY() - delta);
    event->accept();
}

// The copied toast

void TerminalOutputView::setShowCopiedToast(bool show)
{
    m_overlays->setShowCopiedToast(show);
}

bool TerminalOutputView::showsCopiedToast() const
{
    return m_overlays->showsCopiedToast();
}

CopiedToastView* TerminalOutputView::copiedToast() const
{
    return m_overlays->copiedToast();
}

} // namespace vantile
