#include "output/TerminalOutputView.h"

#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"
#include "input/TerminalCellMetrics.h"
#include "input/TerminalInputNSView.h"
#include "model/AppState.h"
#include "output/CompositionOverlay.h"
#include "output/CopiedToastView.h"
#include "output/OutputAccessibility.h"
#include "output/OutputFindBar.h"
#include "output/OutputRowIdentity.h"
#include "output/OutputRowPainter.h"
#include "output/OverlayScrollIndicator.h"
#include "output/PaneStatusStrip.h"
#include "output/ScrollToBottomCapsule.h"
#include "output/ShellPlaceholders.h"
#include "output/ShortDirectory.h"
#include "output/TerminalRowHeight.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/Pasteboard.h"
#include "sessions/PTYSession.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>
#include <climits>
#include <cmath>

namespace vantile {

namespace {

enum RowKind : int { Committed = 0, AltScrollback = 2, AltScreen = 3, InlineRow = 4, LiveRow = 5 };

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

std::size_t TerminalOutputView::RowKeyHash::operator()(const RowKey& key) const noexcept
{
    std::size_t seed = hashCombine(std::size_t(key.kind), key.id);
    seed = hashCombine(seed, key.epoch);
    return hashCombine(seed, key.row);
}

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
    , m_coalescer([this] { followNow(); })
    , m_scrollMotion(0, [this](double y) { setScrollProgrammatically(y); })
{
    installOutputAccessibility();
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The background is painted with the rows, translucent when asked.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("Terminal output"));
    setTerminalFont(m_fontName, m_fontSize);

    bridge.session = m_session;
    bridge.gridGeometry = m_geometry;
    bridge.selectToCopyEnabled = true;
    auto tornDown = std::move(bridge.onSelectionTornDown);
    bridge.onSelectionTornDown = [this, tornDown] {
        if (tornDown)
            tornDown();
        bumpLocalEpoch();
    };
    auto requestFocus = std::move(bridge.onRequestFocus);
    bridge.onRequestFocus = [this, requestFocus] {
        if (requestFocus)
            requestFocus();
        emit focusRequested();
    };
    m_inputView = bridge.makeNSView(this);
    m_inputView->setOutputSelection(this);
    m_inputView->setGeometry(rect());
    m_inputView->raise();
    // Over the input view's right edge, in the content inset: shown by the
    // user's scrolls, not by following output.
    m_scrollIndicator = new OverlayScrollIndicator(this, Qt::Vertical);
    m_scrollIndicator->setScrollFilter([this] { return m_programmaticScroll == 0; });

    m_autoscroll.setInterval(50);
    connect(&m_autoscroll, &QTimer::timeout, this, &TerminalOutputView::autoscrollStep);

    connectSession();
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

TerminalOutputView::~TerminalOutputView() = default;

void TerminalOutputView::connectSession()
{
    if (!m_session)
        return;
    PTYSession* s = m_session.get();
    connect(s, &PTYSession::linesChanged, this, [this] {
        // While locked, lines trimmed at the top must not move the lines on
        // view: the offset drops by the height that left.
        double removed = 0;
        if (isScrollLocked() && !m_lineInfo.empty() && !m_session->lineIDs().empty()) {
            const std::int64_t dropped = m_session->lineIDs().front() - m_firstID;
            if (dropped > 0 && std::size_t(dropped) < m_prefix.size())
                removed = m_prefix[std::size_t(dropped)] * m_rowHeight;
        }
        const double before = scrollY();
        syncLines();
        layoutLiveLine();
        updateBlink();
        relayout();
        if (removed > 0 && !composition().alternateScreen)
            setScrollProgrammatically(before - removed);
        updateLayers();
        observeSession();
    });
    connect(s, &PTYSession::currentLineChanged, this, [this] {
        onLiveLineChanged();
        perform(m_follow.observeCurrentLineChange());
        // A first prompt arrives as a live line alone: the welcome screen
        // must give way to it. Checked cheaply, as this runs on every
        // change of the live line.
        if (composition().placeholder != shownShellPlaceholder())
            updateLayers();
    });
    for (auto signal : {&PTYSession::isAlternateScreenChanged, &PTYSession::screenBufferLinesChanged,
                        &PTYSession::screenBufferScrollbackLinesChanged, &PTYSession::inlineRegionLinesChanged}) {
        connect(s, signal, this, [this] {
            layoutLiveLine();
            updateBlink();
            relayout();
            updateLayers();
            observeSession();
        });
    }
    for (auto signal : {&PTYSession::screenBufferScrollbackRevisionChanged, &PTYSession::inlineRegionRevisionChanged})
        connect(s, signal, this, &TerminalOutputView::observeSession);
    for (auto signal : {&PTYSession::cursorStyleChanged, &PTYSession::cursorVisibleChanged})
        connect(s, signal, this, &TerminalOutputView::onLiveLineChanged);
    connect(s, &PTYSession::isRunningChanged, this, [this] {
        onLiveLineChanged();
        updateLayers();
    });
    connect(s, &PTYSession::suppressShellPlaceholderChanged, this, &TerminalOutputView::updateLayers);
    for (auto signal : {&PTYSession::shellNameChanged, &PTYSession::currentWorkingDirectoryChanged})
        connect(s, signal, this, &TerminalOutputView::updateLayers);
}

// MARK: fields

void TerminalOutputView::setEpoch(std::int64_t epoch)
{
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
    m_follow.setActive(isActive);
    onLiveLineChanged();
}

void TerminalOutputView::setTerminalFocused(bool isFocused)
{
    if (isFocused == m_isTerminalFocused)
        return;
    m_isTerminalFocused = isFocused;
    onLiveLineChanged();
}

void TerminalOutputView::bumpLocalEpoch()
{
    ++m_localEpoch;
    invalidateRows();
}

void TerminalOutputView::invalidateRows()
{
    // Every committed, in-place and live row gets a new identity, and a
    // selection in them goes with them.
    std::erase_if(m_rowCache,
                  [](const auto& entry) { return entry.first.kind != AltScrollback && entry.first.kind != AltScreen; });
    // A new live line shows its cursor at once.
    updateBlink();
    if (m_selection) {
        m_selection.reset();
        emit selectionChanged();
    }
    viewport()->update();
}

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
    const int fit = std::max(1, int(std::floor((viewport()->width() - 2 * kContentInset) / m_cellWidth + 1e-6)));
    // The shell wraps at its own width: lines wrap there too, so a line
    // keeps its rows when it is committed. A terminal wider than the pane
    // wraps at what fits.
    return m_terminalCols > 0 ? std::min(fit, int(m_terminalCols)) : fit;
}

void TerminalOutputView::updateColumns()
{
    const int columns = fittingColumns();
    if (columns == m_columns)
        return;
    m_columns = columns;
    remeasureAll();
    m_rowCache.clear();
    layoutLiveLine();
    updateBlink();
    relayout();
    if (!isScrollLocked())
        setScrollProgrammatically(maxScrollY());
}

void TerminalOutputView::setTerminalFont(const QString& name, double size)
{
    m_fontName = name;
    m_fontSize = size;
    m_font = TerminalCellMetrics::font(name, size);
    m_cellWidth = TerminalCellMetrics::cellWidth(m_font);
    m_rowHeight = terminalRowHeight(m_font);
    m_glyphs = OutputGlyphCache::shared(m_font, m_cellWidth, m_rowHeight);
    m_rowCache.clear();
    if (m_inputView) {
        m_columns = fittingColumns();
        remeasureAll();
        layoutLiveLine();
        relayout();
        if (!isScrollLocked())
            setScrollProgrammatically(maxScrollY());
        updateTerminalSize();
    }
}

void TerminalOutputView::setTerminalOpacity(double opacity)
{
    if (!std::isfinite(opacity))
        opacity = 1;
    m_opacity = std::clamp(opacity, 0.0, 1.0);
    viewport()->update();
}

void TerminalOutputView::setPaneContext(std::shared_ptr<AppState> state, QUuid paneID, int paneIndex)
{
    if (state != m_appState) {
        for (const auto& connection : m_placeholderStateConnections)
            disconnect(connection);
        m_placeholderStateConnections.clear();
        if (state) {
            // The welcome screen lists the quick folders in the accent colour.
            m_placeholderStateConnections.push_back(connect(&state->widgetData(),
                                                            &WidgetDataStore::quickActionFoldersChanged, this,
                                                            &TerminalOutputView::updateLayers));
            m_placeholderStateConnections.push_back(connect(
                &state->appearance(), &AppearanceStore::accentPresetChanged, this, &TerminalOutputView::updateLayers));
        }
    }
    m_appState = std::move(state);
    m_paneID = paneID;
    m_paneIndex = paneIndex;
    for (auto& connection : m_stateConnections)
        disconnect(connection);
    if (m_appState) {
        m_stateConnections[0] = connect(&m_appState->layouts(), &LayoutStore::panesChanged, this,
                                        &TerminalOutputView::updateStrips);
        m_stateConnections[1] = connect(&m_appState->appearance(), &AppearanceStore::accentPresetChanged, this,
                                        &TerminalOutputView::recolorStrips);
    }
    updateStrips();
    updateLayers();
}

void TerminalOutputView::setSearch(bool showSearch, const QString& query, std::unordered_set<int> matchIndices)
{
    m_showSearch = showSearch;
    m_searchQuery = query;
    m_searchQueryUtf8 = query.toStdString();
    m_searchMatches = std::move(matchIndices);
    m_follow.setSearchActive(m_showSearch && !m_searchQuery.isEmpty());
    if (m_findBar)
        m_findBar->setQuery(query);
    updateLayers();
    viewport()->update();
}

void TerminalOutputView::setImeMarkedText(const QString& text)
{
    m_markedText = text;
    updateLayers();
}

// MARK: composition

OutputComposition TerminalOutputView::composition() const
{
    OutputCompositionState state;
    if (m_session) {
        const PTYSession& s = *m_session;
        state.isAlternateScreen = s.isAlternateScreen();
        // screenBuffer() holds the session's lock only for the look-up.
        state.hasScreenBuffer = state.isAlternateScreen && s.screenBuffer() != nullptr;
        state.screenBufferLineCount = s.screenBufferLines().size();
        state.lineCount = s.lines().size();
        state.currentLineEmpty = s.currentLine().empty();
        state.rawCurrentLineEmpty = s.rawCurrentLine().empty();
        state.inlineRegionLineCount = s.inlineRegionLines().size();
        state.suppressShellPlaceholder = s.suppressShellPlaceholder();
        state.isRunning = s.isRunning();
    }
    state.showSearch = m_showSearch;
    state.hasMarkedText = !m_markedText.isEmpty();
    return composeOutput(state);
}

const StyledText* TerminalOutputView::committedLine(int index) const
{
    if (!m_session || index < 0 || std::size_t(index) >= m_session->lines().size())
        return nullptr;
    return &m_session->lines()[std::size_t(index)];
}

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
    if (!m_session || index < 0 || std::size_t(index) >= m_session->screenBufferLines().size())
        return std::nullopt;
    return ScreenBufferRow{m_session->screenBufferLines()[std::size_t(index)], m_rowHeight};
}

