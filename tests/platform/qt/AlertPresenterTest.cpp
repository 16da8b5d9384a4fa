/*
 * Checks alerts in two ways: the real presenter against a live QMessageBox, and the scripted one
 * that answers from a queue. For the real one, whenShown schedules the reply before present() is
 * called, the reply inspects and closes the box from inside its modal loop, and present() then
 * returns the answer being compared. The remaining tests cover how button roles decide the cancel
 * and default buttons, and how scopes replace the current presenter and put it back.
 */
#include "platform/qt/AlertPresenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace vantile;

namespace {

using Role = AlertButton::Role;

// The order of the buttons matters, because answers are indexes into it: 0 is Close, 1 is Cancel
// and 2 is Keep & Hide. The markup and the ampersands would show differently if the box read them
// as rich text or as shortcuts.
AlertRequest closeRequest()
{
    AlertRequest request;
    request.title = QStringLiteral("Close Pane?");
    request.message = QStringLiteral("<b>vim</b> is still running in ~/R&D.");
    request.buttons = {{QStringLiteral("Close"), Role::Destructive},
                       {QStringLiteral("Cancel"), Role::Cancel},
                       {QStringLiteral("Keep & Hide"), Role::Default}};
    request.suppressionText = QStringLiteral("Don't ask again");
    return request;
}

// Runs `answer` on the alert once it is shown modally.
void whenShown(const std::function<void(QMessageBox&)>& answer)
{
    // Must be set up before present(), which blocks: the timer fires once the alert's event loop
    // runs. The callback is copied because it runs after this function has returned.
    QTimer::singleShot(0, [answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        answer(*box);
    });
}

QPushButton* buttonShowing(QMessageBox& box, const QString& shown)
{
    for (QAbstractButton* button : box.buttons()) {
        QString text = button->text();
        // Qt takes a single & in a button's text as a shortcut mark, so a literal one is stored
        // doubled: "Keep && Hide" is shown as "Keep & Hide".
        text.replace(QLatin1String("&&"), QLatin1String("&"));
        if (text == shown)
            return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
}

} // namespace

TEST(AlertPresenterTest, RealAlertShowsPlainTextAndAnswersTheClickedButtonAndCheckbox)
{
    MessageBoxAlertPresenter alerts;
    whenShown([](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), "Close Pane?");
        // The question is the main text, the detail under it; both plain.
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        EXPECT_EQ(box.text(), "Close Pane?");
        EXPECT_EQ(box.informativeText(), "<b>vim</b> is still running in ~/R&D.");
        // This is the name Qt itself gives the label inside the box. It is the way to reach the
        // detail's text format, as textFormat() on the box speaks for the main text.
        const auto* detail = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        ASSERT_NE(detail, nullptr);
        EXPECT_EQ(detail->textFormat(), Qt::PlainText);
        ASSERT_NE(box.checkBox(), nullptr);
        EXPECT_EQ(box.checkBox()->text(), "Don't ask again");
        EXPECT_FALSE(box.checkBox()->isChecked());
        ASSERT_NE(buttonShowing(box, "Keep & Hide"), nullptr);
        EXPECT_EQ(box.defaultButton(), buttonShowing(box, "Cancel")) << "a destructive alert defaults to Cancel";
        EXPECT_EQ(box.escapeButton(), buttonShowing(box, "Cancel"));
        // Ticked before the click, because the click ends the alert.
        box.checkBox()->setChecked(true);
        buttonShowing(box, "Close")->click();
    });
    EXPECT_EQ(alerts.present(closeRequest()), (AlertAnswer{0, true}));
}

TEST(AlertPresenterTest, RealAlertClosedWithoutAChoiceAnswersItsCancelButton)
{
    MessageBoxAlertPresenter alerts;
    // Rejecting clicks no button, so the answer has to come from the Cancel role, at index 1.
    whenShown([](QMessageBox& box) { box.reject(); });
    EXPECT_EQ(alerts.present(closeRequest()), (AlertAnswer{1, false}));

    // No buttons given: a lone "OK", and no checkbox.
    AlertRequest notice;
    notice.title = QStringLiteral("Done");
    whenShown([](QMessageBox& box) {
        EXPECT_EQ(box.checkBox(), nullptr);
        ASSERT_EQ(box.buttons().size(), 1);
        EXPECT_EQ(box.buttons().front()->text(), "OK");
        box.reject();
    });
    EXPECT_EQ(alerts.present(notice), (AlertAnswer{0, false}));
}

