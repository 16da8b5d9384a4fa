#include "sessions/SessionRestoreData.h"

#include "common/TestSupport.h"
#include "platform/SerialQueue.h"
#include "sessions/PTYSession.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

using namespace vantile;

namespace {

const char* const kKeys[] = {"rawLines",    "rawCurrentLine", "currentWorkingDirectory", "terminalTitle",
                             "cursorStyle", "altRawLines",    "altRawCurrentLine"};

SessionRestoreData sample()
{
    SessionRestoreData data;
    data.rawLines = {"\x1b[32mgreen\x1b[0m", "plain", ""};
    data.rawCurrentLine = "user$ ";
    data.currentWorkingDirectory = "/tmp/caf\xC3\xA9";
    data.terminalTitle = "vim notes.md";
    data.cursorStyle = 5;
    data.altRawLines = {"alt one", "alt two"};
    data.altRawCurrentLine = "~";
    return data;
}

QJsonObject withValue(QJsonObject object, const char* key, const QJsonValue& value)
{
    object.insert(QLatin1String(key), value);
    return object;
}

QJsonObject without(QJsonObject object, const char* key)
{
    object.remove(QLatin1String(key));
    return object;
}

void ingest(PTYSession& session, std::string_view bytes)
{
    session.readQueue().sync([&] { session.ingestOutput(bytes.data(), bytes.size()); });
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

std::shared_ptr<PTYSession> restoredWithoutShell(const SessionRestoreData& data)
{
    PTYSession::Options options;
    options.autoSpawn = false;
    return PTYSession::createRestored(options, data);
}

} // namespace

TEST(SessionRestoreDataTest, EncodesEverySevenKeysAndDecodesBackTheSameRecord)
{
    const QJsonObject empty = SessionRestoreData{}.toJson();
    EXPECT_EQ(empty.size(), 7);
    for (const char* key : kKeys)
        EXPECT_TRUE(empty.contains(QLatin1String(key))) << key;
    EXPECT_EQ(empty.value("rawLines"), QJsonArray());
    EXPECT_EQ(empty.value("altRawLines"), QJsonArray());
    EXPECT_EQ(empty.value("cursorStyle"), QJsonValue(0));
    EXPECT_EQ(empty.value("terminalTitle"), QJsonValue(QString()));

    // Through the text form, as the snapshot file holds it.
    const QByteArray text = QJsonDocument(sample().toJson()).toJson();
    const auto decoded = SessionRestoreData::fromJson(QJsonDocument::fromJson(text).object());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, sample());
}

