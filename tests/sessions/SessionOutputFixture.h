#pragma once

#include "common/TestSupport.h"
#include "emulation/CommandText.h"
#include "platform/SerialQueue.h"
#include "platform/qt/Clock.h"
#include "sessions/PTYSession.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantile::test {

inline std::string plain(std::string_view raw)
{
    return ANSIParser::stripEscapeSequences(raw);
}

// A session without a shell, fed as its read queue would be, on a clock the
// test moves.
class SessionOutputFixture {
public:
    SessionOutputFixture()
    {
        PTYSession::Options options;
        options.autoSpawn = false;
        session = PTYSession::create(options);
    }

    void feed(std::string_view bytes)
    {
        session->shell().readQueue().sync([&] { session->outputRoad().ingestOutput(bytes.data(), bytes.size()); });
        handOffs();
    }

    // Lets time pass on the main thread: hand-offs, then timers due by then.
    void settle(Clock::Duration time) { test::settle(clock, time); }

    // Lets everything under way finish. A flush that found the live line
    // stale asks the read queue for the newer one, which schedules another
    // flush: settling runs those too.
    void settle()
    {
        for (int round = 0; round < 4; ++round) {
            settle(std::chrono::milliseconds(600));
            session->shell().readQueue().sync([] {});
            handOffs();
            if (!session->outputRoad().isFlushScheduled())
                break;
        }
    }

    void show()
    {
        session->outputRoad().flushNow();
        session->setDisplayed(true);
        session->outputRoad().reparseIfNeeded();
    }

    void waitForRendering()
    {
        ASSERT_TRUE(test::waitUntil([&] {
            return session->lines().size() == session->rawLines().size() && !session->outputRoad().needsReparse();
        }));
    }

    std::vector<std::string> plainRawLines() const
    {
        std::vector<std::string> result;
        for (const auto& raw : session->rawLines())
            result.push_back(plain(raw));
        return result;
    }

    // Every rendered line stands beside its own raw line.
    void expectLinesInOrder() const
    {
        const auto& lines = session->lines();
        ASSERT_LE(lines.size(), session->rawLines().size());
        for (std::size_t i = 0; i < lines.size(); ++i)
            ASSERT_EQ(lines[i].text(), plain(session->rawLines()[i])) << "line " << i;
    }

    static std::string numberedLines(int from, int to)
    {
        std::string text;
        for (int i = from; i < to; ++i)
            text += "line " + std::to_string(i) + "\r\n";
        return text;
    }

    ManualClock clock;
    ScopedClock clockScope{clock};
    std::shared_ptr<PTYSession> session;
};

} // namespace vantile::test
