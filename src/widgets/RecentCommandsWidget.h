#pragma once

#include "widgets/SidebarWidgetCard.h"

#include <QUuid>

#include <functional>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vantile {

class RecentCommandRow;
class TileSymbolButton;
class WidgetDataStore;

// The right sidebar's list of the commands recently typed into the panes,
// newest first, as the store holds them. A row copies its command or
// deletes it; the header's trash clears the list after asking. The list
// shows at most `maxDisplayCount` entries in a fixed area of
// `visibleRowCount` rows, and is built again whenever the store changes,
// with one reading of the wall clock for every age it shows.
class RecentCommandsWidget final : public SidebarWidgetCard {
    Q_OBJECT
public:
    static constexpr int kRowPitch = 13; // the gap of a divider between two rows

    RecentCommandsWidget(WidgetDataStore& widgetData, std::function<void()> onDismiss, int maxDisplayCount,
                         int visibleRowCount, QWidget* parent = nullptr);
    ~RecentCommandsWidget() override;

    // visibleRowCount × 32 plus 13 for each gap between them.
    static int listHeight(int visibleRowCount);

    // Asks whether to clear the list and clears it on "Clear All".
    void confirmClear();
    bool isConfirmingClear() const { return m_confirming; }

    TileSymbolButton* clearAllButton() const { return m_clearAll; }
    QScrollArea* list() const { return m_scroll; }
    QWidget* emptyState() const { return m_empty; }
    std::vector<RecentCommandRow*> commandRows() const;
    int dividerCount() const;

protected:
    void clearViewState() override;
    void refreshColors() override;

private:
    void recordsChanged();
    void rebuild();
    std::vector<QUuid> shownIds() const;
    QWidget* makeEmptyState();

    WidgetDataStore& m_widgetData;
    int m_maxDisplayCount;
    int m_visibleRowCount;
    TileSymbolButton* m_clearAll = nullptr;
    QVBoxLayout* m_body = nullptr;
    QWidget* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_listContent = nullptr;
    // The records the list was last built from, newest first.
    std::vector<QUuid> m_shownIds;
    bool m_confirming = false;
    // Rises at every fresh start, so an answer given to a question the card
    // no longer shows is dropped.
    int m_generation = 0;
};

} // namespace vantile
