/*
 * Puts the settings window's questions and failures into warning requests for the current
 * AlertPresenter, and continues once the alert is answered.
 */
#include "settings/SettingsAlerts.h"

#include "platform/qt/AlertPresenter.h"

#include <QObject>
#include <QPointer>

namespace vantile {

bool confirmDestructive(const QString& title, const QString& message, const QString& button)
{
    AlertRequest request;
    request.title = title;
    request.message = message;
    request.style = AlertRequest::Style::Warning;
    request.buttons = {{QStringLiteral("Cancel"), AlertButton::Role::Cancel}, {button, AlertButton::Role::Destructive}};
    // Buttons count from 0 as listed, so 1 is the destructive one; swapping the two would turn
    // Cancel into consent.
    return AlertPresenter::current().present(request).button == 1;
}

void presentFailure(const QString& title, std::optional<QString>& message, const QObject* owner)
{
    AlertRequest request;
    request.title = title;
    request.message = message.value_or(QString());
    request.style = AlertRequest::Style::Warning;
    request.buttons = {{QStringLiteral("OK"), AlertButton::Role::Cancel}};
    // The alert runs its own loop, in which the window may be closed.
    const QPointer<const QObject> alive(owner);
    AlertPresenter::current().present(request);
    // `message` may have been destroyed with its owner; a null `owner` also leaves it as it is.
    if (alive)
        message.reset();
}

} // namespace vantile
