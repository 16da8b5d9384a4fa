// vantile-replay --input: keys and text typed into one pane, the session's
// writes out.

#include "tools/ReplayProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

// What one replay gave back. The model is an empty object when the tool printed no JSON object, so
// check the exit code before reading it.
struct TypingRun {
    int exitCode = -1;
    QJsonObject model;
    QByteArray errors;
};

// gtest builds a new fixture for each test, so each has its own folder for events and settings.
// Several replays within one test share that folder.
class ReplayInputTest : public ::testing::Test {
protected:
    // Feeds the tool from two sides: the shell's output goes to its standard input, the events go
    // to a file named by --input. Opening the file for writing truncates it, so a second call in
    // the same test replaces the events.
    TypingRun replay(const QByteArray& output, const QByteArray& events, const QStringList& options = {})
    {
        QFile file(dir.filePath("events.jsonl"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(events);
        // Closing flushes the buffered events to disk before the tool opens the file.
        file.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Keeps a defaults event from changing the settings of whoever runs the tests.
        environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        environment.remove("QT_QPA_PLATFORM"); // the tool picks offscreen itself
        const auto replayed = vantile::test::runReplay(output, options + QStringList{"--input", file.fileName()},
                                                       environment);
        TypingRun run;
        run.exitCode = replayed.exitCode;
        run.model = QJsonDocument::fromJson(replayed.output).object();
        run.errors = replayed.errors;
        return run;
    }

    QTemporaryDir dir;
};

// What reaches the shell, by name.
const std::string kReturn = "\r";
// A control key sends the low five bits of its letter: C is 0x43, which leaves 0x03.
const std::string kControlC = "\x03";
const std::string kAltPeriod = "\x1b.";
// Sent in place of ESC [ A while the application cursor keys mode is on.
const std::string kCursorUpApplication = "\x1bOA";
const std::string kBacktab = "\x1b[Z";
// The 2 after the semicolon is the modifier field, 1 plus 1 for Shift.
const std::string kShiftF5 = "\x1b[15;2~";
const std::string kEAcute = "\xc3\xa9";
const std::string kAltBackspace = "\x1b\x7f";
const std::string kCursorUp = "\x1b[A";
const std::string kPasteStart = "\x1b[200~";
const std::string kPasteEnd = "\x1b[201~";

// Mouse reports in the normal encoding: ESC [ M, then the button, column and
// row, each plus 32.
const std::string kNormalPressLeftAt100x3 = "\x1b[M\x20\x84\x23";
// Motion adds 32 to the button code: 0 + 32 + 32 is 0x40. Column 101 + 32 is 133, 0x85, and row 3
// + 32 is 35, 0x23.
const std::string kNormalDragLeftAt101x3 = "\x1b[M\x40\x85\x23";
// This encoding has no release per button: code 3 stands for any release, and 3 + 32 is 0x23.
const std::string kNormalReleaseAt101x3 = "\x1b[M\x23\x85\x23";
// And in the SGR encoding: ESC [ < button ; column ; row, M pressed, m released.
const std::string kSGRWheelUpAt10x5 = "\x1b[<64;10;5M";
const std::string kSGRShiftWheelDownAt10x5 = "\x1b[<67;10;5M";
const std::string kSGRPressRightAt2x2 = "\x1b[<2;2;2M";
// Unlike the normal encoding, a release keeps its button number, and only the final letter
// differs.
const std::string kSGRReleaseRightAt2x2 = "\x1b[<2;2;2m";
const std::string kSGRPressMiddleAt3x2 = "\x1b[<1;3;2M";
const std::string kSGRReleaseMiddleAt3x2 = "\x1b[<1;3;2m";

// One entry of the model's list of writes, as the tool prints it: a typed Return is hex "0d" with
// typed true. Hex keeps bytes such as 0x84, which are not valid UTF-8 alone, intact in JSON.
QJsonObject sent(const std::string& bytes, bool typed)
{
    return QJsonObject{{"hex", QString::fromLatin1(QByteArray::fromStdString(bytes).toHex())}, {"typed", typed}};
}

QJsonObject typed(const std::string& bytes)
{
    return sent(bytes, true);
}

// The same kind of key gives different bytes as the state changes on the way. Option-Period sends
// ESC and a period, but once the option setting is off Option-B sends a plain b. Up takes its
// application form because the output event before it turned that mode on. The blank line in the
// events is skipped.
TEST_F(ReplayInputTest, KeysTextAndCommandsReachTheSessionInOrder)
{
    const TypingRun run = replay("$ ", R"({"key":"L"}
{"key":"S","text":"s"}
{"key":"Return"}
{"key":"C","mods":["control"]}
{"key":"Period","mods":["option"]}
{"defaults":{"useOptionAsMetaKey":false}}
{"key":"B","mods":["option"]}

{"output":"\u001b[?1h$ "}
{"key":"Up"}
{"key":"Enter","keypad":true}
{"key":"Backtab","mods":["shift"]}
{"key":"F5","mods":["shift"]}
{"wait":0.02}
{"text":"é"}
{"preedit":"ni"}
{"key":"Escape"}
{"command":"deleteWordBackward:"}
)");
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // Twelve writes in event order. The wait, the preedit and the Escape pressed during it add
    // none, so "ni" is still the marked text below.
    EXPECT_EQ(run.model.value("writes").toArray(),
              (QJsonArray{typed("l"), typed("s"), typed(kReturn), typed(kControlC), typed(kAltPeriod), typed("b"),
                          typed(kCursorUpApplication), typed(kReturn), typed(kBacktab), typed(kShiftF5), typed(kEAcute),
                          typed(kAltBackspace)}));
    EXPECT_EQ(run.model.value("input").toObject(), (QJsonObject{{"markedText", "ni"}, {"optionAsMeta", false}}));
    // The setting went to the standard store, under XDG_CONFIG_HOME.
    QFile stored(dir.filePath("config/com.keldrin.vantile/defaults.json"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // A missing key would read as undefined, which is not equal to false, so this also proves the
    // setting was stored.
    EXPECT_EQ(QJsonDocument::fromJson(stored.readAll()).object().value("useOptionAsMetaKey"), QJsonValue(false));
}

// The counterpart of typed, for reports the mouse and wheel cause.
QJsonObject raw(const std::string& bytes)
{
    return sent(bytes, false);
}

// The 120 columns make room for cells 100 and 101. The release gives a point, not a cell, and must
// land on column 101, row 3. Two precise wheel steps of 8 add up to a single report, and the one
// right press yields both a press and a release. On the alternate screen with the mouse off, a
// wheel step of 2 becomes two cursor-up keys. The paste loses its final line break, and the
// escaped one gets a backslash before the space.
TEST_F(ReplayInputTest, MouseWheelAndPasteEvents)
{
    // Mode 1002 in the normal form, then SGR; then the alternate screen
    // without the mouse; then bracketed paste.
    const TypingRun run = replay("$ ", R"({"output":"\u001b[?1002h"}
{"mouse":"press","button":"left","cell":[100,3]}
{"mouse":"drag","cell":[101,3]}
{"mouse":"release","point":[814,42]}
{"output":"\u001b[?1006h"}
{"wheel":1,"cell":[10,5]}
{"wheel":-1,"cell":[10,5],"mods":["shift"]}
{"wheel":8,"precise":true,"phase":"began","cell":[10,5]}
{"wheel":8,"precise":true,"phase":"changed","cell":[10,5]}
{"mouse":"press","button":"right","cell":[2,2],"mods":["option"]}
{"mouse":"press","button":"middle","cell":[3,2]}
{"mouse":"release","button":"middle","cell":[3,2]}
{"output":"\u001b[?1002l\u001b[?1049h"}
{"wheel":2,"cell":[1,1]}
{"output":"\u001b[?2004h"}
{"paste":"ls\n"}
{"pasteEscaped":"a b"}
)",
                                 {"--cols", "120"});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.model.value("writes").toArray(),
              (QJsonArray{raw(kNormalPressLeftAt100x3), raw(kNormalDragLeftAt101x3), raw(kNormalReleaseAt101x3),
                          raw(kSGRWheelUpAt10x5), raw(kSGRShiftWheelDownAt10x5), raw(kSGRWheelUpAt10x5),
                          raw(kSGRPressRightAt2x2), raw(kSGRReleaseRightAt2x2), raw(kSGRPressMiddleAt3x2),
                          raw(kSGRReleaseMiddleAt3x2), raw(kCursorUp + kCursorUp),
                          typed(kPasteStart + "ls" + kPasteEnd), typed(kPasteStart + "a\\ b" + kPasteEnd)}));
}

// A resize between reads reaches the models as a window's would: rows redrawn
// in place are laid out again at the new width.
TEST_F(ReplayInputTest, AResizeReachesTheModelsBetweenReads)
{
    // The resize takes columns, then rows. The ten characters of the prompt line fill one row at
    // width 20 and split into "$ ab", "cdef" and "gh" at width 4.
    const TypingRun run = replay("", R"({"output":"one\r\n$ abcdefgh\u001b[A"}
{"resize":[4,6]}
{"output":"\u001b[B"}
)",
                                 {"--cols", "20", "--rows", "6"});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    QStringList rows;
    for (const QJsonValue& row : run.model.value("inlineRegion").toArray())
        rows << row.toString().trimmed();
    // Two empty rows at the end make up the six rows of the screen; trimming has removed only the
    // padding.
    EXPECT_EQ(rows.join('|'), QStringLiteral("one|$ ab|cdef|gh||"));
}

// Every bad event ends the tool with status 2 and a message that carries its line number, counted
// from 1. The first case puts a good event ahead of the bad one to show that the count moves on.
TEST_F(ReplayInputTest, ABadEventStopsWithItsLine)
{
    for (const auto& [events, message] : {
             std::pair{"{\"key\":\"A\"}\n{\"key\":\"Nope\"}\n", ":2: unknown key \"Nope\""},
             std::pair{"{\"key\":\"A\",\"mods\":[\"cmd\"]}\n", ":1: unknown modifier \"cmd\""},
             std::pair{"not json\n", ":1: not a JSON object"},
             std::pair{"{\"wait\":-1}\n", ":1: \"wait\" needs"},
             std::pair{"{\"resize\":[0,5]}\n", ":1: \"resize\" needs"},
             std::pair{"{\"resize\":[80]}\n", ":1: \"resize\" needs"},
             std::pair{"{\"jump\":1}\n", ":1: no known event"},
             std::pair{"{\"mouse\":\"press\"}\n", ":1: needs \"cell\""},
             std::pair{"{\"mouse\":\"press\",\"button\":\"back\",\"cell\":[1,1]}\n", ":1: unknown button"},
             std::pair{"{\"wheel\":\"up\",\"cell\":[1,1]}\n", ":1: \"wheel\" needs a number"},
             std::pair{"{\"wheel\":1,\"phase\":\"x\",\"cell\":[1,1]}\n", ":1: unknown phase"},
         }) {
        const TypingRun run = replay("", events);
        EXPECT_EQ(run.exitCode, 2) << events;
        // Only a part of the message is matched, from the colon before the line number, so what
        // the tool prints ahead of it does not matter.
        EXPECT_TRUE(run.errors.contains(message)) << run.errors.toStdString();
    }
}

} // namespace
