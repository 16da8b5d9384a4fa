/*
 * Builds one row of symbol, name and trailing arrow, and sends its input to three callbacks given
 * at construction. A click runs the first; the other two are reached through a context menu made
 * afresh for each request. Hover progress from the base class changes only the arrow's opacity.
 * Colours are pushed into the children instead of being looked up while painting, so recolor has
 * to run again after a palette change.
 */
#include "sidebars/QuickActionRowView.h"

#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "widgets/SymbolIcon.h"
#include "sidebars/SidebarColors.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>

namespace vantile {

QuickActionRowView::QuickActionRowView(const QString& icon, const QString& label, std::function<void()> action,
                                       std::function<void()> onOpenTerminal, std::function<void()> onRemove,
                                       QWidget* parent)
    : HoverRow(parent)
    , m_action(std::move(action))
    , m_onOpenTerminal(std::move(onOpenTerminal))
    , m_onRemove(std::move(onRemove))
    , m_icon(new SymbolIconView(SymbolIcon::named(icon), 11, SidebarColors::accent()))
    , m_label(new QLabel)
    , m_arrow(new SymbolIconView(SymbolIcon::named("arrow.up.forward.app"), 8, SidebarColors::textMuted()))
{
    m_icon->setFixedWidth(16);
    m_label->setFont(Fonts::system(12));
    setPlainLabelText(m_label, label);
    // Matches the initial m_arrowOpacity, so the arrow stays hidden until hover progress arrives.
    m_arrow->setOpacity(0);
    rowLayout()->addWidget(m_icon);
    rowLayout()->addWidget(m_label);
    // The stretch takes the spare width and so keeps the arrow at the row's far end.
    rowLayout()->addStretch(1);
    rowLayout()->addWidget(m_arrow);
    setToolTip(plainToolTip(helpText(label)));
    setAccessibleName(label);
    // Comes last because it writes to all three children; it also gives the label its first text
    // colour.
    recolor();
}

QString QuickActionRowView::helpText(const QString& label)
{
    // An em dash, and a non-breaking hyphen so "right-click" never breaks.
    return QStringLiteral("Open ") + label
        + QStringLiteral(" folder in the file manager \u2014 right\u2011click for Terminal Here");
}

QString QuickActionRowView::label() const
{
    return m_label->text();
}

void QuickActionRowView::recolor()
{
    m_icon->setColor(SidebarColors::accent());
    m_arrow->setColor(SidebarColors::textMuted());
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, SidebarColors::textPrimary());
    m_label->setPalette(palette);
    update();
}

void QuickActionRowView::hoverProgressChanged(double progress)
{
    m_arrowOpacity = progress;
    m_arrow->setOpacity(progress);
}

// With a null parent nothing else deletes the menu, so the caller must.
QMenu* QuickActionRowView::makeContextMenu(QWidget* parent) const
{
    auto* menu = new QMenu(parent);
    // The menu's own text colour: a menu is drawn in the application's
    // palette, which need not follow the sidebar's appearance.
    QAction* open = menu->addAction(SymbolIcon::named("terminal").icon(14, menu->palette().color(QPalette::WindowText)),
                                    QStringLiteral("Open Terminal Here"));
    menu->addSeparator();
    QAction* remove = menu->addAction(SymbolIcon::named("trash").icon(14, QColor(255, 69, 58)),
                                      QStringLiteral("Remove from Quick Actions"));
    // Copies of the callbacks, so the menu may outlive the row.
    connect(open, &QAction::triggered, menu, [callback = m_onOpenTerminal] {
        // Calling an empty std::function throws, so a row made without this callback gets a menu
        // entry that does nothing.
        if (callback)
            callback();
    });
    connect(remove, &QAction::triggered, menu, [callback = m_onRemove] {
        if (callback)
            callback();
    });
    return menu;
}

void QuickActionRowView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeContextMenu(this);
    // popup returns at once while the menu is still open, so the menu has to delete itself when it
    // closes; otherwise closed menus would pile up under the row.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    // An accepted event is not passed on to the parent widget, which might otherwise handle the
    // same right-click.
    event->accept();
}

void QuickActionRowView::clicked()
{
    if (m_action)
        m_action();
}

} // namespace vantile
