#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>

namespace vantile::test {

// Counts every key event the application sees, wherever it is delivered, for
// as long as it lives.
class KeyEventCounter final : public QObject {
public:
    KeyEventCounter() { qApp->installEventFilter(this); }
    ~KeyEventCounter() override { qApp->removeEventFilter(this); }
    KeyEventCounter(const KeyEventCounter&) = delete;
    KeyEventCounter& operator=(const KeyEventCounter&) = delete;

    int count() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut: ++m_count; break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int m_count = 0;
};

} // namespace vantile::test
