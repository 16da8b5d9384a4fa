/*
 * Fills a hover row with a layout's symbol and name. The selection is set from outside through
 * setSelected; a click only calls the stored callback and leaves the row's own state alone.
 * Colours are copied into the child widgets, so recolor has to run after a change of selection or
 * palette.
 */
#include "sidebars/LayoutRowView.h"

#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "widgets/SymbolIcon.h"
#include "sidebars/SidebarColors.h"

#include <QHBoxLayout>
#include <QLabel>

namespace vantile {

namespace {

SymbolIcon layoutSymbol(LayoutType layout)
{
    return SymbolIcon::named(layoutSymbolName(layout));
}

} // namespace

QString LayoutRowView::symbolName(LayoutType layout)
{
    return layoutSymbol(layout).name();
}

LayoutRowView::LayoutRowView(LayoutType layout, bool isSelected, std::function<void()> onSelect, QWidget* parent)
    : HoverRow(parent)
    , m_layout(layout)
    , m_isSelected(isSelected)
    , m_onSelect(std::move(onSelect))
    , m_symbol(new SymbolIconView(layoutSymbol(layout), 12, SidebarColors::textSecondary()))
    , m_label(new QLabel)
{
    // The length is passed along, so the conversion does not rely on a terminating null.
    const QString name = QString::fromUtf8(toString(layout).data(), qsizetype(toString(layout).size()));
    m_symbol->setFixedWidth(16);
    m_label->setFont(Fonts::system(12));
    setPlainLabelText(m_label, name);
    rowLayout()->addWidget(m_symbol);
    rowLayout()->addWidget(m_label);
    rowLayout()->addStretch(1);
    setToolTip(plainToolTip(name + QStringLiteral(" layout")));
    setAccessibleName(name);
    // The symbol was built in the secondary colour; this gives a row that starts out selected its
    // accent.
    recolor();
}

void LayoutRowView::setSelected(bool selected)
{
    if (selected == m_isSelected)
        return;
    m_isSelected = selected;
    recolor();
}

void LayoutRowView::recolor()
{
    m_symbol->setColor(m_isSelected ? SidebarColors::accent() : SidebarColors::textSecondary());
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, SidebarColors::textPrimary());
    m_label->setPalette(palette);
    update();
}

QColor LayoutRowView::symbolColor() const
{
    return m_symbol->color();
}
QColor LayoutRowView::textColor() const
{
    return m_label->palette().color(QPalette::WindowText);
}
QString LayoutRowView::text() const
{
    return m_label->text();
}

void LayoutRowView::clicked()
{
    // An empty std::function throws when called, hence the test.
    if (m_onSelect)
        m_onSelect();
}

} // namespace vantile