std::optional<PTYOutputLine> TerminalOutputView::inlineRegionRow(int index) const
{
    if (!m_session || index < 0 || std::size_t(index) >= m_session->inlineRegionLines().size())
        return std::nullopt;
    PTYOutputLine row;
    row.attributedLine = m_session->inlineRegionLines()[std::size_t(index)];
    return row;
}

// MARK: line metrics

void TerminalOutputView::syncLines()
{
    // A clear starts the session's line ids again at 0: rows cached under
    // the old ids must not stand for the new lines.
    const auto dropCommittedRows = [this] {
        std::erase_if(m_rowCache, [](const auto& entry) { return entry.first.kind == Committed; });
    };
    if (!m_session || m_session->lineIDs().empty()) {
        if (!m_lineInfo.empty())
            dropCommittedRows();
        m_lineInfo.clear();
        m_unmeasured = 0;
        m_firstID = 0;
        rebuildPrefix();
        clampSelectionToLines();
        return;
    }
    const auto& ids = m_session->lineIDs();
    const std::int64_t first = ids.front();
    const auto count = std::int64_t(ids.size());
    const std::int64_t oldEnd = m_firstID + std::int64_t(m_lineInfo.size());
    // Ids are consecutive: a trim drops from the front, a commit appends.
    const bool continues = !m_lineInfo.empty() && first >= m_firstID && first <= oldEnd && first + count >= oldEnd;
    if (!continues) {
        dropCommittedRows();
        m_lineInfo.assign(ids.size(), LineInfo{});
        m_unmeasured = ids.size();
    } else {
        for (std::int64_t drop = first - m_firstID; drop > 0; --drop) {
            if (!m_lineInfo.front().measured)
                --m_unmeasured;
            m_lineInfo.pop_front();
        }
        while (m_lineInfo.size() < ids.size()) {
            m_lineInfo.push_back(LineInfo{});
            ++m_unmeasured;
        }
    }
    m_firstID = first;
    if (m_unmeasured > 0) {
        const std::size_t present = std::min(m_session->lines().size(), m_lineInfo.size());
        // New lines are at the back: walk back to the last measured one.
        for (std::size_t i = m_lineInfo.size(); i-- > 0 && m_unmeasured > 0;) {
            LineInfo& info = m_lineInfo[i];
            if (info.measured || i >= present)
                continue;
            info.metrics = measureOutputLine(m_session->lines()[i], m_columns);
            info.measured = true;
            --m_unmeasured;
        }
    }
    rebuildPrefix();
    clampSelectionToLines();
}

void TerminalOutputView::remeasureAll()
{
    if (!m_session)
        return;
    const auto& lines = m_session->lines();
    for (std::size_t i = 0; i < m_lineInfo.size(); ++i) {
        LineInfo& info = m_lineInfo[i];
        if (!info.measured || i >= lines.size())
            continue;
        // A TAB's width, and so the line's, hangs on where its rows wrap.
        if (info.metrics.hasTab)
            info.metrics = measureOutputLine(lines[i], m_columns);
        else
            info.metrics.rows = wrappedRowCount(lines[i], info.metrics, m_columns);
    }
    rebuildPrefix();
}

void TerminalOutputView::rebuildPrefix()
{
    m_prefix.resize(m_lineInfo.size() + 1);
    m_prefix[0] = 0;
    for (std::size_t i = 0; i < m_lineInfo.size(); ++i)
        m_prefix[i + 1] = m_prefix[i] + std::max(1, m_lineInfo[i].metrics.rows);
}

int TerminalOutputView::wrappedRows(int index) const
{
    if (index < 0 || std::size_t(index) >= m_lineInfo.size())
        return 0;
    return std::max(1, m_lineInfo[std::size_t(index)].metrics.rows);
}

