// vantile-replay end to end: byte streams in, the session's model out as JSON.

#include "tools/ReplayProcess.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// Failures print JSON, not gtest's byte dump. Found by argument lookup, so
// they live beside the Qt types in the global namespace.
void PrintTo(const QJsonValue& value, std::ostream* out)
{
    const QJsonDocument document = value.isObject() ? QJsonDocument(value.toObject())
        : value.isArray()                           ? QJsonDocument(value.toArray())
                                                    : QJsonDocument(QJsonArray{value});
    *out << document.toJson(QJsonDocument::Compact).toStdString();
}

void PrintTo(const QJsonObject& value, std::ostream* out)
{
    PrintTo(QJsonValue(value), out);
}

namespace {

using ReplayResult = vantile::test::ReplayRun;

ReplayResult replay(const QByteArray& input, const QStringList& arguments = {})
{
    return vantile::test::runReplay(input, arguments);
}

QJsonObject parseModel(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_TRUE(document.isObject());
    return document.object();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// The model of an empty normal screen: every field a stream leaves alone.
QJsonObject emptyModel()
{
    return QJsonObject{
        {"lines", QJsonArray()},
        {"liveLine", ""},
        {"cursor", QJsonObject{{"row", 0}, {"col", 0}}},
        {"title", ""},
        {"workingDirectory", ""},
        {"alternateScreen", false},
        {"screenRows", QJsonArray()},
        {"screenCursor", QJsonObject{{"row", 0}, {"col", 0}, {"visible", true}}},
        {"screenScrollback", QJsonArray()},
        {"inlineRegion", QJsonArray()},
        {"inlineRegionLines", QJsonArray()},
        {"screenRowsAboveLiveLine", -1},
        {"promptMarkers", QJsonArray()},
        {"modes",
         QJsonObject{
             {"applicationCursorKeys", false},
             {"bracketedPaste", false},
             {"cursorVisible", true},
             {"mouseTrackingLevel", 0},
             {"mouseSGREncoding", false},
             {"cursorStyle", 0},
         }},
        {"writes", QJsonArray()},
    };
}

// A whole model from the fields a stream changes: the rest, and the rest of
// an object's fields, as on an empty screen. An unknown field stays, so the
// comparison still catches it.
QJsonObject withEmptyDefaults(const QJsonObject& changed)
{
    QJsonObject model = emptyModel();
    for (auto it = changed.begin(); it != changed.end(); ++it) {
        QJsonObject merged = model.value(it.key()).toObject();
        if (it.value().isObject() && !merged.isEmpty()) {
            const QJsonObject fields = it.value().toObject();
            for (auto field = fields.begin(); field != fields.end(); ++field)
                merged.insert(field.key(), field.value());
            model.insert(it.key(), merged);
        } else {
            model.insert(it.key(), it.value());
        }
    }
    return model;
}

// The model of a stream on the normal screen with nothing but lines.
QJsonObject linesModel(const QStringList& lines, const QString& liveLine, int cursorColumn)
{
    return withEmptyDefaults(QJsonObject{{"lines", QJsonArray::fromStringList(lines)},
                                         {"liveLine", liveLine},
                                         {"cursor", QJsonObject{{"col", cursorColumn}}}});
}

struct Case {
    std::string name;
    QByteArray input;
    QJsonObject expected;
};

// Every fixtures/NAME.in with its fixtures/NAME.json (the fields that differ
// from an empty screen's), then the streams too long to keep as files.
std::vector<Case> cases()
{
    std::vector<Case> all;
    const QDir fixtures(QStringLiteral(VANTILE_SOURCE_DIR "/tests/tools/fixtures"));
    for (const QString& name : fixtures.entryList({QStringLiteral("*.in")}, QDir::Files, QDir::Name)) {
        const QString stem = name.chopped(3);
        all.push_back({stem.toStdString(), readFile(fixtures.filePath(name)),
                       withEmptyDefaults(parseModel(readFile(fixtures.filePath(stem + ".json"))))});
    }

    all.push_back({"over-long line", QByteArray(20000, 'x') + "\r\n$ ",
                   linesModel({QString(16384, 'x') + QChar(0x2026)}, "$ ", 2)});

    QByteArray numbered;
    QStringList newest;
    for (int i = 0; i < 1200; ++i) {
        numbered += "line " + QByteArray::number(i) + "\r\n";
        if (i >= 200)
            newest << QStringLiteral("line %1").arg(i);
    }
    all.push_back({"more lines than the cap", numbered + "$ ", linesModel(newest, "$ ", 2)});
    return all;
}

void expectSameModel(const QJsonObject& actual, const QJsonObject& expected)
{
    EXPECT_EQ(actual.keys(), expected.keys());
    for (const QString& key : expected.keys())
        EXPECT_EQ(actual.value(key), expected.value(key)) << key.toStdString();
}

} // namespace

TEST(ReplayTest, EveryStreamGivesItsModelWholeAndSplitAtAnyByte)
{
    const std::vector<Case> all = cases();
    ASSERT_GE(all.size(), 6u) << "fixtures missing";
    for (const Case& c : all) {
        // A read per byte costs a queue hop each: a long stream is split at
        // a sample of points instead, two read sizes that share no factor.
        const bool sampled = c.input.size() > 32LL * 1024;
        const QStringList everyByte = sampled ? QStringList{"--chunk", "13"} : QStringList{"--chunk", "1"};
        for (const QStringList& chunking : {QStringList{}, everyByte, QStringList{"--chunk", "7"}}) {
            SCOPED_TRACE(c.name + " " + chunking.join(' ').toStdString());
            const ReplayResult run = replay(c.input, chunking);
            ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
            expectSameModel(parseModel(run.output), c.expected);
        }
    }
}

TEST(ReplayTest, TheModelHasEveryField)
{
    const ReplayResult run = replay("one\r\n$ ", {"--cols", "120", "--rows", "40"});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QJsonObject model = parseModel(run.output);
    const struct {
        const char* key;
        QJsonValue::Type type;
    } fields[] = {
        {"lines", QJsonValue::Array},
        {"liveLine", QJsonValue::String},
        {"cursor", QJsonValue::Object},
        {"title", QJsonValue::String},
        {"workingDirectory", QJsonValue::String},
        {"alternateScreen", QJsonValue::Bool},
        {"screenRows", QJsonValue::Array},
        {"screenCursor", QJsonValue::Object},
        {"screenScrollback", QJsonValue::Array},
        {"inlineRegion", QJsonValue::Array},
        {"inlineRegionLines", QJsonValue::Array},
        {"screenRowsAboveLiveLine", QJsonValue::Double},
        {"promptMarkers", QJsonValue::Array},
        {"modes", QJsonValue::Object},
        {"writes", QJsonValue::Array},
    };
    for (const auto& field : fields)
        EXPECT_EQ(model.value(field.key).type(), field.type) << field.key;
    const QJsonObject cursor = model.value("cursor").toObject();
    EXPECT_TRUE(cursor.value("row").isDouble());
    EXPECT_TRUE(cursor.value("col").isDouble());
    const QJsonObject screenCursor = model.value("screenCursor").toObject();
    EXPECT_TRUE(screenCursor.value("row").isDouble());
    EXPECT_TRUE(screenCursor.value("col").isDouble());
    EXPECT_TRUE(screenCursor.value("visible").isBool());
}

TEST(ReplayTest, StylesGiveEachLineItsRunsWithTheirColoursAndAttributes)
{
    const QByteArray input = "ab\x1b[31mcd\x1b[0m\r\n\x1b[1;7mq\x1b[0m $ ";
    const ReplayResult plain = replay(input);
    const ReplayResult styled = replay(input, {"--styles"});
    ASSERT_EQ(styled.exitCode, 0) << styled.errors.toStdString();
    const QJsonObject model = parseModel(styled.output);
    const QJsonObject line = model.value("lines").toArray().at(0).toObject();
    const QJsonObject live = model.value("liveLine").toObject();
    // The text is what the plain model gives.
    EXPECT_EQ(line.value("text"), parseModel(plain.output).value("lines").toArray().at(0));
    EXPECT_EQ(live.value("text"), parseModel(plain.output).value("liveLine"));

    // [byte offset, byte length, foreground, background or "-", then a
    // letter per attribute].
    const QJsonArray runs = line.value("runs").toArray();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs.at(0).toArray().at(0).toInt(), 0);
    EXPECT_EQ(runs.at(0).toArray().at(1).toInt(), 2);
    EXPECT_EQ(runs.at(1).toArray().at(0).toInt(), 2);
    EXPECT_EQ(runs.at(1).toArray().at(1).toInt(), 2);
    const QString plainKey = runs.at(0).toArray().at(2).toString();
    const QString redKey = runs.at(1).toArray().at(2).toString();
    EXPECT_EQ(plainKey, "#FFFFFF-");
    EXPECT_NE(redKey.left(7), plainKey.left(7));
    EXPECT_EQ(redKey.mid(7), "-");
    // Bold and inverse: strong, and the colours swapped into a background.
    const QString boldInverse = live.value("runs").toArray().at(0).toArray().at(2).toString();
    EXPECT_TRUE(boldInverse.endsWith('b')) << boldInverse.toStdString();
    EXPECT_TRUE(boldInverse.mid(7, 1) == "#") << boldInverse.toStdString();
}

