#pragma once

#include <QWidget>

#include <array>
#include <functional>

class QAbstractButton;
class QLabel;
class QScrollArea;

namespace vantile {

class AppearanceStore;
class GridDimensionPicker;
class GridPresetControls;
class LayoutRowView;
class LayoutStore;
class PresetStore;
class QuickActionsList;
class SidebarFooter;
class TotalTerminalsRow;
class SidebarSection;
class SidebarStore;
class SymbolIconView;
class VisualEffectView;
class WidgetDataStore;

// The Custom layout's card: title row with the leave button, a line of
// explanation, the rows and columns pickers and the place of the total.
class CustomGridCard : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The window's left column: the layouts (and, while Custom is current, the
// card that sizes its grid) and the quick-action folders, in two foldable
// sections over the sidebar material, and a footer. Everything it shows
// lives in the store; it keeps only what it builds. The fold of each section
// is the store's flag (which persists it), so it survives a restart.
class LeftSidebarView : public QWidget {
    Q_OBJECT
public:
    // What the sidebar reads and changes, and how its gear opens the settings.
    struct Stores {
        LayoutStore& layouts;
        SidebarStore& sidebars;
        WidgetDataStore& widgetData;
        PresetStore& presets;
        AppearanceStore& appearance;
        std::function<void()> openSettings;
    };

    explicit LeftSidebarView(Stores stores, QWidget* parent = nullptr);
    ~LeftSidebarView() override;

    static constexpr double kGridSizeResponse = 0.15;

    // what it shows, for tests and tools
    SidebarSection* layoutsSection() const { return m_layoutsSection; }
    SidebarSection* quickActionsSection() const { return m_quickActionsSection; }
    const std::array<LayoutRowView*, 5>& layoutRows() const { return m_layoutRows; }
    // Shown exactly while the Custom layout is current.
    QWidget* customBlock() const { return m_customBlock; }
    CustomGridCard* customCard() const { return m_card; }
    GridDimensionPicker* rowsPicker() const { return m_rowsPicker; }
    GridDimensionPicker* columnsPicker() const { return m_columnsPicker; }
    QAbstractButton* leaveCustomButton() const { return m_leaveButton; }
    SymbolIconView* customSymbol() const { return m_customSymbol; }
    // Places that later parts of the sidebar fill.
    QWidget* totalTerminalsPlace() const { return m_totalTerminalsPlace; }
    QWidget* presetControlsPlace() const { return m_presetControlsPlace; }
    // The saved presets and their controls, in the place above.
    GridPresetControls* presetControls() const { return m_presetControls; }
    QWidget* quickActionsContent() const { return m_quickActionsContent; }
    QWidget* footer() const { return m_footer; }
    // What fills the quick-actions place, the footer and the total's place.
    QuickActionsList* quickActionsList() const { return m_quickActionsList; }
    SidebarFooter* footerContent() const { return m_footerContent; }
    TotalTerminalsRow* totalTerminalsRow() const { return m_totalTerminalsRow; }
    QScrollArea* scrollArea() const { return m_scroll; }
    VisualEffectView* material() const { return m_material; }
    // Reduce transparency: the material gives way to the opaque window colour.
    bool usesOpaqueBackground() const;
    QColor opaqueBackgroundColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildLayoutsContent();
    QWidget* buildCustomBlock();
    void fillFooterAndTotal();
    void showLayout();
    void showGridSize();
    void showFolds();
    void showWidth();
    void showMaterial();
    void recolor();

    LayoutStore& m_layouts;
    SidebarStore& m_sidebars;
    WidgetDataStore& m_widgetData;
    PresetStore& m_presets;
    AppearanceStore& m_appearance;
    std::function<void()> m_openSettings;
    VisualEffectView* m_material = nullptr;
    QScrollArea* m_scroll = nullptr;
    SidebarSection* m_layoutsSection = nullptr;
    SidebarSection* m_quickActionsSection = nullptr;
    std::array<LayoutRowView*, 5> m_layoutRows{};
    QWidget* m_customBlock = nullptr;
    CustomGridCard* m_card = nullptr;
    SymbolIconView* m_customSymbol = nullptr;
    QLabel* m_customTitle = nullptr;
    QLabel* m_customNote = nullptr;
    QAbstractButton* m_leaveButton = nullptr;
    GridDimensionPicker* m_rowsPicker = nullptr;
    GridDimensionPicker* m_columnsPicker = nullptr;
    QWidget* m_totalTerminalsPlace = nullptr;
    QWidget* m_presetControlsPlace = nullptr;
    GridPresetControls* m_presetControls = nullptr;
    QWidget* m_quickActionsContent = nullptr;
    QWidget* m_footer = nullptr;
    QuickActionsList* m_quickActionsList = nullptr;
    SidebarFooter* m_footerContent = nullptr;
    TotalTerminalsRow* m_totalTerminalsRow = nullptr;
};

} // namespace vantile
