#include "platform/qt/MainThread.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace vantile;

TEST(MainThreadTest, BlocksFromOtherThreadsRunOnTheMainThreadInOrder)
{
    std::vector<int> seen;
    bool allOnMain = true;
    std::thread producer([&] {
        EXPECT_FALSE(MainThread::isMainThread());
        for (int i = 0; i < 500; ++i)
            MainThread::async([&, i] {
                allOnMain = allOnMain && MainThread::isMainThread();
                seen.push_back(i);
                // A block queued from a block runs after everything queued before it.
                if (i == 0)
                    MainThread::async([&] { seen.push_back(-1); });
            });
    });
    producer.join();
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 501; }));
    EXPECT_TRUE(allOnMain);
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(seen[i], i);
    EXPECT_EQ(seen.back(), -1);
}

TEST(MainThreadTest, WeakTargetGoneMeansTheBlockDoesNothing)
{
    struct Session {
        int updates = 0;
    };
    auto alive = std::make_shared<Session>();
    auto gone = std::make_shared<Session>();
    std::weak_ptr<Session> goneWeak = gone;
    MainThread::async(std::weak_ptr<Session>(alive), [](Session& s) { ++s.updates; });
    MainThread::async(goneWeak, [](Session& s) { ++s.updates; });
    gone.reset(); // before its turn: the queued block must not keep it alive
    EXPECT_TRUE(goneWeak.expired());
    ASSERT_TRUE(test::waitUntil([&] { return alive->updates == 1; }));
}
