#include "output/TerminalOutputView.h"

#include "emulation/AppTheme.h"
#include "input/TerminalCellMetrics.h"
#include "input/TerminalInputNSView.h"
#include "output/OutputRowIdentity.h"
#include "output/OutputRowPainter.h"
#include "output/TerminalRowHeight.h"
#include "sessions/PTYSession.h"

#include <QClipboard>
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
{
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

    m_autoscroll.setInterval(50);
    connect(&m_autoscroll, &QTimer::timeout, this, &TerminalOutputView::autoscrollStep);

    connectSession();
    syncLines();
    relayout();
    updateTerminalSize();
    updateLayers();
}

TerminalOutputView::~TerminalOutputView() = default;

void TerminalOutputView::connectSession()
{
    if (!m_session)
        return;
    PTYSession* s = m_session.get();
    connect(s, &PTYSession::linesChanged, this, [this] {
        syncLines();
        relayout();
        updateLayers();
    });
    for (auto signal :
         {&PTYSession::currentLineChanged, &PTYSession::isAlternateScreenChanged, &PTYSession::screenBufferLinesChanged,
          &PTYSession::screenBufferScrollbackLinesChanged, &PTYSession::inlineRegionLinesChanged}) {
        connect(s, signal, this, [this] {
            relayout();
            updateLayers();
        });
    }
    connect(s, &PTYSession::isRunningChanged, this, &TerminalOutputView::updateLayers);
    connect(s, &PTYSession::suppressShellPlaceholderChanged, this, &TerminalOutputView::updateLayers);
}

// MARK: fields

