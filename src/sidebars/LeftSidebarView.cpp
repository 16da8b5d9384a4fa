/*
 * Builds the left sidebar and keeps it in step with the stores. Control runs in a loop: a click or
 * picker changes a store, the store's signal calls one of the show methods, and that method copies
 * the store's value into the widgets. The click handlers therefore never update the widgets
 * directly. The constructor builds all the widgets first, then connects the signals, and then
 * calls the show methods and recolor once for the starting state, since those use the widget
 * pointers without testing them.
 */
#include "sidebars/LeftSidebarView.h"

#include "model/AppearanceStore.h"
#include "model/LayoutStore.h"
#include "model/PresetStore.h"
#include "model/SidebarStore.h"
#include "model/WidgetDataStore.h"
#include "platform/AccessibilityEnvironment.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "widgets/SymbolIcon.h"
#include "widgets/VisualEffectView.h"
#include "widgets/WidgetColors.h"
#include "sidebars/GridDimensionPicker.h"
#include "sidebars/GridPresetRows.h"
#include "sidebars/GridPreviewPopover.h"
#include "sidebars/LayoutRowView.h"
#include "sidebars/QuickActionsList.h"
#include "sidebars/SidebarColors.h"
#include "sidebars/SidebarFooter.h"
#include "sidebars/SidebarSection.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace vantile {

namespace {

// A symbol that is a button: the leave-Custom cross.
class SymbolButton : public QAbstractButton {
public:
    SymbolButton(const SymbolIcon& symbol, double points, QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , m_symbol(symbol)
        , m_points(points)
    {
        // Clicking the button leaves the keyboard focus where it was.
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(18, 18);
        usePointingHandCursor(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Centres the symbol in the button: 11 points in a width of 18 leaves (18 - 11) / 2 = 3.5
        // on each side.
        const QRectF box((width() - m_points) / 2.0, (height() - m_points) / 2.0, m_points, m_points);
        m_symbol.paint(painter, box, SidebarColors::textSecondary(), FontWeight::Semibold);
    }

private:
    SymbolIcon m_symbol;
    double m_points;
};

// Makes a named container whose layout has no margins or spacing, so a widget added later fills it
// edge to edge. It has no parent yet; the caller must add it to a layout, which then gives it one.
QWidget* emptyPlace(const QString& name)
{
    auto* place = new QWidget;
    place->setObjectName(name);
    auto* layout = new QVBoxLayout(place);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return place;
}

} // namespace

void CustomGridCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen 1 wide is centred on its path, so the half-point inset keeps the whole outline inside
    // the widget. At a width of 200 the path runs from 0.5 to 199.5 and the stroke covers 0 to
    // 200.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    painter.fillPath(path, SidebarColors::withOpacity(SidebarColors::cardBackground(), 0.6));
    painter.setPen(QPen(SidebarColors::border(), 1));
    painter.drawPath(path);
}

LeftSidebarView::LeftSidebarView(Stores stores, QWidget* parent)
    : QWidget(parent)
    , m_layouts(stores.layouts)
    , m_sidebars(stores.sidebars)
    , m_widgetData(stores.widgetData)
    , m_presets(stores.presets)
    , m_appearance(stores.appearance)
    , m_openSettings(std::move(stores.openSettings))
{
    setAccessibleName(QStringLiteral("Sidebar"));
    // A child that is in no layout: resizeEvent gives it its size and keeps it behind the other
    // children.
    m_material = new VisualEffectView(Material::Sidebar, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // A scroll area of section widgets: the list scrolls, the footer stays.
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);

    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    auto* sections = new QVBoxLayout(list);
    sections->setContentsMargins(8, 8, 8, 8);
    sections->setSpacing(6);

    // The click only flips the store's flag. The section folds when isLayoutsCollapsedChanged
    // comes back and showFolds runs, so a flag changed from elsewhere takes the same path.
    // buildLayoutsContent also creates the custom block, with the pickers and places used further
    // down.
    m_layoutsSection = new SidebarSection(QStringLiteral("LAYOUTS"), SymbolIcon::named("square.grid.3x3"),
                                          buildLayoutsContent(), !m_sidebars.isLayoutsCollapsed(), [this] {
                                              m_sidebars.setIsLayoutsCollapsed(!m_sidebars.isLayoutsCollapsed());
                                          });
    m_quickActionsContent = emptyPlace(QStringLiteral("quickActionsContent"));
    m_quickActionsList = new QuickActionsList(m_widgetData, m_layouts);
    m_quickActionsContent->layout()->addWidget(m_quickActionsList);
    m_quickActionsSection = new SidebarSection(
        QStringLiteral("QUICK ACTIONS"), SymbolIcon::named("bolt.circle"), m_quickActionsContent,
        !m_sidebars.isQuickActionsCollapsed(),
        [this] { m_sidebars.setIsQuickActionsCollapsed(!m_sidebars.isQuickActionsCollapsed()); });
    sections->addWidget(m_layoutsSection);
    sections->addWidget(m_quickActionsSection);
    // Takes up the spare height, so folded sections stay at the top instead of spreading out.
    sections->addStretch(1);
    m_scroll->setWidget(list);
    // setWidget turns the fill on; the material must show through.
    list->setAutoFillBackground(false);
    // Stretch factor 1 gives the list all the height the footer does not need.
    column->addWidget(m_scroll, 1);

    m_footer = emptyPlace(QStringLiteral("footer"));
    column->addWidget(m_footer);

    // Passing this as the context object makes Qt drop each connection when the sidebar is
    // destroyed, so the lambdas cannot run on a dead view even if the stores outlive it.
    connect(&m_layouts, &LayoutStore::currentLayoutChanged, this, [this] { showLayout(); });
    connect(&m_layouts, &LayoutStore::customGridRowsChanged, this, [this] { showGridSize(); });
    connect(&m_layouts, &LayoutStore::customGridColumnsChanged, this, [this] { showGridSize(); });
    connect(&m_sidebars, &SidebarStore::isLayoutsCollapsedChanged, this, [this] { showFolds(); });
    connect(&m_sidebars, &SidebarStore::isQuickActionsCollapsedChanged, this, [this] { showFolds(); });
    connect(&m_sidebars, &SidebarStore::leftSidebarWidthChanged, this, [this] { showWidth(); });
    connect(&m_appearance, &AppearanceStore::accentPresetChanged, this, [this] { recolor(); });
    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this,
            [this](AppearanceNotifier::Changes what) {
                // The changes are flags and may arrive together, so both tests run; this is not an
                // either-or choice.
                if (what & AppearanceNotifier::Change::Accessibility)
                    showMaterial();
                if (what & (AppearanceNotifier::Change::Appearance | AppearanceNotifier::Change::AccentPreset))
                    recolor();
            });

