#pragma once

#include "model/LayoutType.h"
#include "model/StoreSupport.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

namespace vantile {

class DefaultsStore;
class LayoutStore;
class PTYSessionManager;
class TerminalSettingsStore;

// What the sessions are sized to: the terminal size of each layout, kept in
// the defaults, and the font size that shrinks as the panes multiply. The
// layout store owns it and pushes both again when the layout or the pane
// count changes. Main thread only.
class TerminalSizeStore final : public QObject {
    Q_OBJECT
public:
    static constexpr std::uint16_t kDefaultTerminalCols = 88;
    static constexpr std::uint16_t kDefaultTerminalRows = 20;
    static constexpr std::chrono::milliseconds kTerminalDimensionsSaveDelay{300};
    using TerminalSizes = std::map<std::string, std::uint16_t>;

    // The sizes and font of the layout `layouts` shows; the base font comes
    // from `terminalSettings`, and each of its writes pushes the effective
    // size again.
    TerminalSizeStore(DefaultsStore& defaults, PTYSessionManager& sessionManager, const LayoutStore& layouts,
                      const TerminalSettingsStore& terminalSettings);
    ~TerminalSizeStore() override;
    TerminalSizeStore(const TerminalSizeStore&) = delete;
    TerminalSizeStore& operator=(const TerminalSizeStore&) = delete;

    // Start-up steps, in the application store's order.
    void loadTerminalSizes();
    void migrateLegacyTerminalSize();
    // The quit save: the debounced sizes written now.
    void flushTerminalDimensionsPersist();

    const TerminalSizes& layoutTerminalCols() const { return m_layoutTerminalCols.get(); }
    void setLayoutTerminalCols(TerminalSizes value);
    const TerminalSizes& layoutTerminalRows() const { return m_layoutTerminalRows.get(); }
    void setLayoutTerminalRows(TerminalSizes value);
    // Clamped to 40...999 columns and 10...999 rows; the current layout's
    // sessions follow at once.
    void setTerminalDimensions(int cols, int rows, LayoutType layout);
    void resetTerminalDimensions(LayoutType layout);
    // The current layout's size as stored (88 x 20 without an entry).
    std::uint16_t currentTerminalCols() const;
    std::uint16_t currentTerminalRows() const;
    // What the sessions get: a size only a hand-edited file can hold (0
    // columns) is held to the widest bounds the program writes.
    std::uint16_t sessionTerminalCols() const;
    std::uint16_t sessionTerminalRows() const;
    // The sessions' defaults and every live session take the current size.
    void pushTerminalDimensionsToSessions();
    bool isTerminalDimensionsSavePending() const { return m_layoutTerminalDimensionsPersistTask.isPending(); }

    // The base font scaled down as panes multiply, never below 6.
    double effectiveTerminalFontSize() const;
    static double effectiveFontSize(double baseSize, std::size_t paneCount);
    void pushEffectiveFontSize();

signals:
    void layoutTerminalColsChanged();
    void layoutTerminalRowsChanged();

private:
    TerminalSizes readTerminalSizes(const char* key);
    void scheduleVantileDimensionsPersist();
    void persistVantileDimensionsNow();

    DefaultsStore& m_defaults;
    PTYSessionManager& m_sessionManager;
    const LayoutStore& m_layouts;
    const TerminalSettingsStore& m_terminalSettings;
    Observed<TerminalSizes> m_layoutTerminalCols;
    Observed<TerminalSizes> m_layoutTerminalRows;
    TaskHandle m_layoutTerminalDimensionsPersistTask;
};

} // namespace vantile
