/*
 * Exercises the settings window as a user meets it: tabs, size, closing, toasts, alerts, legal
 * sheets, the About page and the change of accent or light mode. The fixture launches one app
 * state per test, and open() builds a new dialog on its stores as often as a test asks. Toast
 * timing moves only through m_clock.advance(), and alerts are answered by a presenter put in scope
 * before the call that raises them. A closed window or sheet is deleted later, so tests deliver
 * the deferred-delete events themselves when they need it gone. The theme is static and outlasts a
 * test, so whatever changes it must put it back.
 */
#include "settings/SettingsView.h"

#include "common/TestSupport.h"
#include "model/AppStateFixture.h"
#include "model/QtColor.h"
#include "onboarding/LegalTextSheet.h"
#include "onboarding/PrivacyPolicyView.h"
#include "platform/qt/AlertPresenter.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/PlainText.h"
#include "settings/AboutTab.h"
#include "settings/LegalRowButton.h"
#include "settings/SettingsDialog.h"
#include "settings/SettingsTabSwitch.h"
#include "settings/SettingsToast.h"
#include "widgets/SymbolButton.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>

namespace vantile {
namespace {

using namespace std::chrono_literals;

class SettingsViewTest : public AppStateTest {
protected:
    SettingsViewTest()
        : m_state(launch())
    {
    }
    // The dialog is deleted in the body because a QPointer does not own its target, and because
    // m_state, whose stores the dialog uses, is still alive at this point. The green preset is
    // restored since several tests switch the accent, which would otherwise leak into the next
    // test.
    ~SettingsViewTest() override
    {
        delete m_dialog.data();
        AppTheme::setCurrentPreset(ThemePreset::green);
    }
    // A fresh settings window, shown.
    SettingsView* open()
    {
        // Deleting null does nothing, so this also serves the first call and a call after
        // closeAndDelete(). Any view pointer from an earlier open() is dead from here on.
        delete m_dialog.data();
        m_dialog = new SettingsDialog(SettingsView::Stores::of(*m_state), Qt::NonModal);
        m_dialog->show();
        // EXPECT and not ASSERT: an ASSERT returns without a value, which a function that returns
        // a pointer does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_dialog.data()));
        return m_dialog->view();
    }
    // Closing only queues the deletion of the dialog. A plain processEvents() does not deliver
    // deferred deletes, so they are sent explicitly, and m_dialog is null afterwards.
    void closeAndDelete()
    {
        m_dialog->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

    std::shared_ptr<AppState> m_state;
    // A QPointer, because a closed dialog deletes itself: it then reads as null instead of
    // dangling.
    QPointer<SettingsDialog> m_dialog;
};

TEST_F(SettingsViewTest, EveryNewWindowStartsOnGeneralAndATabSwitchIsImmediate)
{
    SettingsView* view = open();
    EXPECT_EQ(view->selectedTab(), SettingsView::Tab::General);
    EXPECT_EQ(view->content()->currentWidget(), view->tabPage(SettingsView::Tab::General));
    EXPECT_EQ(view->content()->size(), QSize(520, 480));
    EXPECT_EQ(view->width(), 520);
    EXPECT_EQ(view->tabSwitch()->accessibleName(), QStringLiteral("Settings section"));
    // General comes last because the window already opens on it. Clicked first, it would prove no
    // switch at all.
    const struct {
        SettingsView::Tab tab;
        const char* title;
        const char* symbol;
    } tabs[] = {{SettingsView::Tab::Shortcuts, "Shortcuts", "keyboard"},
                {SettingsView::Tab::About, "About", "info.circle"},
                {SettingsView::Tab::General, "General", "gearshape"}};
    for (const auto& c : tabs) {
        SCOPED_TRACE(c.title);
        SettingsTabButton* button = view->tabSwitch()->button(int(c.tab));
        EXPECT_EQ(button->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(button->symbolName(), QString::fromUtf8(c.symbol));
        click(button);
        // No clock time passes: the page is there at once.
        EXPECT_EQ(view->selectedTab(), c.tab);
        EXPECT_EQ(view->content()->currentWidget(), view->tabPage(c.tab));
        EXPECT_TRUE(button->isChecked());
    }
    // The old window is left on About, so finding General in the new one shows that the selected
    // tab is not carried over.
    click(view->tabSwitch()->button(int(SettingsView::Tab::About)));
    closeAndDelete();
    EXPECT_TRUE(m_dialog.isNull());
    view = open();
    EXPECT_EQ(view->selectedTab(), SettingsView::Tab::General);
    EXPECT_TRUE(view->tabSwitch()->button(0)->isChecked());
}

// The window opens at the card's size and never smaller; made larger, the
// page grows with it, and the General tab's form with the page.
TEST_F(SettingsViewTest, TheContentGrowsWithTheWindow)
{
    SettingsView* view = open();
    const QSize opened = m_dialog->size();
    EXPECT_EQ(m_dialog->minimumSize(), opened);
    auto* form = view->tabPage(SettingsView::Tab::General)->findChild<QScrollArea*>();
    ASSERT_NE(form, nullptr);
    const QSize formBefore = form->viewport()->size();
    m_dialog->resize(opened + QSize(200, 150));
    // Lets pending resize and layout events run before the sizes are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(view->content()->size(), QSize(520 + 200, 480 + 150));
    // The viewport gains the full 200 by 150, so nothing around the form may take a share of the
    // new space.
    EXPECT_EQ(form->viewport()->size(), formBefore + QSize(200, 150));
    EXPECT_EQ(form->widget()->width(), form->viewport()->width()) << "the sections take the new width";
}

TEST_F(SettingsViewTest, TheCloseButtonAndEscapeCloseTheWindow)
{
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "close button");
        SettingsView* view = open();
        EXPECT_EQ(view->closeButton()->toolTip(), plainToolTip(QStringLiteral("Close settings")));
        // Counts the signal instead of noting that it came, so a close that finishes the dialog
        // twice also fails.
        int finished = 0;
        QObject::connect(m_dialog.data(), &QDialog::finished, [&finished] { ++finished; });
        if (escape)
            QTest::keyClick(m_dialog.data(), Qt::Key_Escape);
        else
            click(view->closeButton());
        EXPECT_EQ(finished, 1);
        // The dialog is hidden but not yet deleted, since no deferred delete has been delivered,
        // so m_dialog can still be used. The next open() or the destructor removes it.
        EXPECT_FALSE(m_dialog->isVisible());
    }
}

TEST_F(SettingsViewTest, TheExportToastWinsAndTheImportToastShowsOnceItDrops)
{
    SettingsView* view = open();
    view->showToast(SettingsView::Toast::Import);
    m_clock.advance(1s);
    view->showToast(SettingsView::Toast::Export);
    // The two flags are independent and may both be up. There is only one toast card, and the
    // export message takes it whenever both want it.
    EXPECT_TRUE(view->isShowingImportSuccess());
    EXPECT_TRUE(view->isShowingExportSuccess());
    EXPECT_TRUE(view->toast()->isVisible());
    EXPECT_EQ(view->toast()->message(), QStringLiteral("Settings exported successfully"));
    // The import's hide falls first, while the export is still up.
    m_clock.advance(900ms);
    EXPECT_FALSE(view->isShowingImportSuccess());
    EXPECT_EQ(view->toast()->message(), QStringLiteral("Settings exported successfully"));
    // The clock now stands at 2.9 s, which is 1.9 s after the export toast was shown, so its hide
    // has passed as well.
    m_clock.advance(1s);
    EXPECT_FALSE(view->isShowingExportSuccess());
    // isPresented() falls together with the flag, while isVisible() can stay true until the
    // ease-out has ended.
    EXPECT_FALSE(view->toast()->isPresented());

    view->showToast(SettingsView::Toast::Export);
    view->showToast(SettingsView::Toast::Import);
    m_clock.advance(1900ms);
    // At 1.9 s both flags have fallen, but the 0.3 s ease-out is still running. The new import
    // toast therefore arrives while the export card is on its way out, and has to take over its
    // text.
    view->showToast(SettingsView::Toast::Import);
    EXPECT_FALSE(view->isShowingExportSuccess());
    EXPECT_TRUE(view->toast()->isPresented());
    EXPECT_EQ(view->toast()->message(), QStringLiteral("Settings imported successfully"));
    EXPECT_EQ(view->toast()->accessibleName(), QStringLiteral("Settings imported successfully"));
}

TEST_F(SettingsViewTest, TwoSuccessesASecondApartKeepTheToastUntilAfterTheSecond)
{
    SettingsView* view = open();
    view->showToast(SettingsView::Toast::Export);
    m_clock.advance(1s);
    view->showToast(SettingsView::Toast::Export);
    // A hide left over from the first call would have fallen about 1.8 s after it and taken the
    // toast down by now. The second call must replace that hide, not add another.
    m_clock.advance(1700ms);
    EXPECT_TRUE(view->isShowingExportSuccess()) << "2.7 s after the first, 1.7 s after the second";
    EXPECT_TRUE(view->toast()->isPresented());
    m_clock.advance(100ms);
    EXPECT_FALSE(view->isShowingExportSuccess());
    // The ease-out takes 0.3 s, then the toast is gone.
    m_clock.advance(400ms);
    EXPECT_FALSE(view->toast()->isVisible());
}

TEST_F(SettingsViewTest, TheToastDropsInAtTheTopCentreOfThePage)
{
    SettingsView* view = open();
    view->showToast(SettingsView::Toast::Export);
    // One second is late enough for the drop-in to have finished and too early for the hide, so
    // the presence is exactly 1.
    m_clock.advance(1s);
    SettingsToast* toast = view->toast();
    EXPECT_DOUBLE_EQ(toast->presence(), 1.0);
    const QRect page = view->content()->geometry();
    // The widget is larger than the visible card by the shadow margin on each side. The margins
    // come off first, so that the 8 pixel gap is measured from the card's own edge.
    const QRect card = toast->geometry().adjusted(SettingsToast::kShadowMargin, SettingsToast::kShadowMargin,
                                                  -SettingsToast::kShadowMargin, -SettingsToast::kShadowMargin);
    EXPECT_EQ(card.top(), page.top() + 8);
    // Allows one pixel, since the centre of a QRect is rounded to whole pixels.
    EXPECT_NEAR(card.center().x(), page.center().x(), 1);
    // The toast lies over the page, so clicks have to pass through it to the controls below.
    EXPECT_TRUE(toast->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(SettingsViewTest, ClosingTheWindowWithAToastUpLeavesNoTaskPending)
{
    // What the store itself has pending stays out of the count.
    const std::size_t before = m_clock.pendingCount();
    SettingsView* view = open();
    view->showToast(SettingsView::Toast::Export);
    view->showToast(SettingsView::Toast::Import);
    // Makes sure that the toasts really scheduled something. Without this, the equal counts after
    // the close would prove nothing.
    EXPECT_GT(m_clock.pendingCount(), before);
    closeAndDelete();
    EXPECT_EQ(m_clock.pendingCount(), before);
    // Runs past the time of both hides: one that had survived the close would fire here, on a view
    // that no longer exists.
    m_clock.advance(3s);
}

TEST_F(SettingsViewTest, AnAccentChangeRecoloursInPlaceAndKeepsTabAndToast)
{
    SettingsView* view = open();
    click(view->tabSwitch()->button(int(SettingsView::Tab::Shortcuts)));
    view->showToast(SettingsView::Toast::Export);
    // Kept to compare addresses later: the same pointer means that the page was recoloured and not
    // rebuilt.
    QWidget* page = view->tabPage(SettingsView::Tab::Shortcuts);
    const QColor before = view->termsRow()->rowColor();
    // Installed after the toast is up and just before the accent changes, so paints from showing
    // it earlier are not counted.
    test::EventCounter paints(view->toast(), QEvent::Paint);
    m_state->appearance().cycleAccentPreset();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->selectedTab(), SettingsView::Tab::Shortcuts);
    EXPECT_EQ(view->tabPage(SettingsView::Tab::Shortcuts), page);
    EXPECT_EQ(view->content()->currentWidget(), page);
    EXPECT_TRUE(view->isShowingExportSuccess());
    // The terms row stands on the About page, which is hidden here, so pages out of view must take
    // the new accent too.
    EXPECT_NE(view->termsRow()->rowColor(), before);
    EXPECT_GT(paints.count, 0);
}

TEST_F(SettingsViewTest, ResetAsksFirstAndOnlyResetResets)
{
    for (const char* choice : {"Cancel", "Reset"}) {
        SCOPED_TRACE(choice);
        // Purple differs from the green that a reset restores, so the accent alone tells whether
        // the reset ran. It is set in every pass and does not rely on what the pass before left.
        m_state->appearance().setAccentPreset(ThemePreset::purple);
        SettingsView* view = open();
        ScriptedAlertPresenter alerts;
        // Declared after the presenter and so destroyed before it, which ends the presenter's use
        // before the object goes.
        ScopedAlertPresenter scope(alerts);
        // The answer has to be queued beforehand, because the call below returns only once the
        // alert has been answered.
        alerts.queueButton(QString::fromUtf8(choice));
        view->confirmResetAllSettings();
        // ASSERT here, because front() on an empty list is undefined.
        ASSERT_EQ(alerts.requests().size(), 1u);
        const AlertRequest& asked = alerts.requests().front();
        EXPECT_EQ(asked.title, QStringLiteral("Reset All Settings?"));
        EXPECT_EQ(asked.message,
                  QStringLiteral("This will restore all settings to their factory defaults and clear "
                                 "all saved data. This action cannot be undone."));
        ASSERT_EQ(asked.buttons.size(), 2u);
        EXPECT_EQ(asked.buttons[0].text, QStringLiteral("Cancel"));
        EXPECT_EQ(asked.buttons[0].role, AlertButton::Role::Cancel);
        EXPECT_EQ(asked.buttons[1].text, QStringLiteral("Reset"));
        EXPECT_EQ(asked.buttons[1].role, AlertButton::Role::Destructive);
        EXPECT_FALSE(view->isShowingResetConfirmation());
        // The string_view makes this a comparison of text. Two plain char pointers would be
        // compared by address.
        const bool reset = std::string_view(choice) == "Reset";
        EXPECT_EQ(m_state->appearance().accentPreset(), reset ? ThemePreset::green : ThemePreset::purple);
    }
}

TEST_F(SettingsViewTest, FailureAlertsShowTheWholeTextAndAnyDismissalClearsIt)
{
    // The quotes, the line breaks and the bold tag must reach the alert unchanged, as the message
    // is compared whole.
    const QString text = QStringLiteral("The selected file is not a valid settings backup.\n\n"
                                        "The key \"noteContent\" is missing.\n<b>line three</b>");
    const struct {
        const char* title;
        // Member pointers let the import and the export alert run through the same checks: one
        // raises the alert, the other reads the text kept for it.
        void (SettingsView::*show)(const QString&);
        const std::optional<QString>& (SettingsView::*stored)() const;
    } cases[] = {{"Import Failed", &SettingsView::showImportError, &SettingsView::importErrorMessage},
                 {"Export Failed", &SettingsView::showExportError, &SettingsView::exportErrorMessage}};
    for (const auto& c : cases) {
        // Button 0 is OK, and -1 stands for an alert dismissed without a button. Both must clear
        // the stored text.
        for (const AlertAnswer answer : {AlertAnswer{0, false}, AlertAnswer{-1, false}}) {
            SCOPED_TRACE(std::string(c.title) + (answer.button == 0 ? " OK" : " dismissed"));
            SettingsView* view = open();
            ScriptedAlertPresenter alerts;
            ScopedAlertPresenter scope(alerts);
            alerts.queueAnswer(answer);
            (view->*c.show)(text);
            ASSERT_EQ(alerts.requests().size(), 1u);
            const AlertRequest& asked = alerts.requests().front();
            EXPECT_EQ(asked.title, QString::fromUtf8(c.title));
            EXPECT_EQ(asked.message, text);
            ASSERT_EQ(asked.buttons.size(), 1u);
            EXPECT_EQ(asked.buttons[0].text, QStringLiteral("OK"));
            EXPECT_EQ(asked.buttons[0].role, AlertButton::Role::Cancel);
            EXPECT_FALSE((view->*c.stored)().has_value());
        }
    }
}

// An alert that closes the settings window while it is up, as a window
// manager's close or a quit may do during the alert's own loop.
class ClosingAlertPresenter final : public AlertPresenter {
public:
    // Keeps a reference to the fixture's QPointer and not a copy, so the same presenter closes
    // whichever window is open when the alert comes, including the second one in the test below.
    explicit ClosingAlertPresenter(QPointer<SettingsDialog>& dialog)
        : m_dialog(dialog)
    {
    }
    AlertAnswer present(const AlertRequest& request) override
    {
        m_dialog->close();
        // Destroys the view while its own method is still waiting for the answer, which is the
        // case this class exists to produce.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Answers with the last button: index 1, Reset, for the confirmation and index 0, OK, for
        // a failure alert. The reset is thus confirmed, but by a window that is already gone.
        return {int(request.buttons.size()) - 1, false};
    }

private:
    QPointer<SettingsDialog>& m_dialog;
};

TEST_F(SettingsViewTest, AWindowClosedDuringAnAlertIsLeftAlone)
{
    m_state->appearance().setAccentPreset(ThemePreset::purple);
    ClosingAlertPresenter closing(m_dialog);
    ScopedAlertPresenter scope(closing);
    // The view dies during this call, so its pointer is not kept. Once the alert returns, the
    // method has to notice that before it touches a member or resets the stores.
    open()->confirmResetAllSettings();
    EXPECT_TRUE(m_dialog.isNull());
    EXPECT_EQ(m_state->appearance().accentPreset(), ThemePreset::purple) << "no reset for a window that is gone";
    open()->showImportError(QStringLiteral("broken"));
    EXPECT_TRUE(m_dialog.isNull());
}

TEST_F(SettingsViewTest, EachLegalRowOpensOneSheetAndOpensItAgainAfterItsClose)
{
    SettingsView* view = open();
    click(view->tabSwitch()->button(int(SettingsView::Tab::About)));
    const struct {
        LegalRowButton* row;
        QDialog* (SettingsView::*sheet)() const;
        const char* title;
    } rows[] = {{view->termsRow(), &SettingsView::termsSheet, "Terms of Service"},
                {view->privacyRow(), &SettingsView::privacySheet, "Privacy Policy"}};
    for (const auto& c : rows) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(c.row->text(), QString::fromUtf8(c.title));
        // The second round shows that closing a sheet clears the view's pointer to it, so that the
        // row can open a new one.
        for (int round = 0; round < 2; ++round) {
            click(c.row);
            auto* sheet = qobject_cast<LegalTextSheet*>((view->*c.sheet)());
            ASSERT_NE(sheet, nullptr);
            EXPECT_TRUE(sheet->isVisible());
            EXPECT_EQ(sheet->windowTitle(), QString::fromUtf8(c.title));
            EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
            // Counts the sheets under the dialog, so one stacked behind the visible sheet would be
            // found as well.
            EXPECT_EQ(m_dialog->findChildren<LegalTextSheet*>().size(), 1);
            click(sheet->closeButton());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ((view->*c.sheet)(), nullptr);
            EXPECT_TRUE(m_dialog->findChildren<LegalTextSheet*>().isEmpty());
        }
    }
    EXPECT_EQ(view->selectedTab(), SettingsView::Tab::About);
}

TEST_F(SettingsViewTest, TheAboutTabShowsTheIdentityAndTheOwnersCopyright)
{
    SettingsView* view = open();
    click(view->tabSwitch()->button(int(SettingsView::Tab::About)));
    AboutTab* about = view->aboutTab();
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(about->isVisible());
    QStringList shown;
    // findChildren() follows the order of the children, so the comparison fixes the sequence of
    // the labels as well as their text. The legal rows are not labels, and their titles are
    // therefore absent from the list.
    for (QLabel* label : about->findChildren<QLabel*>())
        shown << label->text();
    EXPECT_EQ(shown,
              (QStringList{"About", "Vantile", "Version 1.0.0", "(Build 1)", "A premium Linux terminal multiplexer",
                           "Legal", PrivacyPolicyView::copyrightNotice()}));
    EXPECT_FALSE(shown.join('\n').contains(QLatin1String("macOS")));
    // Masked, because the alignment may carry a vertical flag as well.
    EXPECT_EQ(about->footerLabel()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_EQ(about->iconTile()->accessibleName(), QStringLiteral("terminal"));
    EXPECT_EQ(view->termsRow()->symbol().name(), QStringLiteral("doc.text.fill"));
    EXPECT_EQ(view->privacyRow()->symbol().name(), QStringLiteral("hand.raised.fill"));
    EXPECT_EQ(view->privacyRow()->rowColor(), toQColor(AppTheme::ansiCyan));
}

TEST_F(SettingsViewTest, TheAboutTabTakesTheAppearanceInPlace)
{
    SettingsView* view = open();
    // Looks up the label and its palette on every call, so each check sees the current colour and
    // not one saved earlier.
    const auto nameColor = [&] { return view->aboutTab()->nameLabel()->palette().color(QPalette::WindowText); };
    EXPECT_EQ(nameColor(), toQColor(AppTheme::darkTextPrimary));
    AppTheme::setLightMode(true);
    // The light mode is only a static setting. This notice is what makes a window that is already
    // open read it again.
    AppearanceNotifier::shared().notify(AppearanceNotifier::Change::Appearance);
    EXPECT_EQ(nameColor(), toQColor(AppTheme::lightTextPrimary));
    AppTheme::setLightMode(false);
    AppearanceNotifier::shared().notify(AppearanceNotifier::Change::Appearance);
    EXPECT_EQ(nameColor(), toQColor(AppTheme::darkTextPrimary));
}

TEST_F(SettingsViewTest, TheWindowFollowsTheAppearance)
{
    for (const bool light : {true, false}) {
        SCOPED_TRACE(light ? "light" : "dark");
        // Set before open(), so the window is built in this mode and needs no notice.
        AppTheme::setLightMode(light);
        SettingsView* view = open();
        const QImage image = view->grab().toImage();
        // A pixel close to the bottom left corner, where only the card's background is expected.
        const QColor corner = image.pixelColor(2, image.height() - 2);
        EXPECT_EQ(corner.rgb(), toQColor(light ? AppTheme::lightCardBackground : AppTheme::darkCardBackground).rgb());
    }
    // Puts dark mode back for later tests, whichever mode the loop ends on.
    AppTheme::setLightMode(false);
}

} // namespace
} // namespace vantile