TEST(AlertPresenterTest, KeysTypedAtADestructiveAlertChooseCancel)
{
    // Someone typing a command when the alert comes up: Space, Return and
    // Escape all land on Cancel, which holds the keyboard.
    MessageBoxAlertPresenter alerts;
    // The reply is scheduled anew in each round, since a single-shot timer fires once.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        whenShown([key](QMessageBox& box) {
            QWidget* focused = box.focusWidget();
            EXPECT_EQ(focused, buttonShowing(box, "Cancel"));
            QTest::keyClick(focused ? focused : &box, key);
            if (box.isVisible())
                box.reject(); // a key that did nothing must not hang the test
        });
        EXPECT_EQ(alerts.present(closeRequest()), (AlertAnswer{1, false}));
    }
}

TEST(AlertPresenterTest, WidgetAnswersAnAlertThroughTheScriptedPresenter)
{
    ScriptedAlertPresenter scripted;
    ScopedAlertPresenter scope(scripted);
    // Answers are used up in the order they were queued. Three are queued for four clicks, so the
    // last request finds the queue empty.
    scripted.queueButton(QStringLiteral("Keep & Hide"), true);
    scripted.queueAnswer({1, false});
    scripted.queueButton(QStringLiteral("No such button"));

    // A view asks through the current presenter from a click handler.
    QPushButton closeButton;
    std::vector<AlertAnswer> answers;
    QObject::connect(&closeButton, &QPushButton::clicked,
                     [&] { answers.push_back(AlertPresenter::current().present(closeRequest())); });
    for (int i = 0; i < 4; ++i)
        closeButton.click();

    const std::vector<AlertAnswer> expected = {
        {2, true}, // chosen by text, checkbox ticked
        {1, false}, // chosen by index
        {-1, false}, // a text the alert lacks chooses nothing
        {1, false}, // out of answers: cancelled
    };
    EXPECT_EQ(answers, expected);
    // A request is recorded whether or not an answer was waiting for it.
    ASSERT_EQ(scripted.requests().size(), 4u);
    EXPECT_EQ(scripted.requests().front().title, "Close Pane?");
    EXPECT_EQ(scripted.requests().front().suppressionText, "Don't ask again");
    EXPECT_EQ(scripted.pendingAnswers(), 0u);
}

TEST(AlertPresenterTest, CancelAndDefaultButtonsFollowTheRoles)
{
    // A destructive button moves the default to Cancel: with Go, Delete and Cancel both results
    // are 2, although Go has the Default role. Without one, the Default role decides, as Apply at
    // 1 shows. Two buttons with no Cancel give -1, but no button or a lone OK gives 0, so closing
    // a plain notice counts as accepting it.
    const struct {
        std::vector<AlertButton> buttons;
        int cancel;
        int defaultButton;
    } cases[] = {
        {{}, 0, 0},
        {{{QStringLiteral("OK"), Role::Default}}, 0, 0},
        {{{QStringLiteral("Quit"), Role::Destructive}, {QStringLiteral("Stay"), Role::Cancel}}, 1, 1},
        {{{QStringLiteral("Go"), Role::Default},
          {QStringLiteral("Delete"), Role::Destructive},
          {QStringLiteral("Cancel"), Role::Cancel}},
         2,
         2},
        {{{QStringLiteral("Cancel"), Role::Cancel}, {QStringLiteral("Apply"), Role::Default}}, 0, 1},
        {{{QStringLiteral("A"), Role::Default}, {QStringLiteral("B"), Role::Other}}, -1, 0},
    };
    for (const auto& c : cases) {
        AlertRequest request;
        request.buttons = c.buttons;
        EXPECT_EQ(AlertPresenter::cancelIndex(request), c.cancel);
        EXPECT_EQ(AlertPresenter::defaultIndex(request), c.defaultButton);
    }
}

TEST(AlertPresenterTest, ScopedPresenterPutsThePreviousOneBack)
{
    AlertPresenter& before = AlertPresenter::current();
    // Declared outside the scopes, so both presenters outlive the time they are current.
    ScriptedAlertPresenter outer, inner;
    {
        ScopedAlertPresenter outerScope(outer);
        {
            ScopedAlertPresenter innerScope(inner);
            // Compared by address, since the point is which object is current. Each scope puts
            // back the one it found, so the inner one must end first.
            EXPECT_EQ(&AlertPresenter::current(), &inner);
        }
        EXPECT_EQ(&AlertPresenter::current(), &outer);
    }
    EXPECT_EQ(&AlertPresenter::current(), &before);
}