TEST(ReplayTest, BadSizesExitWithStatus2)
{
    const QStringList rows[] = {
        {"--cols", "0"},  {"--cols", "abc"},   {"--cols", "80x"}, {"--cols", ""},
        {"--rows", "-1"}, {"--rows", "10000"}, {"--rows"},        {"--cols", "80", "--rows", "0x10"},
    };
    for (const QStringList& arguments : rows) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ReplayResult run = replay("text\r\n", arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.output.isEmpty());
        EXPECT_TRUE(run.errors.contains("usage: vantile-replay")) << run.errors.toStdString();
    }
}

namespace {

// Rows as a terminal of `cols` columns shows them: a line of n columns takes
// n / cols rows, rounded up, at least one. Tabs stop every 8 columns.
std::vector<std::string> wrapped(const QString& line, int cols)
{
    std::string text;
    for (const QChar c : line) {
        if (c == QLatin1Char('\t'))
            text.append(8 - text.size() % 8, ' ');
        else
            text += QString(c).toStdString();
    }
    std::vector<std::string> rows;
    for (std::size_t at = 0; at < text.size() || rows.empty(); at += std::size_t(cols))
        rows.push_back(text.substr(at, std::size_t(cols)));
    return rows;
}

std::string rstripped(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// What the pane shows of a model, row by row (the committed lines wrapped,
// then the region's rows or the live line), without the blank rows below the
// last drawn or the cursor's; the cursor's row and column; and the lines, a
// wrapped line whole.
struct Shown {
    std::vector<std::string> rows;
    std::vector<int> cursor;
    std::vector<std::string> lines;
    bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& shown, std::ostream* out)
{
    *out << "rows " << ::testing::PrintToString(shown.rows) << " cursor " << ::testing::PrintToString(shown.cursor)
         << " lines " << ::testing::PrintToString(shown.lines);
}

// tmux pushes the rows of a screen erased from its top-left corner into its
// history, blank ones too; a blank line at the very top of the scrollback
// shows nothing either way.
Shown withoutLeadingBlanks(Shown shown)
{
    while (shown.rows.size() > 1 && shown.rows.front().empty() && shown.cursor[0] > 0) {
        shown.rows.erase(shown.rows.begin());
        --shown.cursor[0];
    }
    while (shown.lines.size() > 1 && shown.lines.front().empty())
        shown.lines.erase(shown.lines.begin());
    return shown;
}

Shown shownOf(const QJsonObject& model, int cols)
{
    Shown shown;
    for (const QJsonValue line : model.value("lines").toArray()) {
        for (std::string& row : wrapped(line.toString(), cols))
            shown.rows.push_back(rstripped(std::move(row)));
        shown.lines.push_back(rstripped(wrapped(line.toString(), 1 << 20).front()));
    }
    const QJsonObject cursor = model.value("cursor").toObject();
    shown.cursor = {int(shown.rows.size()) + cursor.value("row").toInt(), cursor.value("col").toInt()};
    const QJsonArray region = model.value("inlineRegion").toArray();
    if (region.isEmpty()) {
        for (std::string& row : wrapped(model.value("liveLine").toString(), cols))
            shown.rows.push_back(rstripped(std::move(row)));
        shown.lines.push_back(rstripped(model.value("liveLine").toString().toStdString()));
    } else {
        for (const QJsonValue row : region)
            shown.rows.push_back(rstripped(row.toString().toStdString()));
        for (const QJsonValue line : model.value("inlineRegionLines").toArray())
            shown.lines.push_back(rstripped(line.toString().toStdString()));
    }
    while (int(shown.rows.size()) > shown.cursor[0] + 1 && shown.rows.back().empty())
        shown.rows.pop_back();
    while (shown.lines.size() > 1 && shown.lines.back().empty())
        shown.lines.pop_back();
    return withoutLeadingBlanks(std::move(shown));
}

Shown expectedOf(const QJsonObject& frame)
{
    Shown shown;
    for (const QJsonValue row : frame.value("rows").toArray())
        shown.rows.push_back(row.toString().toStdString());
    for (const QJsonValue line : frame.value("lines").toArray())
        shown.lines.push_back(line.toString().toStdString());
    while (shown.lines.size() > 1 && shown.lines.back().empty())
        shown.lines.pop_back();
    const QJsonArray cursor = frame.value("cursor").toArray();
    shown.cursor = {cursor.at(0).toInt(), cursor.at(1).toInt()};
    return withoutLeadingBlanks(std::move(shown));
}

} // namespace

// zsh and bash line editors recorded with our shell integration (Ctrl-R,
// completion lists and menus, a pasted pair of lines, a wrapped line edited
// at its start, Ctrl-C, a prompt that starts with a line break), compared
// with what tmux showed for the same bytes after each key (oracle.py beside
// them): every row and the cursor while editing, and the lines once done.
TEST(ReplayTest, ShellLineEditorsShowWhatATerminalShows)
{
    const QDir folder(QStringLiteral(VANTILE_SOURCE_DIR "/tests/tools/prompt-sessions"));
    const QStringList recordings = folder.entryList({QStringLiteral("*.in")}, QDir::Files, QDir::Name);
    ASSERT_GE(recordings.size(), 12) << "recordings missing";
    for (const QString& name : recordings) {
        const QString stem = name.chopped(3);
        const QJsonObject expected = parseModel(readFile(folder.filePath(stem + ".json")));
        const QJsonArray frames = expected.value("frames").toArray();
        QStringList offsets;
        for (const QJsonValue frame : frames)
            offsets << QString::number(frame.toObject().value("offset").toInt());
        const int cols = expected.value("cols").toInt();
        for (const QStringList& chunking : {QStringList{}, QStringList{"--chunk", "1"}, QStringList{"--chunk", "7"}}) {
            SCOPED_TRACE(stem.toStdString() + " " + chunking.join(' ').toStdString());
            const ReplayResult run = replay(readFile(folder.filePath(name)),
                                            QStringList{"--cols", QString::number(cols), "--rows",
                                                        QString::number(expected.value("rows").toInt()), "--frames",
                                                        offsets.join(',')}
                                                + chunking);
            ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
            const QJsonArray models = QJsonDocument::fromJson(run.output).array();
            ASSERT_EQ(models.size(), frames.size() + 1);
            for (qsizetype i = 0; i < frames.size(); ++i) {
                SCOPED_TRACE("after byte " + offsets[i].toStdString());
                Shown ours = shownOf(models[i].toObject(), cols);
                Shown theirs = expectedOf(frames[i].toObject());
                // A line the region shows is the region's row: its wrapping
                // is known once it is committed.
                if (i + 1 < frames.size()) {
                    ours.lines.clear();
                    theirs.lines.clear();
                }
                EXPECT_EQ(ours, theirs);
            }
        }
    }
}
