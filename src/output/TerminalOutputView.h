#pragma once

#include "input/TerminalGridGeometry.h"
#include "input/TerminalInputView.h"
#include "input/TerminalOutputSelection.h"
#include "output/BlinkingCursor.h"
#include "output/LiveLineLayout.h"
#include "output/OutputComposition.h"
#include "output/OutputRowRenderer.h"
#include "output/OutputScroller.h"
#include "output/OutputSelection.h"
#include "output/PTYOutputLine.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

class QLineEdit;

namespace vantile {

class AppearanceStore;
class CopiedToastView;
class LayoutStore;
class OutputOverlays;
class WidgetDataStore;
class OverlayScrollIndicator;
class PaneStatusStrip;
class PTYSession;
class TerminalInputWidget;
class ShellStartingPlaceholder;
class ShellNotRunningPlaceholder;
class ShellExitedBanner;

// The terminal surface of one pane: the session's committed lines (wrapped
// at the row area's width), then its in-place rows or live line, or the
// alternate screen with its scrollback, all painted from cached glyph rows.
// The pane's input view lies over it and holds the keyboard; presses, drags
// and releases it does not report to the program reach this view's viewport
// and make the text selection, which the input view copies through
// TerminalOutputSelection. The view never takes the keyboard focus. It
// composes its parts: the rows and their painting (OutputRowRenderer), the
// scroll offset and following output (OutputScroller) and the widgets it
// hosts (OutputOverlays).
class TerminalOutputView final : public QAbstractScrollArea, public TerminalOutputSelection {
    Q_OBJECT
public:
    static constexpr double kContentInset = 10;
    static constexpr double kBottomAnchorHeight = 1;

    // `bridge` is what the input view is made from (its session is this
    // view's session; its geometry box, a new one when it has none, is the
    // pane's).
    TerminalOutputView(std::shared_ptr<PTYSession> session, TerminalInputView bridge, QWidget* parent = nullptr);
    ~TerminalOutputView() override;

    const std::shared_ptr<PTYSession>& session() const { return m_session; }
    TerminalInputWidget* inputView() const { return m_inputView; }
    const std::shared_ptr<TerminalGridGeometryBox>& geometryBox() const { return m_geometry; }

    // What the pane hands its output view: the stores (quick folders, the
    // pane list, the accent), the pane's id and its place in the grid, for the
    // welcome screen and the status strip.
    void setPaneContext(WidgetDataStore& widgetData, LayoutStore& layouts, AppearanceStore& appearance, QUuid paneID,
                        int paneIndex);
    const QUuid& paneID() const { return m_paneID; }
    int paneIndex() const { return m_paneIndex; }

    // What the placeholders' restart buttons and the find bar do; the pane
    // owns the search and the session's restart.
    struct Callbacks {
        std::function<void()> onRestartShell;
        std::function<void(const QString& query)> onSearchQueryChanged;
        std::function<void()> onCloseSearch;
    };
    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }
    const Callbacks& callbacks() const { return m_callbacks; }

    // The find bar's field (nullptr until the bar was first shown); gives it
    // the keyboard while the bar is shown.
    QLineEdit* findField() const;
    void focusFindField();
    // The strips under the output area: the status strip always, the shell
    // strip while the shell runs (nullptr or hidden otherwise).
    PaneStatusStrip* statusStrip() const;
    QWidget* shellStrip() const;
    // The composition overlay while marked text is shown (tests).
    QWidget* compositionOverlay() const;
    // The output area (rows, input view and overlays) in this view's
    // coordinates: everything above the strips.
    QRect outputArea() const;

    // Fields the pane sets.
    void setEpoch(std::int64_t epoch);
    std::int64_t epoch() const { return m_epoch; }
    std::int64_t localEpoch() const { return m_localEpoch; }
    void setTerminalSize(std::uint16_t cols, std::uint16_t rows);
    void setTerminalFont(const QString& name, double size);
    void setTerminalOpacity(double opacity);
    // The opaque colour the strips lie on (the pane's band), or none when
    // what is under them shows through: see StripBackground.
    void setStripBackdrop(const QColor& color);
    // `matchIndices` name committed lines, `regionMatchIndices` the rows of
    // a screen redrawn in place.
    void setSearch(bool showSearch, const QString& query, std::unordered_set<int> matchIndices,
                   std::unordered_set<int> regionMatchIndices = {});
    void setImeMarkedText(const QString& text);
    // The "Copied" toast over the rows, shown while the pane says so.
    void setShowCopiedToast(bool show);
    bool showsCopiedToast() const;
    CopiedToastView* copiedToast() const;
    // The pane is the window's active pane / its terminal has the keyboard:
    // where the live line's cursor is drawn and how.
    void setActive(bool isActive);
    bool isActive() const { return m_isActive; }
    void setTerminalFocused(bool isFocused);
    bool isTerminalFocused() const { return m_isTerminalFocused; }
    // Keeps the geometry box as given instead of writing the font's cell
    // and grid sizes into it (the pane sizes the terminal).
    void pinGeometry(bool pinned) { m_pinned = pinned; }

