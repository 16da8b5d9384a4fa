#pragma once

#include "platform/AccessibilityEnvironment.h"

#include <QObject>

namespace vantile {

// The one place views listen to for repainting when something they draw with
// changes outside them: the accent preset, the terminal background, the ring
// colours or opacity (written by the store), the light or dark appearance
// (from the application palette) and the accessibility settings (the snapshot
// the main window writes through here). Each change is announced once, after
// the new value is in place; writing an unchanged value announces nothing.
// The palette's constant colours are not observable. Main thread only.
class AppearanceNotifier final : public QObject {
    Q_OBJECT
public:
    enum class Change {
        AccentPreset = 1 << 0,
        TerminalBackground = 1 << 1,
        RingColors = 1 << 2,
        Appearance = 1 << 3,
        Accessibility = 1 << 4,
    };
    Q_DECLARE_FLAGS(Changes, Change)
    Q_FLAG(Changes)

    static AppearanceNotifier& shared();

    // Called by the store after it changed one of the values above.
    void notify(Change change);
    // Stores the snapshot for every reader and announces it if it differs.
    void storeAccessibility(const AccessibilityEnvironment::Snapshot& snapshot);
    // Reads the light or dark appearance again and announces a change. Runs on
    // its own when the application palette changes.
    void refreshAppearance();
    bool isLight() const { return m_isLight; }

signals:
    // Every change; `what` says which, for views that draw only some.
    void changed(vantile::AppearanceNotifier::Changes what);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppearanceNotifier();

    bool m_isLight = false;
};

} // namespace vantile

Q_DECLARE_OPERATORS_FOR_FLAGS(vantile::AppearanceNotifier::Changes)
