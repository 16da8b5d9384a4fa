#pragma once

#include "platform/qt/Clock.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <chrono>
#include <optional>

class QDialog;
class QStackedWidget;

namespace vantile {

class AboutTab;
class AppState;
class AppearanceStore;
class DefaultsStore;
class TerminalSizeStore;
class LegalRowButton;
class SettingsBackup;
class SettingsTabSwitch;
class SettingsToast;
class ShortcutStore;
class SymbolButton;
class TerminalSettingsStore;
class WidgetDataStore;

// The content of the settings window: a close button, the switch between
// the General, Shortcuts and About tabs, the selected tab on a page of at
// least 520 by 480 pt that grows with the window, the success toast over
// the page's top edge, the alerts of the General tab and the two legal
// sheets. Its state is the
// window's own and starts afresh with every view: the General tab, no
// toast, no alert. Each tab binds to the stores it needs; an accent or
// appearance change recolours everything in place, so the tab, a toast or
// a sheet survive it.
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    enum class Tab { General = 0, Shortcuts = 1, About = 2 };
    enum class Toast { Export, Import };

    // What the tabs read and change.
    struct Stores {
        SettingsBackup& settingsBackup;
        AppearanceStore& appearance;
        WidgetDataStore& widgetData;
        ShortcutStore& shortcuts;
        TerminalSettingsStore& terminalSettings;
        TerminalSizeStore& terminalSizes;
        // Settings a view keeps itself (Alt as Meta).
        DefaultsStore& defaults;

        static Stores of(AppState& state);
    };

    static constexpr int kWidth = 520;
    static constexpr int kContentHeight = 480;
    static constexpr auto kToastDuration = std::chrono::milliseconds(1800);

    explicit SettingsView(Stores stores, QWidget* parent = nullptr);
    ~SettingsView() override;

    const Stores& stores() const { return m_stores; }

    // The tabs
    Tab selectedTab() const { return m_selectedTab; }
    void setSelectedTab(Tab tab);
    // The page each tab builds its content in (a vertical layout, no margins).
    QWidget* tabPage(Tab tab) const { return m_pages.at(std::size_t(tab)); }
    SettingsTabSwitch* tabSwitch() const { return m_tabSwitch; }
    SymbolButton* closeButton() const { return m_close; }
    QStackedWidget* content() const { return m_content; }

    // The success toasts: the export toast wins while both are up; each
    // hides 1.8 s after its latest call.
    void showToast(Toast toast);
    bool isShowingExportSuccess() const { return m_showExportSuccess; }
    bool isShowingImportSuccess() const { return m_showImportSuccess; }
    SettingsToast* toast() const { return m_toast; }

    // The alerts, through the current alert presenter. The failure texts are
    // shown whole, as plain text; any dismissal clears them.
    void confirmResetAllSettings();
    void showImportError(const QString& message);
    void showExportError(const QString& message);
    const std::optional<QString>& importErrorMessage() const { return m_importErrorMessage; }
    const std::optional<QString>& exportErrorMessage() const { return m_exportErrorMessage; }
    bool isShowingResetConfirmation() const { return m_showResetConfirmation; }

    // The legal sheets, window-modal over the settings; one of each at most.
    void showTermsOfService();
    void showPrivacyPolicy();
    QDialog* termsSheet() const { return m_termsSheet; }
    QDialog* privacySheet() const { return m_privacySheet; }
    AboutTab* aboutTab() const { return m_aboutTab; }
    LegalRowButton* termsRow() const { return m_termsRow; }
    LegalRowButton* privacyRow() const { return m_privacyRow; }

    static QString resetTitle() { return QStringLiteral("Reset All Settings?"); }
    static QString resetMessage();

signals:
    // The close button: the host closes the window or the sheet.
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildAboutPlace();
    void syncToast();
    void placeToast();
    void refreshColors();
    void showFailure(const QString& title, std::optional<QString>& message);
    QDialog* openSheet(QPointer<QDialog>& slot, QDialog* sheet);

    Stores m_stores;
    Tab m_selectedTab = Tab::General;
    bool m_showResetConfirmation = false;
    std::optional<QString> m_importErrorMessage;
    std::optional<QString> m_exportErrorMessage;
    bool m_showExportSuccess = false;
    bool m_showImportSuccess = false;
    TaskHandle m_exportToastTask;
    TaskHandle m_importToastTask;
    QPointer<QDialog> m_termsSheet;
    QPointer<QDialog> m_privacySheet;

    SymbolButton* m_close = nullptr;
    SettingsTabSwitch* m_tabSwitch = nullptr;
    QStackedWidget* m_content = nullptr;
    std::array<QWidget*, 3> m_pages{};
    SettingsToast* m_toast = nullptr;
    LegalRowButton* m_termsRow = nullptr;
    LegalRowButton* m_privacyRow = nullptr;
    AboutTab* m_aboutTab = nullptr;
};

} // namespace vantile