    // What the view reads of its session, decided afresh.
    OutputComposition composition() const;
    // The committed line at an index as the view draws it; an index out of
    // range gives an empty line.
    PTYOutputLine outputRow(int index) const;
    std::optional<ScreenBufferRow> screenBufferRow(int index) const;
    std::optional<PTYOutputLine> inlineRegionRow(int index) const;

    // Geometry in points of the content (the scrolled column of rows).
    double rowHeight() const { return m_rows.rowHeight(); }
    double cellWidth() const { return m_rows.cellWidth(); }
    // Whole cells of the row area's width: where committed lines wrap.
    int rowAreaColumns() const { return m_rows.columns(); }
    double contentHeight() const;
    // Content y of the alternate screen's first row.
    double altScreenTopContentY() const;
    // Wrapped rows of the committed line at an index.
    int wrappedRows(int index) const;
    // The committed line under a content y and the wrapped row in it; -1
    // when the y is not on a committed line.
    std::pair<int, int> committedLineAt(double contentY) const;
    double scrollY() const;
    void setScrollY(double y);
    void scrollToBottom();

    // Following output: while locked (the user scrolled up to read) new
    // output leaves the view where it is and the "Scroll to Bottom" capsule
    // shows.
    bool isScrollLocked() const { return m_scroller.isScrollLocked(); }
    // The committed line (index into the session's lineIDs) a prompt jump
    // goes to; the pane chooses it.
    void setPromptNavTarget(std::optional<long long> target) { m_scroller.follow().setPromptNavTarget(target); }
    std::optional<long long> promptNavTarget() const { return m_scroller.follow().promptNavTarget(); }
    // Brings the target's first row to the top (locking first), or, without a
    // valid target, goes back to the bottom and unlocks. Animated.
    void requestPromptJump();
    void requestPromptJump(std::optional<long long> target);
    // What the capsule does when clicked.
    void pressScrollToBottom();
    // The capsule, while shown (tests).
    QWidget* scrollToBottomCapsule() const;
    // The overlay scroll indicator on the output area's trailing edge.
    OverlayScrollIndicator* scrollIndicator() const;
    // True while a prompt jump or the capsule's scroll animates.
    bool isScrollAnimating() const { return m_scroller.isAnimating(); }

    // The live line as laid out now (nothing when it takes no room).
    const std::optional<LiveLineLayout::LiveLine>& liveLine() const { return m_rows.liveLine(); }
    // Content y of the first live row.
    double liveTopContentY() const;
    // The cursor's rectangle in viewport coordinates (empty when none).
    QRectF cursorViewportRect() const;
    const BlinkingCursor& blinkingCursor() const { return m_blink; }

    // Renders the viewport as it stands into an image of its size.
    QImage renderViewport(qreal devicePixelRatio = 1);
    // Paints the viewport as it stands at the painter's origin.
    void paintViewport(QPainter& painter);
    // Rows in the glyph cache now (tests, memory).
    std::size_t cachedRowCount() const { return m_rows.cachedRowCount(); }
    // What the viewport painted since the last call (tests).
    QRegion takePaintedRegion() { return std::exchange(m_paintedRegion, QRegion()); }

    // The rows on view as plain text, top to bottom, each with its top edge
    // in viewport coordinates: what the terminal's accessible text reads.
    struct VisibleTextRow {
        QString text;
        double top = 0;
    };
    std::vector<VisibleTextRow> visibleTextRows() const;

    const std::optional<OutputSelectionRange>& selection() const { return m_selection; }
    void setSelection(std::optional<OutputSelectionRange> selection);

    bool hasSelection() const override;
    QString selectedText() const override;
    void copySelection() override;
    void selectAll() override;
    void clearSelection() override;
    bool scrollScrollback(ScrollbackMove move) override;

    // The input view tore down a selection: drop it and rebuild every row.
    void bumpLocalEpoch();

    // The shell placeholders while shown (null otherwise): the welcome
    // screen, the full "Shell exited" screen and the banner under the output.
    ShellStartingPlaceholder* shellStartingPlaceholder() const;
    ShellNotRunningPlaceholder* shellNotRunningPlaceholder() const;
    ShellExitedBanner* shellExitedBanner() const;

signals:
    // The size of the output area, on first show and on every change.
    void outputAreaSizeChanged(QSizeF size);
    // The terminal wants keyboard focus (a click on the rows, a request of
    // the input view).
    void focusRequested();
    void selectionChanged();
    void scrollLockChanged(bool isLocked);
    // The committed lines changed while the find bar is open with a query:
    // its matches name lines by index and must be searched again.
    void searchRefreshNeeded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using VisibleRow = OutputRowRenderer::VisibleRow;

