#pragma once

#include "model/GridPreset.h"
#include "platform/qt/Clock.h"
#include "sidebars/SymbolTextButton.h"
#include "widgets/SymbolIcon.h"

#include <QAbstractButton>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDrag;
class QGraphicsOpacityEffect;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QVBoxLayout;

namespace vantile {

class LayoutStore;
class PresetStore;
class GridPresetControls;

// rows × columns that never overflows: the product, or the nearest end of
// the 64-bit range when it does not fit.
std::int64_t saturatingProduct(std::int64_t a, std::int64_t b);
// "3×4 — 12 terminals": the size line under a preset's name.
QString presetSizeLine(const GridPreset& preset);
// The two warnings' messages; names are quoted as typed.
QString presetLimitMessage(const std::optional<GridPreset>& preset);
QString importLimitMessage(int count);

// One saved preset: its symbol, its name (or the rename field), the size
// line and a delete button. A click applies it once no second click follows
// within the double-click interval; a double click renames it in place; a
// drag from it carries its id as plain text.
class PresetRowView final : public QWidget {
    Q_OBJECT
public:
    PresetRowView(GridPresetControls& controls, const GridPreset& preset, bool renaming, QWidget* parent = nullptr);

    const GridPreset& preset() const { return m_preset; }
    bool isRenaming() const { return m_renameField != nullptr; }
    QLineEdit* renameField() const { return m_renameField; }
    QLabel* nameLabel() const { return m_name; }
    // Shown cut to the row's width: the whole line is sizeText().
    QLabel* sizeLabel() const { return m_size; }
    QString sizeText() const { return presetSizeLine(m_preset); }
    QAbstractButton* deleteButton() const { return m_delete; }
    // Half opacity while this row is the one being dragged.
    void setDragMarked(bool marked);
    bool isDragMarked() const { return m_dragMarked; }
    double rowOpacity() const { return m_dragMarked ? 0.5 : 1.0; }
    // The context menu as shown; the caller owns it.
    QMenu* makeContextMenu(QWidget* parent) const;
    void recolor();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showName();

    GridPresetControls& m_controls;
    GridPreset m_preset;
    SymbolIconView* m_icon = nullptr;
    QLabel* m_name = nullptr;
    QLineEdit* m_renameField = nullptr;
    QLabel* m_size = nullptr;
    QAbstractButton* m_delete = nullptr;
    QGraphicsOpacityEffect* m_opacity = nullptr;
    bool m_dragMarked = false;
    bool m_pressed = false;
    QPoint m_pressPos;
};

// The presets part of the Custom block: the name field and its toggle, the
// list of saved presets, and the export and import controls. The list is
// the store's; this keeps only the transient state of the controls (the
// field, the rename in progress, the dragged row).
class GridPresetControls final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxGridSide = 8;

    GridPresetControls(PresetStore& presets, LayoutStore& layouts, QWidget* parent = nullptr);
    ~GridPresetControls() override;

    // Runs a drag to its end and returns how it ended. The real one is
    // QDrag::exec; tests put in their own to play the drop or the cancel.
    using DragRunner = std::function<Qt::DropAction(QDrag*)>;
    static void setDragRunner(DragRunner runner); // empty: QDrag::exec

    // what it shows, for tests, tools and the sidebar
    QWidget* saveField() const { return m_saveField; }
    QLineEdit* nameField() const { return m_nameField; }
    QAbstractButton* saveButton() const { return m_saveButton; }
    SymbolTextButton* toggleButton() const { return m_toggle; }
    QWidget* list() const { return m_list; }
    QWidget* divider() const { return m_divider; }
    const std::vector<PresetRowView*>& rows() const { return m_rows; }
    PresetRowView* row(const QUuid& id) const;
    QAbstractButton* exportButton() const { return m_exportButton; }
    QAbstractButton* importButton() const { return m_importButton; }
    QAbstractButton* importPresetsButton() const { return m_importPresetsButton; }
    std::optional<QUuid> renamingPresetID() const { return m_renamingID; }
    std::optional<QUuid> draggedPresetID() const { return m_draggedID; }

    // what the rows and buttons do
    void toggleSaveField();
    void saveCurrentPreset();
    void startRename(const QUuid& id);
    void commitRename(const QUuid& id);
    void cancelRename();
    void applyPresetSafely(const GridPreset& preset);
    void applyPresetWithID(const QUuid& id);
    // The rename field's text, kept while the row is rebuilt.
    const QString& renameText() const { return m_renameText; }
    void setRenameText(const QString& text);
    // The save panel, then an "Export Failed" alert naming what went wrong.
    void exportPresets();
    void importPresetsWithValidation();
    void deletePreset(const QUuid& id);
    // A row clicked once: applied when no double click follows.
    void rowClicked(const QUuid& id);
    void rowDoubleClicked(const QUuid& id);
    // The drag from a row, run to its end; the mark is cleared however it
    // ends (a drop anywhere, a cancel).
    void startDrag(PresetRowView* row);
    // A drop onto the row of `target`. Taken only when it comes from this
    // list (`source` is in it) and its text is the dragged preset's id.
    bool handleDrop(const QUuid& target, const QMimeData& mime, const QObject* source);
    // A drop on the list outside any row: refused, and the mark cleared.
    bool handleDropOutsideRows();
    bool isFromThisList(const QObject* source) const;

    void recolor();

private:
    class ListView;

    void showPresets();
    void showSaveField();
    void setDragged(std::optional<QUuid> id);
    std::optional<GridPreset> presetWithID(const QUuid& id) const;

    PresetStore& m_presets;
    LayoutStore& m_layouts;
    QWidget* m_saveField = nullptr;
    QLineEdit* m_nameField = nullptr;
    QAbstractButton* m_saveButton = nullptr;
    SymbolTextButton* m_toggle = nullptr;
    QWidget* m_divider = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    std::vector<PresetRowView*> m_rows;
    QWidget* m_exchangeRow = nullptr;
    SymbolTextButton* m_exportButton = nullptr;
    QLabel* m_bar = nullptr;
    SymbolTextButton* m_importButton = nullptr;
    SymbolTextButton* m_importPresetsButton = nullptr;

    bool m_showSaveField = false;
    std::optional<QUuid> m_renamingID;
    QString m_renameText;
    std::optional<QUuid> m_draggedID;
    bool m_dragRunning = false;
    bool m_rowsStale = false;
    TaskHandle m_pendingApply;
};

} // namespace vantile
