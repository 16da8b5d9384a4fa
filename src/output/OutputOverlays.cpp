#include "output/OutputOverlays.h"

#include "input/TerminalInputWidget.h"
#include "model/LayoutStore.h"
#include "model/WidgetDataStore.h"
#include "output/CompositionOverlay.h"
#include "output/CopiedToastView.h"
#include "output/OutputFindBar.h"
#include "output/OverlayScrollIndicator.h"
#include "output/PaneStatusStrip.h"
#include "output/ScrollToBottomCapsule.h"
#include "output/ShellPlaceholders.h"
#include "output/ShortDirectory.h"
#include "output/TerminalOutputView.h"
#include "sessions/PTYSession.h"

#include <QEvent>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace vantile {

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

OutputOverlays::OutputOverlays(TerminalOutputView& view)
    : m_view(view)
{
    // Over the input view's right edge, in the content inset: shown by the
    // user's scrolls, not by following output.
    m_scrollIndicator = new OverlayScrollIndicator(&m_view, Qt::Vertical);
}

OutputOverlays::~OutputOverlays() = default;

void OutputOverlays::setPaneContext(WidgetDataStore& widgetData, LayoutStore& layouts, QUuid paneID, int paneIndex)
{
    m_widgetData = &widgetData;
    m_layouts = &layouts;
    m_paneID = paneID;
    m_paneIndex = paneIndex;
}

void OutputOverlays::updateLayers(const OutputComposition& layout, const QRect& area, const QFont& font,
                                  const QString& markedText)
{
    // Layers over the rows, bottom to top: the welcome screen, the input
    // view, the exited screen or banner, the find bar, the composition
    // overlay; each made when first shown.
    updateShellPlaceholders(layout, area);
    updateFindBar(layout.findBar, area);
    updateCompositionOverlay(layout.compositionOverlay, area, font, markedText);
}

// The find bar and the composition overlay

void OutputOverlays::setSearchQuery(const QString& query)
{
    m_searchQuery = query;
    if (m_findBar)
        m_findBar->setQuery(query);
}

QLineEdit* OutputOverlays::findField() const
{
    return m_findBar ? m_findBar->field() : nullptr;
}

void OutputOverlays::focusFindField()
{
    if (m_findBar && !m_findBar->isHidden())
        m_findBar->field()->setFocus(Qt::OtherFocusReason);
}

QWidget* OutputOverlays::compositionOverlay() const
{
    return m_compositionOverlay && !m_compositionOverlay->isHidden() ? m_compositionOverlay : nullptr;
}

