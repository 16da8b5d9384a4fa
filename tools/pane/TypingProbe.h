#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace vantile {

class PTYSession;
class TerminalOutputView;

// Types into a quiet pane beside busy ones and times each key from the
// moment it is posted to the pane's input view (as a key from the window
// system waits in the queue) until its echo is painted; then sends Ctrl-C to
// each busy pane and times it until the shell's prompt is painted again.
// Samples the process's resident memory all along.
class TypingProbe final : public QObject {
public:
    struct Pane {
        TerminalOutputView* view;
        std::shared_ptr<PTYSession> session;
    };
    // `quiet` is typed into, `busy` are interrupted; keys start after
    // `warmUpSeconds`, `keys` of them at most `keyGapMs` apart.
    TypingProbe(Pane quiet, std::vector<Pane> busy, double warmUpSeconds, int keys, int keyGapMs);
    ~TypingProbe() override;
    // Percentiles of both timings and the memory samples.
    void print(std::FILE* out) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Phase { WarmUp, Typing, Interrupting, Done };
    void nextStep();
    void postKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text);
    void checkPublished();
    void sampleMemory();

    Pane m_quiet;
    std::vector<Pane> m_busy;
    int m_keys;
    int m_keyGapMs;
    Phase m_phase = Phase::WarmUp;
    QElapsedTimer m_clock;
    QTimer m_step;
    QTimer m_memory;
    std::size_t m_target = 0; // the busy pane being interrupted
    std::string m_expect; // the live line that shows the key's effect
    std::string m_typed;
    double m_postedAt = -1; // the key waiting for its effect
    bool m_published = false; // its effect is published; the next paint shows it
    QWidget* m_watched = nullptr; // the viewport whose paint ends the wait
    bool m_delivered = false; // the key reached the input view
    std::vector<double> m_deliveryMs; // posting to delivery: the main thread's share
    std::atomic<double> m_readAt{-1}; // when the read queue routed the echo (ms)
    std::atomic<char> m_awaited{0};
    std::vector<double> m_readMs; // posting to the echo on the read queue
    std::vector<double> m_publishedMs; // posting to the echo published
    std::vector<double> m_typingMs;
    std::vector<double> m_interruptMs;
    std::vector<std::pair<double, double>> m_rssMb; // seconds, MB
};

} // namespace vantile