void TerminalOutputView::setEpoch(std::int64_t epoch)
{
    if (epoch == m_epoch)
        return;
    m_epoch = epoch;
    invalidateRows();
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
        const int columns = std::max(1,
                                     int(std::floor((viewport()->width() - 2 * kContentInset) / m_cellWidth + 1e-6)));
        m_columns = columns;
        remeasureAll();
        relayout();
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

void TerminalOutputView::setSearch(bool showSearch, const QString& query, std::unordered_set<int> matchIndices)
{
    m_showSearch = showSearch;
    m_searchQuery = query;
    m_searchQueryUtf8 = query.toStdString();
    m_searchMatches = std::move(matchIndices);
    if (m_findBar && m_findBar->text() != query)
        m_findBar->setText(query);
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
    if (!m_session || m_session->lineIDs().empty()) {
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
        if (info.measured && i < lines.size())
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
    return inlineRows > 0 ? int(inlineRows) : 1;
}

double TerminalOutputView::contentHeight() const
{
    int rows = 0;
    if (composition().alternateScreen)
        rows = int(m_session->screenBufferScrollbackLines().size() + m_session->screenBufferLines().size());
    else
        rows = committedRowTotal() + liveRowCount();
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

void TerminalOutputView::updateScrollRange(bool keepBottom)
{
    QScrollBar* bar = verticalScrollBar();
    const bool atBottom = bar->value() >= bar->maximum();
    const int maximum = std::max(0, int(std::ceil(contentHeight() - viewport()->height())));
    bar->setPageStep(std::max(1, viewport()->height()));
    bar->setSingleStep(std::max(1, int(m_rowHeight)));
    bar->setRange(0, maximum);
    if (keepBottom && atBottom)
        bar->setValue(maximum);
}

void TerminalOutputView::scrollContentsBy(int, int)
{
    updateScrollLock();
    updateLiveEdges();
    viewport()->update();
}

void TerminalOutputView::updateScrollLock()
{
    // How far the end of the rows lies below the viewport's bottom edge.
    m_scrollLock.setViewportHeight(viewport()->height());
    const double anchorBottom = contentHeight() - kContentInset - (scrollY() + viewport()->height());
    if (m_scrollLock.updateScrollLock(anchorBottom))
        emit scrollLockChanged(m_scrollLock.isLocked());
}

void TerminalOutputView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    const int columns = std::max(1, int(std::floor((viewport()->width() - 2 * kContentInset) / m_cellWidth + 1e-6)));
    if (columns != m_columns) {
        m_columns = columns;
        remeasureAll();
        m_rowCache.clear();
    }
    m_inputView->setGeometry(rect());
    relayout();
    updateTerminalSize();
    updateLayers();
    if (isVisible() && QSizeF(size()) != m_lastReportedSize) {
        m_lastReportedSize = QSizeF(size());
        emit outputAreaSizeChanged(m_lastReportedSize);
    }
}

void TerminalOutputView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    if (!m_reportedSize || QSizeF(size()) != m_lastReportedSize) {
        m_reportedSize = true;
        m_lastReportedSize = QSizeF(size());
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
    const auto grid = TerminalCellMetrics::gridSize(QSizeF(size()), QSizeF(m_cellWidth, m_rowHeight), kContentInset);
    geometry.cols = grid.cols;
    geometry.rows = grid.rows;
    geometry.contentInset = kContentInset;
    updateLiveEdges();
}

void TerminalOutputView::updateLiveEdges()
{
    if (m_pinned)
        return;
    TerminalGridGeometry& geometry = m_geometry->geometry;
    const double scroll = scrollY();
    if (composition().alternateScreen) {
        const auto scrollback = double(m_session->screenBufferScrollbackLines().size());
        const auto rows = double(m_session->screenBufferLines().size());
        geometry.liveTopY = kContentInset + scrollback * m_rowHeight - scroll;
        geometry.liveBottomY = kContentInset + (scrollback + rows) * m_rowHeight - scroll;
        return;
    }
    geometry.liveTopY.reset();
    geometry.liveBottomY = kContentInset + (committedRowTotal() + liveRowCount()) * m_rowHeight - scroll;
}

void TerminalOutputView::updateLayers()
{
    if (!m_inputView)
        return;
    // Layers over the rows, bottom to top: placeholder, input view, find bar,
    // exited banner, composition overlay; plain stand-ins until their own
    // views come, each made when first shown.
    const OutputComposition layout = composition();
    const QRect area = rect();
    auto label = [this](QLabel*& slot, Qt::Alignment alignment) {
        if (!slot) {
            slot = new QLabel(this);
            slot->setAlignment(alignment);
        }
        return slot;
    };
    if (layout.placeholder != OutputShellPlaceholder::None) {
        const QString text = layout.placeholder == OutputShellPlaceholder::Starting
            ? QStringLiteral("Starting shell…")
            : QStringLiteral("Shell not running");
        QLabel* placeholder = label(m_placeholder, Qt::AlignCenter);
        placeholder->setText(text);
        placeholder->setAccessibleName(text);
        placeholder->setGeometry(area);
        placeholder->stackUnder(m_inputView);
        placeholder->show();
    } else if (m_placeholder) {
        m_placeholder->hide();
    }
    if (layout.findBar) {
        if (!m_findBar) {
            m_findBar = new QLineEdit(this);
            m_findBar->setPlaceholderText(QStringLiteral("Find"));
            m_findBar->setText(m_searchQuery);
        }
        m_findBar->setGeometry(QRect(area.left() + 8, area.top() + 6, std::max(0, area.width() - 16), 28));
        m_findBar->raise();
        m_findBar->show();
    } else if (m_findBar) {
        m_findBar->hide();
    }
    if (layout.exitedBanner) {
        QLabel* banner = label(m_banner, Qt::AlignCenter);
        banner->setText(QStringLiteral("Shell exited"));
        banner->setAccessibleName(banner->text());
        banner->setGeometry(area);
        banner->raise();
        banner->show();
    } else if (m_banner) {
        m_banner->hide();
    }
    if (layout.compositionOverlay) {
        QLabel* overlay = label(m_compositionOverlay, Qt::AlignLeft | Qt::AlignVCenter);
        overlay->setText(m_markedText);
        overlay->setAccessibleName(m_markedText);
        overlay->adjustSize();
        const double bottom = m_geometry->geometry.liveBottomY.value_or(area.height());
        overlay->move(int(kContentInset), std::clamp(int(bottom - m_rowHeight), 0, std::max(0, area.height() - 20)));
        overlay->raise();
        overlay->show();
    } else if (m_compositionOverlay) {
        m_compositionOverlay->hide();
    }
}

// MARK: painting

std::vector<TerminalOutputView::VisibleRow> TerminalOutputView::visibleRows(double top, double bottom) const
{
    std::vector<VisibleRow> rows;
    const double h = m_rowHeight;
    auto rowRange = [&](int total) {
        const int first = std::max(0, int(std::floor((top - kContentInset) / h)));
        const int last = std::min(total - 1, int(std::floor((bottom - kContentInset) / h)));
        return std::pair(first, last);
    };
    if (composition().alternateScreen) {
        const auto scrollback = int(m_session->screenBufferScrollbackLines().size());
        const auto screen = int(m_session->screenBufferLines().size());
        const auto [first, last] = rowRange(scrollback + screen);
        for (int r = first; r <= last; ++r) {
            const bool inScrollback = r < scrollback;
            rows.push_back({inScrollback ? AltScrollback : AltScreen, inScrollback ? r : r - scrollback, -1, 0,
                            kContentInset + r * h});
        }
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
        key.epoch = rowEpoch();
        value = m_session ? &m_session->currentLine() : &emptyLine();
        break;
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
    // The grid fills blank cells with the theme's background; alternate-screen
    // rows are black behind their text whatever the theme.
    const bool alternate = row.kind == AltScrollback || row.kind == AltScreen;
    std::vector<OutputRowPaint> built = buildOutputRows(*m_glyphs, *value, 0, m_columns, 0, 0,
                                                        alternate ? std::optional<Color>(AppTheme::terminalBackground())
                                                                  : std::nullopt);
    CachedRow& entry = m_rowCache[key];
    entry.paint = std::make_shared<OutputRowPaint>(std::move(built.front()));
    entry.value = *value;
    entry.lastUsed = m_paintGeneration;
    return *entry.paint;
}

void TerminalOutputView::paintContent(QPainter& painter, const QRectF& area)
{
    QColor background = toQColor(AppTheme::terminalBackground());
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
        if (row.kind == AltScrollback || row.kind == AltScreen)
            painter.fillRect(QRectF(origin, QSizeF(rowArea.width(), m_rowHeight)), Qt::black);
        const bool dimmed = row.kind == Committed
            && !isOutputLineHighlighted(row.lineIndex, m_showSearch, m_searchQueryUtf8, m_searchMatches);
        if (dimmed)
            painter.setOpacity(kDimmedLineOpacity);
        paintOutputRow(painter, paint, origin, *m_glyphs);
        if (dimmed)
            painter.setOpacity(1);
        if (m_selection && row.kind == Committed)
            paintSelection(painter, row, paint, origin);
    }
    m_visibleRowCount = rows.size();
    evictRows();
}

void TerminalOutputView::paintSelection(QPainter& painter, const VisibleRow& row, const OutputRowPaint& paint,
                                        QPointF origin)
{
    const OutputSelectionPoint start = m_selection->start();
    const OutputSelectionPoint end = m_selection->end();
    if (row.id < start.line || row.id > end.line || m_selection->isEmpty())
        return;
    const int from = row.id == start.line ? start.column : INT_MIN;
    const int to = row.id == end.line ? end.column : INT_MAX;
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
    for (std::int64_t id = std::max(start.line, m_firstID); id <= end.line; ++id) {
        const int index = int(id - m_firstID);
        if (std::size_t(index) >= m_lineInfo.size())
            break;
        const StyledText* line = committedLine(index);
        const int from = id == start.line ? start.column : 0;
        const int to = id == end.line ? end.column : INT_MAX;
        if (id != std::max(start.line, m_firstID))
            text.push_back('\n');
        if (line)
            text += outputTextBetween(*line, from, to);
    }
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void TerminalOutputView::copySelection()
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void TerminalOutputView::selectAll()
{
    if (m_lineInfo.empty())
        return;
    const std::int64_t last = m_firstID + std::int64_t(m_lineInfo.size()) - 1;
    setSelection(OutputSelectionRange{{OutputRowKind::Committed, m_firstID, 0},
                                      {OutputRowKind::Committed, last, m_lineInfo.back().metrics.displayWidth}});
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
    if (m_lineInfo.empty()) {
        setSelection(std::nullopt);
        return;
    }
    OutputSelectionRange range = *m_selection;
    const OutputSelectionPoint firstPoint{OutputRowKind::Committed, m_firstID, 0};
    if (range.end().line < m_firstID) {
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

std::optional<OutputSelectionPoint> TerminalOutputView::pointAt(QPointF viewportPos, bool clampToLines) const
{
    if (m_lineInfo.empty() || composition().alternateScreen)
        return std::nullopt;
    const double contentY = viewportPos.y() + scrollY();
    auto [line, row] = committedLineAt(contentY);
    double cell = (viewportPos.x() - kContentInset) / m_cellWidth;
    if (line < 0) {
        if (!clampToLines)
            return std::nullopt;
        if (contentY < kContentInset) {
            line = 0;
            row = 0;
            cell = 0;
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
        const StyledText* line = committedLine(int(point->line - m_firstID));
        const auto [first, end] = outputWordAt(line ? *line : emptyLine(), point->column);
        range = {{point->kind, point->line, first}, {point->kind, point->line, end}};
    } else if (m_clickCount == 3) {
        m_selectUnit = SelectUnit::Line;
        const int width = m_lineInfo[std::size_t(point->line - m_firstID)].metrics.displayWidth;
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
        const int index = int(point->line - m_firstID);
        if (m_selectUnit == SelectUnit::Word) {
            const StyledText* line = committedLine(index);
            const auto [first, end] = outputWordAt(line ? *line : emptyLine(), point->column);
            unit = {{point->kind, point->line, first}, {point->kind, point->line, end}};
        } else {
            unit = {{point->kind, point->line, 0},
                    {point->kind, point->line, m_lineInfo[std::size_t(index)].metrics.displayWidth}};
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

} // namespace vantile