int TerminalOutputView::liveRowCount() const
{
    if (!m_session)
        return 1;
    const std::size_t inlineRows = m_session->inlineRegionLines().size();
    if (inlineRows > 0)
        return int(inlineRows);
    // An empty line without its cursor keeps one blank row, so the prompt
    // does not make the rows above it jump when it comes back.
    if (!m_liveLine || !(m_rowHeight > 0))
        return 1;
    return std::max(1, int(std::lround(m_liveLine->height / m_rowHeight)));
}

double TerminalOutputView::liveTopContentY() const
{
    return kContentInset + committedRowTotal() * m_rowHeight;
}

bool TerminalOutputView::layoutLiveLine()
{
    const int rowsBefore = liveRowCount();
    m_liveLine.reset();
    m_liveRowPaints.clear();
    if (m_session && m_glyphs) {
        const PTYSession& s = *m_session;
        LiveLineLayout::LiveLineInputs in;
        in.line = &s.currentLine();
        in.pendingCursorColumn = s.pendingCursorColumn();
        in.pendingCursorRow = s.pendingCursorRow();
        // Over rows redrawn in place the cursor stands on the region's row,
        // shaped and blinking as on the live line.
        const std::vector<StyledText>& region = s.inlineRegionLines();
        if (!region.empty()) {
            in.line = &region[std::size_t(std::clamp(s.pendingCursorRow(), 0, int(region.size()) - 1))];
            in.pendingCursorRow = 0;
        }
        in.cursorStyle = s.cursorStyle();
        in.isCursorVisible = s.isCursorVisible();
        in.isRunning = s.isRunning();
        in.isActive = m_isActive;
        in.isTerminalFocused = m_isTerminalFocused;
        in.outputViewportWidth = m_reportedSize ? viewport()->width() : 0;
        in.terminalCols = m_terminalCols;
        in.cellWidth = m_cellWidth;
        in.cellHeight = m_rowHeight;
        m_liveLine = LiveLineLayout::liveCurrentLine(in);
        if (m_liveLine) {
            m_liveRowPaints.reserve(m_liveLine->rows.size());
            for (const StyledText& row : m_liveLine->rows) {
                // Wrapped, not cut, at the width: a TAB stops in the last cell.
                std::vector<OutputRowPaint> built = buildOutputRows(*m_glyphs, row, m_columns, 0, 0, 0);
                m_liveRowPaints.push_back(
                    std::make_shared<OutputRowPaint>(built.empty() ? OutputRowPaint{} : std::move(built.front())));
            }
        }
    }
    return liveRowCount() != rowsBefore;
}

QRectF TerminalOutputView::cursorViewportRect() const
{
    if (!m_liveLine || !m_liveLine->cursor || !m_session || m_session->isAlternateScreen())
        return {};
    const LiveLineLayout::PlacedCursor& cursor = *m_liveLine->cursor;
    const std::size_t regionRows = m_session->inlineRegionLines().size();
    const double regionTop = regionRows == 0
        ? 0.0
        : std::clamp(m_session->pendingCursorRow(), 0, int(regionRows) - 1) * m_rowHeight;
    const QPointF origin(kContentInset + cursor.origin.x(),
                         liveTopContentY() + regionTop - scrollY() + cursor.origin.y());
    return cursor.drawing.rect.translated(origin);
}

void TerminalOutputView::updateBlink()
{
    const bool shown = m_liveLine && m_liveLine->cursor && !cursorViewportRect().isEmpty();
    m_blink.setCursorStyle(m_session ? m_session->cursorStyle() : 0);
    m_blink.setVisible(shown && m_liveLine->cursor->drawing.isVisible);
    m_blink.setEpoch(std::uint64_t(rowEpoch()));
}

void TerminalOutputView::onLiveLineChanged()
{
    const QRectF oldCursor = cursorViewportRect();
    const double oldTop = liveTopContentY();
    const int oldRows = liveRowCount();
    const bool heightChanged = layoutLiveLine();
    updateBlink();
    if (heightChanged) {
        relayout();
        return;
    }
    // Only the live rows and the cursor's old and new places are repainted.
    const double top = std::min(oldTop, liveTopContentY()) - scrollY();
    QRect dirty = QRectF(0, top, viewport()->width(), std::max(oldRows, liveRowCount()) * m_rowHeight).toAlignedRect();
    if (!oldCursor.isEmpty())
        dirty |= oldCursor.toAlignedRect().adjusted(-1, -1, 1, 1);
    const QRectF cursor = cursorViewportRect();
    if (!cursor.isEmpty())
        dirty |= cursor.toAlignedRect().adjusted(-1, -1, 1, 1);
    viewport()->update(dirty.intersected(viewport()->rect()));
}

// MARK: following output and the scroll lock

void TerminalOutputView::observeSession()
{
    if (!m_session)
        return;
    const PTYSession& s = *m_session;
    OutputFollowState::Snapshot now;
    now.committedLineCount = s.lines().size();
    if (!s.lineIDs().empty())
        now.lastLineID = s.lineIDs().back();
    now.isAlternateScreen = s.isAlternateScreen();
    now.screenLineCount = s.screenBufferLines().size();
    now.scrollbackRevision = s.screenBufferScrollbackRevision();
    now.inlineRegionRevision = s.inlineRegionRevision();
    m_follow.setActive(m_isActive);
    perform(m_follow.observe(now));
}

void TerminalOutputView::perform(const OutputFollowState::Actions& actions)
{
    if (actions.focusTerminal) {
        m_isTerminalFocused = true;
        m_inputView->setFocus(Qt::OtherFocusReason);
        onLiveLineChanged();
        emit focusRequested();
    }
    if (actions.refreshSearch)
        emit searchRefreshNeeded();
    if (actions.followToBottom)
        m_coalescer.request();
    if (actions.animateToBottom) {
        m_coalescer.cancel();
        animateScrollTo(maxScrollY());
    }
    if (actions.scrollLineToTop) {
        m_coalescer.cancel();
        const std::size_t index = std::min(*actions.scrollLineToTop, m_prefix.empty() ? 0 : m_prefix.size() - 1);
        animateScrollTo(std::min(maxScrollY(), kContentInset + m_prefix[index] * m_rowHeight));
    }
}

double TerminalOutputView::maxScrollY() const
{
    return verticalScrollBar()->maximum();
}

void TerminalOutputView::followNow()
{
    if (isScrollLocked())
        return;
    if (m_scrollMotion.isAnimating())
        m_scrollMotion.jumpTo(maxScrollY());
    else
        setScrollProgrammatically(maxScrollY());
}

void TerminalOutputView::animateScrollTo(double y)
{
    if (!m_scrollMotion.isAnimating())
        m_scrollMotion.jumpTo(scrollY());
    m_scrollMotion.animateTo(y, MotionCurve::spring(0.2, 0.85));
}

void TerminalOutputView::setScrollProgrammatically(double y)
{
    ++m_programmaticScroll;
    setScrollY(y);
    --m_programmaticScroll;
}

void TerminalOutputView::applyScrollLock()
{
    m_follow.setViewportHeight(viewport()->height());
    const bool before = isScrollLocked();
    m_follow.updateScrollLock(contentHeight() - kContentInset - scrollY());
    if (isScrollLocked() != before)
        setScrollLocked(isScrollLocked());
}

void TerminalOutputView::setScrollLocked(bool)
{
    updateCapsule();
    emit scrollLockChanged(isScrollLocked());
}

