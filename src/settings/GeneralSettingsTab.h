#pragma once

#include "model/QuickActionFolder.h"
#include "model/WidgetType.h"
#include "settings/SettingsView.h"

#include <QAbstractButton>
#include <QWidget>

#include <array>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace vantile {

class AccentColorPicker;
class SettingsBackup;
class SettingsSection;
class SymbolButton;
class SymbolIconView;
class SymbolTextButton;
class TerminalSettingsSection;
class TerminalSizeEditor;
class WidgetDataStore;

// One quick-action folder in the settings: its symbol, its name on one line,
// its path cut in the middle, and the remove button.
class SettingsFolderRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kPathWidth = 120;

    SettingsFolderRow(const QuickActionFolder& folder, QWidget* parent = nullptr);

    QUuid folderID() const { return m_id; }
    QString symbolName() const;
    // The whole name (the label may show it shortened).
    QString label() const { return m_labelText; }
    QLabel* labelView() const { return m_label; }
    QLabel* pathView() const { return m_path; }
    SymbolButton* removeButton() const { return m_remove; }
    void refreshColors();

signals:
    void removeRequested(QUuid id);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elideLabel();

    QUuid m_id;
    QString m_labelText;
    SymbolIconView* m_symbol = nullptr;
    QLabel* m_label = nullptr;
    QLabel* m_path = nullptr;
    SymbolButton* m_remove = nullptr;
};

// The General tab of the settings window: headed sections in a scroll area
// (appearance, widgets, quick actions, data, reset, terminal, ring colours).
// Every control writes its store at once and follows the store: an import,
// a reset, another window or a card's close button move them, and moving a
// control from the store writes nothing back.
class GeneralSettingsTab final : public QWidget {
    Q_OBJECT
public:
    enum class Section { Appearance, Widgets, QuickActions, Data, Reset, Terminal, RingColors };
    static constexpr std::size_t kSectionCount = 7;

    GeneralSettingsTab(SettingsView& view, WidgetDataStore& widgetData, SettingsBackup& settingsBackup,
                       QWidget* parent = nullptr);

    SettingsSection* section(Section section) const { return m_sections.at(std::size_t(section)); }
    const std::array<SettingsSection*, kSectionCount>& sections() const { return m_sections; }
    QScrollArea* scrollArea() const { return m_scroll; }

    QCheckBox* widgetToggle(WidgetType widget) const;
    const std::vector<SettingsFolderRow*>& folderRows() const { return m_folderRows; }
    QWidget* folderDivider() const { return m_folderDivider; }
    QAbstractButton* addFolderButton() const;
    QPushButton* exportButton() const { return m_export; }
    QPushButton* importButton() const { return m_import; }
    QAbstractButton* resetButton() const { return m_reset; }
    AccentColorPicker* accentColorPicker() const { return m_accentColorPicker; }
    TerminalSettingsSection* terminalSection() const { return m_terminalSection; }
    TerminalSizeEditor* terminalSizeEditor() const;

    // The buttons' actions: each runs its panel (or alert) modally and shows
    // what came of it.
    void addFolder();
    void exportSettings();
    void importSettings();

private:
    void buildWidgetsSection();
    void buildQuickActionsSection();
    void buildDataSection();
    void buildResetSection();
    void syncToggles();
    void rebuildFolderRows();
    void refreshColors();
    void showOutcome(SettingsView::Toast toast, bool done, const std::optional<std::string>& error);

    SettingsView& m_view;
    WidgetDataStore& m_widgetData;
    SettingsBackup& m_settingsBackup;
    QScrollArea* m_scroll = nullptr;
    std::array<SettingsSection*, kSectionCount> m_sections{};
    std::array<QCheckBox*, 5> m_toggles{};
    QVBoxLayout* m_folderColumn = nullptr;
    std::vector<SettingsFolderRow*> m_folderRows;
    QWidget* m_folderDivider = nullptr;
    SymbolTextButton* m_addFolder = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_import = nullptr;
    QAbstractButton* m_reset = nullptr;
    AccentColorPicker* m_accentColorPicker = nullptr;
    TerminalSettingsSection* m_terminalSection = nullptr;
};

} // namespace vantile
