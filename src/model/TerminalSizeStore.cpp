// The terminal size of each layout and the font size that shrinks as panes
// multiply.
#include "model/TerminalSizeStore.h"
#include "model/LayoutStore.h"
#include "model/TerminalSettingsStore.h"

#include "platform/qt/DefaultsStore.h"
#include "sessions/PTYSessionManager.h"

#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace vantile {

namespace {

// Each key holds one object that maps a layout's name to its number, so columns and rows are read,
// checked and set aside separately.
constexpr const char* kLayoutTerminalColsKey = "layoutTerminalCols";
constexpr const char* kLayoutTerminalRowsKey = "layoutTerminalRows";
// The single size of every layout, as older versions kept it.
constexpr const char* kLegacyTerminalColsKey = "terminalCols";
constexpr const char* kLegacyTerminalRowsKey = "terminalRows";

// What the settings window writes.
constexpr int kMinCols = 40;
constexpr int kMinRows = 10;
// The upper bound both for what the settings write and for what a session gets; only the lower
// bounds differ.
constexpr int kMaxSide = 999;
// What a pseudo-terminal may be given: the widest bounds any writer of the
// program uses, so a hand-edited 0 never reaches a shell.
constexpr int kSessionMinCols = 20;
constexpr int kSessionMinRows = 5;

constexpr double kMinEffectiveFontSize = 6;

QJsonObject sizesJson(const TerminalSizeStore::TerminalSizes& sizes)
{
    // An empty map is written as an empty object, which readTerminalSizes reads back as no
    // entries, so a reset of every layout survives a restart.
    QJsonObject object;
    for (const auto& [layout, value] : sizes)
        object.insert(QString::fromStdString(layout), int(value));
    return object;
}

std::uint16_t sizeFor(const TerminalSizeStore::TerminalSizes& sizes, LayoutType layout, std::uint16_t fallback)
{
    const auto found = sizes.find(std::string(toString(layout)));
    // The entry is returned as stored, even a 0; holding it to usable bounds is left to the
    // session getters.
    return found == sizes.end() ? fallback : found->second;
}

} // namespace

TerminalSizeStore::TerminalSizeStore(DefaultsStore& defaults, PTYSessionManager& sessionManager,
                                     const LayoutStore& layouts, const TerminalSettingsStore& terminalSettings)
    : m_defaults(defaults)
    , m_sessionManager(sessionManager)
    , m_layouts(layouts)
    , m_terminalSettings(terminalSettings)
{
    // The signal is tied to writes rather than to changes, so setting the same base size again
    // still pushes the effective size. With this object as the receiver, Qt drops the connection
    // when it is destroyed.
    connect(&terminalSettings, &TerminalSettingsStore::terminalFontSizeWritten, this,
            &TerminalSizeStore::pushEffectiveFontSize);
}

TerminalSizeStore::~TerminalSizeStore() = default;

// the effective font

double TerminalSizeStore::effectiveFontSize(double baseSize, std::size_t paneCount)
{
    // The branches run from the most panes down, so the first match is the right step: 1 or 2
    // panes keep the full size, 3 or 4 take 0.9, 5 or 6 take 0.8, 7 to 15 take 0.7. A base of 13
    // with 4 panes gives 11.7.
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
    // A base of 8 with 7 panes would be 5.6 and becomes 6. std::max(size, kMinEffectiveFontSize)
    // is no substitute, as it would return the NaN.
    return size > kMinEffectiveFontSize ? size : kMinEffectiveFontSize;
}

double TerminalSizeStore::effectiveTerminalFontSize() const
{
    // The base is brought within the settings' bounds before scaling, so the factor applies to a
    // size the user could have chosen. The result may then fall below the settings' lower bound,
    // down to the floor of 6.
    return effectiveFontSize(TerminalSettingsStore::usableFontSize(m_terminalSettings.terminalFontSize()),
                             m_layouts.paneList().size());
}

void TerminalSizeStore::pushEffectiveFontSize()
{
    m_sessionManager.updateEffectiveFontSize(effectiveTerminalFontSize());
}

