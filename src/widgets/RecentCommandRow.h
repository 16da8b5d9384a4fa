#pragma once

#include "model/CommandRecord.h"
#include "platform/qt/Clock.h"
#include "widgets/SymbolIcon.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;

namespace vantile {

class ElidedLabel;
class TileSymbolButton;
class SymbolIconView;

// One entry of the recent-commands card: the category's symbol, the command,
// the pane it ran in and its age. A click copies the command; the delete
// button keeps its place but shows and takes clicks only while the pointer
// is over the row. The texts are the shell's own and are shown as typed.
class RecentCommandRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 32;
    static constexpr Clock::Duration kCopiedDuration = std::chrono::milliseconds(1200);

    // `now` is the reference for the age text: one reading for the whole list.
    RecentCommandRow(const CommandRecord& record, Clock::WallTimePoint now, std::function<void()> onCopy,
                     std::function<void()> onDelete, QWidget* parent = nullptr);
    ~RecentCommandRow() override;

    // The symbol name and the colour of a category; anything outside the
    // table, "Shell" and a differently cased name included, is a terminal.
    static SymbolIcon categoryIcon(const std::string& category);
    static QColor categoryColor(const std::string& category);

    // Copies the command and shows the check mark. Each copy ends its own
    // confirmation 1.2 s later; a later copy does not extend an earlier one.
    void performCopy();

    bool isHovered() const { return m_isHovered; }
    bool isCopied() const { return m_isCopied; }
    QWidget* entry() const { return m_entry; }
    TileSymbolButton* copyButton() const { return m_copy; }
    TileSymbolButton* deleteButton() const { return m_delete; }
    QString commandText() const;
    QString paneText() const;
    QString timeText() const;
    SymbolIconView* categorySymbol() const { return m_symbol; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHovered(bool hovered);
    void setCopied(bool copied);

    QString m_command;
    std::function<void()> m_onCopy;
    std::function<void()> m_onDelete;
    QWidget* m_entry = nullptr;
    SymbolIconView* m_symbol = nullptr;
    ElidedLabel* m_commandLabel = nullptr;
    ElidedLabel* m_paneLabel = nullptr;
    QLabel* m_timeLabel = nullptr;
    TileSymbolButton* m_copy = nullptr;
    TileSymbolButton* m_delete = nullptr;
    bool m_isHovered = false;
    bool m_isCopied = false;
    bool m_entryPressed = false;
    // One pending end per copy, never cancelled by a later one.
    std::vector<TaskHandle> m_copyEnds;
};

} // namespace vantile
