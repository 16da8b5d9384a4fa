/*
 * Checks the JSON form of a saved session: a state written and read back is equal, a missing key
 * or wrong type refuses the whole text, and oversized content is cut to fixed limits. The cases
 * start from one valid state, turn it into an editable Qt object, change it and decode the result.
 * Since the unedited state decodes, a refusal can be put down to the edit alone.
 */
#include "model/SavedSessionState.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace vantile;

namespace {

// The text holds what JSON must escape or carry as multi-byte UTF-8: quotes, ESC bytes, a
// backslash, a tab, an accented letter, an emoji and an empty line.
SavedSessionState sample()
{
    SavedSessionState state;
    state.layoutType = "Custom";
    state.customGridRows = 2;
    state.customGridColumns = 3;
    // A fresh id that belongs to neither pane below. The round trip must still return it, so
    // decoding does not tie the active pane to the list.
    state.activePaneID = QUuid::createUuid();
    state.showRightSidebar = false;
    SavedPaneState pane;
    pane.id = QUuid::createUuid();
    pane.title = "Build \"main\"";
    pane.sessionName = "Local";
    pane.workingDirectory = "/srv/caf\u00e9";
    pane.rawLines = {"\x1b[1;31merror\x1b[0m: \\ not found", "", "\U0001F642 tab\there"};
    pane.rawCurrentLine = "$ git st";
    pane.currentWorkingDirectory = "/srv";
    pane.terminalTitle = "vim";
    pane.cursorStyle = 5;
    state.panes.push_back(pane);
    // The second pane keeps the other fields of the first but has no working directory and no
    // lines, so an unset optional and an empty list make the round trip too.
    pane.id = QUuid::createUuid();
    pane.workingDirectory.reset();
    pane.rawLines.clear();
    state.panes.push_back(pane);
    return state;
}

QJsonObject asObject(const SavedSessionState& state)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(state.toJson())).object();
}

// Goes through Qt's writer, so keys reach the parser in Qt's sorted order, whatever order toJson()
// uses.
std::optional<SavedSessionState> decoded(const QJsonObject& object)
{
    return SavedSessionState::fromJson(QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString());
}

TEST(SavedSessionStateTest, RoundTripsWholeAndReadInPieces)
{
    const SavedSessionState state = sample();
    const std::string text = state.toJson();
    EXPECT_EQ(SavedSessionState::fromJson(text), state);
    // The ids in capitals, as every stored id is written.
    EXPECT_NE(text.find(uuidText(state.panes[0].id)), std::string::npos);
    EXPECT_EQ(uuidText(state.panes[0].id), QString::fromStdString(uuidText(state.panes[0].id)).toUpper().toStdString());
    // With a step of 1, any escape, number or multi-byte character in the text is split between
    // reads; the larger steps move the split points.
    for (std::size_t step = 1; step <= 7; ++step) {
        std::size_t pos = 0;
        // Hands out at most step bytes and returns 0 once the text is used up. Ten bytes at step 4
        // would come as 4, 4, 2 and then 0.
        JsonStream::Reader reader([&](char* buffer, std::size_t size) -> std::ptrdiff_t {
            const std::size_t n = std::min({step, size, text.size() - pos});
            std::copy_n(text.data() + pos, n, buffer);
            pos += n;
            return std::ptrdiff_t(n);
        });
        EXPECT_EQ(SavedSessionState::decode(reader), state) << step;
    }
}