// terminal sizes

std::uint16_t TerminalSizeStore::currentTerminalCols() const
{
    return sizeFor(layoutTerminalCols(), m_layouts.currentLayout(), kDefaultTerminalCols);
}

std::uint16_t TerminalSizeStore::currentTerminalRows() const
{
    return sizeFor(layoutTerminalRows(), m_layouts.currentLayout(), kDefaultTerminalRows);
}

std::uint16_t TerminalSizeStore::sessionTerminalCols() const
{
    // A stored 0 becomes 20 columns and a stored 65535 becomes 999. Only the returned value is
    // held; the map and the defaults keep what they had.
    return std::uint16_t(std::clamp(int(currentTerminalCols()), kSessionMinCols, kMaxSide));
}

std::uint16_t TerminalSizeStore::sessionTerminalRows() const
{
    return std::uint16_t(std::clamp(int(currentTerminalRows()), kSessionMinRows, kMaxSide));
}

void TerminalSizeStore::setLayoutTerminalCols(TerminalSizes value)
{
    // Replaces the whole map and schedules its save, but neither clamps the entries nor resizes a
    // session; setTerminalDimensions does both.
    assignObserved(*this, m_layoutTerminalCols, std::move(value), &TerminalSizeStore::layoutTerminalColsChanged,
                   [this] { scheduleVantileDimensionsPersist(); });
}

void TerminalSizeStore::setLayoutTerminalRows(TerminalSizes value)
{
    assignObserved(*this, m_layoutTerminalRows, std::move(value), &TerminalSizeStore::layoutTerminalRowsChanged,
                   [this] { scheduleVantileDimensionsPersist(); });
}

void TerminalSizeStore::setTerminalDimensions(int cols, int rows, LayoutType layout)
{
    const std::string name(toString(layout));
    TerminalSizes columns = layoutTerminalCols();
    // Clamped while still an int: 70000 becomes 999, whereas narrowing it first would wrap to
    // 4464.
    columns[name] = std::uint16_t(std::clamp(cols, kMinCols, kMaxSide));
    setLayoutTerminalCols(std::move(columns));
    TerminalSizes lines = layoutTerminalRows();
    lines[name] = std::uint16_t(std::clamp(rows, kMinRows, kMaxSide));
    setLayoutTerminalRows(std::move(lines));
    // Pushed once, after both maps are updated, so the sessions never see new columns with old
    // rows. For another layout the size is only recorded.
    if (layout == m_layouts.currentLayout())
        pushTerminalDimensionsToSessions();
}

void TerminalSizeStore::resetTerminalDimensions(LayoutType layout)
{
    const std::string name(toString(layout));
    TerminalSizes columns = layoutTerminalCols();
    // Without an entry the layout falls back to 88 x 20, which is what the push below then sends.
    // Erasing a name that is not there does nothing.
    columns.erase(name);
    setLayoutTerminalCols(std::move(columns));
    TerminalSizes lines = layoutTerminalRows();
    lines.erase(name);
    setLayoutTerminalRows(std::move(lines));
    if (layout == m_layouts.currentLayout())
        pushTerminalDimensionsToSessions();
}

void TerminalSizeStore::pushTerminalDimensionsToSessions()
{
    // The manager's setters announce only a change; the resize reaches every
    // session whatever the defaults were.
    m_sessionManager.setDefaultCols(sessionTerminalCols());
    m_sessionManager.setDefaultRows(sessionTerminalRows());
    m_sessionManager.applyTerminalDimensions(sessionTerminalCols(), sessionTerminalRows());
}

void TerminalSizeStore::scheduleVantileDimensionsPersist()
{
    // Both setters share this one task and the write covers both maps, so a change of columns and
    // rows needs a single save.
    schedulePersist(m_layoutTerminalDimensionsPersistTask, kTerminalDimensionsSaveDelay,
                    [this] { persistVantileDimensionsNow(); });
}

