/*
 * Drives the four-page welcome tour through real key and mouse events and checks paging,
 * dismissal, the stored launch flag, animation, texts and colours. The fixture holds one app state
 * and at most one open tour; open() replaces the tour and its signal spy, and press() sends a key
 * and lets the fade finish. Fades run on the fixture's clock, so a test that wants to see one
 * halfway sends its key directly instead. pageContent() builds single pages for text checks, while
 * currentPage() is the page on show.
 */
#include "onboarding/WelcomeView.h"

#include "model/AppStateFixture.h"
#include "model/QtColor.h"
#include "model/ShortcutStore.h"
#include "onboarding/PageDots.h"
#include "onboarding/PrimaryActionButton.h"
#include "onboarding/WelcomePages.h"
#include "platform/AccessibilityEnvironment.h"
#include "platform/qt/AppearanceNotifier.h"

#include <QAccessible>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace vantile {
namespace {

using namespace std::chrono_literals;

class WelcomeViewTest : public AppStateTest {
protected:
    WelcomeViewTest()
        : m_state(launch())
    {
    }
    ~WelcomeViewTest() override
    {
        // The view goes before the members are destroyed because it works on the stores of
        // m_state. The QPointer is null if a test already deleted it, and deleting null does
        // nothing.
        delete m_view.data();
        // Reduced motion and light mode are process-wide; without these resets one test's setting
        // would reach the next.
        AccessibilityEnvironment::shared().store({});
        AppTheme::setLightMode(false);
    }
    // A fresh tour in a window of its own, shown and active.
    WelcomeView* open()
    {
        // The previous tour is deleted first, so just one window competes for activation and keys.
        delete m_view.data();
        m_view = new WelcomeView(WelcomeView::Stores::of(*m_state));
        // A fresh spy for each tour, so dismissal counts start again at 0. It is connected before
        // the window is shown and thus misses nothing.
        m_dismissals = std::make_unique<QSignalSpy>(m_view.data(), &WelcomeView::dismissRequested);
        m_view->resize(1280, 800);
        m_view->show();
        m_view->activateWindow();
        // Key events sent to a window that is not active might not be handled, so the test waits
        // here.
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_view.data()));
        return m_view;
    }
    // A key as the platform delivers it: to the window.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(m_view->windowHandle(), key, modifiers);
        // The page fade runs on the manual clock: let it finish.
        m_clock.advance(1s);
    }
    static void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }
    // Returns the label texts at any depth; with a name, only those of labels whose object name
    // matches.
    static QStringList labels(QWidget* page, const char* name = nullptr)
    {
        QStringList texts;
        for (QLabel* label : page->findChildren<QLabel*>())
            if (!name || label->objectName() == QLatin1String(name))
                texts << label->text();
        return texts;
    }
    static QStringList bullets(QWidget* page)
    {
        QStringList texts;
        for (BulletRow* row : page->findChildren<BulletRow*>())
            texts << row->text();
        return texts;
    }
    // A chip is read through its accessible name, which joins action and keys, as in "New Tab ⌘T".
    static QStringList chips(QWidget* page)
    {
        QStringList texts;
        for (QWidget* chip : page->findChildren<QWidget*>(QStringLiteral("shortcutChip")))
            texts << chip->accessibleName();
        return texts;
    }
    // Maps into the view's coordinates, so positions stay comparable even if a widget sits inside
    // nested containers.
    QPoint placeOf(QWidget* widget) const { return widget->mapTo(m_view, QPoint(0, 0)); }
    // A missing key reads as false, so "never stored" and "stored as false" look the same here.
    bool storedKey() { return onDisk().value("hasLaunchedBefore").toBool(); }

    std::shared_ptr<AppState> m_state;
    // A QPointer, since tests may delete the view themselves; it then turns null instead of
    // dangling.
    QPointer<WelcomeView> m_view;
    std::unique_ptr<QSignalSpy> m_dismissals;
};

