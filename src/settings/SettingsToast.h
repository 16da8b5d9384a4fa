#pragma once

#include "platform/qt/Motion.h"
#include "widgets/SymbolIcon.h"

#include <QString>
#include <QWidget>

namespace vantile {

// The success toast of the settings window: a check mark and a one-line
// message on a small card with a shadow. It drops in with a spring, growing
// from 85 % at its top centre, and leaves with a 0.3 s ease-out, shrinking to
// 90 % while it fades. It lies over the content without taking clicks.
class SettingsToast final : public QWidget {
    Q_OBJECT
public:
    // Room around the card for its shadow (radius 6 pt, 3 pt down).
    static constexpr int kShadowMargin = 10;

    explicit SettingsToast(QWidget* parent = nullptr);

    // Shows `message`; a toast already up changes its text in place.
    void present(const QString& message);
    void dismiss();

    const QString& message() const { return m_message; }
    // True from present() until dismiss(), while it may still be fading.
    bool isPresented() const { return m_presented; }
    double presence() const { return m_presence.value(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void presenceChanged(double value);

    SymbolIcon m_symbol;
    QString m_message;
    bool m_presented = false;
    Motion m_presence;
};

} // namespace vantile