void TerminalOutputView::requestPromptJump(std::optional<long long> target)
{
    setPromptNavTarget(target);
    requestPromptJump();
}

void TerminalOutputView::requestPromptJump()
{
    if (!m_session)
        return;
    const bool before = isScrollLocked();
    const OutputFollowState::Actions actions = m_follow.requestPromptJump(m_session->lineIDs().size());
    if (isScrollLocked() != before)
        setScrollLocked(isScrollLocked());
    perform(actions);
}

void TerminalOutputView::pressScrollToBottom()
{
    const bool before = isScrollLocked();
    const OutputFollowState::Actions actions = m_follow.pressScrollToBottom();
    if (isScrollLocked() != before)
        setScrollLocked(isScrollLocked());
    perform(actions);
}

QWidget* TerminalOutputView::scrollToBottomCapsule() const
{
    return m_capsule && !m_capsule->isHidden() ? m_capsule : nullptr;
}

void TerminalOutputView::updateCapsule()
{
    if (!isScrollLocked()) {
        if (m_capsule)
            m_capsule->hide();
        return;
    }
    if (!m_capsule) {
        m_capsule = new ScrollToBottomCapsule(this);
        connect(m_capsule, &QAbstractButton::clicked, this, &TerminalOutputView::pressScrollToBottom);
    }
    m_capsule->resize(m_capsule->sizeHint());
    // The widget has room for its shadow around the capsule itself (4 points,
    // shifted 2 up), which sits 12 points from the trailing and bottom edges
    // of the output area, above the strips.
    const QRect area = outputArea();
    m_capsule->move(int(area.right() + 1 - ScrollToBottomCapsule::kEdgeMargin - m_capsule->width() + 4),
                    int(area.bottom() + 1 - ScrollToBottomCapsule::kEdgeMargin - m_capsule->height() + 6));
    m_capsule->raise();
    m_capsule->show();
}

double TerminalOutputView::altScreenTopContentY() const
{
    // The screen keeps an inset of its own below the scrollback, so that at
    // the bottom no part of a scrollback row shows above the screen.
    const auto scrollback = double(m_session->screenBufferScrollbackLines().size());
    return kContentInset + scrollback * m_rowHeight + (scrollback > 0 ? kContentInset : 0);
}

double TerminalOutputView::contentHeight() const
{
    if (composition().alternateScreen) {
        // At the bottom the screen's first row sits at the top, however
        // much taller than the screen the view is.
        const auto screen = double(m_session->screenBufferLines().size());
        const double screenTop = altScreenTopContentY();
        return screenTop - kContentInset
            + std::max(double(viewport()->height()), 2 * kContentInset + screen * m_rowHeight + kBottomAnchorHeight);
    }
    const int rows = committedRowTotal() + liveRowCount();
    return 2 * kContentInset + rows * m_rowHeight + kBottomAnchorHeight;
}

std::pair<int, int> TerminalOutputView::committedLineAt(double contentY) const
{
    if (composition().alternateScreen || !std::isfinite(contentY))
        return {-1, 0};
    const double offset = contentY - kContentInset;
    if (offset < 0)
        return {-1, 0};
    const int row = int(std::floor(offset / m_rowHeight));
    if (row >= committedRowTotal())
        return {-1, 0};
    const auto next = std::upper_bound(m_prefix.begin(), m_prefix.end(), row);
    const int line = int(next - m_prefix.begin()) - 1;
    return {line, row - m_prefix[std::size_t(line)]};
}

// MARK: scrolling and geometry

double TerminalOutputView::scrollY() const
{
    return verticalScrollBar()->value();
}

void TerminalOutputView::setScrollY(double y)
{
    verticalScrollBar()->setValue(int(std::lround(std::clamp(y, 0.0, double(verticalScrollBar()->maximum())))));
}

void TerminalOutputView::scrollToBottom()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TerminalOutputView::relayout()
{
    updateScrollRange(true);
    updateLiveEdges();
    viewport()->update();
}

void TerminalOutputView::updateScrollRange(bool)
{
    // Following output is the coalesced scroll's work; a range that shrinks
    // under the offset clamps it, which is no scroll of the user's.
    QScrollBar* bar = verticalScrollBar();
    const int before = bar->value();
    const int maximum = std::max(0, int(std::ceil(contentHeight() - viewport()->height())));
    bar->setPageStep(std::max(1, viewport()->height()));
    bar->setSingleStep(std::max(1, int(m_rowHeight)));
    ++m_programmaticScroll;
    bar->setRange(0, maximum);
    --m_programmaticScroll;
    if (bar->value() != before)
        applyScrollLock();
}

void TerminalOutputView::scrollContentsBy(int, int)
{
    updateLiveEdges();
    if (m_programmaticScroll == 0)
        applyScrollLock();
    viewport()->update();
}

void TerminalOutputView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutStrips();
    outputAreaResized();
}

void TerminalOutputView::outputAreaResized()
{
    const int columns = fittingColumns();
    if (columns != m_columns) {
        m_columns = columns;
        remeasureAll();
        m_rowCache.clear();
    }
    m_inputView->setGeometry(outputArea());
    layoutLiveLine();
    updateBlink();
    relayout();
    m_follow.setViewportHeight(viewport()->height());
    if (!isScrollLocked())
        setScrollProgrammatically(maxScrollY());
    updateTerminalSize();
    updateLayers();
    updateCapsule();
    if (isVisible() && QSizeF(outputArea().size()) != m_lastReportedSize) {
        m_lastReportedSize = QSizeF(outputArea().size());
        emit outputAreaSizeChanged(m_lastReportedSize);
    }
}

