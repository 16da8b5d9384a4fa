// vantile-replay end to end: byte streams in, the session's model out as JSON.

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <ostream>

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

struct ReplayResult {
    int exitCode = -1; // -1 when the tool crashed or did not finish
    QByteArray output;
    QByteArray errors;
};

ReplayResult replay(const QByteArray& input, const QStringList& arguments = {})
{
    QProcess process;
    process.start(QStringLiteral(VANTILE_REPLAY_PATH), arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    ReplayResult run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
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

// The model of a stream on the normal screen with nothing but lines.
QJsonObject linesModel(const QStringList& lines, const QString& liveLine, int cursorColumn)
{
    return QJsonObject{
        {"lines", QJsonArray::fromStringList(lines)},
        {"liveLine", liveLine},
        {"cursor", QJsonObject{{"row", 0}, {"col", cursorColumn}}},
        {"title", ""},
        {"workingDirectory", ""},
        {"alternateScreen", false},
        {"screenRows", QJsonArray()},
        {"screenCursor", QJsonObject{{"row", 0}, {"col", 0}, {"visible", true}}},
        {"screenScrollback", QJsonArray()},
        {"inlineRegion", QJsonArray()},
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

struct Case {
    std::string name;
    QByteArray input;
    QJsonObject expected;
};

// Every fixtures/NAME.in with its fixtures/NAME.json, then the streams too
// long to keep as files.
std::vector<Case> cases()
{
    std::vector<Case> all;
    const QDir fixtures(QStringLiteral(VANTILE_SOURCE_DIR "/tests/tools/fixtures"));
    for (const QString& name : fixtures.entryList({QStringLiteral("*.in")}, QDir::Files, QDir::Name)) {
        const QString stem = name.chopped(3);
        all.push_back({stem.toStdString(), readFile(fixtures.filePath(name)),
                       parseModel(readFile(fixtures.filePath(stem + ".json")))});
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
