// The terminal settings of the store: font, colours, opacity, shell, the
// terminal size of each layout and the font size that shrinks as panes
// multiply.
#include "model/AppState.h"
#include "model/DefaultsKeys.h"

#include "theme/AppTheme.h"
#include "emulation/Color.h"
#include "platform/Log.h"
#include "platform/qt/DefaultsStore.h"
#include "sessions/PTYSessionManager.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace vantile {

namespace {

// Each key holds an object from layout name to size, with columns and rows stored apart.
constexpr const char* kLayoutTerminalColsKey = "layoutTerminalCols";
constexpr const char* kLayoutTerminalRowsKey = "layoutTerminalRows";
// The single size of every layout, as older versions kept it.
constexpr const char* kLegacyTerminalColsKey = "terminalCols";
constexpr const char* kLegacyTerminalRowsKey = "terminalRows";

// What the settings window writes.
constexpr int kMinCols = 40;
constexpr int kMinRows = 10;
// Upper bound for both columns and rows, for what is set as well as for what sessions receive.
constexpr int kMaxSide = 999;
// What a pseudo-terminal may be given: the widest bounds any writer of the
// program uses, so a hand-edited 0 never reaches a shell.
constexpr int kSessionMinCols = 20;
constexpr int kSessionMinRows = 5;

// Floor for the scaled font size, in the same unit as the base size.
constexpr double kMinEffectiveFontSize = 6;

// Allocated once and never deleted, so it can still be used while other statics are destroyed at
// exit.
const Logger& appStateLog()
{
    static const Logger* logger = new Logger("com.vantile", "AppState");
    return *logger;
}

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

QJsonObject sizesJson(const AppState::TerminalSizes& sizes)
{
    QJsonObject object;
    for (const auto& [layout, value] : sizes)
        object.insert(QString::fromStdString(layout), int(value));
    return object;
}

// A layout without an entry has no size of its own and takes the fallback.
std::uint16_t sizeFor(const AppState::TerminalSizes& sizes, LayoutType layout, std::uint16_t fallback)
{
    const auto found = sizes.find(std::string(toString(layout)));
    return found == sizes.end() ? fallback : found->second;
}

// Text of only spaces and tabs comes back empty, which both callers test for. Other white space,
// such as a carriage return, is kept.
std::string trimmedSpacesAndTabs(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

// MARK: change handlers

void AppState::terminalFontSizeDidChange()
{
    // The base size is what gets stored, never the scaled one; otherwise the size would shrink
    // again at each launch with many panes. The scaled size is worked out from it and pushed last.
    m_defaults.setValue(key(kTerminalFontSizeKey), terminalFontSize());
    m_sessionManager->setDefaultFontSize(terminalFontSize());
    pushEffectiveFontSize();
}

void AppState::terminalFontNameDidChange()
{
    m_defaults.setValue(key(kTerminalFontNameKey), QString::fromStdString(terminalFontName()));
    m_sessionManager->setDefaultFontName(terminalFontName());
}

void AppState::terminalTextColorHexDidChange()
{
    m_defaults.setValue(key(kTerminalTextColorHexKey), QString::fromStdString(terminalTextColorHex()));
    m_sessionManager->setDefaultTextColorHex(terminalTextColorHex());
}

void AppState::terminalBgColorHexDidChange()
{
    m_defaults.setValue(key(kTerminalBgColorHexKey), QString::fromStdString(terminalBgColorHex()));
    // An empty string stands for no background of the user's own, so the override is cleared.
    AppTheme::setUserTerminalBgOverride(
        terminalBgColorHex().empty() ? std::nullopt : std::optional(Color::fromHex(terminalBgColorHex())));
}

void AppState::terminalOpacityDidChange()
{
    m_defaults.setValue(key(kTerminalOpacityKey), terminalOpacity());
}

void AppState::defaultShellDidChange()
{
    m_defaults.setValue(key(kDefaultShellKey), QString::fromStdString(defaultShell()));
    m_sessionManager->setDefaultShell(defaultShell());
}

// MARK: the effective font

double AppState::effectiveFontSize(double baseSize, std::size_t paneCount)
{
    // The tests run from the largest count down, so the first match wins. A base of 12 with four
    // panes gives 12 * 0.9 = 10.8; a base of 8 with sixteen gives 4.8, which is raised to 6.
    double factor = 1.0;
    if (paneCount >= 16)
        factor = 0.6;
    else if (paneCount >= 7)
        factor = 0.7;
    else if (paneCount >= 5)
        factor = 0.8;
    else if (paneCount >= 3)
        factor = 0.9;
    // Written so that a size that is not a number gets the floor too.
    const double size = baseSize * factor;
    return size > kMinEffectiveFontSize ? size : kMinEffectiveFontSize;
}

double AppState::effectiveTerminalFontSize() const
{
    return effectiveFontSize(terminalFontSize(), paneList().size());
}

// The result depends on the number of panes as well as on the base size, so this has to run after
// a change to either.
void AppState::pushEffectiveFontSize()
{
    m_sessionManager->updateEffectiveFontSize(effectiveTerminalFontSize());
}

// MARK: terminal sizes

std::uint16_t AppState::currentTerminalCols() const
{
    // This is the size as held, without the session bounds: a loaded map may contain anything from
    // 0 to 65535. Use sessionTerminalCols for what goes to a shell.
    return sizeFor(layoutTerminalCols(), currentLayout(), kDefaultTerminalCols);
}

std::uint16_t AppState::currentTerminalRows() const
{
    return sizeFor(layoutTerminalRows(), currentLayout(), kDefaultTerminalRows);
}

std::uint16_t AppState::sessionTerminalCols() const
{
    // Held to 20...999: a stored 0 becomes 20 and 5000 becomes 999. The stored value itself is not
    // corrected.
    return std::uint16_t(std::clamp(int(currentTerminalCols()), kSessionMinCols, kMaxSide));
}

std::uint16_t AppState::sessionTerminalRows() const
{
    return std::uint16_t(std::clamp(int(currentTerminalRows()), kSessionMinRows, kMaxSide));
}

// Columns and rows share one scheduled save, which writes both maps, so setting the two in a row
// does not need two saves.
void AppState::setLayoutTerminalCols(TerminalSizes value)
{
    assign(m_layoutTerminalCols, std::move(value), &AppState::layoutTerminalColsChanged,
           [this] { scheduleVantileDimensionsPersist(); });
}

void AppState::setLayoutTerminalRows(TerminalSizes value)
{
    assign(m_layoutTerminalRows, std::move(value), &AppState::layoutTerminalRowsChanged,
           [this] { scheduleVantileDimensionsPersist(); });
}

void AppState::setTerminalDimensions(int cols, int rows, LayoutType layout)
{
    const std::string name(toString(layout));
    TerminalSizes columns = layoutTerminalCols();
    // Clamped as an int before it is narrowed: 70000 becomes 999, where casting first would have
    // wrapped it to 4464. The lower bound here is 40, stricter than the 20 that sessions accept.
    columns[name] = std::uint16_t(std::clamp(cols, kMinCols, kMaxSide));
    setLayoutTerminalCols(std::move(columns));
    TerminalSizes lines = layoutTerminalRows();
    lines[name] = std::uint16_t(std::clamp(rows, kMinRows, kMaxSide));
    setLayoutTerminalRows(std::move(lines));
    // Sessions show the current layout, so a size set for another one is only kept until that
    // layout is used.
    if (layout == currentLayout())
        pushTerminalDimensionsToSessions();
}

// Erasing the entry, rather than storing the default numbers, lets the layout follow
// kDefaultTerminalCols and kDefaultTerminalRows through sizeFor.
void AppState::resetTerminalDimensions(LayoutType layout)
{
    const std::string name(toString(layout));
    TerminalSizes columns = layoutTerminalCols();
    columns.erase(name);
    setLayoutTerminalCols(std::move(columns));
    TerminalSizes lines = layoutTerminalRows();
    lines.erase(name);
    setLayoutTerminalRows(std::move(lines));
    if (layout == currentLayout())
        pushTerminalDimensionsToSessions();
}

void AppState::pushTerminalDimensionsToSessions()
{
    // The manager's setters announce only a change; the resize reaches every
    // session whatever the defaults were.
    m_sessionManager->setDefaultCols(sessionTerminalCols());
    m_sessionManager->setDefaultRows(sessionTerminalRows());
    m_sessionManager->applyTerminalDimensions(sessionTerminalCols(), sessionTerminalRows());
}

void AppState::scheduleVantileDimensionsPersist()
{
    schedulePersist(m_layoutTerminalDimensionsPersistTask, kTerminalDimensionsSaveDelay,
                    &AppState::persistVantileDimensionsNow);
}

void AppState::persistVantileDimensionsNow()
{
    m_defaults.setValue(key(kLayoutTerminalColsKey), sizesJson(layoutTerminalCols()));
    m_defaults.setValue(key(kLayoutTerminalRowsKey), sizesJson(layoutTerminalRows()));
}

AppState::TerminalSizes AppState::readTerminalSizes(const char* name)
{
    const QJsonValue stored = m_defaults.value(key(name));
    // A key that was never stored is no error: it gives an empty map and nothing is put aside.
    if (stored.isUndefined())
        return {};
    TerminalSizes sizes;
    // All or nothing: the first entry that does not decode ends the loop and the whole map is
    // dropped. 120 is taken, 70000 is held to 65535, and 120.5 or "120" rejects everything.
    bool decodes = stored.isObject();
    const QJsonObject object = stored.toObject();
    for (auto it = object.begin(); decodes && it != object.end(); ++it) {
        const double number = it.value().toDouble();
        // An integer of any size decodes and is held to 0...65535; a
        // fraction, text or a number past 64 bits does not.
        decodes = it.value().isDouble() && std::trunc(number) == number && std::fabs(number) < 9.2e18;
        if (decodes)
            sizes[it.key().toStdString()] = std::uint16_t(std::clamp(number, 0.0, 65535.0));
    }
    if (decodes)
        return sizes;
    // The next save replaces it: the user's value goes beside the file first.
    m_defaults.keepAsideUndecodable(key(name));
    return {};
}

void AppState::loadTerminalSizes()
{
    // Stored directly and not through the setters, so loading does not schedule a save of what was
    // just read.
    m_layoutTerminalCols.store(readTerminalSizes(kLayoutTerminalColsKey));
    m_layoutTerminalRows.store(readTerminalSizes(kLayoutTerminalRowsKey));
}

// Spreads the single old size over all layouts. The table of member pointers runs the same steps
// for columns and for rows, each on its own, so one may migrate while the other is skipped.
void AppState::migrateLegacyTerminalSize()
{
    struct Legacy {
        const char* key;
        int minimum;
        const TerminalSizes& (AppState::*get)() const;
        void (AppState::*set)(TerminalSizes);
    };
    for (const Legacy& legacy :
         {Legacy{kLegacyTerminalColsKey, kMinCols, &AppState::layoutTerminalCols, &AppState::setLayoutTerminalCols},
          Legacy{kLegacyTerminalRowsKey, kMinRows, &AppState::layoutTerminalRows, &AppState::setLayoutTerminalRows}}) {
        const std::optional<qint64> stored = m_defaults.intValue(key(legacy.key));
        // Sizes already held per layout win over the old one, whose key then stays in the store.
        if (!(this->*legacy.get)().empty() || !stored)
            continue;
        // An old column count of 20 is raised to 40, and a row count of 5 to 10.
        const auto value = std::uint16_t(std::clamp<qint64>(*stored, legacy.minimum, kMaxSide));
        for (LayoutType layout : kAllLayoutTypes) {
            // The setter replaces the whole map, so each round copies the current one, adds a
            // layout and hands it back.
            TerminalSizes sizes = (this->*legacy.get)();
            sizes[std::string(toString(layout))] = value;
            (this->*legacy.set)(std::move(sizes));
        }
        m_defaults.remove(key(legacy.key));
    }
}

// MARK: shells

std::set<std::string> AppState::shellPaths(const QString& shellsFile)
{
    // These paths count even when the shells file cannot be opened or does not list them.
    std::set<std::string> paths = {
        "/bin/zsh",  "/bin/bash",    "/bin/sh",       "/bin/fish",     "/bin/tcsh",           "/bin/ksh",
        "/bin/dash", "/usr/bin/zsh", "/usr/bin/bash", "/usr/bin/fish", "/usr/local/bin/fish", "/opt/homebrew/bin/fish",
    };
    QFile file(shellsFile);
    if (file.open(QIODevice::ReadOnly)) {
        const std::string text = file.readAll().toStdString();
        std::size_t start = 0;
        while (start <= text.size()) {
            // The last line may lack a newline: find then returns npos, which min turns into the
            // text's length. The next start lies past the end and stops the loop.
            const std::size_t end = std::min(text.find('\n', start), text.size());
            const std::string line = trimmedSpacesAndTabs(text.substr(start, end - start));
            if (!line.empty() && line.front() != '#')
                paths.insert(line);
            start = end + 1;
        }
    }
    // Looping over a copy keeps the paths added below from being resolved in turn. If /bin/sh
    // links to /usr/bin/dash, both spellings end up accepted. A path that does not exist resolves
    // to an empty string and adds nothing, but stays in the set itself.
    const std::set<std::string> listed = paths;
    for (const std::string& path : listed) {
        const QString resolved = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
        if (!resolved.isEmpty())
            paths.insert(resolved.toStdString());
    }
    return paths;
}

// Returns the trimmed path when it is in the set, otherwise the fallback. The fallback is not
// checked here, so the caller must pass one that can run. An empty path is taken as no choice and
// is not logged.
std::string AppState::validateShellPath(const std::string& path, const QString& shellsFile, const std::string& fallback)
{
    const std::string trimmed = trimmedSpacesAndTabs(path);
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