void TerminalOutputView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    if (!m_reportedSize || QSizeF(outputArea().size()) != m_lastReportedSize) {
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

void TerminalOutputView::updateTerminalSize()
{
    if (m_pinned)
        return;
    TerminalGridGeometry& geometry = m_geometry->geometry;
    geometry.cellWidth = m_cellWidth;
    geometry.cellHeight = m_rowHeight;
    const auto grid = TerminalCellMetrics::gridSize(QSizeF(outputArea().size()), QSizeF(m_cellWidth, m_rowHeight),
                                                    kContentInset);
    geometry.cols = grid.cols;
    geometry.rows = grid.rows;
    geometry.contentInset = kContentInset;
    updateLiveEdges();
}

void TerminalOutputView::updateLiveEdges()
{
    // Where the rows are drawn is this view's to say, pinned or not: a
    // pointer maps to the cell painted under it.
    TerminalGridGeometry& geometry = m_geometry->geometry;
    const double scroll = scrollY();
    if (composition().alternateScreen) {
        const auto rows = double(m_session->screenBufferLines().size());
        geometry.liveTopY = altScreenTopContentY() - scroll;
        geometry.liveBottomY = *geometry.liveTopY + rows * m_rowHeight;
        return;
    }
    // The live rows begin right after the committed lines.
    geometry.liveTopY = liveTopContentY() - scroll;
    geometry.liveBottomY = kContentInset + (committedRowTotal() + liveRowCount()) * m_rowHeight - scroll;
}

void TerminalOutputView::updateLayers()
{
    if (!m_inputView)
        return;
    // Layers over the rows, bottom to top: the welcome screen, the input
    // view, the exited screen or banner, the find bar, the composition
    // overlay; each made when first shown.
    const OutputComposition layout = composition();
    const QRect area = outputArea();
    updateShellPlaceholders(layout);
    updateFindBar(layout.findBar, area);
    updateCompositionOverlay(layout.compositionOverlay, area);
}

// MARK: find bar and composition overlay

QLineEdit* TerminalOutputView::findField() const
{
    return m_findBar ? m_findBar->field() : nullptr;
}

void TerminalOutputView::focusFindField()
{
    if (m_findBar && !m_findBar->isHidden())
        m_findBar->field()->setFocus(Qt::OtherFocusReason);
}

QWidget* TerminalOutputView::compositionOverlay() const
{
    return m_compositionOverlay && !m_compositionOverlay->isHidden() ? m_compositionOverlay : nullptr;
}

void TerminalOutputView::updateFindBar(bool shown, const QRect& area)
{
    if (shown) {
        if (!m_findBar) {
            m_findBar = new OutputFindBar(this);
            // The bar only reports; the pane owns the query and closes the bar.
            m_findBar->onQueryChanged = [this](const QString& query) {
                if (m_callbacks.onSearchQueryChanged)
                    m_callbacks.onSearchQueryChanged(query);
            };
            m_findBar->onClose = [this] {
                if (m_callbacks.onCloseSearch)
                    m_callbacks.onCloseSearch();
            };
            m_findBar->setQuery(m_searchQuery);
        }
        m_findBar->setGeometry(area.left(), area.top(), area.width(), m_findBar->sizeHint().height());
        m_findBar->raise();
        m_findBar->show();
    } else if (m_findBar && !m_findBar->isHidden()) {
        // The keyboard goes back to this pane's terminal, not to whatever
        // widget Qt would pick next.
        const bool hadFocus = m_findBar->field()->hasFocus();
        m_findBar->hide();
        if (hadFocus)
            m_inputView->setFocus(Qt::OtherFocusReason);
    }
}

void TerminalOutputView::rerunSearch()
{
    // New committed lines: the pane's matches name lines by index, so the
    // query is searched again, only while the bar is open with one.
    if (m_showSearch && !m_searchQuery.isEmpty() && m_callbacks.onSearchQueryChanged)
        m_callbacks.onSearchQueryChanged(m_searchQuery);
}

void TerminalOutputView::updateCompositionOverlay(bool shown, const QRect& area)
{
    if (shown) {
        if (!m_compositionOverlay)
            m_compositionOverlay = new CompositionOverlay(this);
        m_compositionOverlay->setTerminalFont(m_font);
        m_compositionOverlay->setMarkedText(m_markedText);
        m_compositionOverlay->place(area);
        m_compositionOverlay->raise();
        m_compositionOverlay->show();
    } else if (m_compositionOverlay) {
        m_compositionOverlay->hide();
    }
}

// MARK: shell placeholders

void TerminalOutputView::restartShell()
{
    if (m_callbacks.onRestartShell)
        m_callbacks.onRestartShell();
}

void TerminalOutputView::updateShellPlaceholders(const OutputComposition& layout)
{
    const QRect area = outputArea();
    // Built in the palette's colours: a change of them builds them afresh.
    const QString paletteKey = shellPlaceholderPaletteKey();
    if (paletteKey != m_placeholderPaletteKey) {
        m_placeholderPaletteKey = paletteKey;
        delete m_notRunningPlaceholder;
        m_notRunningPlaceholder = nullptr;
        delete m_banner;
        m_banner = nullptr;
    }

    // Under the input view, so a click on them still focuses the terminal.
    if (layout.placeholder == OutputShellPlaceholder::Starting) {
        if (!m_startingPlaceholder)
            m_startingPlaceholder = new ShellStartingPlaceholder(this);
        ShellStartingContent content;
        if (m_session) {
            content.shellName = QString::fromStdString(m_session->shellName());
            content.shortDirectory = shortDirectory(QString::fromStdString(m_session->currentWorkingDirectory()));
        }
        if (m_appState)
            content.folders = m_appState->widgetData().quickActionFolders();
        m_startingPlaceholder->setContent(content);
        m_startingPlaceholder->setGeometry(area);
        m_startingPlaceholder->stackUnder(m_inputView);
        m_startingPlaceholder->show();
    } else if (m_startingPlaceholder) {
        m_startingPlaceholder->hide();
    }

    if (layout.placeholder == OutputShellPlaceholder::NotRunning) {
        if (!m_notRunningPlaceholder)
            m_notRunningPlaceholder = new ShellNotRunningPlaceholder([this] { restartShell(); }, this);
        m_notRunningPlaceholder->setGeometry(area);
        // Above the input view: its button takes clicks.
        m_notRunningPlaceholder->raise();
        m_notRunningPlaceholder->show();
    } else if (m_notRunningPlaceholder) {
        m_notRunningPlaceholder->hide();
    }

    if (layout.exitedBanner) {
        if (!m_banner)
            m_banner = new ShellExitedBanner([this] { restartShell(); }, this);
        if (m_banner->isHidden()) {
            // It moves in from the bottom edge (at once under reduce motion).
            m_bannerSlide.setCallback([this](double) { placeExitedBanner(); });
            m_bannerSlide.jumpTo(1);
            m_bannerSlide.animateTo(0, MotionCurve::easeOut(0.3));
        }
        placeExitedBanner();
        m_banner->raise();
        m_banner->show();
    } else if (m_banner) {
        m_bannerSlide.jumpTo(0);
        m_banner->hide();
    }
}

void TerminalOutputView::placeExitedBanner()
{
    if (!m_banner)
        return;
    // Hugs the bottom edge; the rows above it stay the input view's.
    const QRect area = outputArea();
    const int height = std::min(area.height(), m_banner->sizeHint().height());
    const int offset = int(std::lround(m_bannerSlide.value() * height));
    m_banner->setGeometry(QRect(area.left(), area.bottom() + 1 - height + offset, area.width(), height));
}

OutputShellPlaceholder TerminalOutputView::shownShellPlaceholder() const
{
    if (shellStartingPlaceholder())
        return OutputShellPlaceholder::Starting;
    if (shellNotRunningPlaceholder())
        return OutputShellPlaceholder::NotRunning;
    return OutputShellPlaceholder::None;
}

ShellStartingPlaceholder* TerminalOutputView::shellStartingPlaceholder() const
{
    return m_startingPlaceholder && !m_startingPlaceholder->isHidden() ? m_startingPlaceholder : nullptr;
}

ShellNotRunningPlaceholder* TerminalOutputView::shellNotRunningPlaceholder() const
{
    return m_notRunningPlaceholder && !m_notRunningPlaceholder->isHidden() ? m_notRunningPlaceholder : nullptr;
}

ShellExitedBanner* TerminalOutputView::shellExitedBanner() const
{
    return m_banner && !m_banner->isHidden() ? m_banner : nullptr;
}

// MARK: strips

QRect TerminalOutputView::outputArea() const
{
    return viewport()->geometry();
}

QWidget* TerminalOutputView::shellStrip() const
{
    return m_shellStrip;
}

void TerminalOutputView::setUpStrips()
{
    m_shellStrip = new ShellStrip(this);
    m_statusStrip = new PaneStatusStrip(this);
    connect(this, &TerminalOutputView::searchRefreshNeeded, this, &TerminalOutputView::rerunSearch);
    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, &TerminalOutputView::recolorStrips);
    if (m_session) {
        PTYSession* s = m_session.get();
        for (auto signal : {&PTYSession::isRunningChanged, &PTYSession::shellNameChanged,
                            &PTYSession::currentWorkingDirectoryChanged})
            connect(s, signal, this, &TerminalOutputView::updateStrips);
    }
    updateStrips();
    layoutStrips();
}

