#pragma once

#include <QString>

#include <optional>

class QObject;

namespace vantile {

// The settings window's alerts, through the current alert presenter; every
// tab asks and fails in the same words and with the same buttons.

// "Cancel" and the destructive `button`; true when `button` was chosen.
bool confirmDestructive(const QString& title, const QString& message, const QString& button);

// A failure: `title`, the text held in `message` and "OK". However the alert
// closes, the text goes, unless `owner` (which holds it) went meanwhile.
void presentFailure(const QString& title, std::optional<QString>& message, const QObject* owner);

} // namespace vantile
