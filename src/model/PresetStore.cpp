/*
 * Keeps the user's grid presets in one observed list and carries them to and from the defaults and
 * JSON files. An edit copies the list, changes the copy and hands it to setSavedPresets, which
 * stores it, signals and persists the whole list. load() therefore has to come before the first
 * edit, or that edit's write would replace the presets still waiting in the defaults. Ids tell
 * presets apart for rename and delete, names decide what may be added.
 */
#include "model/PresetStore.h"
#include "model/SettingsTable.h"
#include "model/StoredValueCaps.h"

#include "platform/Log.h"
#include "platform/qt/AtomicFile.h"
#include "platform/qt/DefaultsStore.h"
#include "platform/qt/FilePanelPresenter.h"
#include "platform/qt/RegularFile.h"

#include <algorithm>
#include <set>

namespace vantile {

namespace {

constexpr const char* kSavedGridPresetsKey = SettingsTable::savedPresets.key;
// A presets file is a few hundred bytes; anything near this is not one.
constexpr qint64 kMaxPresetsFileBytes = qint64(8) * 1024 * 1024;

const Logger& presetsLog()
{
    // Made on first use and never deleted, so it can still be used while other statics are
    // destroyed at exit.
    static const Logger* logger = new Logger("com.vantile", "AppState");
    return *logger;
}

QString presetsKey()
{
    return QString::fromLatin1(kSavedGridPresetsKey);
}

// Presets whose id an earlier one already has get a fresh id, so a delete
// (by id) can only ever remove the preset it was asked for.
void makeIDsUnique(std::vector<GridPreset>& presets, std::set<QUuid> used)
{
    // The first holder of an id keeps it: A, A, B becomes A, a new id, B. The ids in `used` count
    // as held before the list starts. The loop repeats until insert accepts the id, which also
    // records it for the presets after it.
    for (GridPreset& preset : presets) {
        while (!used.insert(preset.id).second)
            preset.id = QUuid::createUuid();
    }
}

} // namespace

PresetStore::PresetStore(DefaultsStore& defaults)
    : m_defaults(defaults)
{
}

PresetStore::~PresetStore() = default;

std::vector<GridPreset> PresetStore::readPresets()
{
    // An absent value is a normal first run and gives an empty list with nothing kept aside; only
    // a value that is there but cannot be decoded is.
    const QJsonValue stored = m_defaults.value(presetsKey());
    if (stored.isUndefined())
        return {};
    std::optional<std::vector<GridPreset>> presets = GridPreset::decodeList(stored);
    if (!presets) {
        // The empty list is written back at once: keep the old value.
        m_defaults.keepAsideUndecodable(presetsKey());
        return {};
    }
    if (StoredValueCaps::capPresets(*presets))
        StoredValueCaps::replaceCut(m_defaults, kSavedGridPresetsKey, GridPreset::encodeList(*presets),
                                   "The grid presets were over their caps ("
                                       + std::to_string(StoredValueCaps::kMaxPresets) + " presets, names of at most "
                                       + StoredValueCaps::sizeText(StoredValueCaps::kMaxTextBytes).toStdString()
                                       + "); loaded within them");
    // Nothing is in use beforehand, so only clashes within the stored list matter. The fresh ids
    // reach the defaults through the write that load() causes.
    makeIDsUnique(*presets, {});
    // Dereferencing the optional gives an lvalue, so without the move the whole list would be
    // copied.
    return std::move(*presets);
}

void PresetStore::load()
{
    setSavedPresets(readPresets());
}

void PresetStore::setSavedPresets(std::vector<GridPreset> value)
{
    // persistPresets takes no list but reads savedPresets(), so the callback depends on the new
    // value being in place when it runs.
    assignObserved(*this, m_savedPresets, std::move(value), &PresetStore::savedPresetsChanged,
                   [this] { persistPresets(); });
}

void PresetStore::persistPresets()
{
    m_defaults.setValue(presetsKey(), GridPreset::encodeList(savedPresets()));
}

void PresetStore::savePreset(const std::string& name, GridSize grid)
{
    const std::vector<GridPreset>& presets = savedPresets();
    // The cap counts bytes, not characters: an "é" in UTF-8 takes two.
    if (name.size() > StoredValueCaps::kMaxTextBytes || presets.size() >= StoredValueCaps::kMaxPresets)
        return;
    if (std::any_of(presets.begin(), presets.end(),
                    [&](const GridPreset& preset) { return GridPreset::namesEqual(preset.name, name); }))
        return;
    // `presets` refers to the live list; the copy lets the change go through the setter, without
    // which it would be neither saved nor signalled.
    std::vector<GridPreset> list = presets;
    list.push_back({QUuid::createUuid(), name, grid.rows, grid.columns});
    setSavedPresets(std::move(list));
}

void PresetStore::renamePreset(const QUuid& id, const std::string& newName)
{
    if (newName.size() > StoredValueCaps::kMaxTextBytes)
        return;
    std::vector<GridPreset> list = savedPresets();
    const auto found = std::find_if(list.begin(), list.end(), [&](const GridPreset& p) { return p.id == id; });
    if (found == list.end())
        return;
    found->name = newName;
    setSavedPresets(std::move(list));
}

void PresetStore::deletePreset(const GridPreset& preset)
{
    // Only the id is compared, so a caller's copy with an outdated name or size still removes the
    // right preset.
    std::vector<GridPreset> list = savedPresets();
    std::erase_if(list, [&](const GridPreset& p) { return p.id == preset.id; });
    setSavedPresets(std::move(list));
}

std::optional<QString> PresetStore::exportPresets()
{
    if (savedPresets().empty())
        return std::nullopt;
    const std::optional<QString> path = FilePanelPresenter::current().saveJSON(
        QStringLiteral("Export Presets"), QStringLiteral("Choose where to save your grid presets."),
        QStringLiteral("vantile-presets.json"));
    // Cancelling returns the same nullopt as success and as an empty list, so a caller can show an
    // alert exactly when a text comes back.
    if (!path || path->isEmpty())
        return std::nullopt;
    // A file meant for sharing: readable by others like any document.
    const QString error = writeFileAtomically(*path, GridPreset::toJson(savedPresets()), 0644, WritePath::userChoice);
    if (error.isEmpty())
        return std::nullopt;
    presetsLog().error("Failed to export presets: " + error.toStdString());
    return error;
}

void PresetStore::importPresets()
{
    const std::optional<QString> path = FilePanelPresenter::current().openJSON(
        QStringLiteral("Import Presets"), QStringLiteral("Choose a JSON file containing grid presets."));
    if (!path || path->isEmpty())
        return;
    FileReadError readError;
    const std::optional<QByteArray> data = readRegularFile(*path, kMaxPresetsFileBytes, &readError);
    // From here `error` carries the reason of whichever stage fails. Reading, decoding and the cap
    // check each leave `imported` empty on failure and so share the one log and return below.
    QString error = readError.kind == FileReadError::Kind::tooLarge
        ? QStringLiteral("the file is too large to hold presets")
        : readError.text;
    std::optional<std::vector<GridPreset>> imported;
    if (data)
        imported = GridPreset::fromJson(*data, &error);
    if (imported) {
        // An empty text means within the caps. A stored list over them is cut down by readPresets,
        // but a file is turned away before the list is touched.
        error = StoredValueCaps::presetsOverCap(*imported);
        if (!error.isEmpty())
            imported.reset();
    }
    if (!imported) {
        presetsLog().error("Failed to import presets: " + error.toStdString());
        return;
    }

    std::vector<GridPreset> list = savedPresets();
    std::vector<QString> taken;
    std::set<QUuid> ids;
    for (const GridPreset& preset : list) {
        // Both sides are brought to the composed form, so an "é" typed as one character and one
        // made of "e" plus an accent count as the same name.
        taken.push_back(QString::fromStdString(preset.name).normalized(QString::NormalizationForm_C));
        ids.insert(preset.id);
    }
    // Only names taken before the import count: two presets of one new name
    // in the file both come in.
    std::vector<GridPreset> selected;
    // The resize after this loop works out the room left. Its inner min keeps the unsigned
    // subtraction from wrapping round to a huge number should the list already be longer than the
    // cap; the room is then 0.
    for (GridPreset& preset : *imported) {
        const QString name = QString::fromStdString(preset.name).normalized(QString::NormalizationForm_C);
        if (std::find(taken.begin(), taken.end(), name) == taken.end())
            selected.push_back(std::move(preset));
    }
    // The list stays within its cap: the file's first presets come in.
    selected.resize(std::min(selected.size(), StoredValueCaps::kMaxPresets - std::min(list.size(), StoredValueCaps::kMaxPresets)));
    // The list's own ids are passed as used, so in a clash the imported preset gets the fresh id
    // and the existing one keeps its own.
    makeIDsUnique(selected, std::move(ids));
    list.insert(list.end(), std::make_move_iterator(selected.begin()), std::make_move_iterator(selected.end()));
    setSavedPresets(std::move(list));
}

} // namespace vantile
