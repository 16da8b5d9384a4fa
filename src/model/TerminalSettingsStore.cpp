/*
 * Keeps the terminal settings in memory, in the defaults and in the running sessions at once.
 * Loading puts values straight into the observed members, so it does not write them back, except
 * where a font name or shell path over its cap is replaced. The setters instead hand each value to
 * a shared assign helper together with a signal and a DidChange handler, and that handler saves
 * the value and passes it on to whatever uses it. Two static functions at the end decide which
 * shell paths are acceptable.
 */
#include "model/TerminalSettingsStore.h"
#include "model/StoredValueCaps.h"

#include "emulation/Color.h"
#include "platform/Log.h"
#include "platform/qt/DefaultsStore.h"
#include "sessions/PTYSessionManager.h"
#include "theme/AppTheme.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace vantile {

namespace {

const Logger& appStateLog()
{
    static const Logger* logger = new Logger("com.vantile", "AppState");
    return *logger;
}

} // namespace

TerminalSettingsStore::TerminalSettingsStore(DefaultsStore& defaults, PTYSessionManager& sessionManager,
                                             std::string systemDefaultShell)
    : m_defaults(defaults)
    , m_sessionManager(sessionManager)
    , m_systemDefaultShell(std::move(systemDefaultShell))
{
}

TerminalSettingsStore::~TerminalSettingsStore() = default;

double TerminalSettingsStore::usableFontSize(double stored)
{
    // setTerminalFontSize does not clamp what it is given, so TerminalSizeStore runs the size
    // through here before scaling it for the panes.
    return SettingsTable::terminalFontSize.clamped(stored);
}

void TerminalSettingsStore::loadFontAndColors()
{
    const DefaultsStore& d = m_defaults;
    m_terminalFontSize.store(storedNumber(d, SettingsTable::terminalFontSize));
    std::string fontName = storedText(d, SettingsTable::terminalFontName);
    // Even if the whole name cannot be kept aside and stays stored, the session still runs with
    // the cut one.
    if (StoredValueCaps::cut(fontName, StoredValueCaps::kMaxTextBytes))
        StoredValueCaps::replaceCut(m_defaults, SettingsTable::terminalFontName.key, QString::fromStdString(fontName),
                                    "The terminal font name is longer than "
                                        + StoredValueCaps::sizeText(StoredValueCaps::kMaxTextBytes).toStdString()
                                        + "; loaded its start");
    m_terminalFontName.store(std::move(fontName));
    m_terminalTextColorHex.store(storedText(d, SettingsTable::terminalTextColorHex));
    m_terminalBgColorHex.store(storedText(d, SettingsTable::terminalBgColorHex));
    // An empty colour means no override, so the theme is left as it is and fromHex is not called
    // on an empty text.
    if (!terminalBgColorHex().empty())
        AppTheme::setUserTerminalBgOverride(Color::fromHex(terminalBgColorHex()));
}

void TerminalSettingsStore::loadOpacityAndShell()
{
    m_terminalOpacity.store(storedNumber(m_defaults, SettingsTable::terminalOpacity));
    std::string shell = stringOr(m_defaults, SettingsTable::defaultShell.key, m_systemDefaultShell.c_str());
    // A cut path would name another program: the system's shell instead.
    if (shell.size() > StoredValueCaps::kMaxPathBytes) {
        // Unlike the font name, nothing of the long path is kept in use: a path of 4096 bytes is
        // loaded as it is, one of 4097 is replaced by the system's shell both in the defaults and
        // in memory.
        StoredValueCaps::replaceCut(m_defaults, SettingsTable::defaultShell.key,
                                    QString::fromStdString(m_systemDefaultShell),
                                    "The default shell's path is longer than "
                                        + StoredValueCaps::sizeText(StoredValueCaps::kMaxPathBytes).toStdString()
                                        + "; using " + m_systemDefaultShell);
        shell = m_systemDefaultShell;
    }
    m_defaultShell.store(std::move(shell));
}

void TerminalSettingsStore::setTerminalFontSize(double value)
{
    assignObserved(*this, m_terminalFontSize, value, &TerminalSettingsStore::terminalFontSizeChanged,
                   [this] { terminalFontSizeDidChange(); });
}

void TerminalSettingsStore::setTerminalFontName(std::string value)
{
    // An over-long name is refused here rather than cut as in loadFontAndColors, so the name in
    // force and the stored one both stay.
    if (value.size() > StoredValueCaps::kMaxTextBytes)
        return;
    assignObserved(*this, m_terminalFontName, std::move(value), &TerminalSettingsStore::terminalFontNameChanged,
                   [this] { terminalFontNameDidChange(); });
}

void TerminalSettingsStore::setTerminalTextColorHex(std::string value)
{
    assignObserved(*this, m_terminalTextColorHex, std::move(value), &TerminalSettingsStore::terminalTextColorHexChanged,
                   [this] { terminalTextColorHexDidChange(); });
}

void TerminalSettingsStore::setTerminalBgColorHex(std::string value)
{
    // Background and opacity go through assignDrawn with the same kind of change,
    // TerminalBackground, while the text colour and font use assignObserved and name no such
    // change.
    assignDrawn(
        *this, m_terminalBgColorHex, std::move(value), &TerminalSettingsStore::terminalBgColorHexChanged,
        [this] { terminalBgColorHexDidChange(); }, AppearanceNotifier::Change::TerminalBackground);
}

