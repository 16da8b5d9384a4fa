#pragma once

#include "output/OutputComposition.h"
#include "platform/qt/Motion.h"

#include <QColor>
#include <QMetaObject>
#include <QRect>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <optional>

class QFont;
class QLineEdit;
class QWidget;

namespace vantile {

class CompositionOverlay;
class CopiedToastView;
class LayoutStore;
class OutputFindBar;
class OverlayScrollIndicator;
class PaneStatusStrip;
class ScrollToBottomCapsule;
class ShellExitedBanner;
class ShellNotRunningPlaceholder;
class ShellStartingPlaceholder;
class ShellStrip;
class TerminalOutputView;
class WidgetDataStore;

// The widgets an output view hosts over, under and below its rows: the shell
// placeholders, the find bar, the composition overlay, the "Scroll to Bottom"
// capsule, the "Copied" toast, the overlay scroll indicator and the strips
// under the output area. Each is made when first shown; this places and
// shows or hides them as the view's state says.
class OutputOverlays {
public:
    // The scroll indicator is made at once, over what the view holds now.
    explicit OutputOverlays(TerminalOutputView& view);
    ~OutputOverlays();

    // The quick folders, the pane list and the pane's place in the grid, for
    // the welcome screen and the status strip.
    void setPaneContext(WidgetDataStore& widgetData, LayoutStore& layouts, QUuid paneID, int paneIndex);

    // The layers over the rows as the composition says, in the output area.
    void updateLayers(const OutputComposition& layout, const QRect& area, const QFont& font, const QString& markedText);
    OutputShellPlaceholder shownShellPlaceholder() const;
    ShellStartingPlaceholder* shellStartingPlaceholder() const;
    ShellNotRunningPlaceholder* shellNotRunningPlaceholder() const;
    ShellExitedBanner* shellExitedBanner() const;

    // The find bar's query as the pane holds it.
    void setSearchQuery(const QString& query);
    QLineEdit* findField() const;
    void focusFindField();
    QWidget* compositionOverlay() const;

    // The strips under the output area.
    void setUpStrips();
    // True when the shell strip must be shown or hidden (a new layout).
    bool updateStrips(std::uint16_t terminalCols, std::uint16_t terminalRows);
    // Places the strips along the bottom of a view of this size; the height
    // they take, or nothing before they are made.
    std::optional<int> layoutStrips(const QSize& viewSize);
    void recolor();
    // The opaque colour the strips lie on (the pane's), or none.
    void setStripBackdrop(const QColor& color);
    PaneStatusStrip* statusStrip() const { return m_statusStrip; }
    QWidget* shellStrip() const;

    // The capsule shows while the view is scroll-locked.
    void updateCapsule(bool isScrollLocked, const QRect& area);
    QWidget* scrollToBottomCapsule() const;
    OverlayScrollIndicator* scrollIndicator() const { return m_scrollIndicator; }

    void setShowCopiedToast(bool show);
    bool showsCopiedToast() const { return m_showCopiedToast; }
    CopiedToastView* copiedToast() const { return m_copiedToast; }

private:
    void updateShellPlaceholders(const OutputComposition& layout, const QRect& area);
    void placeExitedBanner();
    void restartShell();
    void updateFindBar(bool shown, const QRect& area);
    void updateCompositionOverlay(bool shown, const QRect& area, const QFont& font, const QString& markedText);

    TerminalOutputView& m_view;
    WidgetDataStore* m_widgetData = nullptr;
    LayoutStore* m_layouts = nullptr;
    QUuid m_paneID;
    int m_paneIndex = 0;
    QString m_searchQuery;

    OverlayScrollIndicator* m_scrollIndicator = nullptr;
    ScrollToBottomCapsule* m_capsule = nullptr;

    ShellStartingPlaceholder* m_startingPlaceholder = nullptr;
    ShellNotRunningPlaceholder* m_notRunningPlaceholder = nullptr;
    ShellExitedBanner* m_banner = nullptr;
    QString m_placeholderPaletteKey;
    // The banner's way in: 1 below the bottom edge, 0 in place.
    Motion m_bannerSlide;
    OutputFindBar* m_findBar = nullptr;
    CompositionOverlay* m_compositionOverlay = nullptr;
    ShellStrip* m_shellStrip = nullptr;
    PaneStatusStrip* m_statusStrip = nullptr;
    QColor m_stripBackdrop;

    bool m_showCopiedToast = false;
    CopiedToastView* m_copiedToast = nullptr;
};

} // namespace vantile