    void connectSession();
    void syncLines();
    void relayout();
    void updateScrollRange();
    // Whether the scroll range was set for another content height: the rows
    // of an erased screen hang on the lines above the live line, which may
    // change without the live line's own rows changing.
    bool isScrollRangeStale() const { return contentHeight() != m_rangedContentHeight; }
    void updateTerminalSize();
    // Where committed lines wrap: the terminal's width, or what fits when
    // the pane is narrower.
    int fittingColumns() const;
    void updateColumns();
    void updateLiveEdges();
    void updateLayers();
    OutputShellPlaceholder shownShellPlaceholder() const;
    void rerunSearch();
    // The strips under the output area and the room they take from it.
    void setUpStrips();
    void updateStrips();
    void layoutStrips();
    void recolorStrips();
    // The output area changed size (the view's or the strips').
    void outputAreaResized();
    void invalidateRows();
    // Recomputes the live line; true when its height changed.
    bool layoutLiveLine();
    void onLiveLineChanged();
    void onInlineRegionChanged();
    // Repaints `dirty` and the cursor's old and new places.
    // The viewport's area of `rows` rows from `top`, between the insets.
    QRect rowsRect(double top, double rows) const;
    // The viewport's area of a row's cells from `top`, with a cell either side.
    QRect cellsRect(double top, CellSpan cells) const;
    // Whether what a row shows hangs on its changed cells alone.
    bool repaintsCellsAlone() const;
    void updateCursorMove(QRegion dirty, const QRectF& oldCursor);
    void observeSession();
    void perform(const OutputFollowState::Actions& actions);
    void applyScrollLock();
    void setScrollLocked();
    void updateCapsule();
    void updateBlink();
    double maxScrollY() const { return m_scroller.maxScrollY(); }
    void setScrollProgrammatically(double y) { m_scroller.setScrollProgrammatically(y); }
    std::int64_t rowEpoch() const { return m_epoch + m_localEpoch; }
    int committedRowTotal() const { return m_rows.committedRowTotal(); }
    int liveRowCount() const { return m_rows.liveRowCount(); }
    void paintContent(QPainter& painter, const QRectF& area);
    const StyledText* committedLine(int index) const { return m_rows.committedLine(index); }
    // The committed line or live row a selection point lies in, and its width.
    const StyledText* selectableLine(const OutputSelectionPoint& point) const;
    int selectableWidth(const OutputSelectionPoint& point) const;
    std::size_t selectableLiveRows() const;
    std::optional<OutputSelectionPoint> pointAt(QPointF viewportPos, bool clampToLines) const;
    void extendSelectionTo(QPointF viewportPos);
    void autoscrollStep();
    void clampSelectionToLines();
    // The text of the live rows a selection covers, first to last.
    std::vector<std::string> liveTextUnder(const OutputSelectionRange& range) const;
    // A selection in live rows is held by their places on the screen: when
    // the text there changes it would lie over other text, and goes.
    void dropSelectionIfItsLiveTextChanged();

    std::shared_ptr<PTYSession> m_session;
    WidgetDataStore* m_widgetData = nullptr;
    LayoutStore* m_layouts = nullptr;
    AppearanceStore* m_appearance = nullptr;
    QUuid m_paneID;
    int m_paneIndex = 0;
    Callbacks m_callbacks;
    std::shared_ptr<TerminalGridGeometryBox> m_geometry;
    TerminalInputWidget* m_inputView = nullptr;

    bool m_isActive = true;
    bool m_isTerminalFocused = true;
    BlinkingCursor m_blink;
    OutputRowRenderer m_rows;
    OutputScroller m_scroller;
    std::unique_ptr<OutputOverlays> m_overlays;

    std::int64_t m_epoch = 0;
    std::int64_t m_localEpoch = 0;
    std::uint16_t m_terminalCols = 80;
    std::uint16_t m_terminalRows = 24;
    QString m_fontName = QStringLiteral("SF Mono");
    double m_fontSize = 12;
    double m_opacity = 1;
    bool m_showSearch = false;
    QString m_searchQuery;
    std::string m_searchQueryUtf8;
    std::unordered_set<int> m_searchMatches;
    std::unordered_set<int> m_searchRegionMatches;
    QString m_markedText;
    bool m_pinned = false;

    std::optional<OutputSelectionRange> m_selection;
    std::vector<std::string> m_selectedLiveText;
    enum class SelectUnit { Cluster, Word, Line };
    SelectUnit m_selectUnit = SelectUnit::Cluster;
    bool m_selecting = false;
    int m_clickCount = 0;
    QElapsedTimer m_lastClick;
    QPointF m_lastClickPos;
    QPointF m_dragPos;
    OutputSelectionRange m_unitAnchor; // the word or line first clicked
    QTimer m_autoscroll;

    std::vector<QMetaObject::Connection> m_placeholderStateConnections;
    QMetaObject::Connection m_stateConnections[2];
    bool m_reportedSize = false;
    QSizeF m_lastReportedSize;
    double m_rangedContentHeight = -1;
    // The rows redrawn in place as last repainted.
    std::vector<StyledText> m_shownInlineRows;
    QRegion m_paintedRegion;
    // Where the cursor was last painted: a region's cursor row is read live
    // from the session, so by the time a change arrives the old place can no
    // longer be computed.
    QRectF m_shownCursor;
    // Where the blink last saw the cursor, in content coordinates.
    std::optional<QPointF> m_blinkPlace;
};

} // namespace vantile