void OutputOverlays::updateFindBar(bool shown, const QRect& area)
{
    if (shown) {
        if (!m_findBar) {
            m_findBar = new OutputFindBar(&m_view);
            // The bar only reports; the pane owns the query and closes the bar.
            m_findBar->onQueryChanged = [this](const QString& query) {
                if (m_view.callbacks().onSearchQueryChanged)
                    m_view.callbacks().onSearchQueryChanged(query);
            };
            m_findBar->onClose = [this] {
                if (m_view.callbacks().onCloseSearch)
                    m_view.callbacks().onCloseSearch();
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
            m_view.inputView()->setFocus(Qt::OtherFocusReason);
    }
}

void OutputOverlays::updateCompositionOverlay(bool shown, const QRect& area, const QFont& font,
                                              const QString& markedText)
{
    if (shown) {
        if (!m_compositionOverlay)
            m_compositionOverlay = new CompositionOverlay(&m_view);
        m_compositionOverlay->setTerminalFont(font);
        m_compositionOverlay->setMarkedText(markedText);
        m_compositionOverlay->place(area);
        m_compositionOverlay->raise();
        m_compositionOverlay->show();
    } else if (m_compositionOverlay) {
        m_compositionOverlay->hide();
    }
}

// The shell placeholders

void OutputOverlays::restartShell()
{
    if (m_view.callbacks().onRestartShell)
        m_view.callbacks().onRestartShell();
}

void OutputOverlays::updateShellPlaceholders(const OutputComposition& layout, const QRect& area)
{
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
            m_startingPlaceholder = new ShellStartingPlaceholder(&m_view);
        ShellStartingContent content;
        if (const std::shared_ptr<PTYSession>& session = m_view.session()) {
            content.shellName = QString::fromStdString(session->shellName());
            content.shortDirectory = shortDirectory(QString::fromStdString(session->currentWorkingDirectory()));
        }
        if (m_widgetData)
            content.folders = m_widgetData->quickActionFolders();
        m_startingPlaceholder->setContent(content);
        m_startingPlaceholder->setGeometry(area);
        m_startingPlaceholder->stackUnder(m_view.inputView());
        m_startingPlaceholder->show();
    } else if (m_startingPlaceholder) {
        m_startingPlaceholder->hide();
    }

    if (layout.placeholder == OutputShellPlaceholder::NotRunning) {
        if (!m_notRunningPlaceholder)
            m_notRunningPlaceholder = new ShellNotRunningPlaceholder([this] { restartShell(); }, &m_view);
        m_notRunningPlaceholder->setGeometry(area);
        // Above the input view: its button takes clicks.
        m_notRunningPlaceholder->raise();
        m_notRunningPlaceholder->show();
    } else if (m_notRunningPlaceholder) {
        m_notRunningPlaceholder->hide();
    }

    if (layout.exitedBanner) {
        if (!m_banner)
            m_banner = new ShellExitedBanner([this] { restartShell(); }, &m_view);
        if (m_banner->isHidden()) {
            // It moves in from the bottom edge (at once under reduce motion).
            m_bannerSlide.setCallback([this](double) { placeExitedBanner(); });
            m_bannerSlide.jumpTo(1);
            m_bannerSlide.animateTo(0, MotionCurve::easeOut(0.3));
        }
        placeExitedBanner();
        m_banner->raise();
        // It slides out from behind the status strip.
        if (m_statusStrip)
            m_banner->stackUnder(m_statusStrip);
        m_banner->show();
    } else if (m_banner) {
        m_bannerSlide.jumpTo(0);
        m_banner->hide();
    }
}

void OutputOverlays::placeExitedBanner()
{
    if (!m_banner)
        return;
    // In the room the strips keep for it below the output area (see
    // layoutStrips): it covers no row.
    const QRect area = m_view.outputArea();
    const int height = m_banner->sizeHint().height();
    const int offset = int(std::lround(m_bannerSlide.value() * height));
    m_banner->setGeometry(QRect(area.left(), area.bottom() + 1 + offset, area.width(), height));
}

OutputShellPlaceholder OutputOverlays::shownShellPlaceholder() const
{
    if (shellStartingPlaceholder())
        return OutputShellPlaceholder::Starting;
    if (shellNotRunningPlaceholder())
        return OutputShellPlaceholder::NotRunning;
    return OutputShellPlaceholder::None;
}

ShellStartingPlaceholder* OutputOverlays::shellStartingPlaceholder() const
{
    return m_startingPlaceholder && !m_startingPlaceholder->isHidden() ? m_startingPlaceholder : nullptr;
}

ShellNotRunningPlaceholder* OutputOverlays::shellNotRunningPlaceholder() const
{
    return m_notRunningPlaceholder && !m_notRunningPlaceholder->isHidden() ? m_notRunningPlaceholder : nullptr;
}

ShellExitedBanner* OutputOverlays::shellExitedBanner() const
{
    return m_banner && !m_banner->isHidden() ? m_banner : nullptr;
}

// The strips

QWidget* OutputOverlays::shellStrip() const
{
    return m_shellStrip;
}

void OutputOverlays::setUpStrips()
{
    m_shellStrip = new ShellStrip(&m_view);
    m_statusStrip = new PaneStatusStrip(&m_view);
    setStripBackdrop(m_stripBackdrop);
}

void OutputOverlays::setStripBackdrop(const QColor& color)
{
    m_stripBackdrop = color;
    if (m_statusStrip)
        m_statusStrip->setBackdrop(color);
    if (m_shellStrip)
        m_shellStrip->setBackdrop(color);
}

bool OutputOverlays::updateStrips(std::uint16_t terminalCols, std::uint16_t terminalRows)
{
    if (!m_statusStrip)
        return false;
    const std::shared_ptr<PTYSession>& session = m_view.session();
    const bool isRunning = session && session->isRunning();
    m_statusStrip->setRunning(isRunning);
    if (session) {
        m_shellStrip->setShellName(QString::fromStdString(session->shellName()));
        m_statusStrip->setDirectory(QString::fromStdString(session->currentWorkingDirectory()));
    }
    QString sessionName;
    int paneCount = 1;
    if (m_layouts) {
        const auto& panes = m_layouts->paneList();
        paneCount = int(panes.size());
        for (const PaneInfo& pane : panes)
            if (pane.id == m_paneID)
                sessionName = QString::fromStdString(pane.sessionName);
    }
    m_statusStrip->setSessionName(sessionName);
    m_statusStrip->setPaneNumbers(m_paneIndex, std::max(paneCount, m_paneIndex + 1));
    m_statusStrip->setTerminalSize(terminalCols, terminalRows);
    return m_shellStrip->isHidden() == isRunning;
}

std::optional<int> OutputOverlays::layoutStrips(const QSize& viewSize)
{
    if (!m_statusStrip)
        return std::nullopt;
    const std::shared_ptr<PTYSession>& session = m_view.session();
    const bool showShell = session && session->isRunning();
    const int statusHeight = m_statusStrip->sizeHint().height();
    const int shellHeight = showShell ? m_shellStrip->sizeHint().height() : 0;
    // The exit banner is given its own room above the status strip, so the
    // last rows of output stay in view above it.
    const int bannerHeight = m_banner && !m_banner->isHidden() ? m_banner->sizeHint().height() : 0;
    m_statusStrip->setGeometry(0, viewSize.height() - statusHeight, viewSize.width(), statusHeight);
    m_shellStrip->setGeometry(0, viewSize.height() - statusHeight - shellHeight, viewSize.width(), shellHeight);
    m_shellStrip->setVisible(showShell);
    m_statusStrip->show();
    return statusHeight + shellHeight + bannerHeight;
}

void OutputOverlays::recolor()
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

// The capsule and the toast

QWidget* OutputOverlays::scrollToBottomCapsule() const
{
    return m_capsule && !m_capsule->isHidden() ? m_capsule : nullptr;
}

void OutputOverlays::updateCapsule(bool isScrollLocked, const QRect& area)
{
    if (!isScrollLocked) {
        if (m_capsule)
            m_capsule->hide();
        return;
    }
    if (!m_capsule) {
        m_capsule = new ScrollToBottomCapsule(&m_view);
        QObject::connect(m_capsule, &QAbstractButton::clicked, &m_view, &TerminalOutputView::pressScrollToBottom);
    }
    m_capsule->resize(m_capsule->sizeHint());
    // The widget has room for its shadow around the capsule itself (4 points,
    // shifted 2 up), which sits 12 points from the trailing and bottom edges
    // of the output area, above the strips.
    m_capsule->move(int(area.right() + 1 - ScrollToBottomCapsule::kEdgeMargin - m_capsule->width() + 4),
                    int(area.bottom() + 1 - ScrollToBottomCapsule::kEdgeMargin - m_capsule->height() + 6));
    m_capsule->raise();
    m_capsule->show();
}

void OutputOverlays::setShowCopiedToast(bool show)
{
    m_showCopiedToast = show;
    if (show && !m_copiedToast) {
        m_copiedToast = new CopiedToastView(&m_view);
        new ViewportFollower(m_view.viewport(), m_copiedToast);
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
