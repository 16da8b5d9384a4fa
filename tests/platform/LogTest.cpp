/*
 * Logs through Logger and SignpostInterval and inspects what a LogCapture collected, filtered by
 * category. A capture takes records from its construction to its destruction and sets the global
 * threshold for that time, so the scopes in these tests decide what is seen. Because the threshold
 * is shared state, nested captures have to end in reverse order for each to put back the level it
 * found.
 */
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

using namespace vantile;

TEST(LogTest, CaptureSeesLevelCategoryAndExactText)
{
    LogCapture capture;
    Logger log("com.vantile", "Breadcrumbs");
    log.info("BREADCRUMB: 100% %s %n done"); // format characters stay literal
    log.error("failed");
    const auto records = capture.records("Breadcrumbs");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, LogLevel::Info);
    EXPECT_EQ(records[0].subsystem, "com.vantile");
    EXPECT_EQ(records[0].message, "BREADCRUMB: 100% %s %n done");
    EXPECT_EQ(records[1].level, LogLevel::Error);
    EXPECT_TRUE(capture.records("Other").empty());
}

TEST(LogTest, CaptureStopsWhenDestroyedAndSurvivesManyThreads)
{
    Logger log("com.vantile", "Threads");
    // Held by pointer so that the capture can end in mid-test while the logger lives on. Debug is
    // asked for because the writers log at that level.
    auto capture = std::make_unique<LogCapture>(LogLevel::Debug);
    std::vector<std::thread> writers;
    writers.reserve(4);
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&] {
            for (int i = 0; i < 250; ++i)
                log.debug("x");
        });
    for (auto& w : writers)
        w.join();
    // All 4 x 250 records must be there; the joins above ensure that no writer is still logging.
    EXPECT_EQ(capture->records("Threads").size(), 1000u);
    capture.reset();
    log.info("after"); // no sink left to crash into
}

TEST(LogTest, SignpostIntervalEndsOnceWithItsNameAndElapsedTime)
{
    LogCapture capture(LogLevel::Debug);
    Logger perf("com.vantile", "Performance");
    {
        SignpostInterval interval(perf, "flush");
        interval.end();
    } // the destructor does not end it a second time
    {
        SignpostInterval interval(perf, "reparse");
        // The interval passes to `moved`, and the moved-from object must record nothing when it is
        // destroyed. With the explicit end() above, that makes two messages in all.
        SignpostInterval moved(std::move(interval));
    }
    const auto messages = capture.messages("Performance");
    ASSERT_EQ(messages.size(), 2u);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(messages[0].rfind("flush: ", 0), 0u);
    EXPECT_NE(messages[0].find(" ms"), std::string::npos);
    EXPECT_EQ(messages[1].rfind("reparse: ", 0), 0u);
}

TEST(LogTest, LevelNamesAreReadWhateverTheirCaseAndNothingElseIsALevel)
{
    // Case is ignored but spaces are not trimmed: "debug " with its trailing space is no level.
    const std::vector<std::pair<std::string, std::optional<LogLevel>>> cases = {
        {"debug", LogLevel::Debug}, {"DEBUG", LogLevel::Debug}, {"info", LogLevel::Info}, {"Error", LogLevel::Error},
        {"", std::nullopt},         {"verbose", std::nullopt},  {"debug ", std::nullopt},
    };
    for (const auto& [name, level] : cases)
        EXPECT_EQ(logLevelNamed(name), level) << '"' << name << '"';
}

// Below the threshold nothing is written anywhere, signposts included; the
// threshold a capture sets ends with it.
TEST(LogTest, RecordsBelowTheThresholdAreDroppedAndACaptureRestoresTheThreshold)
{
    const LogLevel before = Log::threshold();
    Logger log("com.vantile", "Levels");
    {
        LogCapture capture(LogLevel::Info);
        log.debug("dropped");
        // Signposts are dropped at the Info threshold, which is why the interval test captures at
        // Debug.
        SignpostInterval(log, "flush").end();
        log.info("kept");
        log.error("kept too");
        EXPECT_EQ(capture.messages("Levels"), (std::vector<std::string>{"kept", "kept too"}));
        {
            LogCapture errors(LogLevel::Error);
            log.info("dropped");
            EXPECT_TRUE(errors.records("Levels").empty());
        }
        // The inner capture puts back the level it found, Info from the outer capture, rather than
        // the one in force before both.
        EXPECT_EQ(Log::threshold(), LogLevel::Info);
    }
    EXPECT_EQ(Log::threshold(), before);
}
