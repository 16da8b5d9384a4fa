/*
 * Replays recorded terminal sessions through a PTYSession and checks which commands reach its app
 * state. A JSON file becomes a Recording, whose steps are played in order: the foreground flag is
 * set, the keys are written, then the output is fed in and settled. A CommandStore attached to the
 * session gathers what is reported, and its lists are compared once the last step is done. Each
 * scene runs twice, with the output of a step fed whole and then byte by byte, and both runs must
 * give the same result.
 */
#include "sessions/PTYSession.h"

#include "sessions/SessionOutputFixture.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace vantile;

namespace {

// Keeps the two callbacks in separate lists, so the test can tell a recorded command from an
// echoed line. The second argument of both is ignored.
class CommandStore : public SessionAppState {
public:
    std::vector<SessionPane> panes() const override { return {}; }
    void addRecentCommand(const std::string& line, const std::string&) override { echoed.push_back(line); }
    void recordCommand(const std::string& command, const std::string&) override { commands.push_back(command); }
    std::vector<std::string> commands;
    std::vector<std::string> echoed;
};

struct Step {
    std::string keys;
    bool foreground = true;
    std::string output;
};

struct Recording {
    int rows = 24;
    int cols = 80;
    std::vector<Step> steps;
};

// A session recorded by tests/tools/prompt-sessions/record.py --steps: each
// key group, whether the shell itself read it, and what the terminal showed
// after it.
Recording readRecording(const QString& name)
{
    QFile file(QStringLiteral(VANTILE_SOURCE_DIR "/tests/tools/prompt-sessions/") + name + ".steps.json");
    Recording recording;
    // An unreadable file yields a Recording with no steps, which the test's ASSERT_FALSE turns
    // into a failure instead of a replay that checks nothing.
    if (!file.open(QIODevice::ReadOnly))
        return recording;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    recording.rows = root.value("rows").toInt(24);
    recording.cols = root.value("cols").toInt(80);
    for (const QJsonValue& value : root.value("steps").toArray()) {
        const QJsonObject step = value.toObject();
        // Output is base64 in the JSON because terminal bytes need not be valid text. A step
        // without "foreground" reads as false here, although the struct's own default is true.
        recording.steps.push_back({step.value("keys").toString().toStdString(), step.value("foreground").toBool(),
                                   QByteArray::fromBase64(step.value("output").toString().toLatin1()).toStdString()});
    }
    return recording;
}

class RecordedCommandsTest : public ::testing::Test, protected test::SessionOutputFixture {};

} // namespace

// Recorded bash and zsh sessions with a pager, an editor and a REPL between
// their commands, with our shell integration (the command the shell
// announces) and without it (the typed line, while the shell itself reads
// it): what was typed, and what the recent commands hear.
TEST_F(RecordedCommandsTest, WhatWasTypedAndWhatIsRecorded)
{
    const std::string printfLine = "printf '\\e[31mred\\e[32mgreen\\e[0m\\n'";
    const std::vector<std::string> typed = {"echo keep-me",      "less /etc/services", "ls /usr",
                                            "vim -u NONE -N -n", "python3 -q",         printfLine};
    std::vector<std::string> withRecall = typed;
    withRecall.push_back("python3 -q"); // recalled with Up twice
    struct Scene {
        const char* name;
        std::vector<std::string> recorded;
    };
    // The marked scenes expect seven commands and the plain ones six: the recalled line was never
    // typed out, so only the shell's announcement can name it.
    const Scene scenes[] = {
        {"zsh-commands-marked", withRecall},
        {"bash-commands-marked", withRecall},
        {"zsh-commands-plain", typed},
        {"bash-commands-plain", typed},
    };
    for (const Scene& scene : scenes) {
        const Recording recording = readRecording(scene.name);
        ASSERT_FALSE(recording.steps.empty()) << scene.name;
        for (const std::size_t piece : {std::size_t(0), std::size_t(1)}) {
            SCOPED_TRACE(std::string(scene.name) + (piece ? ", output split at every byte" : ", output whole"));
            PTYSession::Options options;
            options.autoSpawn = false;
            session = PTYSession::create(options);
            session->outputRoad().setModelSize(std::uint16_t(recording.rows), std::uint16_t(recording.cols));
            session->shell().setWriteSink([](std::string_view, bool) {});
            bool shellReads = true;
            // Captured by reference, so the assignment in each step changes what the probe
            // answers.
            session->shell().setShellForegroundProbe([&shellReads] { return shellReads; });
            auto store = std::make_shared<CommandStore>();
            session->appState = store;
            session->setDisplayed(true);
            for (const Step& step : recording.steps) {
                // Set before the keys are written, so that the probe already answers for this step
                // while they are handled.
                shellReads = step.foreground;
                if (!step.keys.empty())
                    session->writeInput(step.keys, true);
                // For 5 bytes of output, piece 0 gives one feed of 5 and piece 1 gives five feeds
                // of 1. The minimum of 1 keeps the stride from being zero.
                const std::size_t size = piece ? piece : std::max<std::size_t>(step.output.size(), 1);
                for (std::size_t at = 0; at < step.output.size(); at += size)
                    feed(std::string_view(step.output).substr(at, size));
                settle();
            }
            // Compares order and repeats too, so "python3 -q" must appear twice in the marked
            // scenes.
            EXPECT_EQ(store->commands, scene.recorded);
            EXPECT_TRUE(store->echoed.empty()) << "every command comes as it stands";
        }
    }
}
