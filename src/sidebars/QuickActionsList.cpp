/*
 * Keeps a column of folder rows in step with the store, above a button that adds a folder. Changes
 * run one way: the button and the rows' menus alter the store, and its change signal makes
 * rebuildRows replace all the rows. Nothing here edits a row in place. Opening a folder leaves the
 * list alone and goes through a check of the path first.
 */
#include "sidebars/QuickActionsList.h"

#include "model/LayoutStore.h"
#include "model/WidgetDataStore.h"
#include "platform/qt/FilePanelPresenter.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "platform/qt/SystemBeep.h"
#include "platform/qt/Workspace.h"
#include "sidebars/QuickActionRowView.h"
#include "sidebars/SidebarColors.h"
#include "widgets/SymbolIcon.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace vantile {

namespace {

} // namespace

bool openQuickActionFolder(const QString& path)
{
    // Relative paths would resolve against wherever the program was started.
    const QFileInfo stored(path);
    // canonicalFilePath follows links and gives an empty string for a path that does not exist, so
    // the test below catches empty, relative and missing paths together.
    const QString resolved = path.isEmpty() || stored.isRelative() ? QString() : stored.canonicalFilePath();
    // The resolved target is what gets tested: a link that leads to a text file is refused here
    // even though the link itself may look like a folder.
    if (resolved.isEmpty() || !QFileInfo(resolved).isDir()) {
        SystemBeep::beep();
        return false;
    }
    if (!Workspace::current().openFolder(resolved)) {
        SystemBeep::beep();
        return false;
    }
    return true;
}

void promptAddQuickActionFolder(WidgetDataStore& widgetData)
{
    const std::optional<QString> chosen = FilePanelPresenter::current().chooseFolder(
        QStringLiteral("Add Folder to Quick Actions"),
        QStringLiteral("Choose a folder to add to the Quick Actions sidebar."));
    if (!chosen || chosen->isEmpty())
        return;
    // cleanPath drops a trailing slash. Without that, fileName of "/home/me/Work/" would be empty,
    // as it returns what follows the last slash; cleaned, it gives "Work".
    const QString path = QDir::cleanPath(*chosen);
    widgetData.addQuickActionFolder(QFileInfo(path).fileName().toStdString(), path.toStdString());
}

QuickActionsList::QuickActionsList(WidgetDataStore& widgetData, LayoutStore& layouts, QWidget* parent)
    : QWidget(parent)
    , m_widgetData(widgetData)
    , m_layouts(layouts)
    , m_column(new QVBoxLayout(this))
    , m_addButton(new SymbolTextButton(SymbolIcon::named("plus"), QStringLiteral("Add Folder\u2026"), 11))
{
    setObjectName(QStringLiteral("quickActionsList"));
    m_column->setContentsMargins(0, 2, 0, 2);
    m_column->setSpacing(1);
    m_addButton->setSymbolWeight(FontWeight::Semibold);
    m_addButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* addRow = new QHBoxLayout;
    addRow->setContentsMargins(4, 2, 0, 2);
    addRow->setSpacing(8);
    addRow->addWidget(m_addButton);
    addRow->addStretch(1);
    m_column->addLayout(addRow);
    // No row is added here; it appears when the store reports the changed list.
    connect(m_addButton, &QAbstractButton::clicked, this, [this] { promptAddQuickActionFolder(m_widgetData); });

    connect(&m_widgetData, &WidgetDataStore::quickActionFoldersChanged, this, [this] { rebuildRows(); });
    // The signal tells only of later changes, so folders already in the store need this first
    // fill.
    rebuildRows();
}

void QuickActionsList::rebuildRows()
{
    // The old rows go later: a removal arrives from a row's own context menu,
    // which is still on the stack.
    for (QuickActionRowView* row : m_rows) {
        // Taken out of the layout and hidden now, so that the old rows take no room beside the new
        // ones while they wait for deletion.
        m_column->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    // The callbacks capture the stores and copies of the folder's values, not this list or a
    // position in it, so they stay correct after the list changes. Both stores must outlive the
    // rows.
    WidgetDataStore* widgetData = &m_widgetData;
    LayoutStore* layouts = &m_layouts;
    int position = 0;
    for (const QuickActionFolder& folder : widgetData->quickActionFolders()) {
        const QString label = QString::fromStdString(folder.label);
        const QString path = QString::fromStdString(folder.path);
        const QUuid id = folder.id;
        auto* row = new QuickActionRowView(
            QString::fromStdString(folder.iconName()), label, [path] { openQuickActionFolder(path); },
            [layouts, path, label] { layouts->openTerminalHere(path.toStdString(), label.toStdString()); },
            [widgetData, id] { widgetData->removeQuickActionFolder(id); });
        // Counting from 0 keeps the add row last: with two folders the rows go in at 0 and 1, and
        // the add row moves to 2.
        m_column->insertWidget(position++, row);
        // A layout shows a new child of a shown parent only later.
        row->show();
        m_rows.push_back(row);
    }
}

// Rows colour themselves when they are made, so existing rows need this only after a palette
// change.
void QuickActionsList::recolor()
{
    for (QuickActionRowView* row : m_rows)
        row->recolor();
    m_addButton->setColor(SidebarColors::textSecondary());
}

} // namespace vantile