void TerminalOutputView::updateStrips()
{
    if (!m_statusStrip)
        return;
    const bool isRunning = m_session && m_session->isRunning();
    m_statusStrip->setRunning(isRunning);
    if (m_session) {
        m_shellStrip->setShellName(QString::fromStdString(m_session->shellName()));
        m_statusStrip->setDirectory(QString::fromStdString(m_session->currentWorkingDirectory()));
    }
    QString sessionName;
    int paneCount = 1;
    if (m_appState) {
        const auto& panes = m_appState->layouts().paneList();
        paneCount = int(panes.size());
        for (const PaneInfo& pane : panes)
            if (pane.id == m_paneID)
                sessionName = QString::fromStdString(pane.sessionName);
    }
    m_statusStrip->setSessionName(sessionName);
    m_statusStrip->setPaneNumbers(m_paneIndex, std::max(paneCount, m_paneIndex + 1));
    m_statusStrip->setTerminalSize(m_terminalCols, m_terminalRows);
    if (m_shellStrip->isHidden() == isRunning)
        layoutStrips();
}

void TerminalOutputView::layoutStrips()
{
    if (!m_statusStrip)
        return;
    const bool showShell = m_session && m_session->isRunning();
    const int statusHeight = m_statusStrip->sizeHint().height();
    const int shellHeight = showShell ? m_shellStrip->sizeHint().height() : 0;
    m_statusStrip->setGeometry(0, height() - statusHeight, width(), statusHeight);
    m_shellStrip->setGeometry(0, height() - statusHeight - shellHeight, width(), shellHeight);
    m_shellStrip->setVisible(showShell);
    m_statusStrip->show();
    const QMargins margins(0, 0, 0, statusHeight + shellHeight);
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
    if (m_statusStrip)
        m_statusStrip->refreshColors();
    if (m_shellStrip)
        m_shellStrip->refreshColors();
    if (m_findBar)
        m_findBar->refreshColors();
    if (m_compositionOverlay)
        m_compositionOverlay->update();
}

// MARK: painting

std::vector<TerminalOutputView::VisibleRow> TerminalOutputView::visibleRows(double top, double bottom) const
{
    std::vector<VisibleRow> rows;
    const double h = m_rowHeight;
    auto rowRange = [&](int total, double origin = kContentInset) {
        const int first = std::max(0, int(std::floor((top - origin) / h)));
        const int last = std::min(total - 1, int(std::floor((bottom - origin) / h)));
        return std::pair(first, last);
    };
    if (composition().alternateScreen) {
        const auto scrollback = int(m_session->screenBufferScrollbackLines().size());
        const auto screen = int(m_session->screenBufferLines().size());
        const auto [first, last] = rowRange(scrollback);
        for (int r = first; r <= last; ++r)
            rows.push_back({AltScrollback, r, -1, 0, kContentInset + r * h});
        const double screenTop = altScreenTopContentY();
        const auto [firstRow, lastRow] = rowRange(screen, screenTop);
        for (int r = firstRow; r <= lastRow; ++r)
            rows.push_back({AltScreen, r, -1, 0, screenTop + r * h});
        return rows;
    }
    const int committed = committedRowTotal();
    const int live = liveRowCount();
    const bool inlineRows = m_session && !m_session->inlineRegionLines().empty();
    const auto [first, last] = rowRange(committed + live);
    std::size_t line = 0;
    if (first < committed)
        line = std::size_t(std::upper_bound(m_prefix.begin(), m_prefix.end(), first) - m_prefix.begin() - 1);
    for (int r = first; r <= last; ++r) {
        if (r < committed) {
            while (m_prefix[line + 1] <= r)
                ++line;
            rows.push_back(
                {Committed, m_firstID + std::int64_t(line), int(line), r - m_prefix[line], kContentInset + r * h});
        } else {
            rows.push_back({inlineRows ? InlineRow : LiveRow, r - committed, -1, 0, kContentInset + r * h});
        }
    }
    return rows;
}

const OutputRowPaint& TerminalOutputView::rowPaint(const VisibleRow& row)
{
    static const OutputRowPaint kEmpty;
    const StyledText* value = nullptr;
    RowKey key{row.kind, row.id, 0, row.row};
    switch (row.kind) {
    case Committed: key.epoch = rowEpoch(); break;
    case AltScrollback: value = &m_session->screenBufferScrollbackLines()[std::size_t(row.id)]; break;
    case AltScreen: value = &m_session->screenBufferLines()[std::size_t(row.id)]; break;
    case InlineRow:
        key.epoch = rowEpoch();
        value = &m_session->inlineRegionLines()[std::size_t(row.id)];
        break;
    case LiveRow:
        // Built when the live line changes.
        if (row.id >= 0 && std::size_t(row.id) < m_liveRowPaints.size())
            return *m_liveRowPaints[std::size_t(row.id)];
        return kEmpty;
    default: return kEmpty;
    }
    auto found = m_rowCache.find(key);
    if (found != m_rowCache.end() && (!value || found->second.value == *value)) {
        found->second.lastUsed = m_paintGeneration;
        return *found->second.paint;
    }
    if (row.kind == Committed) {
        // Every missing row of the line that is on screen, in one walk.
        const StyledText* line = committedLine(row.lineIndex);
        const int lastRow = std::min(wrappedRows(row.lineIndex) - 1,
                                     row.row + int(std::ceil(viewport()->height() / m_rowHeight)) + 1);
        std::vector<OutputRowPaint> built = buildOutputRows(*m_glyphs, line ? *line : emptyLine(), m_columns, 0,
                                                            row.row, lastRow);
        for (std::size_t i = 0; i < built.size(); ++i) {
            RowKey other = key;
            other.row = row.row + int(i);
            CachedRow& entry = m_rowCache[other];
            entry.paint = std::make_shared<OutputRowPaint>(std::move(built[i]));
            entry.lastUsed = m_paintGeneration;
        }
        return *m_rowCache[key].paint;
    }
    // The grid gives blank cells the screen's own background, which the
    // area's fill already shows.
    const bool alternate = row.kind == AltScrollback || row.kind == AltScreen;
    std::vector<OutputRowPaint> built = buildOutputRows(
        *m_glyphs, *value, 0, m_columns, 0, 0,
        alternate ? std::optional<Color>(AppTheme::alternateScreenBackground) : std::nullopt);
    CachedRow& entry = m_rowCache[key];
    entry.paint = std::make_shared<OutputRowPaint>(std::move(built.front()));
    entry.value = *value;
    entry.lastUsed = m_paintGeneration;
    return *entry.paint;
}

