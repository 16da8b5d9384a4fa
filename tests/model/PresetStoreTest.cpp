/*
 * Drives the saved grid presets through a whole AppState: save, rename, delete, export, import and
 * loading at launch. The fixture stores two presets, builds a state from them and puts a scripted
 * file panel in place, so a test queues the panel's answer before it calls an export or import.
 * The table test gives each row a fresh state and then checks the list, the panels asked, the log
 * and the stored JSON. The other tests pin the exported bytes and panel texts, the handling of
 * clashing ids, and stored lists that cannot be decoded or that repeat an id.
 */
#include "model/AppStateFixture.h"

#include "platform/Log.h"
#include "platform/qt/FilePanelPresenter.h"

#include <QDir>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>

using namespace vantile;

namespace {

// Fixed ids let the rows address a stored preset directly and let the export test spell out its
// exact bytes. Their letter case carries no meaning: they are lower case here and upper case in
// the export.
const QUuid kSmallID("{0a1b2c3d-0000-4000-8000-000000000001}");
const QUuid kWideID("{0a1b2c3d-0000-4000-8000-000000000002}");

class GridPresetsTest : public AppStateTest {
public:
    // Two presets stored: "Small" 2 x 2 and "Wide" 1 x 4; a 3 x 3 custom grid.
    std::shared_ptr<AppState> launch()
    {
        // The table calls launch() once per row on one fixture, so what the previous row saved has
        // to go before the next state loads.
        m_defaults->clear();
        store({{"recentCommandsStorageVersion", 1},
               {"savedGridPresets", GridPreset::encodeList({{kSmallID, "Small", 2, 2}, {kWideID, "Wide", 1, 4}})}});
        auto state = makeState();
        state->layouts().selectLayout(LayoutType::custom, true);
        // 3 x 3 differs from both stored presets, so a row that saves customGrid() can be told
        // apart from them in the list.
        state->layouts().requestCustomGridSize(3, 3);
        return state;
    }
    QString file(const char* name) const { return m_dir.path() + "/" + name; }
    void write(const char* name, const QByteArray& data)
    {
        // The file is closed, and so flushed, when this goes out of scope, before the import reads
        // it. A failed ASSERT leaves only this helper; the calling row goes on.
        QFile out(file(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(data);
    }

    ScriptedFilePanelPresenter m_panels;
    // Built from m_panels and therefore declared after it: members are destroyed in reverse order,
    // so the scope ends while the presenter still exists.
    ScopedFilePanelPresenter m_scope{m_panels};
};

// A preset without its id, because saves and some imports produce ids that a row cannot know in
// advance. The ids are checked separately at the end of the table loop.
struct Expected {
    std::string name;
    int rows;
    int columns;
};

// Keeps the store's order, so comparing the result also checks that new presets go to the end.
std::vector<Expected> listed(const std::vector<GridPreset>& presets)
{
    std::vector<Expected> result;
    result.reserve(presets.size());
    for (const GridPreset& p : presets)
        result.push_back({p.name, p.rows, p.columns});
    return result;
}

bool operator==(const Expected& a, const Expected& b)
{
    return a.name == b.name && a.rows == b.rows && a.columns == b.columns;
}

// GoogleTest finds this by argument lookup and prints a failed comparison as "Small 2x2".
void PrintTo(const Expected& e, std::ostream* os)
{
    *os << e.name << " " << e.rows << "x" << e.columns;
}

// Names are compared when saving and importing, but not when renaming: the row that renames "Wide"
// to "Small" ends with two presets of that name. Rename and delete go by id, and an unknown id
// changes nothing.
TEST_F(GridPresetsTest, EdgeCases)
{
    // The same visible name in two encodings: é as one code point, or e followed by a combining
    // accent. In UTF-8 that is 5 bytes against 6, so comparing bytes alone would take them for two
    // names.
    const std::string cafeComposed = "Caf\u00e9";
    const std::string cafeDecomposed = "Cafe\u0301";
    // Only "Small" clashes with the stored list and is left out. "New" comes twice with different
    // sizes and both are kept, so a name repeated inside the file is no clash. Lower case ids, an
    // extra key and another key order must not stop the import either.
    const QByteArray importFile = R"([{"id":"0A1B2C3D-0000-4000-8000-000000000009","name":"Small","rows":5,"columns":5},
        {"id":"0a1b2c3d-0000-4000-8000-00000000000a","name":"New","rows":1,"columns":1,"extra":true},
        {"columns":2,"rows":2,"name":"New","id":"0A1B2C3D-0000-4000-8000-00000000000B"}])";
    struct Row {
        const char* name;
        // The fixture is a parameter, so a row can write files and queue panel answers without
        // capturing this.
        std::function<void(GridPresetsTest&, AppState&)> act;
        std::vector<Expected> presets;
        int panels; // panels asked
        const char* log; // start of the one log line, or none
    } rows[] = {
        {"save twice",
         [](GridPresetsTest&, AppState& s) {
             s.presets().savePreset("Big", s.layouts().customGrid());
             // The second save adds no entry: "Big" is listed once.
             s.presets().savePreset("Big", s.layouts().customGrid());
         },
         {{"Small", 2, 2}, {"Wide", 1, 4}, {"Big", 3, 3}},
         0,
         nullptr},
        {"letter case counts, untrimmed",
         [](GridPresetsTest&, AppState& s) {
             s.presets().savePreset("small", s.layouts().customGrid());
             s.presets().savePreset("Small ", s.layouts().customGrid());
         },
         {{"Small", 2, 2}, {"Wide", 1, 4}, {"small", 3, 3}, {"Small ", 3, 3}},
         0,
         nullptr},
        {"canonically equal names are one name",
         [&](GridPresetsTest&, AppState& s) {
             s.presets().savePreset(cafeComposed, s.layouts().customGrid());
             // The spelling saved first stays. The expected name is compared byte by byte, so
             // replacing it with the decomposed form would fail here.
             s.presets().savePreset(cafeDecomposed, s.layouts().customGrid());
         },
         {{"Small", 2, 2}, {"Wide", 1, 4}, {cafeComposed, 3, 3}},
         0,
         nullptr},
        {"rename to a taken name",
         [](GridPresetsTest&, AppState& s) { s.presets().renamePreset(kWideID, "Small"); },
         {{"Small", 2, 2}, {"Small", 1, 4}},
         0,
         nullptr},
        {"rename a missing preset",
         [](GridPresetsTest&, AppState& s) { s.presets().renamePreset(QUuid::createUuid(), "Ghost"); },
         {{"Small", 2, 2}, {"Wide", 1, 4}},
         0,
         nullptr},
        {"delete a missing preset",
         [](GridPresetsTest&, AppState& s) {
             // Same name and size as a stored preset but a new id, so nothing may go.
             s.presets().deletePreset({QUuid::createUuid(), "Small", 2, 2});
         },
         {{"Small", 2, 2}, {"Wide", 1, 4}},
         0,
         nullptr},
        {"delete by id",
         [](GridPresetsTest&, AppState& s) {
             // The opposite case: the id matches while name and size do not, and the preset goes.
             s.presets().deletePreset({kSmallID, "renamed", 9, 9});
         },
         {{"Wide", 1, 4}},
         0,
         nullptr},
        {"export with an empty list shows no panel",
         [](GridPresetsTest&, AppState& s) {
             // The id is enough to delete, so the other fields stay blank. With the list empty,
             // the export must return before it asks for a file, which is why no answer is queued.
             s.presets().deletePreset({kSmallID, "", 0, 0});
             s.presets().deletePreset({kWideID, "", 0, 0});
             s.presets().exportPresets();
         },
         {},
         0,
         nullptr},
        {"export cancelled",
         [](GridPresetsTest& t, AppState& s) {
             // An empty answer stands for a cancelled panel. It counts as a panel asked but is no
             // error, so nothing is logged.
             t.m_panels.queueAnswer(std::nullopt);
             s.presets().exportPresets();
         },
         {{"Small", 2, 2}, {"Wide", 1, 4}},
         1,
         nullptr},
        {"export to a folder that does not exist",
         [](GridPresetsTest& t, AppState& s) {
             // The folder "missing" is not created, so the file cannot be opened. The row gives
             // just the start of the log line and leaves the reason after it open.
             t.m_panels.queueAnswer(t.file("missing/presets.json"));
             s.presets().exportPresets();
         },
         {{"Small", 2, 2}, {"Wide", 1, 4}},
         1,
         "Failed to export presets: "},
        {"import taken and repeated new names",
         [&](GridPresetsTest& t, AppState& s) {
             t.write("in.json", importFile);
             t.m_panels.queueAnswer(t.file("in.json"));
             s.presets().importPresets();
         },
         {{"Small", 2, 2}, {"Wide", 1, 4}, {"New", 1, 1}, {"New", 2, 2}},
         1,
         nullptr},
        {"import only taken names",
         [](GridPresetsTest& t, AppState& s) {
             // Leaving out the whole file because its names are taken is a normal result and logs
             // nothing.
             t.write("in.json",
                     R"([{"id":"0A1B2C3D-0000-4000-8000-00000000000C","name":"Wide","rows":1,"columns":1}])");
             t.m_panels.queueAnswer(t.file("in.json"));
             s.presets().importPresets();
         },
         {{"Small", 2, 2}, {"Wide", 1, 4}},
         1,
         nullptr},
        {"import 12 rows and negative columns unchanged",
         [](GridPresetsTest& t, AppState& s) {
             // Import checks that sizes are integers but neither clamps nor refuses unusual ones:
             // 12 and -1 arrive as they are.
             t.write("in.json",
                     R"([{"id":"0A1B2C3D-0000-4000-8000-00000000000D","name":"Tall","rows":12,"columns":-1}])");
             t.m_panels.queueAnswer(t.file("in.json"));
             s.presets().importPresets();
         },
         {{"Small", 2, 2}, {"Wide", 1, 4}, {"Tall", 12, -1}},
         1,
         nullptr},
        {"import an object instead of an array",
         [](GridPresetsTest& t, AppState& s) {
             // The object would be a valid list entry, so the refusal comes from the missing array
             // around it.
             t.write("in.json", R"({"id":"0A1B2C3D-0000-4000-8000-00000000000D","name":"Tall","rows":1,"columns":1})");
             t.m_panels.queueAnswer(t.file("in.json"));
             s.presets().importPresets();
         },
         {{"Small", 2, 2}, {"Wide", 1, 4}},
         1,
         "Failed to import presets: "},
        {"import with a missing columns",
         [](GridPresetsTest& t, AppState& s) {
             // The first entry is complete, yet "A" must not appear: one bad entry refuses the
             // whole file.
             t.write("in.json", R"([{"id":"0A1B2C3D-0000-4000-8000-00000000000D","name":"A","rows":1,"columns":1},
                                    {"id":"0A1B2C3D-0000-4000-8000-00000000000E","name":"B","rows":1}])");
             t.m_panels.queueAnswer(t.file("in.json"));
             s.presets().importPresets();
         },
         {{"Small", 2, 2}, {"Wide", 1, 4}},
         1,
         "Failed to import presets: "},
        {"import rows that are no integer",
         [](GridPresetsTest& t, AppState& s) {
             // Cutting 1.5 down to 1 would change the preset without notice, so the file is
             // refused.
             t.write("in.json", R"([{"id":"0A1B2C3D-0000-4000-8000-00000000000D","name":"A","rows":1.5,"columns":1}])");
             t.m_panels.queueAnswer(t.file("in.json"));
             s.presets().importPresets();
         },
         {{"Small", 2, 2}, {"Wide", 1, 4}},
         1,
         "Failed to import presets: "},
        {"import rows beyond an int",
         [](GridPresetsTest& t, AppState& s) {
             // 4294967296 is 2^32, which would wrap to 0 in a 32-bit int. It has to be refused
             // before it is narrowed.
             t.write("in.json",
                     R"([{"id":"0A1B2C3D-0000-4000-8000-00000000000D","name":"A","rows":4294967296,"columns":1}])");
             t.m_panels.queueAnswer(t.file("in.json"));
             s.presets().importPresets();
         },
         {{"Small", 2, 2}, {"Wide", 1, 4}},
         1,
         "Failed to import presets: "},
        {"import a file that is not there",
         [](GridPresetsTest& t, AppState& s) {
             // Rows share one folder, so this name must differ from the "in.json" that earlier
             // rows left there.
             t.m_panels.queueAnswer(t.file("nothing.json"));
             s.presets().importPresets();
         },
         {{"Small", 2, 2}, {"Wide", 1, 4}},
         1,
         "Failed to import presets: "},
        // A blocking open would wait for a writer for good.
        {"import a FIFO",
         [](GridPresetsTest& t, AppState& s) {
             // Mode 0600 gives the test's own user access, so the refusal comes from the kind of
             // file and not from its permissions.
             ASSERT_EQ(::mkfifo(QFile::encodeName(t.file("pipe.json")).constData(), 0600), 0);
             t.m_panels.queueAnswer(t.file("pipe.json"));
             s.presets().importPresets();
         },
         {{"Small", 2, 2}, {"Wide", 1, 4}},
         1,
         "Failed to import presets: not a regular file"},
        {"import cancelled",
         [](GridPresetsTest& t, AppState& s) {
             t.m_panels.queueAnswer(std::nullopt);
             s.presets().importPresets();
         },
         {{"Small", 2, 2}, {"Wide", 1, 4}},
         1,
         nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto state = launch();
        // The presenter outlives the rows and its requests add up, so a row is measured by the
        // difference.
        const std::size_t asked = m_panels.requests().size();
        // Starts after launch() so that only lines logged by the row's own action are counted.
        LogCapture log;
        row.act(*this, *state);
        EXPECT_EQ(listed(state->presets().savedPresets()), row.presets);
        EXPECT_EQ(m_panels.requests().size() - asked, std::size_t(row.panels));
        // A queued answer that was not used would be handed to a later row's panel.
        EXPECT_EQ(m_panels.pendingAnswers(), 0u);
        const std::vector<std::string> lines = log.messages("AppState");
        if (row.log) {
            // Guards lines[0] below. A failure ends the whole table, not just this row.
            ASSERT_EQ(lines.size(), 1u);
            // rfind with position 0 looks at the very start only, so this is a prefix test.
            EXPECT_EQ(lines[0].rfind(row.log, 0), 0u) << lines[0];
        } else {
            // The text after << is evaluated only on failure, when the list has a front element.
            EXPECT_TRUE(lines.empty()) << lines.front();
        }
        // Every change is in the defaults, in the exchange form.
        EXPECT_EQ(onDisk().value("savedGridPresets"), GridPreset::encodeList(state->presets().savedPresets()));
        const std::vector<GridPreset>& presets = state->presets().savedPresets();
        // A set drops repeats: four presets with one id used twice would leave three ids and fail
        // the comparison below.
        std::set<QUuid> ids;
        for (const GridPreset& preset : presets)
            ids.insert(preset.id);
        EXPECT_EQ(ids.size(), presets.size()) << "ids stay unique";
    }
}

TEST_F(GridPresetsTest, ExportWritesTheCompactListAndPanelsAreAskedAsDescribed)
{
    auto state = launch();
    // Each answer is queued just before its call, so the first goes to the export and the empty
    // one to the import.
    m_panels.queueAnswer(file("out.json"));
    state->presets().exportPresets();
    m_panels.queueAnswer(std::nullopt);
    state->presets().importPresets();
    ASSERT_EQ(m_panels.requests().size(), 2u);
    const auto& save = m_panels.requests()[0];
    EXPECT_TRUE(save.isSave);
    EXPECT_EQ(save.title, "Export Presets");
    EXPECT_EQ(save.message, "Choose where to save your grid presets.");
    EXPECT_EQ(save.proposedName, "vantile-presets.json");
    const auto& open = m_panels.requests()[1];
    EXPECT_FALSE(open.isSave);
    EXPECT_EQ(open.title, "Import Presets");
    EXPECT_EQ(open.message, "Choose a JSON file containing grid presets.");

    QFile out(file("out.json"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The two literals join into one line. Keys come in alphabetical order without spaces, and the
    // ids are upper case without braces although the constants are written otherwise.
    EXPECT_EQ(out.readAll(),
              R"([{"columns":2,"id":"0A1B2C3D-0000-4000-8000-000000000001","name":"Small","rows":2},)"
              R"({"columns":4,"id":"0A1B2C3D-0000-4000-8000-000000000002","name":"Wide","rows":1}])");
}

TEST_F(GridPresetsTest, ImportedIdsNeverCollide)
{
    auto state = launch();
    // An old export: the id of "Small" under another name, and one id twice.
    write("old.json", R"([{"id":"0a1b2c3d-0000-4000-8000-000000000001","name":"Before rename","rows":4,"columns":4},
        {"id":"0A1B2C3D-0000-4000-8000-0000000000FF","name":"Twin","rows":1,"columns":2},
        {"id":"0A1B2C3D-0000-4000-8000-0000000000FF","name":"Twin 2","rows":2,"columns":1}])");
    m_panels.queueAnswer(file("old.json"));
    state->presets().importPresets();
    // A copy, because the delete below changes the store's own list while an element of this one
    // is still in use.
    const std::vector<GridPreset> presets = state->presets().savedPresets();
    ASSERT_EQ(presets.size(), 5u);
    EXPECT_EQ(presets[2].name, "Before rename");
    // The two stored presets hold indexes 0 and 1, so this is the first imported one. Its id
    // belongs to "Small", so it must have been given a new one.
    EXPECT_NE(presets[2].id, kSmallID);
    EXPECT_EQ(presets[3].id, QUuid("{0a1b2c3d-0000-4000-8000-0000000000ff}")) << "a free id is kept";
    EXPECT_NE(presets[4].id, presets[3].id);

    // Deleting the imported one leaves "Small".
    state->presets().deletePreset(presets[2]);
    ASSERT_EQ(state->presets().savedPresets().size(), 4u);
    // Deleting goes by id: had the import kept the clashing id, "Small" would have been at risk
    // here.
    EXPECT_EQ(state->presets().savedPresets()[0].id, kSmallID);
}

TEST_F(GridPresetsTest, AnUndecodableStoredListStartsEmptyAndIsKeptAside)
{
    // Name, rows and columns are valid; the id alone makes the entry, and with it the list,
    // undecodable.
    const QJsonArray bad{QJsonObject{{"id", "not an id"}, {"name", "X"}, {"rows", 1}, {"columns", 1}}};
    store({{"recentCommandsStorageVersion", 1}, {"savedGridPresets", bad}});
    auto state = makeState();
    EXPECT_TRUE(state->presets().savedPresets().empty());
    // The stored value is already replaced by an empty list at launch, so the copy set aside must
    // exist by then.
    EXPECT_EQ(onDisk().value("savedGridPresets"), QJsonArray());
    const QStringList kept = QDir(m_dir.path() + "/config").entryList({"savedGridPresets.undecodable-*"});
    ASSERT_EQ(kept.size(), 1);

    // A stored list that repeats an id loads with unique ids.
    const QJsonArray twice = GridPreset::encodeList({{kSmallID, "A", 1, 1}, {kSmallID, "B", 2, 2}});
    store({{"savedGridPresets", twice}});
    state = makeState();
    // Both entries stay: a repeated id costs a preset its id, not its place in the list.
    ASSERT_EQ(state->presets().savedPresets().size(), 2u);
    EXPECT_NE(state->presets().savedPresets()[0].id, state->presets().savedPresets()[1].id);
}

} // namespace
