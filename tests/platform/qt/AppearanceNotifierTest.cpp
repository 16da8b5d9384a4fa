/*
 * Tests when AppearanceNotifier emits changed, and with which flag, for accessibility settings and
 * for light or dark palettes. The notifier, the accessibility values, the palette and the
 * environment variable are shared by the whole process, so the fixture saves them and puts them
 * back. A test first brings the notifier to a known state and only then attaches its spy, which
 * keeps the signals of the preparation out of the count.
 */
#include "platform/qt/AppearanceNotifier.h"

#include <QApplication>
#include <QPalette>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vantile;

namespace {

using Change = AppearanceNotifier::Change;

// Removes the signal it reads, so the spy is back at 0 for the next step. takeFirst needs a
// non-empty list, which is why callers assert the count first.
AppearanceNotifier::Changes takeChange(QSignalSpy& spy)
{
    return spy.takeFirst().at(0).value<AppearanceNotifier::Changes>();
}

class AppearanceNotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_forced = qgetenv("VANTILE_APPEARANCE");
        qunsetenv("VANTILE_APPEARANCE");
    }
    void TearDown() override
    {
        AccessibilityEnvironment::shared().store(m_accessibility);
        QApplication::setPalette(m_palette);
        if (!m_forced.isNull())
            qputenv("VANTILE_APPEARANCE", m_forced);
        // Comes last because it has to see the restored palette and variable; earlier, the
        // notifier would carry this test's light or dark state into the next one.
        AppearanceNotifier::shared().refreshAppearance();
    }

    static QPalette windowPalette(QColor window)
    {
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Window, window);
        return palette;
    }

private:
    QByteArray m_forced;
    // Initialized when the fixture object is built, before SetUp runs, so both snapshots show the
    // state from before the test.
    QPalette m_palette = QApplication::palette();
    AccessibilityEnvironment::Snapshot m_accessibility = AccessibilityEnvironment::shared().snapshot();
};

TEST_F(AppearanceNotifierTest, EachAccessibilitySettingThatChangesIsAnnouncedOnceAndStoredForReaders)
{
    auto& notifier = AppearanceNotifier::shared();
    AccessibilityEnvironment::shared().store({});
    QSignalSpy spy(&notifier, &AppearanceNotifier::changed);

    using Snapshot = AccessibilityEnvironment::Snapshot;
    // The first four steps switch on one more setting each. The last goes back to a default
    // snapshot in one go, which must still be a single announcement.
    const Snapshot steps[] = {
        {true, false, LegibilityWeight::Regular, ColorSchemeContrast::Standard},
        {true, true, LegibilityWeight::Regular, ColorSchemeContrast::Standard},
        {true, true, LegibilityWeight::Bold, ColorSchemeContrast::Standard},
        {true, true, LegibilityWeight::Bold, ColorSchemeContrast::Increased},
        {},
    };
    for (const Snapshot& step : steps) {
        notifier.storeAccessibility(step);
        EXPECT_EQ(AccessibilityEnvironment::shared().snapshot(), step);
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(takeChange(spy), Change::Accessibility);
        notifier.storeAccessibility(step);
        EXPECT_EQ(spy.count(), 0) << "an unchanged snapshot announces nothing";
    }
}

TEST_F(AppearanceNotifierTest, APaletteTurningLightOrDarkIsAnnouncedOnce)
{
    auto& notifier = AppearanceNotifier::shared();
    QApplication::setPalette(windowPalette(QColor(30, 30, 30)));
    notifier.refreshAppearance();
    ASSERT_FALSE(notifier.isLight());
    QSignalSpy spy(&notifier, &AppearanceNotifier::changed);

    QApplication::setPalette(windowPalette(QColor(236, 236, 236)));
    // No refresh is asked for here: setting the palette must reach the notifier by itself.
    EXPECT_TRUE(notifier.isLight());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(takeChange(spy), Change::Appearance);

    // Another light palette, or asking again, is no change.
    QApplication::setPalette(windowPalette(QColor(250, 250, 250)));
    notifier.refreshAppearance();
    EXPECT_EQ(spy.count(), 0);

    // The override of the tests counts as the appearance too.
    qputenv("VANTILE_APPEARANCE", "dark");
    // A changed variable raises no event, so the notifier has to be told to look again. The
    // palette is still light, so the dark answer comes from the variable alone.
    notifier.refreshAppearance();
    EXPECT_FALSE(notifier.isLight());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(takeChange(spy), Change::Appearance);
    qunsetenv("VANTILE_APPEARANCE");
}

} // namespace