void TerminalOutputView::paintContent(QPainter& painter, const QRectF& area)
{
    // Full-screen programs draw on black in every appearance, edge to edge.
    const bool alternate = composition().alternateScreen;
    QColor background = toQColor(alternate ? AppTheme::alternateScreenBackground : AppTheme::terminalBackground());
    if (m_opacity < 0.99)
        background.setAlphaF(float(m_opacity));
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(area, background);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    const double width = viewport()->width();
    const QRectF rowArea(kContentInset, 0, std::max(0.0, width - 2 * kContentInset), viewport()->height());
    painter.setClipRect(rowArea.intersected(area));
    const double scroll = scrollY();
    const std::vector<VisibleRow> rows = visibleRows(scroll + area.top(), scroll + area.bottom());
    ++m_paintGeneration;
    for (const VisibleRow& row : rows) {
        const OutputRowPaint& paint = rowPaint(row);
        const QPointF origin(kContentInset, row.top - scroll);
        const bool dimmed = row.kind == Committed
            && !isOutputLineHighlighted(row.lineIndex, m_showSearch, m_searchQueryUtf8, m_searchMatches);
        if (dimmed)
            painter.setOpacity(kDimmedLineOpacity);
        paintOutputRow(painter, paint, origin, *m_glyphs);
        if (dimmed)
            painter.setOpacity(1);
        if (m_selection && (row.kind == Committed || row.kind == LiveRow))
            paintSelection(painter, row, paint, origin);
    }
    const QRectF cursor = cursorViewportRect();
    if (!cursor.isEmpty() && cursor.intersects(area)) {
        const QColor fill = TerminalCursor::fillColor(
            m_liveLine->cursor->drawing, toQColor(vantile::accent(AppTheme::currentPreset())), m_blink.isBlinkOn());
        if (fill.alpha() > 0) {
            painter.fillRect(cursor, fill);
            paintCharacterUnderCursor(painter, cursor);
        }
    }
    m_visibleRowCount = rows.size();
    evictRows();
}

void TerminalOutputView::paintCharacterUnderCursor(QPainter& painter, const QRectF& cursor)
{
    // A block shows its character inverse, in the terminal's background, as
    // strongly as the block itself shows in its blink.
    const LiveLineLayout::PlacedCursor& placed = *m_liveLine->cursor;
    if (TerminalCursor::shapeForStyle(m_session->cursorStyle()).shape != TerminalCursor::Shape::Block)
        return;
    const auto row = std::size_t(std::max(0, placed.cell.row));
    if (row >= m_liveRowPaints.size())
        return;
    const double opacity = TerminalCursor::drawnOpacity(placed.drawing, m_blink.isBlinkOn());
    if (opacity <= 0)
        return;
    painter.save();
    painter.setClipRect(cursor, Qt::IntersectClip);
    painter.setOpacity(opacity);
    const QPointF origin(kContentInset, liveTopContentY() - scrollY() + double(row) * m_rowHeight);
    paintOutputRowInk(painter, *m_liveRowPaints[row], origin, *m_glyphs, toQColor(AppTheme::terminalBackground()));
    painter.restore();
}

void TerminalOutputView::paintSelection(QPainter& painter, const VisibleRow& row, const OutputRowPaint& paint,
                                        QPointF origin)
{
    const OutputSelectionPoint start = m_selection->start();
    const OutputSelectionPoint end = m_selection->end();
    const OutputRowKind kind = row.kind == LiveRow ? OutputRowKind::Live : OutputRowKind::Committed;
    const OutputSelectionPoint rowStart0{kind, row.id, 0};
    const OutputSelectionPoint rowEnd0{kind, row.id, INT_MAX};
    if (rowEnd0 < start || end < rowStart0 || m_selection->isEmpty())
        return;
    const bool startsHere = start.kind == kind && start.line == row.id;
    const bool endsHere = end.kind == kind && end.line == row.id;
    const int from = startsHere ? start.column : INT_MIN;
    const int to = endsHere ? end.column : INT_MAX;
    const int rowStart = paint.startColumn;
    const int rowEnd = paint.endColumn;
    const double left = std::max(0, from == INT_MIN ? 0 : from - rowStart) * m_cellWidth;
    // A selection going on past the row's text covers the rest of the row.
    const double right = to > rowEnd ? m_columns * m_cellWidth : double(std::max(0, to - rowStart)) * m_cellWidth;
    if (right <= left)
        return;
    QColor highlight = palette().color(QPalette::Highlight);
    highlight.setAlpha(110);
    painter.fillRect(QRectF(origin.x() + left, origin.y(), right - left, m_rowHeight), highlight);
}

void TerminalOutputView::evictRows()
{
    // Keep what is on screen and a margin around it.
    const std::size_t limit = m_visibleRowCount * 2 + 32;
    if (m_rowCache.size() <= limit)
        return;
    const std::uint64_t generation = m_paintGeneration;
    std::erase_if(m_rowCache, [generation](const auto& entry) { return entry.second.lastUsed + 2 < generation; });
    if (m_rowCache.size() > limit)
        std::erase_if(m_rowCache, [generation](const auto& entry) { return entry.second.lastUsed != generation; });
}

void TerminalOutputView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    paintContent(painter, QRectF(event->rect()));
}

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

// MARK: selection

void TerminalOutputView::setSelection(std::optional<OutputSelectionRange> selection)
{
    m_selection = std::move(selection);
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
        if (!first)
            text.push_back('\n');
        first = false;
        if (const StyledText* line = selectableLine(rowStart))
            text += outputTextBetween(*line, startsHere ? start.column : 0, endsHere ? end.column : INT_MAX, m_columns);
    };
    if (start.kind == OutputRowKind::Committed) {
        const std::int64_t last = end.kind == OutputRowKind::Committed
            ? end.line
            : m_firstID + std::int64_t(m_lineInfo.size()) - 1;
        for (std::int64_t id = std::max(start.line, m_firstID); id <= last; ++id) {
            if (std::size_t(id - m_firstID) >= m_lineInfo.size())
                break;
            add({OutputRowKind::Committed, id, 0});
        }
    }
    if (end.kind == OutputRowKind::Live) {
        const std::int64_t from = start.kind == OutputRowKind::Live ? start.line : 0;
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
    for (const VisibleRow& row : visibleRows(scroll, scroll + viewport()->height())) {
        const StyledText* line = nullptr;
        int from = 0;
        int to = INT_MAX;
        switch (row.kind) {
        case Committed:
            line = committedLine(row.lineIndex);
            from = row.row * m_columns;
            to = from + m_columns;
            break;
        case AltScrollback: line = &m_session->screenBufferScrollbackLines()[std::size_t(row.id)]; break;
        case AltScreen: line = &m_session->screenBufferLines()[std::size_t(row.id)]; break;
        case InlineRow: line = &m_session->inlineRegionLines()[std::size_t(row.id)]; break;
        case LiveRow: line = selectableLine({OutputRowKind::Live, row.id, 0}); break;
        default: break;
        }
        const std::string text = line ? outputTextBetween(*line, from, to) : std::string();
        result.push_back({QString::fromUtf8(text.data(), qsizetype(text.size())), row.top - scroll});
    }
    return result;
}

void TerminalOutputView::copySelection()
{
    if (hasSelection())
        Pasteboard::setString(selectedText());
}

void TerminalOutputView::selectAll()
{
    const std::size_t liveRows = selectableLiveRows();
    if (m_lineInfo.empty() && liveRows == 0)
        return;
    const OutputSelectionPoint first = m_lineInfo.empty()
        ? OutputSelectionPoint{OutputRowKind::Live, 0, 0}
        : OutputSelectionPoint{OutputRowKind::Committed, m_firstID, 0};
    OutputSelectionPoint last{OutputRowKind::Committed, m_firstID + std::int64_t(m_lineInfo.size()) - 1, 0};
    if (liveRows > 0)
        last = {OutputRowKind::Live, std::int64_t(liveRows) - 1, 0};
    last.column = selectableWidth(last);
    setSelection(OutputSelectionRange{first, last});
}

void TerminalOutputView::clearSelection()
{
    if (!m_selection)
        return;
    setSelection(std::nullopt);
}

