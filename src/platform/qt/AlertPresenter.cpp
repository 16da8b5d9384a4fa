/*
 * Turns an AlertRequest into an AlertAnswer, either through a modal QMessageBox or from a queue of
 * prepared answers. Callers get their presenter through one global pointer, and a shared message
 * box presenter stands in while that pointer is null. Both presenters number buttons by the list
 * from effectiveButtons, so an index means the same button in the request, on screen and in the
 * answer. Scoped installs must end in the reverse of the order they began, since each puts back
 * the pointer it found.
 */
#include "platform/qt/AlertPresenter.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace vantile {

namespace {
AlertPresenter* g_installed = nullptr;

QMessageBox::ButtonRole messageBoxRole(AlertButton::Role role)
{
    switch (role) {
    case AlertButton::Role::Default: return QMessageBox::AcceptRole;
    case AlertButton::Role::Cancel: return QMessageBox::RejectRole;
    case AlertButton::Role::Destructive: return QMessageBox::DestructiveRole;
    case AlertButton::Role::Other: break;
    }
    return QMessageBox::ActionRole;
}

QMessageBox::Icon messageBoxIcon(AlertRequest::Style style)
{
    switch (style) {
    case AlertRequest::Style::Informational: return QMessageBox::Information;
    case AlertRequest::Style::Critical: return QMessageBox::Critical;
    case AlertRequest::Style::Warning: break;
    }
    return QMessageBox::Warning;
}
} // namespace

AlertPresenter::~AlertPresenter() = default;

AlertPresenter& AlertPresenter::current()
{
    static MessageBoxAlertPresenter boxes;
    return g_installed ? *g_installed : boxes;
}

void AlertPresenter::setCurrent(AlertPresenter* presenter)
{
    g_installed = presenter;
}

std::vector<AlertButton> AlertPresenter::effectiveButtons(const AlertRequest& request)
{
    if (request.buttons.empty())
        return {AlertButton{QStringLiteral("OK"), AlertButton::Role::Default}};
    return request.buttons;
}

int AlertPresenter::cancelIndex(const AlertRequest& request)
{
    const auto buttons = effectiveButtons(request);
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].role == AlertButton::Role::Cancel)
            return static_cast<int>(i);
    // A lone button counts as the cancelling one whatever its role, so the implied OK gives 0. Two
    // buttons without a Cancel role give -1.
    return buttons.size() == 1 ? 0 : -1;
}

int AlertPresenter::defaultIndex(const AlertRequest& request)
{
    const auto buttons = effectiveButtons(request);
    const auto has = [&buttons](AlertButton::Role role) {
        return std::any_of(buttons.begin(), buttons.end(), [role](const AlertButton& b) { return b.role == role; });
    };
    // Tested before the Default role, so a destructive button anywhere overrides it: roles
    // Destructive, Default, Cancel give 2, not 1.
    if (has(AlertButton::Role::Destructive))
        return cancelIndex(request);
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].role == AlertButton::Role::Default)
            return static_cast<int>(i);
    return -1;
}

AlertAnswer MessageBoxAlertPresenter::present(const AlertRequest& request)
{
    QMessageBox box;
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(request.title);
    box.setText(request.title);
    box.setInformativeText(request.message);
    // The box's text format reaches only its main label; the detail may
    // quote a shell's or a file's text, which is never markup.
    if (auto* detail = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        detail->setTextFormat(Qt::PlainText);
    box.setIcon(messageBoxIcon(request.style));
    box.setWindowModality(Qt::ApplicationModal);

    const auto buttons = effectiveButtons(request);
    // Kept parallel to `buttons`: the box may arrange its buttons by role, so these pointers are
    // what leads a click back to the request's index.
    std::vector<QPushButton*> added;
    for (const AlertButton& button : buttons) {
        // Button texts come from the caller; a lone '&' must not become a mnemonic.
        QString text = button.text;
        text.replace(QLatin1Char('&'), QLatin1String("&&"));
        added.push_back(box.addButton(text, messageBoxRole(button.role)));
    }
    // Also the button with the keyboard focus, so Space chooses it too.
    if (const int chosen = defaultIndex(request); chosen >= 0)
        box.setDefaultButton(added[static_cast<std::size_t>(chosen)]);
    const int cancel = cancelIndex(request);
    if (cancel >= 0)
        box.setEscapeButton(added[static_cast<std::size_t>(cancel)]);

    QCheckBox* checkBox = nullptr;
    if (!request.suppressionText.isEmpty()) {
        checkBox = new QCheckBox(request.suppressionText);
        checkBox->setChecked(request.suppressionChecked);
        box.setCheckBox(checkBox); // owned by the box from here
    }

    box.exec();
    AlertAnswer answer;
    // The box owns the checkbox, so its state has to be read before the box goes out of scope.
    answer.suppressed = checkBox ? checkBox->isChecked() : false;
    for (std::size_t i = 0; i < added.size(); ++i)
        if (box.clickedButton() == added[i])
            answer.button = static_cast<int>(i);
    // No added button was clicked, so this counts as cancelling; the result stays -1 when the
    // request has no cancelling button.
    if (answer.button < 0)
        answer.button = cancel;
    return answer;
}

AlertAnswer ScriptedAlertPresenter::present(const AlertRequest& request)
{
    // Recorded before the queue is looked at, so alerts without a queued answer show up in
    // requests() too.
    m_requests.push_back(request);
    if (m_answers.empty())
        return {cancelIndex(request), request.suppressionChecked};
    Scripted next = m_answers.front();
    m_answers.pop_front();
    const auto buttons = effectiveButtons(request);
    // Stays -1 when the queued text or index fits no button; unlike an empty queue, a mismatch
    // does not fall back to cancelling.
    AlertAnswer answer{-1, next.suppressed};
    if (!next.text.isEmpty()) {
        // There is no early exit, so the last of several buttons with the same text wins.
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i].text == next.text)
                answer.button = static_cast<int>(i);
    } else if (next.index >= 0 && next.index < static_cast<int>(buttons.size())) {
        answer.button = next.index;
    }
    return answer;
}

ScopedAlertPresenter::ScopedAlertPresenter(AlertPresenter& presenter)
    : m_previous(g_installed)
{
    AlertPresenter::setCurrent(&presenter);
}

ScopedAlertPresenter::~ScopedAlertPresenter()
{
    // The saved pointer may be null, which brings the message boxes back.
    AlertPresenter::setCurrent(m_previous);
}

} // namespace vantile