void TerminalSizeStore::flushTerminalDimensionsPersist()
{
    // The handle is replaced first, then both maps are written whether or not a save was waiting.
    m_layoutTerminalDimensionsPersistTask = TaskHandle();
    persistVantileDimensionsNow();
}

void TerminalSizeStore::persistVantileDimensionsNow()
{
    m_defaults.setValue(defaultsKey(kLayoutTerminalColsKey), sizesJson(layoutTerminalCols()));
    m_defaults.setValue(defaultsKey(kLayoutTerminalRowsKey), sizesJson(layoutTerminalRows()));
}

TerminalSizeStore::TerminalSizes TerminalSizeStore::readTerminalSizes(const char* name)
{
    const QJsonValue stored = m_defaults.value(defaultsKey(name));
    // A key that was never stored is no error, so nothing is set aside for it.
    if (stored.isUndefined())
        return {};
    TerminalSizes sizes;
    // Decoding is all or nothing: one bad entry, such as 88.5, stops the loop and discards the
    // sizes already read. A value that is not an object fails here, before the loop.
    bool decodes = stored.isObject();
    const QJsonObject object = stored.toObject();
    for (auto it = object.begin(); decodes && it != object.end(); ++it) {
        const double number = it.value().toDouble();
        // An integer of any size decodes and is held to 0...65535; a
        // fraction, text or a number past 64 bits does not.
        decodes = it.value().isDouble() && std::trunc(number) == number && std::fabs(number) < 9.2e18;
        // Clamped as a double before the cast, because converting a double outside the range of
        // the target integer is undefined. So 70000 is read as 65535 and -3 as 0.
        if (decodes)
            sizes[it.key().toStdString()] = std::uint16_t(std::clamp(number, 0.0, 65535.0));
    }
    if (decodes)
        return sizes;
    // The next save replaces it: the user's value goes beside the file first.
    m_defaults.keepAsideUndecodable(defaultsKey(name));
    return {};
}

void TerminalSizeStore::loadTerminalSizes()
{
    // Stored directly rather than through the setters, so reading the sizes does not schedule a
    // save of them.
    m_layoutTerminalCols.store(readTerminalSizes(kLayoutTerminalColsKey));
    m_layoutTerminalRows.store(readTerminalSizes(kLayoutTerminalRowsKey));
}

// Has to run after loadTerminalSizes, since an empty map is how it tells that no size per layout
// exists yet. Columns and rows are handled independently, through pointers to their getter and
// setter.
void TerminalSizeStore::migrateLegacyTerminalSize()
{
    struct Legacy {
        const char* key;
        int minimum;
        const TerminalSizes& (TerminalSizeStore::*get)() const;
        void (TerminalSizeStore::*set)(TerminalSizes);
    };
    for (const Legacy& legacy : {Legacy{kLegacyTerminalColsKey, kMinCols, &TerminalSizeStore::layoutTerminalCols,
                                        &TerminalSizeStore::setLayoutTerminalCols},
                                 Legacy{kLegacyTerminalRowsKey, kMinRows, &TerminalSizeStore::layoutTerminalRows,
                                        &TerminalSizeStore::setLayoutTerminalRows}}) {
        const std::optional<qint64> stored = m_defaults.intValue(defaultsKey(legacy.key));
        if (!(this->*legacy.get)().empty() || !stored)
            continue;
        // Held to the settings' bounds in 64 bits before narrowing: 30 columns become 40, 5000
        // become 999.
        const auto value = std::uint16_t(std::clamp<qint64>(*stored, legacy.minimum, kMaxSide));
        for (LayoutType layout : kAllLayoutTypes) {
            // The map is fetched anew for each layout, so that every round adds to the entries set
            // by the rounds before it.
            TerminalSizes sizes = (this->*legacy.get)();
            sizes[std::string(toString(layout))] = value;
            (this->*legacy.set)(std::move(sizes));
        }
        // If the old key stayed, a user who later reset every layout would have empty maps at the
        // next launch, and the old size would come back.
        m_defaults.remove(defaultsKey(legacy.key));
    }
}

} // namespace vantile
