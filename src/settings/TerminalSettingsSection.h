#pragma once

#include <QString>
#include <QWidget>

#include "platform/qt/DefaultsStore.h"

#include <array>
#include <memory>

class QComboBox;
class QLabel;
class QSlider;
class QVBoxLayout;

namespace vantile {

class ColorWell;
class TerminalSizeStore;
class OptionAsMetaToggle;
class SymbolButton;
class TerminalSettingsStore;
class TerminalSizeEditor;

// The Terminal section of the General tab: the font every pane draws with
// and its size (with a live preview), the default text and background
// colours, the terminal size of each layout, and Alt as Meta. Every control
// writes its store at once, so the panes follow while the window is open;
// every control follows its store (an import, a reset, another window) and
// is moved under a signal blocker, so opening the settings writes nothing.
class TerminalSettingsSection final : public QWidget {
    Q_OBJECT
public:
    // The names offered first, ahead of the monospaced families installed.
    static constexpr std::array<const char*, 5> kFontNames{"SF Mono", "Menlo", "Monaco", "Courier New", "Andale Mono"};
    // The item role holding the family a listed name is drawn with here.
    static constexpr int kDrawnFamilyRole = Qt::UserRole + 1;

    TerminalSettingsSection(TerminalSettingsStore& terminalSettings, TerminalSizeStore& terminalSizes,
                            DefaultsStore& defaults, QWidget* parent = nullptr);

    // The family the panes draw a font name with on this machine.
    static QString drawnFamily(const QString& name);

    QComboBox* fontPicker() const { return m_fontPicker; }
    QLabel* fontNameChip() const { return m_fontNameChip; }
    QLabel* fontSizeValue() const { return m_fontSizeValue; }
    QSlider* fontSizeSlider() const { return m_fontSizeSlider; }
    QLabel* previewPrompt() const { return m_previewPrompt; }
    QLabel* previewCommand() const { return m_previewCommand; }
    ColorWell* textColorWell() const { return m_textColorWell; }
    ColorWell* backgroundColorWell() const { return m_backgroundWell; }
    SymbolButton* backgroundResetButton() const { return m_backgroundReset; }
    OptionAsMetaToggle* optionAsMetaToggle() const { return m_optionAsMeta; }
    // The columns and rows of each layout, the column's last items.
    TerminalSizeEditor* sizeEditor() const { return m_sizeEditor; }
    // The section's first row: everything above the Alt toggle.
    QVBoxLayout* column() const { return m_column; }

private:
    void buildFontRows();
    void buildColorRows();
    void fillFontPicker();
    void syncFontName();
    void syncFontSize();
    void syncBackground();
    void refreshColors();
    void holdWrites(bool hold);

    TerminalSettingsStore& m_terminalSettings;
    DefaultsStore& m_defaults;
    TerminalSizeStore& m_terminalSizes;
    // While a control is dragged: every step reaches the store and the panes
    // at once, the settings file once at the end.
    std::unique_ptr<DefaultsStore::WriteHold> m_dragHold;
    QVBoxLayout* m_column = nullptr;
    QComboBox* m_fontPicker = nullptr;
    TerminalSizeEditor* m_sizeEditor = nullptr;
    QLabel* m_fontNameChip = nullptr;
    QLabel* m_fontSizeValue = nullptr;
    QLabel* m_fontSizeUnit = nullptr;
    QSlider* m_fontSizeSlider = nullptr;
    QList<QWidget*> m_sliderEnds;
    QWidget* m_previewDot = nullptr;
    QLabel* m_previewCaption = nullptr;
    QLabel* m_previewPrompt = nullptr;
    QLabel* m_previewCommand = nullptr;
    ColorWell* m_textColorWell = nullptr;
    ColorWell* m_backgroundWell = nullptr;
    SymbolButton* m_backgroundReset = nullptr;
    OptionAsMetaToggle* m_optionAsMeta = nullptr;
};

} // namespace vantile