    // Must come before recolor, which uses the footer and the total row created here. showFolds is
    // not needed in this list, because both sections received their fold state when they were
    // constructed.
    fillFooterAndTotal();
    showLayout();
    showGridSize();
    showWidth();
    showMaterial();
    recolor();
}

LeftSidebarView::~LeftSidebarView() = default;

QWidget* LeftSidebarView::buildLayoutsContent()
{
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 2, 0, 2);
    rows->setSpacing(1);
    // Rows are stored by position in kAllLayoutTypes. m_layoutRows has five slots, so the list of
    // types must not grow past five without enlarging the array; showLayout and recolor also need
    // every slot filled.
    for (std::size_t i = 0; i < kAllLayoutTypes.size(); ++i) {
        const LayoutType layout = kAllLayoutTypes[i];
        // Selecting the current layout again is the store's to decide.
        m_layoutRows[i] = new LayoutRowView(layout, layout == m_layouts.currentLayout(),
                                            [this, layout] { m_layouts.selectLayout(layout, false); });
        rows->addWidget(m_layoutRows[i]);
    }
    // Built whatever the current layout is; showLayout then shows or hides it. That way the
    // pickers exist and follow the store even while another layout is current.
    m_customBlock = buildCustomBlock();
    rows->addWidget(m_customBlock);
    return content;
}

QWidget* LeftSidebarView::buildCustomBlock()
{
    auto* block = new QWidget;
    auto* stack = new QVBoxLayout(block);
    // The margins come to 12 above the card and 10 below the preset controls.
    stack->setContentsMargins(0, 4 + 2 + 6, 0, 4 + 6);
    stack->setSpacing(8);

    m_card = new CustomGridCard;
    auto* card = new QVBoxLayout(m_card);
    card->setContentsMargins(10, 10, 10, 10);
    card->setSpacing(10);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    m_customSymbol = new SymbolIconView(SymbolIcon::named("square.grid.2x2"), 15, SidebarColors::accent(),
                                        FontWeight::Medium);
    m_customTitle = new QLabel;
    m_customTitle->setFont(Fonts::system(13, FontWeight::Semibold));
    setPlainLabelText(m_customTitle, QStringLiteral("Custom"));
    auto* leave = new SymbolButton(SymbolIcon::named("xmark"), 11);
    leave->setToolTip(plainToolTip(QStringLiteral("Leave the Custom layout")));
    leave->setAccessibleName(QStringLiteral("Leave the Custom layout"));
    // Leaving Custom is an ordinary selection of the layout the store remembers. The card
    // disappears when currentLayoutChanged reaches showLayout.
    connect(leave, &QAbstractButton::clicked, this,
            [this] { m_layouts.selectLayout(m_layouts.lastNonCustomLayout(), false); });
    m_leaveButton = leave;
    titleRow->addWidget(m_customSymbol);
    titleRow->addWidget(m_customTitle);
    titleRow->addStretch(1);
    titleRow->addSpacing(4);
    titleRow->addWidget(leave);
    card->addLayout(titleRow);

    m_customNote = new QLabel;
    m_customNote->setFont(Fonts::system(11));
    m_customNote->setWordWrap(true);
    setPlainLabelText(m_customNote, QStringLiteral("Create your own terminal layout"));
    card->addWidget(m_customNote);

    // Each picker changes one side and passes the other as the store holds it at that moment, not
    // as it was when the picker was built. In a grid of 2 rows and 3 columns, choosing 4 rows
    // requests 4 by 3. Both pickers run from 1 to kMaxGridSide.
    m_rowsPicker = new GridDimensionPicker(
        QStringLiteral("Rows"), m_layouts.customGridRows(), 1, LayoutStore::kMaxGridSide,
        [this](int rows) { m_layouts.requestCustomGridSize(rows, m_layouts.customGridColumns()); });
    m_columnsPicker = new GridDimensionPicker(
        QStringLiteral("Columns"), m_layouts.customGridColumns(), 1, LayoutStore::kMaxGridSide,
        [this](int columns) { m_layouts.requestCustomGridSize(m_layouts.customGridRows(), columns); });
    card->addWidget(m_rowsPicker);
    card->addWidget(m_columnsPicker);
    m_totalTerminalsPlace = emptyPlace(QStringLiteral("totalTerminals"));
    card->addWidget(m_totalTerminalsPlace);
    stack->addWidget(m_card);

    m_presetControlsPlace = emptyPlace(QStringLiteral("presetControls"));
    m_presetControls = new GridPresetControls(m_presets, m_layouts);
    m_presetControlsPlace->layout()->addWidget(m_presetControls);
    stack->addWidget(m_presetControlsPlace);
    return block;
}