TEST(SessionRestoreDataTest, DecodingIsStrictAboutEveryKeyAndNamesTheOneAtFault)
{
    const QJsonObject good = sample().toJson();
    const struct {
        const char* name;
        QJsonObject object;
        const char* key; // named in the error; null: decodes
    } cases[] = {
        {"all seven", good, nullptr},
        {"an extra key", withValue(good, "paneTitle", "shell"), nullptr},
        {"a whole number as a double", withValue(good, "cursorStyle", 2.0), nullptr},
        {"missing rawLines", without(good, "rawLines"), "rawLines"},
        {"missing rawCurrentLine", without(good, "rawCurrentLine"), "rawCurrentLine"},
        {"missing currentWorkingDirectory", without(good, "currentWorkingDirectory"), "currentWorkingDirectory"},
        {"missing terminalTitle", without(good, "terminalTitle"), "terminalTitle"},
        {"missing cursorStyle", without(good, "cursorStyle"), "cursorStyle"},
        {"missing altRawLines", without(good, "altRawLines"), "altRawLines"},
        {"missing altRawCurrentLine", without(good, "altRawCurrentLine"), "altRawCurrentLine"},
        {"null rawLines", withValue(good, "rawLines", QJsonValue::Null), "rawLines"},
        {"null terminalTitle", withValue(good, "terminalTitle", QJsonValue::Null), "terminalTitle"},
        {"null cursorStyle", withValue(good, "cursorStyle", QJsonValue::Null), "cursorStyle"},
        {"rawLines as a string", withValue(good, "rawLines", "one line"), "rawLines"},
        {"a number among altRawLines", withValue(good, "altRawLines", QJsonArray{"a", 3}), "altRawLines"},
        {"a null among rawLines", withValue(good, "rawLines", QJsonArray{QJsonValue::Null}), "rawLines"},
        {"rawCurrentLine as a number", withValue(good, "rawCurrentLine", 7), "rawCurrentLine"},
        {"directory as an array", withValue(good, "currentWorkingDirectory", QJsonArray{"/tmp"}),
         "currentWorkingDirectory"},
        {"cursorStyle as a string", withValue(good, "cursorStyle", "2"), "cursorStyle"},
        {"cursorStyle as a boolean", withValue(good, "cursorStyle", true), "cursorStyle"},
        {"cursorStyle with a fraction", withValue(good, "cursorStyle", 1.5), "cursorStyle"},
        {"cursorStyle beyond an integer", withValue(good, "cursorStyle", 1e12), "cursorStyle"},
        {"altRawCurrentLine as an object", withValue(good, "altRawCurrentLine", QJsonObject()), "altRawCurrentLine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto decoded = SessionRestoreData::fromJson(c.object, &error);
        if (!c.key) {
            EXPECT_TRUE(decoded) << error;
            continue;
        }
        EXPECT_FALSE(decoded);
        EXPECT_EQ(error.rfind(std::string("\"") + c.key + "\"", 0), 0u) << error;
    }
    EXPECT_FALSE(SessionRestoreData::fromJson(QJsonObject()));
}

TEST(SessionRestoreDataTest, RestoresTheLastHundredLinesEachCutAtTheCommittedLineBound)
{
    const std::string cut = "\u2026";
    const std::string wide = "\xE4\xB8\xAD"; // three bytes
    const struct {
        const char* name;
        std::string line;
        std::string restored;
    } lines[] = {
        {"20000 ASCII characters", std::string(20000, 'a'), std::string(16384, 'a') + cut},
        {"exactly 16384 bytes", std::string(16384, 'b'), std::string(16384, 'b')},
        {"16385 bytes", std::string(16385, 'c'), std::string(16384, 'c') + cut},
        // 16383 ASCII bytes, then a character whose bytes straddle the bound.
        {"a character across the bound", std::string(16383, 'd') + wide, std::string(16383, 'd') + cut},
        {"short", "short", "short"},
    };
    SessionRestoreData data;
    for (int i = 0; i < 245; ++i)
        data.rawLines.push_back("old " + std::to_string(i));
    for (const auto& line : lines)
        data.rawLines.push_back(line.line);

    auto session = restoredWithoutShell(data);
    ASSERT_EQ(session->rawLines().size(), 100u);
    EXPECT_EQ(session->rawLines().front(), "old 150");
    for (std::size_t i = 0; i < std::size(lines); ++i)
        EXPECT_EQ(session->rawLines()[95 + i], lines[i].restored) << lines[i].name;
    for (std::size_t i = 0; i < 100; ++i)
        ASSERT_EQ(session->lineIDs()[i], std::int64_t(i));
    EXPECT_TRUE(session->isRestoredSession());
    EXPECT_TRUE(session->hasUserInput()) << "a pane that showed output is never taken as untouched";
    EXPECT_TRUE(session->needsReparse()) << "hidden: rendered when first shown";
    EXPECT_TRUE(session->lines().empty());
}

TEST(SessionRestoreDataTest, CopiesTheOtherFieldsWithinTheBoundsOfTheLiveRoad)
{
    SessionRestoreData data = sample();
    auto session = restoredWithoutShell(data);
    EXPECT_EQ(session->rawCurrentLine(), data.rawCurrentLine);
    EXPECT_EQ(session->currentWorkingDirectory(), data.currentWorkingDirectory);
    EXPECT_EQ(session->terminalTitle(), data.terminalTitle);
    EXPECT_EQ(session->cursorStyle(), 5);
    EXPECT_EQ(std::vector<std::string>(session->altRawLines().begin(), session->altRawLines().end()), data.altRawLines);
    EXPECT_EQ(session->altRawCurrentLine(), data.altRawCurrentLine);

    // A damaged or hostile record costs bounded memory and no odd state.
    data.rawCurrentLine = std::string(1'000'000, 'x');
    data.altRawCurrentLine = std::string(1'000'000, 'y');
    data.altRawLines.assign(600, std::string(20000, 'z'));
    data.currentWorkingDirectory = "/" + std::string(5000, 'p');
    data.terminalTitle = std::string(5000, 't');
    data.cursorStyle = 99;
    data.rawLines = {"\xFF\xFE broken \xE4\xB8", std::string(17000, '\x80')};
    session = restoredWithoutShell(data);
    EXPECT_LE(session->rawCurrentLine().size(), std::size_t(PTYSession::kMaxPendingBytes) + 3);
    EXPECT_LE(session->altRawCurrentLine().size(), std::size_t(PTYSession::kMaxPendingBytes) + 3);
    EXPECT_EQ(session->altRawLines().size(), PTYSession::kMaxRestoredAltLines);
    EXPECT_EQ(session->altRawLines().front().size(), PTYSession::kMaxCommittedLineBytes + 3);
    EXPECT_EQ(session->currentWorkingDirectory(), "") << "a cut path would name another directory";
    EXPECT_LE(session->terminalTitle().size(), PTYSession::kMaxRestoredTextBytes + 3);
    EXPECT_EQ(session->cursorStyle(), 0);
    EXPECT_EQ(session->rawLines().size(), 2u);
    EXPECT_LE(session->rawLines()[1].size(), PTYSession::kMaxCommittedLineBytes + 3);
}

TEST(SessionRestoreDataTest, ARecordWithoutLinesLeavesTheSessionUntouchedButRestored)
{
    SessionRestoreData data;
    data.rawCurrentLine = "prompt$ ";
    auto session = restoredWithoutShell(data);
    EXPECT_TRUE(session->isRestoredSession());
    EXPECT_FALSE(session->hasUserInput());
    EXPECT_TRUE(session->rawLines().empty());
    EXPECT_EQ(session->currentWorkingDirectory(), "");
    EXPECT_EQ(session->rawCurrentLine(), "prompt$ ");
}

TEST(SessionRestoreDataTest, NumberingContinuesAfterTheRestoredLines)
{
    SessionRestoreData data;
    for (int i = 0; i < 250; ++i)
        data.rawLines.push_back("saved " + std::to_string(i));
    auto session = restoredWithoutShell(data);
    ingest(*session, "first new\r\nsecond new\r\n");
    session->flushNow();
    ASSERT_EQ(session->rawLines().size(), 102u);
    EXPECT_EQ(session->rawLines()[99], "saved 249");
    EXPECT_EQ(session->rawLines()[100], "first new");
    EXPECT_EQ(session->lineIDs()[100], 100);
    EXPECT_EQ(session->lineIDs()[101], 101);
}

TEST(SessionRestoreDataTest, TheNewShellsFirstPromptMarkPointsAtItsPrompt)
{
    SessionRestoreData data;
    for (int i = 0; i < 30; ++i)
        data.rawLines.push_back("saved " + std::to_string(i));
    auto session = restoredWithoutShell(data);
    ingest(*session, "\x1b]133;A\aprompt$ ls\r\n\x1b]133;B\a\x1b]133;C\afile\r\n");
    session->flushNow();
    ASSERT_EQ(session->rawLines().size(), 32u)
        << ::testing::PrintToString(session->rawLines()) << " live "
        << ::testing::PrintToString(session->rawCurrentLine()) << session->inlineRegionLines().size();
    ASSERT_FALSE(session->promptMarkers().empty());
    EXPECT_EQ(session->promptMarkers().front(), 30);
}

TEST(SessionRestoreDataTest, TheRestoredLinesComeBeforeEverythingTheNewShellWrites)
{
    const QString home = QDir::tempPath() + "/vantile-restore-home-" + QString::number(::getpid());
    QDir().mkpath(home);
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", home.toUtf8());
    SessionRestoreData data;
    data.rawLines = {"before one", "before two"};
    PTYSession::Options options;
    options.shellPath = "/bin/bash";
    auto session = PTYSession::createRestored(options, data);
    qputenv("HOME", savedHome);
    session->writeInput("echo af''ter\n", false);
    ASSERT_TRUE(test::waitUntil([&] {
        for (const auto& raw : session->rawLines())
            if (raw.find("after") != std::string::npos && raw.find("echo") == std::string::npos)
                return true;
        return false;
    }));
    EXPECT_EQ(session->rawLines()[0], "before one");
    EXPECT_EQ(session->rawLines()[1], "before two");
    for (std::size_t i = 0; i < session->lineIDs().size(); ++i)
        EXPECT_EQ(session->lineIDs()[i], std::int64_t(i));
    EXPECT_TRUE(session->isRestoredSession());
    QDir(home).removeRecursively();
}
