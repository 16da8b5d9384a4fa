#pragma once

#include "model/ShortcutConfig.h"
#include "model/ShortcutPrecedence.h"
#include "platform/qt/Clock.h"
#include "widgets/SymbolIcon.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QScrollArea;

namespace vantile {

class SettingsToast;
class ShortcutRowView;
class ShortcutStore;

// The Shortcuts tab: the fifteen rebindable actions in five tinted group
// cards, one recorder row each, a banner while actions share a combination,
// and export, import and reset of the whole set as a shortcut profile (a
// JSON file of one set). The bindings live in the store, which saves every
// change at once and tells the menus and every other view; the tab keeps
// only what it shows: the staged import, its toasts and its alerts.
class ShortcutsSettingsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr auto kToastDuration = std::chrono::milliseconds(1800);
    // A profile is a few kilobytes; anything far larger is not one.
    static constexpr qint64 kMaxProfileBytes = qint64(1) * 1024 * 1024;

    struct Item {
        const char* id; // the set's field, also the row's id
        const char* label; // as the conflict lists name it
        ShortcutBinding ShortcutConfig::*field;
    };
    struct Section {
        const char* id;
        SymbolIcon icon;
        const char* title;
        std::function<QColor()> tint;
        std::vector<Item> items;
    };
    // The five groups in display order; the Terminal Commands tint is the
    // accent at the time it is read.
    static const std::vector<Section>& sections();

    explicit ShortcutsSettingsView(ShortcutStore& store, QWidget* parent = nullptr);
    ~ShortcutsSettingsView() override;

    ShortcutRowView* row(const QString& id) const;
    std::vector<ShortcutRowView*> rows() const { return m_rows; }

    // The conflict banner: hidden while no two actions share a combination.
    QWidget* conflictBanner() const { return m_banner; }
    bool isShowingConflictBanner() const;
    QString conflictTitle() const;
    // The detail lines shown (at most two).
    QStringList conflictLines() const;

    // "⌘T runs New Tab": which command a shared combination runs.
    static QString runsText(const ShortcutPrecedence::Clash& clash);

    QAbstractButton* exportButton() const { return m_exportButton; }
    QAbstractButton* importButton() const { return m_importButton; }
    QAbstractButton* resetButton() const { return m_resetButton; }

    // Asks where, then writes `config` as compact JSON, atomically.
    void exportShortcuts(const ShortcutConfig& config);
    // Asks which file, checks it and, when it is a valid profile, stages it
    // and asks before replacing every binding.
    void importShortcuts();
    // Applies the staged profile; nothing without one.
    void applyPendingImport();
    bool hasPendingImport() const { return m_pendingImportData.has_value(); }
    void confirmReset();

    SettingsToast* toast() const { return m_toast; }
    bool isShowingExportToast() const { return m_showExportToast; }
    bool isShowingImportToast() const { return m_showImportToast; }
    const std::optional<QString>& importError() const { return m_importError; }
    const std::optional<QString>& exportError() const { return m_exportError; }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildBanner(QWidget* parent);
    QWidget* buildSection(const Section& section, QWidget* parent);
    QWidget* buildFooter(QWidget* parent);
    void bindingsChanged();
    void refreshColors();
    void showToast(bool& flag, TaskHandle& task);
    void syncToast();

    ShortcutStore& m_store;
    // Re-reads the colours of what the tab built (labels, symbols).
    std::vector<std::function<void()>> m_recolors;
    std::vector<ShortcutRowView*> m_rows;
    std::optional<QByteArray> m_pendingImportData;
    std::optional<QString> m_importError;
    std::optional<QString> m_exportError;
    bool m_showExportToast = false;
    bool m_showImportToast = false;
    TaskHandle m_exportToastTask;
    TaskHandle m_importToastTask;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerTitle = nullptr;
    QLabel* m_bannerDetails = nullptr;
    QAbstractButton* m_exportButton = nullptr;
    QAbstractButton* m_importButton = nullptr;
    QAbstractButton* m_resetButton = nullptr;
    SettingsToast* m_toast = nullptr;
};

} // namespace vantile