// Needs m_footer from the constructor and m_totalTerminalsPlace from buildCustomBlock, so it can
// only run once both exist.
void LeftSidebarView::fillFooterAndTotal()
{
    m_footerContent = new SidebarFooter(m_openSettings);
    m_footer->layout()->addWidget(m_footerContent);
    m_totalTerminalsRow = new TotalTerminalsRow(m_layouts);
    m_totalTerminalsPlace->layout()->addWidget(m_totalTerminalsRow);
}

// Compares every row with the current layout, so the old selection is cleared in the same pass
// that marks the new one. Rows whose state does not change return early from setSelected.
void LeftSidebarView::showLayout()
{
    const LayoutType current = m_layouts.currentLayout();
    for (LayoutRowView* row : m_layoutRows)
        row->setSelected(row->layout() == current);
    m_customBlock->setVisible(current == LayoutType::custom);
}

// Serves both the rows and the columns signal by setting both pickers again from the store.
void LeftSidebarView::showGridSize()
{
    m_rowsPicker->setValue(m_layouts.customGridRows());
    m_columnsPicker->setValue(m_layouts.customGridColumns());
}

void LeftSidebarView::showFolds()
{
    m_layoutsSection->setExpanded(!m_sidebars.isLayoutsCollapsed());
    m_quickActionsSection->setExpanded(!m_sidebars.isQuickActionsCollapsed());
}

void LeftSidebarView::showWidth()
{
    // The store's width is rounded to whole pixels, halves away from zero: 240.5 becomes 241. A
    // fixed width stops the surrounding layout from stretching or squeezing the sidebar.
    setFixedWidth(int(std::lround(m_sidebars.leftSidebarWidth())));
}

bool LeftSidebarView::usesOpaqueBackground() const
{
    return AccessibilityEnvironment::shared().reduceTransparency();
}

QColor LeftSidebarView::opaqueBackgroundColor() const
{
    // The palette's window colour may carry transparency; full alpha keeps what lies behind from
    // showing through.
    QColor color = palette().color(QPalette::Window);
    color.setAlpha(255);
    return color;
}

// Hiding the material is only half of the switch: paintEvent tests the same setting to decide
// whether to fill the background, so a repaint has to follow.
void LeftSidebarView::showMaterial()
{
    m_material->setVisible(!usesOpaqueBackground());
    update();
}

// Passes new colours to the widgets that store them. The card and the leave button read
// SidebarColors while painting, so a repaint is enough for them. A new child that keeps its own
// colours must be added here, or it will hold the old ones after an accent or appearance change.
void LeftSidebarView::recolor()
{
    m_customSymbol->setColor(SidebarColors::accent());
    setTextColor(m_customTitle, SidebarColors::textPrimary());
    setTextColor(m_customNote, SidebarColors::textMuted());
    for (LayoutRowView* row : m_layoutRows)
        row->recolor();
    m_rowsPicker->recolor();
    m_columnsPicker->recolor();
    m_layoutsSection->recolor();
    m_quickActionsSection->recolor();
    m_quickActionsList->recolor();
    m_footerContent->recolor();
    m_totalTerminalsRow->recolor();
    m_leaveButton->update();
    m_card->update();
    m_presetControls->recolor();
}

// Paints the background only when transparency is reduced; otherwise the material child supplies
// it.
void LeftSidebarView::paintEvent(QPaintEvent*)
{
    if (!usesOpaqueBackground())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), opaqueBackgroundColor());
}

void LeftSidebarView::resizeEvent(QResizeEvent* event)
{
    m_material->setGeometry(rect());
    // Siblings stack in order of creation unless moved; lowering the material keeps it beneath the
    // scroll area and the footer.
    m_material->lower();
    QWidget::resizeEvent(event);
}

} // namespace vantile
