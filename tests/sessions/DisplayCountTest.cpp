#include "sessions/SessionOutputFixture.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace vantile {
namespace {

using test::SessionOutputFixture;

// Two views over one session, as while a grid is rebuilt: the new view shows
// the session before the old one lets it go.
TEST(DisplayCountTest, ASessionStaysShownWhileAnyViewShowsIt)
{
    SessionOutputFixture h;
    h.feed("before\r\n");
    h.settle();

    std::optional<PTYSession::DisplayToken> first(std::in_place, h.session);
    h.waitForRendering();
    ASSERT_EQ(h.session->lines().size(), 1u);
    PTYSession::DisplayToken second(h.session);
    EXPECT_EQ(h.session->displayCount(), 2);
    first.reset();
    EXPECT_TRUE(h.session->isDisplayed());
    EXPECT_EQ(h.session->displayCount(), 1);

    h.feed("after\r\n");
    h.settle(); // well past the deferred discard
    h.waitForRendering();
    EXPECT_TRUE(h.session->isDisplayed());
    EXPECT_EQ(h.session->lines().size(), 2u) << "the pane still shown keeps rendering";
    h.expectLinesInOrder();

    second.reset();
    EXPECT_FALSE(h.session->isDisplayed());
    h.settle(PTYSession::kDeferredDiscardDelay - 1ms);
    EXPECT_EQ(h.session->lines().size(), 2u);
    h.settle(1ms);
    EXPECT_TRUE(h.session->lines().empty()) << "both views gone: the rendering is let go";
    EXPECT_TRUE(h.session->outputRoad().needsReparse());
}

TEST(DisplayCountTest, ShowingAgainWithinTheDelayKeepsTheRenderingAndStrayReleasesDoNothing)
{
    SessionOutputFixture h;
    h.feed("one\r\ntwo\r\n");
    h.settle();
    h.session->retainDisplay();
    h.waitForRendering();
    h.session->releaseDisplay();
    h.settle(100ms);
    h.session->retainDisplay();
    h.settle(1s);
    EXPECT_TRUE(h.session->isDisplayed());
    EXPECT_EQ(h.session->lines().size(), 2u);

    h.session->releaseDisplay();
    h.session->releaseDisplay(); // one more release than retains
    EXPECT_EQ(h.session->displayCount(), 0);
    h.session->retainDisplay();
    EXPECT_EQ(h.session->displayCount(), 1);
    EXPECT_TRUE(h.session->isDisplayed()) << "a stray release must not leave the count below the views";

    // A token outliving its session does nothing when it goes.
    PTYSession::Options options;
    options.autoSpawn = false;
    auto gone = PTYSession::create(options);
    PTYSession::DisplayToken token(gone);
    EXPECT_TRUE(token.holds(gone.get()));
    gone.reset();
    token.reset();
}

} // namespace
} // namespace vantile
