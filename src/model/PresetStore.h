#pragma once

#include "model/GridPreset.h"
#include "model/GridSize.h"
#include "model/StoreSupport.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <string>
#include <vector>

namespace vantile {

class DefaultsStore;

// The saved grid presets: named custom grid sizes, kept in the defaults and
// exchanged as JSON files chosen in the save and open panels. Main thread
// only.
class PresetStore final : public QObject {
    Q_OBJECT
public:
    explicit PresetStore(DefaultsStore& defaults);
    ~PresetStore() override;
    PresetStore(const PresetStore&) = delete;
    PresetStore& operator=(const PresetStore&) = delete;

    // The start-up step, through the property: the list (also an empty one)
    // is written back.
    void load();

    const std::vector<GridPreset>& savedPresets() const { return m_savedPresets.get(); }
    // Written to the defaults at once on every change.
    void setSavedPresets(std::vector<GridPreset> value);
    // The grid under the name, unless a preset has that name, the name is
    // over its cap or the list is full (StoredValueCaps).
    void savePreset(const std::string& name, GridSize grid);
    // Renames the first preset with the id; nothing when none has it or the
    // name is over its cap.
    void renamePreset(const QUuid& id, const std::string& newName);
    // Removes every preset with the preset's id; writes the list in any case.
    void deletePreset(const GridPreset& preset);
    // Save panel, then the whole list as a compact JSON array; no panel when
    // the list is empty. A failure is logged and its reason returned, for
    // the view's alert; nothing when written or cancelled.
    std::optional<QString> exportPresets();
    // Open panel, then the file's presets whose names the list does not have
    // yet, appended in file order up to the list's cap; an id already used
    // gets a fresh one. A file with a name over its cap is refused whole.
    void importPresets();

signals:
    void savedPresetsChanged();

private:
    std::vector<GridPreset> readPresets();
    void persistPresets();

    DefaultsStore& m_defaults;
    Observed<std::vector<GridPreset>> m_savedPresets;
};

} // namespace vantile
