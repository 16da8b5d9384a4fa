#pragma once

#include "model/StoreSupport.h"
#include "platform/LoginShell.h"

#include <QObject>
#include <QString>

#include <set>
#include <string>

namespace vantile {

class DefaultsStore;
class PTYSessionManager;

// The terminal settings: font, text and background colours, opacity and the
// shell new panes start. Each change is written at once and handed to the
// session manager, so live sessions follow. Main thread only.
class TerminalSettingsStore final : public QObject {
    Q_OBJECT
public:
    // `systemDefaultShell` is what "defaultShell" is without a stored value
    // and after the factory reset.
    TerminalSettingsStore(DefaultsStore& defaults, PTYSessionManager& sessionManager, std::string systemDefaultShell);
    ~TerminalSettingsStore() override;
    TerminalSettingsStore(const TerminalSettingsStore&) = delete;
    TerminalSettingsStore& operator=(const TerminalSettingsStore&) = delete;

    // The start-up steps: font and colours (the background put in force in
    // the theme), then the opacity and the shell; no handler runs.
    void loadFontAndColors();
    void loadOpacityAndShell();

    // The size within the bounds the settings offer (SettingsTable). A
    // hand-edited size outside them stays in the file as written but is drawn
    // at the nearest bound, and one that is not a number at the default, so
    // no pane is handed a font it cannot draw.
    static double usableFontSize(double stored);

    double terminalFontSize() const { return m_terminalFontSize.get(); }
    void setTerminalFontSize(double value);
    const std::string& terminalFontName() const { return m_terminalFontName.get(); }
    // A name over its cap (StoredValueCaps) changes nothing.
    void setTerminalFontName(std::string value);
    const std::string& terminalTextColorHex() const { return m_terminalTextColorHex.get(); }
    void setTerminalTextColorHex(std::string value);
    const std::string& terminalBgColorHex() const { return m_terminalBgColorHex.get(); }
    void setTerminalBgColorHex(std::string value);
    double terminalOpacity() const { return m_terminalOpacity.get(); }
    void setTerminalOpacity(double value);
    const std::string& defaultShell() const { return m_defaultShell.get(); }
    // A path over its cap (StoredValueCaps) changes nothing.
    void setDefaultShell(std::string value);
    // The user's login shell when the shells file lists it, else /bin/zsh.
    // Read once at launch.
    const std::string& systemDefaultShell() const { return m_systemDefaultShell; }

    // The shells a settings file may name: the built-in list and the lines of
    // `shellsFile`, each also with its links resolved.
    static std::set<std::string> shellPaths(const QString& shellsFile = QStringLiteral("/etc/shells"));
    // The trimmed path when it is itself an allowed shell, else `fallback`.
    static std::string validateShellPath(const std::string& path,
                                         const QString& shellsFile = QStringLiteral("/etc/shells"),
                                         const std::string& fallback = LoginShell::kFallbackShell);

signals:
    void terminalFontSizeChanged();
    void terminalFontNameChanged();
    void terminalTextColorHexChanged();
    void terminalBgColorHexChanged();
    void terminalOpacityChanged();
    void defaultShellChanged();
    // Every write of the font size, also of the same size, before
    // terminalFontSizeChanged: the layouts push the effective size then.
    void terminalFontSizeWritten();

private:
    void terminalFontSizeDidChange();
    void terminalFontNameDidChange();
    void terminalTextColorHexDidChange();
    void terminalBgColorHexDidChange();
    void terminalOpacityDidChange();
    void defaultShellDidChange();

    DefaultsStore& m_defaults;
    PTYSessionManager& m_sessionManager;
    std::string m_systemDefaultShell;
    Observed<double> m_terminalFontSize{SettingsTable::terminalFontSize.number};
    Observed<std::string> m_terminalFontName;
    Observed<std::string> m_terminalTextColorHex;
    Observed<std::string> m_terminalBgColorHex;
    Observed<double> m_terminalOpacity{SettingsTable::terminalOpacity.number};
    Observed<std::string> m_defaultShell;
};

} // namespace vantile
