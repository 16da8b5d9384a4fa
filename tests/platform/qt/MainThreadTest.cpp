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

// Only the last block of a batch, with none queued behind it while it runs,
// is told it is last: work it does now instead of a turn later cannot pass
// a block that was queued after it.
TEST(MainThreadTest, OnlyTheLastQueuedBlockIsToldItIsLast)
{
    EXPECT_FALSE(MainThread::isLastQueuedBlock()) << "outside every block";
    std::vector<bool> last;
    bool done = false;
    std::thread producer([&] {
        for (int i = 0; i < 3; ++i)
            MainThread::async([&] { last.push_back(MainThread::isLastQueuedBlock()); });
        // The last of the batch, but another block is queued while it runs.
        MainThread::async([&] {
            std::thread([&] { MainThread::async([&] { done = true; }); }).join();
            last.push_back(MainThread::isLastQueuedBlock());
        });
    });
    producer.join();
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_EQ(last, (std::vector<bool>{false, false, false, false}));
    MainThread::async([&] { last.push_back(MainThread::isLastQueuedBlock()); });
    ASSERT_TRUE(test::waitUntil([&] { return last.size() == 5; }));
    EXPECT_TRUE(last.back());
}
