#pragma once

#include "sidebars/SymbolTextButton.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QVBoxLayout;

namespace vantile {

class LayoutStore;
class WidgetDataStore;
class QuickActionRowView;
class SymbolIcon;

// Shows a favourite folder in the file manager. Only a path that resolves
// (links followed) to an existing directory is handed on, as a file URL of
// the resolved directory: a stored path may come from an edited or imported
// settings file, and giving the desktop a file instead of a folder would run
// or open that file. Anything else beeps and opens nothing. True when the
// folder was handed to the workspace and it accepted.
bool openQuickActionFolder(const QString& path);

// Asks for one existing folder and adds it to the store's list under its
// own name; a cancelled panel changes nothing.
void promptAddQuickActionFolder(WidgetDataStore& widgetData);

// The QUICK ACTIONS section's content: one row per folder of the store, in
// its order, then the add row. Rows follow every change of the list.
class QuickActionsList : public QWidget {
    Q_OBJECT
public:
    QuickActionsList(WidgetDataStore& widgetData, LayoutStore& layouts, QWidget* parent = nullptr);

    const std::vector<QuickActionRowView*>& rows() const { return m_rows; }
    QAbstractButton* addButton() const { return m_addButton; }
    void recolor();

private:
    void rebuildRows();

    WidgetDataStore& m_widgetData;
    LayoutStore& m_layouts;
    QVBoxLayout* m_column;
    std::vector<QuickActionRowView*> m_rows;
    SymbolTextButton* m_addButton;
};

} // namespace vantile