void TerminalSettingsStore::setTerminalOpacity(double value)
{
    assignDrawn(
        *this, m_terminalOpacity, value, &TerminalSettingsStore::terminalOpacityChanged,
        [this] { terminalOpacityDidChange(); }, AppearanceNotifier::Change::TerminalBackground);
}

void TerminalSettingsStore::setDefaultShell(std::string value)
{
    if (value.size() > StoredValueCaps::kMaxPathBytes)
        return;
    assignObserved(*this, m_defaultShell, std::move(value), &TerminalSettingsStore::defaultShellChanged,
                   [this] { defaultShellDidChange(); });
}

void TerminalSettingsStore::terminalFontSizeDidChange()
{
    // The signal comes last, once the manager has the base size: TerminalSizeStore answers it by
    // pushing the size scaled for the number of panes, which should be the one that remains in
    // force.
    m_defaults.setValue(defaultsKey(SettingsTable::terminalFontSize), terminalFontSize());
    m_sessionManager.setDefaultFontSize(terminalFontSize());
    emit terminalFontSizeWritten();
}

void TerminalSettingsStore::terminalFontNameDidChange()
{
    m_defaults.setValue(defaultsKey(SettingsTable::terminalFontName), QString::fromStdString(terminalFontName()));
    m_sessionManager.setDefaultFontName(terminalFontName());
}

void TerminalSettingsStore::terminalTextColorHexDidChange()
{
    m_defaults.setValue(defaultsKey(SettingsTable::terminalTextColorHex),
                        QString::fromStdString(terminalTextColorHex()));
    m_sessionManager.setDefaultTextColorHex(terminalTextColorHex());
}

void TerminalSettingsStore::terminalBgColorHexDidChange()
{
    m_defaults.setValue(defaultsKey(SettingsTable::terminalBgColorHex), QString::fromStdString(terminalBgColorHex()));
    // An empty text clears the override, which loading never needs to do. The theme must have the
    // new background before the sessions are styled again below, or their default ink would be
    // chosen for the old one.
    AppTheme::setUserTerminalBgOverride(
        terminalBgColorHex().empty() ? std::nullopt : std::optional(Color::fromHex(terminalBgColorHex())));
    // The default ink follows the background (dark on light, light on dark),
    // so every line already shown is styled again for it.
    m_sessionManager.repropagateSettingsToAllSessions();
}

void TerminalSettingsStore::terminalOpacityDidChange()
{
    // The sessions are not told, because the opacity is no part of what they are handed.
    m_defaults.setValue(defaultsKey(SettingsTable::terminalOpacity), terminalOpacity());
}

void TerminalSettingsStore::defaultShellDidChange()
{
    m_defaults.setValue(defaultsKey(SettingsTable::defaultShell), QString::fromStdString(defaultShell()));
    m_sessionManager.setDefaultShell(defaultShell());
}

std::set<std::string> TerminalSettingsStore::shellPaths(const QString& shellsFile)
{
    // These paths are allowed even when the shells file is missing or cannot be read.
    std::set<std::string> paths = {
        "/bin/zsh",  "/bin/bash",    "/bin/sh",       "/bin/fish",     "/bin/tcsh",           "/bin/ksh",
        "/bin/dash", "/usr/bin/zsh", "/usr/bin/bash", "/usr/bin/fish", "/usr/local/bin/fish", "/opt/homebrew/bin/fish",
    };
    QFile file(shellsFile);
    if (file.open(QIODevice::ReadOnly)) {
        const std::string text = file.readAll().toStdString();
        std::size_t start = 0;
        // The bound includes text.size() so that a last line without a newline is read too. For
        // "a\nb" the rounds take 0 to 1 and 2 to 3, then start becomes 4 and the loop ends. A
        // trailing newline only yields one empty line, which is skipped.
        while (start <= text.size()) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            const std::string line = trimmedSpacesAndTabs(text.substr(start, end - start));
            if (!line.empty() && line.front() != '#')
                paths.insert(line);
            start = end + 1;
        }
    }
    // The copy keeps the loop to the paths as listed, since paths grows while they are resolved.
    const std::set<std::string> listed = paths;
    for (const std::string& path : listed) {
        // canonicalFilePath is empty for a file that does not exist, so such an entry stays in the
        // set only as it was written. If /bin/sh links to /usr/bin/dash, both are allowed.
        const QString resolved = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
        if (!resolved.isEmpty())
            paths.insert(resolved.toStdString());
    }
    return paths;
}

std::string TerminalSettingsStore::validateShellPath(const std::string& path, const QString& shellsFile,
                                                     const std::string& fallback)
{
    const std::string trimmed = trimmedSpacesAndTabs(path);
    // An empty path counts as no choice and falls back without a log line; only a path that was
    // really given is logged as rejected. The fallback itself is returned without being looked up.
    if (trimmed.empty())
        return fallback;
    // Only the path itself counts, never where it points: a link elsewhere
    // that leads to a shell today can be pointed at any program tomorrow, and
    // the path runs in every new pane.
    if (shellPaths(shellsFile).count(trimmed))
        return trimmed;
    appStateLog().error("Rejected shell path '" + trimmed + "' (not in /etc/shells), falling back to " + fallback);
    return fallback;
}

} // namespace vantile