TEST(SavedSessionStateTest, EveryRequiredKeyAndTypeIsChecked)
{
    const QJsonObject whole = asObject(sample());
    // Optional keys may be absent or null; unknown keys are ignored.
    QJsonObject loose = whole;
    loose.insert("activePaneID", QJsonValue::Null);
    loose.insert("futureField", QJsonObject{{"nested", QJsonArray{1, "x", QJsonValue::Null}}});
    // Qt's JSON arrays and objects are values, so the edited pane must be put back into the array
    // and the array back into the object.
    QJsonArray panes = loose.value("panes").toArray();
    QJsonObject first = panes[0].toObject();
    first.insert("workingDirectory", QJsonValue::Null);
    first.insert("unknown", 1.5);
    panes[0] = first;
    loose.insert("panes", panes);
    const auto accepted = decoded(loose);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->activePaneID, std::nullopt);
    EXPECT_EQ(accepted->panes[0].workingDirectory, std::nullopt);

    for (const QString& key : whole.keys()) {
        // This key is optional, so removing it would be accepted; its malformed values are in the
        // table further down.
        if (key == "activePaneID")
            continue;
        QJsonObject missing = whole;
        missing.remove(key);
        EXPECT_FALSE(decoded(missing)) << key.toStdString() << " missing";
        QJsonObject mistyped = whole;
        // A string becomes the number 1 and anything else becomes a string, so the replacement
        // differs from the right type for each key.
        mistyped.insert(key, whole.value(key).isString() ? QJsonValue(1) : QJsonValue("text"));
        EXPECT_FALSE(decoded(mistyped)) << key.toStdString() << " mistyped";
    }
    // The first pane has its optional workingDirectory set. That key gets a number, as its removal
    // would be legal; the others are removed.
    const QJsonObject pane = whole.value("panes").toArray()[0].toObject();
    for (const QString& key : pane.keys()) {
        QJsonObject changed = pane;
        if (key == "workingDirectory")
            changed.insert(key, 7);
        else
            changed.remove(key);
        QJsonObject state = whole;
        state.insert("panes", QJsonArray{changed});
        EXPECT_FALSE(decoded(state)) << key.toStdString();
    }
    QJsonObject badLine = pane;
    badLine.insert("rawLines", QJsonArray{"ok", 1});
    QJsonObject badStyle = pane;
    // This is 2 to the power 32, one past the unsigned 32-bit range; narrowed without a range
    // check it could wrap to 0.
    badStyle.insert("cursorStyle", 4294967296.0);
    struct Case {
        const char* what;
        QString key;
        QJsonValue value;
    } cases[] = {
        {"a fraction", "customGridRows", 2.5},
        {"an id in braces", "activePaneID", "{" + whole.value("activePaneID").toString() + "}"},
        {"an id too short", "activePaneID", whole.value("activePaneID").toString().left(35)},
        {"a line that is no string", "panes", QJsonArray{badLine}},
        {"a cursor style beyond an int", "panes", QJsonArray{badStyle}},
        {"a pane that is no object", "panes", QJsonArray{"pane"}},
    };
    for (const Case& c : cases) {
        QJsonObject state = whole;
        state.insert(c.key, c.value);
        EXPECT_FALSE(decoded(state)) << c.what;
    }
    // The object is complete before the extra bracket, so the parser has to look past its end.
    EXPECT_FALSE(SavedSessionState::fromJson(QJsonDocument(whole).toJson().toStdString() + "]"));
    EXPECT_FALSE(SavedSessionState::fromJson("[]"));
}

TEST(SavedSessionStateTest, ADamagedFileTakesNoMoreThanTheLargestSave)
{
    SavedSessionState big = sample();
    big.panes.resize(1);
    SavedPaneState& pane = big.panes[0];
    pane.rawLines.clear();
    // With the two long lines below there are 252 lines. The last 100 are kept, so 152 go and the
    // first one left is "153".
    for (int i = 1; i <= 250; ++i)
        pane.rawLines.push_back(std::to_string(i));
    pane.rawLines.push_back(std::string(100000, 'a'));
    // The mark adds 3 bytes to the 16384, and the line must still come back unchanged, without a
    // second cut or mark.
    pane.rawLines.push_back(std::string(16384, 'b') + "\u2026"); // as the save cuts
    pane.rawCurrentLine = std::string(300000, 'c');
    pane.terminalTitle = std::string(70000, 't');
    pane.workingDirectory = "/" + std::string(70000, 'd');
    pane.currentWorkingDirectory = "/" + std::string(70000, 'e');
    for (int i = 0; i < 70; ++i) {
        SavedPaneState more;
        more.id = QUuid::createUuid();
        more.rawLines = {"pane " + std::to_string(i)};
        big.panes.push_back(more);
    }

    const auto read = SavedSessionState::fromJson(big.toJson());
    ASSERT_TRUE(read);
    // 71 panes went in, and the first 64 stay in their order.
    ASSERT_EQ(read->panes.size(), 64u);
    const SavedPaneState& first = read->panes[0];
    ASSERT_EQ(first.rawLines.size(), 100u);
    EXPECT_EQ(first.rawLines[0], "153");
    EXPECT_EQ(first.rawLines[97], "250");
    EXPECT_EQ(first.rawLines[98], std::string(16384, 'a') + "\u2026");
    EXPECT_EQ(first.rawLines[99], std::string(16384, 'b') + "\u2026");
    EXPECT_EQ(first.rawCurrentLine, std::string(256000, 'c') + "\u2026");
    EXPECT_EQ(first.terminalTitle, std::string(65536, 't') + "\u2026");
    // Overlong text is cut and marked, but an overlong path is dropped whole, since a shortened
    // path would name another place. The optional one becomes unset, the other empty.
    EXPECT_EQ(first.workingDirectory, std::nullopt);
    EXPECT_EQ(first.currentWorkingDirectory, "");
    EXPECT_EQ(read->panes[63].id, big.panes[63].id);

    // A pane past the 64th is still checked.
    QJsonObject object = asObject(big);
    QJsonArray panes = object.value("panes").toArray();
    QJsonObject last = panes[panes.size() - 1].toObject();
    last.remove("cursorStyle");
    panes[panes.size() - 1] = last;
    object.insert("panes", panes);
    EXPECT_FALSE(decoded(object));
}

} // namespace