TEST_F(WelcomeViewTest, ReturnOrRightWalksThroughTheFourPagesAndFinishes)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Right, Qt::Key_Enter}) {
        SCOPED_TRACE(QTest::toString(key));
        // Removes the flag the previous key's tour stored, or the check before the last press
        // would fail.
        m_defaults->clear();
        WelcomeView* view = open();
        ASSERT_EQ(view->page(), 0);
        // Pages count from 0 and the spoken label from 1: after the first press page() is 1 and
        // the dots say "Page 2 of 4".
        for (int expected = 1; expected <= 3; ++expected) {
            press(key);
            EXPECT_EQ(view->page(), expected);
            EXPECT_EQ(view->currentPage()->objectName(), QStringLiteral("welcomePage%1").arg(expected));
            EXPECT_EQ(view->pageDots()->accessibleName(), QStringLiteral("Page %1 of 4").arg(expected + 1));
            EXPECT_EQ(m_dismissals->count(), 0);
        }
        // Reaching the last page is not finishing; the flag is stored by the press after it.
        EXPECT_FALSE(storedKey());
        press(key);
        EXPECT_EQ(m_dismissals->count(), 1) << "the fourth press finishes";
        EXPECT_TRUE(storedKey());
    }
}

TEST_F(WelcomeViewTest, BackIsGoneOnTheFirstPageAndStepsBackLater)
{
    WelcomeView* view = open();
    QAbstractButton* back = view->backButton();
    // Back must be gone for assistive technology too, not just on screen. A failing ASSERT_NE
    // leaves this lambda alone, and the test goes on after the call.
    const auto expectNoBack = [&] {
        EXPECT_FALSE(back->isVisible());
        EXPECT_FALSE(back->isEnabled());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(back);
        ASSERT_NE(accessible, nullptr);
        EXPECT_TRUE(accessible->state().invisible);
        EXPECT_TRUE(accessible->state().disabled);
    };
    expectNoBack();
    press(Qt::Key_Left);
    EXPECT_EQ(view->page(), 0);
    // A click where the button would be reaches nothing that goes back.
    QTest::mouseClick(view, Qt::LeftButton, {}, back->mapTo(view, back->rect().center()));
    EXPECT_EQ(view->page(), 0);
    EXPECT_EQ(m_dismissals->count(), 0);

    press(Qt::Key_Right);
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    ASSERT_EQ(view->page(), 3);
    EXPECT_TRUE(back->isVisible());
    press(Qt::Key_Left);
    EXPECT_EQ(view->page(), 2);
    // click() does not advance the clock, unlike press(). The page number and the state of Back
    // must therefore change at once and not wait for a fade to end.
    click(back);
    EXPECT_EQ(view->page(), 1);
    click(back);
    EXPECT_EQ(view->page(), 0);
    expectNoBack();
    EXPECT_EQ(m_dismissals->count(), 0);
}

TEST_F(WelcomeViewTest, EscapeOrSkipOnAnyPageStoresTheKeyAndDismisses)
{
    // Four pages times two ways out make eight tours, each starting with cleared settings so that
    // the flag found was stored by that tour.
    for (int page = 0; page < WelcomeView::kPageCount; ++page) {
        for (const bool viaButton : {false, true}) {
            SCOPED_TRACE(testing::Message() << "page " << page << (viaButton ? " Skip" : " Escape"));
            m_defaults->clear();
            WelcomeView* view = open();
            for (int i = 0; i < page; ++i)
                press(Qt::Key_Return);
            ASSERT_EQ(view->page(), page);
            if (viaButton)
                click(view->skipButton());
            else
                press(Qt::Key_Escape);
            EXPECT_EQ(m_dismissals->count(), 1);
            EXPECT_TRUE(storedKey());
        }
    }
    // The last tour is still there: a dismissal is only a signal, and in this test nothing but the
    // spy listens to it.
    EXPECT_EQ(m_view->skipButton()->toolTip(), QStringLiteral("Skip the tour"));
    EXPECT_EQ(m_view->skipButton()->accessibleName(), QStringLiteral("Skip onboarding"));
}