void TerminalOutputView::clampSelectionToLines()
{
    if (!m_selection)
        return;
    OutputSelectionRange range = *m_selection;
    if (range.start().kind == OutputRowKind::Live)
        return;
    if (m_lineInfo.empty()) {
        setSelection(std::nullopt);
        return;
    }
    const OutputSelectionPoint firstPoint{OutputRowKind::Committed, m_firstID, 0};
    if (range.end().kind == OutputRowKind::Committed && range.end().line < m_firstID) {
        setSelection(std::nullopt);
        return;
    }
    if (range.start().line < m_firstID) {
        // The lines it began in were trimmed: it now begins at the first line.
        if (range.anchor < range.focus)
            range.anchor = firstPoint;
        else
            range.focus = firstPoint;
        setSelection(range);
    }
}

const StyledText* TerminalOutputView::selectableLine(const OutputSelectionPoint& point) const
{
    if (point.kind == OutputRowKind::Live) {
        if (!m_liveLine || point.line < 0 || std::size_t(point.line) >= m_liveLine->rows.size())
            return nullptr;
        return &m_liveLine->rows[std::size_t(point.line)];
    }
    return committedLine(int(point.line - m_firstID));
}

int TerminalOutputView::selectableWidth(const OutputSelectionPoint& point) const
{
    if (point.kind == OutputRowKind::Live) {
        const StyledText* row = selectableLine(point);
        return row ? measureOutputLine(*row, std::max(1, m_columns)).displayWidth : 0;
    }
    const auto index = std::size_t(point.line - m_firstID);
    return index < m_lineInfo.size() ? m_lineInfo[index].metrics.displayWidth : 0;
}

std::size_t TerminalOutputView::selectableLiveRows() const
{
    if (!m_liveLine || !m_session || !m_session->inlineRegionLines().empty())
        return 0;
    return m_liveLine->rows.size();
}

std::optional<OutputSelectionPoint> TerminalOutputView::pointAt(QPointF viewportPos, bool clampToLines) const
{
    const std::size_t liveRows = selectableLiveRows();
    if ((m_lineInfo.empty() && liveRows == 0) || composition().alternateScreen)
        return std::nullopt;
    const double contentY = viewportPos.y() + scrollY();
    auto [line, row] = committedLineAt(contentY);
    double cell = (viewportPos.x() - kContentInset) / m_cellWidth;
    if (line < 0) {
        const double liveOffset = contentY - liveTopContentY();
        if (liveOffset >= 0 && liveRows > 0) {
            const auto liveRow = std::size_t(std::floor(liveOffset / m_rowHeight));
            if (liveRow < liveRows) {
                const OutputSelectionPoint point{OutputRowKind::Live, std::int64_t(liveRow), 0};
                return OutputSelectionPoint{OutputRowKind::Live, std::int64_t(liveRow),
                                            outputColumnAt(*selectableLine(point), m_columns, 0, std::max(0.0, cell))};
            }
        }
        if (!clampToLines)
            return std::nullopt;
        if (contentY < kContentInset) {
            if (m_lineInfo.empty())
                return OutputSelectionPoint{OutputRowKind::Live, 0, 0};
            line = 0;
            row = 0;
            cell = 0;
        } else if (liveRows > 0) {
            const OutputSelectionPoint last{OutputRowKind::Live, std::int64_t(liveRows) - 1, 0};
            return OutputSelectionPoint{OutputRowKind::Live, last.line, selectableWidth(last)};
        } else {
            line = int(m_lineInfo.size()) - 1;
            return OutputSelectionPoint{OutputRowKind::Committed, m_firstID + line,
                                        m_lineInfo.back().metrics.displayWidth};
        }
    }
    const StyledText* text = committedLine(line);
    const int column = text ? outputColumnAt(*text, m_columns, row, std::max(0.0, cell)) : 0;
    return OutputSelectionPoint{OutputRowKind::Committed, m_firstID + line, column};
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
    const bool repeated = m_lastClick.isValid()
        && m_lastClick.elapsed() <= QGuiApplication::styleHints()->mouseDoubleClickInterval()
        && QLineF(pos, m_lastClickPos).length() <= QGuiApplication::styleHints()->startDragDistance();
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
    OutputSelectionRange range{*point, *point};
    if (m_clickCount == 2) {
        m_selectUnit = SelectUnit::Word;
        const StyledText* line = selectableLine(*point);
        const auto [first, end] = outputWordAt(line ? *line : emptyLine(), point->column, m_columns);
        range = {{point->kind, point->line, first}, {point->kind, point->line, end}};
    } else if (m_clickCount == 3) {
        m_selectUnit = SelectUnit::Line;
        const int width = selectableWidth(*point);
        range = {{point->kind, point->line, 0}, {point->kind, point->line, width}};
    } else {
        m_selectUnit = SelectUnit::Cluster;
    }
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
            const auto [first, end] = outputWordAt(line ? *line : emptyLine(), point->column, m_columns);
            unit = {{point->kind, point->line, first}, {point->kind, point->line, end}};
        } else {
            unit = {{point->kind, point->line, 0}, {point->kind, point->line, selectableWidth(*point)}};
        }
        if (unit.start() < m_unitAnchor.start())
            range = {m_unitAnchor.end(), unit.start()};
        else
            range = {m_unitAnchor.start(), unit.end()};
    }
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
    const double beyond = m_dragPos.y() < 0 ? m_dragPos.y() : std::max(0.0, m_dragPos.y() - height);
    if (beyond == 0) {
        m_autoscroll.stop();
        return;
    }
    // Farther past the edge scrolls faster, up to three rows a step.
    const double step = std::copysign(std::clamp(std::abs(beyond), m_rowHeight, 3 * m_rowHeight), beyond);
    setScrollY(scrollY() + step);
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
    if (m_selection && m_selection->isEmpty())
        setSelection(std::nullopt);
}

void TerminalOutputView::wheelEvent(QWheelEvent* event)
{
    // The welcome screen lies under the input view: it scrolls from here.
    if (m_startingPlaceholder && !m_startingPlaceholder->isHidden()) {
        QCoreApplication::sendEvent(m_startingPlaceholder->viewport(), event);
        return;
    }
    // The user's scroll wins over an animation under way.
    if (m_scrollMotion.isAnimating())
        m_scrollMotion.jumpTo(scrollY());
    double delta = event->pixelDelta().y();
    if (delta == 0)
        delta = event->angleDelta().y() / 120.0 * 3 * m_rowHeight;
    if (delta == 0) {
        event->ignore();
        return;
    }
    setScrollY(scrollY() - delta);
    event->accept();
}

// MARK: copied toast

namespace {

// Keeps the toast on the rows' area as the viewport moves and resizes (the
// strips under the rows and the find bar change it without resizing us).
class ViewportFollower final : public QObject {
public:
    ViewportFollower(QWidget* viewport, QWidget* follower)
        : QObject(follower)
        , m_follower(follower)
    {
        viewport->installEventFilter(this);
        m_follower->setGeometry(viewport->geometry());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
            m_follower->setGeometry(static_cast<QWidget*>(watched)->geometry());
        return false;
    }

private:
    QWidget* m_follower;
};

} // namespace

void TerminalOutputView::setShowCopiedToast(bool show)
{
    m_showCopiedToast = show;
    if (show && !m_copiedToast) {
        m_copiedToast = new CopiedToastView(this);
        new ViewportFollower(viewport(), m_copiedToast);
    }
    if (!m_copiedToast)
        return;
    m_copiedToast->setVisible(show);
    if (show) {
        m_copiedToast->refreshColors();
        m_copiedToast->raise();
    }
}

} // namespace vantile
