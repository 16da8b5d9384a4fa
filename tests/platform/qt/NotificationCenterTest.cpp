/*
 * Checks that a post runs the observers of its name synchronously, in the order they were added,
 * and no longer reaches an observer whose context object has been destroyed.
 */
#include "platform/qt/NotificationCenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vantile;

TEST(NotificationCenterTest, APostReachesObserversOfItsNameAtOnceInOrderWhileTheirContextLives)
{
    std::vector<std::string> seen;
    auto first = std::make_unique<QObject>();
    QObject second;
    NotificationCenter::shared().addObserver("test.a", first.get(), [&] { seen.push_back("first a"); });
    NotificationCenter::shared().addObserver("test.a", &second, [&] { seen.push_back("second a"); });
    NotificationCenter::shared().addObserver("test.b", &second, [&] { seen.push_back("second b"); });

    NotificationCenter::shared().post("test.a");
    EXPECT_EQ(seen, (std::vector<std::string>{"first a", "second a"})) << "delivered before post returns";

    seen.clear();
    // Destroying the context is the only unsubscription here. "first a" must then be missing from
    // the second result, while the observers tied to second still run.
    first.reset();
    NotificationCenter::shared().post("test.a");
    NotificationCenter::shared().post("test.b");
    NotificationCenter::shared().post("test.none");
    EXPECT_EQ(seen, (std::vector<std::string>{"second a", "second b"}));
}