TEST_F(WelcomeViewTest, TheTourKeysWorkOnlyWithoutModifiers)
{
    WelcomeView* view = open();
    // Each of these keys would page on or dismiss if pressed alone. One check of page and count at
    // the end covers all three.
    press(Qt::Key_Return, Qt::ShiftModifier);
    press(Qt::Key_Right, Qt::MetaModifier);
    press(Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_EQ(view->page(), 0);
    EXPECT_EQ(m_dismissals->count(), 0);
}

TEST_F(WelcomeViewTest, PagesCrossFadeUnlessMotionIsReduced)
{
    WelcomeView* view = open();
    // Sent without press(), which would let the clock run past the whole fade.
    QTest::keyClick(view->windowHandle(), Qt::Key_Return);
    // A QPointer, so that the check after the fade can tell a destroyed page from a hidden one.
    QPointer<QWidget> leaving = view->leavingPage();
    ASSERT_FALSE(leaving.isNull()) << "the old page fades out";
    EXPECT_TRUE(view->pageDots()->isAnimating());
    m_clock.advance(150ms);
    auto* out = qobject_cast<QGraphicsOpacityEffect*>(leaving->graphicsEffect());
    auto* in = qobject_cast<QGraphicsOpacityEffect*>(view->currentPage()->graphicsEffect());
    // Both casts give null if a page has no opacity effect, so this guards the calls below.
    ASSERT_TRUE(out && in);
    EXPECT_GT(out->opacity(), 0.0);
    EXPECT_LT(out->opacity(), 1.0);
    // The opacities add up to 1 at any moment of the fade, so one page comes in exactly as the
    // other goes.
    EXPECT_NEAR(in->opacity() + out->opacity(), 1.0, 1e-9);
    // Halfway, the old dot is still shrinking and the new one already growing, so both are wider
    // than a resting dot.
    EXPECT_GT(view->pageDots()->dotWidth(0), PageDots::kDot);
    EXPECT_GT(view->pageDots()->dotWidth(1), PageDots::kDot);
    // 350 ms in total: the fade must be over, the old page deleted and the effect removed from the
    // new one.
    m_clock.advance(200ms);
    EXPECT_TRUE(leaving.isNull());
    EXPECT_EQ(view->currentPage()->graphicsEffect(), nullptr);
    EXPECT_FALSE(view->pageDots()->isAnimating());

    AccessibilityEnvironment::Snapshot reduced;
    reduced.reduceMotion = true;
    AccessibilityEnvironment::shared().store(reduced);
    // The clock is not advanced after this key, so page, effects and dot widths must have their
    // final values immediately.
    QTest::keyClick(view->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(view->page(), 2);
    EXPECT_EQ(view->leavingPage(), nullptr) << "replaced at once";
    EXPECT_EQ(view->currentPage()->graphicsEffect(), nullptr);
    EXPECT_FALSE(view->pageDots()->isAnimating());
    EXPECT_DOUBLE_EQ(view->pageDots()->dotWidth(2), PageDots::kWideDot);
    EXPECT_DOUBLE_EQ(view->pageDots()->dotWidth(1), PageDots::kDot);
}

TEST_F(WelcomeViewTest, ThePrimaryButtonStandsStillAndOnlyTheCurrentDotIsWide)
{
    WelcomeView* view = open();
    PrimaryActionButton* primary = view->primaryButton();
    // Measured on the first page and compared on each later one. "Get Started" is longer than
    // "Continue", yet neither position nor size may change, so a user can keep clicking in one
    // spot.
    const QRect place(placeOf(primary), primary->size());
    struct Expected {
        const char* title;
        const char* symbol;
    } pages[] = {{"Continue", "arrow.right"},
                 {"Continue", "arrow.right"},
                 {"Continue", "arrow.right"},
                 {"Get Started", "checkmark"}};
    for (int page = 0; page < WelcomeView::kPageCount; ++page) {
        SCOPED_TRACE(page);
        if (page > 0)
            press(Qt::Key_Right);
        EXPECT_EQ(primary->text(), QLatin1String(pages[page].title));
        EXPECT_EQ(primary->symbol().name(), QLatin1String(pages[page].symbol));
        EXPECT_EQ(QRect(placeOf(primary), primary->size()), place);
        // Exact widths can be checked because press() has let the dot animation finish.
        for (int dot = 0; dot < WelcomeView::kPageCount; ++dot)
            EXPECT_DOUBLE_EQ(view->pageDots()->dotWidth(dot), dot == page ? PageDots::kWideDot : PageDots::kDot);
    }
}

TEST_F(WelcomeViewTest, EachPageShowsItsTexts)
{
    struct Page {
        QString title;
        QString subtitle;
        QStringList bullets;
    };
    const Page pages[] = {
        {"Vantile",
         "Several real shells in a single window.",
         {"Real PTY shells — zsh, bash or fish", "Flexible layouts with draggable dividers",
          "Widgets and shortcuts in the sidebar"}},
        {"Layouts",
         "Split your window into terminal panes.",
         {"2 Columns · 2 Rows · 3 Columns · Grid 4", "Custom rows × columns from the sidebar",
          "Drag any divider to resize a pane"}},
        {"Terminals",
         "Every pane is a live shell.",
         {"Live sessions with full ANSI colour", "⌘F to search, ⌘K to clear the pane",
          "Closing a pane cleans up its shell"}},
        {"Sidebars & Shortcuts", "Everything within reach.", {}},
    };
    WelcomeView* view = open();
    for (int index = 0; index < WelcomeView::kPageCount; ++index) {
        SCOPED_TRACE(index);
        // The caller owns the page that pageContent() returns, so it is held in a unique_ptr and
        // freed after each round.
        std::unique_ptr<QWidget> page(view->pageContent(index));
        EXPECT_EQ(labels(page.get(), "pageTitle"), QStringList{pages[index].title});
        EXPECT_EQ(labels(page.get(), "pageSubtitle"), QStringList{pages[index].subtitle});
        EXPECT_EQ(bullets(page.get()), pages[index].bullets);
        // Nothing here speaks of another platform.
        for (const QString& text : labels(page.get()))
            EXPECT_FALSE(text.contains(QLatin1String("macOS")) || text.contains(QLatin1String("Terminal.app")))
                << text.toStdString();
    }
    std::unique_ptr<QWidget> intro(view->pageContent(0));
    // value(0) gives an empty string when no such label exists, so a missing description fails the
    // check instead of reading out of range.
    EXPECT_TRUE(labels(intro.get(), "pageDescription").value(0).startsWith("A Linux terminal multiplexer:"));
    std::unique_ptr<QWidget> terminals(view->pageContent(2));
    EXPECT_TRUE(
        labels(terminals.get(), "pageDescription")
            .value(0)
            .endsWith("work exactly as in any other terminal. Copy, paste, rename and collapse panes as you work."));
    EXPECT_EQ(labels(terminals.get(), "serverLine"), QStringList{"▲ Ready on http://127.0.0.1:8080"});
    std::unique_ptr<QWidget> layouts(view->pageContent(1));
    // The preview draws four panes: one with the active prompt and three with a plain "$".
    EXPECT_EQ(labels(layouts.get()).filter(QStringLiteral("➜ ~")).size(), 1) << "only the top-left pane is active";
    EXPECT_EQ(labels(layouts.get()).filter(QStringLiteral("$")).size(), 3);
    // An index outside 0 to 3, negative ones included, yields the last page rather than null.
    for (const int past : {4, 5, -1}) {
        std::unique_ptr<QWidget> page(view->pageContent(past));
        EXPECT_EQ(page->objectName(), QStringLiteral("welcomePage3")) << past;
    }
}

TEST_F(WelcomeViewTest, TheChipsShowTheLiveBindings)
{
    WelcomeView* view = open();
    for (int i = 0; i < 3; ++i)
        press(Qt::Key_Right);
    EXPECT_EQ(chips(view->currentPage()), (QStringList{"New Tab ⌘T", "Toggle Sidebar ⇧⌘S", "Focus Notes ⇧⌘N"}));
    // Rebound in the settings while the tour is open.
    m_state->shortcuts().updateShortcutConfig([](ShortcutConfig& config) {
        // The key is stored in lower case and shown in upper case, and the modifiers appear as
        // symbols in front of it: "y" with command and option reads ⌘⌥Y.
        config.newTab = ShortcutBinding{"y", {ShortcutModifier::command, ShortcutModifier::option}};
    });
    // The current page is fetched again, since the update may have put a new one in place.
    EXPECT_EQ(chips(view->currentPage()).value(0), QStringLiteral("New Tab ⌘⌥Y"));
    EXPECT_EQ(view->leavingPage(), nullptr) << "redrawn in place, not faded";
}

TEST_F(WelcomeViewTest, ThePagesTakeTheAppearanceTheyAreShownIn)
{
    WelcomeView* view = open();
    // Looks the title up on each call, because a change of appearance may rebuild the page and
    // leave an earlier pointer invalid.
    const auto titleColor = [&] {
        return view->currentPage()
            ->findChild<QLabel*>(QStringLiteral("pageTitle"))
            ->palette()
            .color(QPalette::WindowText);
    };
    EXPECT_EQ(titleColor(), toQColor(AppTheme::darkTextPrimary));
    AppTheme::setLightMode(true);
    AppearanceNotifier::shared().notify(AppearanceNotifier::Change::Appearance);
    EXPECT_EQ(titleColor(), toQColor(AppTheme::lightTextPrimary));
    // Recolouring must not send the user back or forward in the tour.
    EXPECT_EQ(view->page(), 0);
}

TEST_F(WelcomeViewTest, TheBackdropDrawsTheGridEvery40Points)
{
    QImage image(120, 90, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block because it must be finished before pixels are read
        // and before a second painter opens on the same image.
        QPainter painter(&image);
        WelcomeView::paintBackdrop(painter, QSizeF(0, 90));
    }
    EXPECT_EQ(image.pixel(10, 10), QColor(Qt::transparent).rgba()) << "nothing without a width";
    {
        QPainter painter(&image);
        WelcomeView::paintBackdrop(painter, image.size());
    }
    // Away from the glow's centre the lines stand out of the window colour.
    EXPECT_NE(image.pixel(40, 60), image.pixel(60, 60));
    EXPECT_EQ(image.pixel(60, 60), image.pixel(60, 70));
}

TEST_F(WelcomeViewTest, AFinishedTourStaysAwayAtTheNextLaunch)
{
    EXPECT_TRUE(m_state->showWelcome()) << "no key stored: the tour shows";
    WelcomeView* view = open();
    // The view just asks to be dismissed; this connection makes the app state act on it.
    QObject::connect(view, &WelcomeView::dismissRequested, m_state.get(), &AppState::dismissWelcome);
    press(Qt::Key_Escape);
    EXPECT_FALSE(m_state->showWelcome());
    // Imitates a restart, and the order matters: the view goes before the state whose stores it
    // uses, the flush puts the flag into the file, and the state goes before its settings store is
    // replaced. The new store then knows only what the file holds.
    delete m_view.data();
    m_defaults->flush();
    m_state.reset();
    m_defaults = std::make_unique<DefaultsStore>(path());
    EXPECT_FALSE(makeState()->showWelcome());
}

} // namespace
} // namespace vantile
