/*
 * Times single keys in a quiet pane while other panes are busy, then Ctrl-C in each busy pane, and
 * quits the application. A single-shot timer drives the steps, and m_postedAt is zero or more only
 * while a key is under way. A typed key is timed at up to four points: its delivery to the input
 * view, the read of its echo, the change of the session's current line, and the next paint of the
 * viewport. A paint counts only once the line has the expected end. If the timer fires first, the
 * key is entered as lost with the time waited so far.
 */
#include "TypingProbe.h"

#include "input/TerminalInputWidget.h"
#include "output/TerminalOutputView.h"
#include "sessions/PTYSession.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

#include <algorithm>
#include <fstream>

namespace vantile {

namespace {

// The kernel gives this figure in kB, so 51200 becomes 50.0. The number parser skips the blanks
// before it and stops at the unit. Without the file or the line the result is 0.
double residentMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

bool endsWith(const std::string& text, const std::string& tail)
{
    // The length is tested first, because the unsigned subtraction would wrap for a text shorter
    // than the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Takes a copy, since sorting must not disturb the caller's order.
void printTimes(std::FILE* out, const char* label, std::vector<double> ms, int asked)
{
    std::sort(ms.begin(), ms.end());
    auto quantile = [&](double q) {
        // Picks a real sample and does not interpolate: of 4 sorted times, 0.5 gives index 2, the
        // third smallest. The cap keeps the index inside the list, and an empty list prints as
        // 0.0.
        return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, std::size_t(q * double(ms.size())))];
    };
    std::fprintf(out, "%s n %zu of %d p50_ms %.1f p90_ms %.1f p99_ms %.1f max_ms %.1f\n", label, ms.size(), asked,
                 quantile(0.5), quantile(0.9), quantile(0.99), ms.empty() ? 0.0 : ms.back());
}

} // namespace

TypingProbe::TypingProbe(Pane quiet, std::vector<Pane> busy, double warmUpSeconds, int keys, int keyGapMs)
    : m_quiet(std::move(quiet))
    , m_busy(std::move(busy))
    , m_keys(keys)
    , m_keyGapMs(keyGapMs)
{
    m_clock.start();
    for (const Pane& pane : m_busy)
        connect(pane.session.get(), &PTYSession::currentLineChanged, this, &TypingProbe::checkPublished);
    connect(m_quiet.session.get(), &PTYSession::currentLineChanged, this, &TypingProbe::checkPublished);
    m_quiet.view->inputView()->installEventFilter(this);
    // The echo as the read queue routes it: the shell's and the reading's share.
    m_quiet.session->outputRoad().setOutputTap([this](PTYSession::Route, std::string_view text) {
        // Zero means that no echo is awaited. The first read holding the letter sets the time, and
        // later ones are ignored because m_readAt is then no longer negative.
        const char awaited = m_awaited.load();
        if (awaited && m_readAt.load() < 0 && text.find(awaited) != std::string_view::npos)
            m_readAt = double(m_clock.nsecsElapsed()) / 1e6;
    });
    // Each step starts the timer again with its own delay, so a paint that comes early can replace
    // the waiting deadline.
    m_step.setSingleShot(true);
    connect(&m_step, &QTimer::timeout, this, &TypingProbe::nextStep);
    m_step.start(int(warmUpSeconds * 1000));
    connect(&m_memory, &QTimer::timeout, this, &TypingProbe::sampleMemory);
    m_memory.start(500);
    // Taken at once, so the first figure dates from before the warm-up and not from the first tick
    // at 500 ms.
    sampleMemory();
}

TypingProbe::~TypingProbe()
{
    // The tap holds a pointer to this object and the session may outlive it.
    m_quiet.session->outputRoad().setOutputTap({});
}

void TypingProbe::sampleMemory()
{
    m_rssMb.emplace_back(double(m_clock.elapsed()) / 1000.0, residentMb());
}

void TypingProbe::postKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    // Posted, not sent: the key waits behind whatever the main thread has
    // queued, as one from the window system does.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
    // The event queue owns posted events and deletes them, so both must come from the heap.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
}

void TypingProbe::nextStep()
{
    if (m_phase == Phase::WarmUp)
        m_phase = Phase::Typing;
    if (m_phase == Phase::Typing && int(m_typingMs.size()) >= m_keys && m_postedAt < 0)
        m_phase = Phase::Interrupting;
    if (m_postedAt >= 0) {
        // The last key never showed within its gap: count it as lost and go on.
        if (m_phase == Phase::Typing)
            m_typingMs.push_back(double(m_clock.nsecsElapsed()) / 1e6 - m_postedAt);
        else
            m_interruptMs.push_back(double(m_clock.nsecsElapsed()) / 1e6 - m_postedAt);
        // Set back here so the late key can no longer be matched. During the interrupts the next
        // pane's turn comes as well, so one that never answers can't hold up the run.
        m_postedAt = -1;
        if (m_phase == Phase::Interrupting)
            ++m_target;
    }
    if (m_phase == Phase::Typing) {
        if (m_typed.size() >= 40) {
            // Start the line again, untimed.
            m_typed.clear();
            // Ctrl-U clears the line in the shell. m_postedAt is still negative, so neither this
            // key nor its effect enters a list, and the next letter is expected right after the
            // prompt again.
            postKey(m_quiet.view->inputView(), Qt::Key_U, Qt::ControlModifier, QStringLiteral("\x15"));
            m_step.start(m_keyGapMs);
            return;
        }
        // Runs through the alphabet and starts over: length 0 gives a, 25 gives z, 26 gives a
        // again.
        const char letter = char('a' + m_typed.size() % 26);
        m_typed.push_back(letter);
        // Relies on a prompt ending in "$ ". With another prompt no line would match and every key
        // would run into its deadline.
        m_expect = "$ " + m_typed;
        m_watched = m_quiet.view->viewport();
        m_published = false;
        m_delivered = false;
        // Reset before the new letter is announced: the tap checks the letter first and would skip
        // its echo if an old time still stood here.
        m_readAt = -1;
        m_awaited = letter;
        m_postedAt = double(m_clock.nsecsElapsed()) / 1e6;
        postKey(m_quiet.view->inputView(), Qt::Key_A + (letter - 'a'), Qt::NoModifier, QString(QChar(letter)));
        // The deadline is four gaps, so 400 ms for a gap of 100.
        m_step.start(m_keyGapMs * 4);
        return;
    }
    if (m_phase == Phase::Interrupting && m_target < m_busy.size()) {
        m_expect = "$ ";
        m_watched = m_busy[m_target].view->viewport();
        // May be installed again in checkPublished; Qt keeps a filter object once per target, so a
        // paint is still seen once. Until m_published is set, paints pass by.
        m_watched->installEventFilter(this);
        m_published = false;
        m_postedAt = double(m_clock.nsecsElapsed()) / 1e6;
        postKey(m_busy[m_target].view->inputView(), Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
        m_step.start(2000);
        return;
    }
    m_phase = Phase::Done;
    QCoreApplication::quit();
}

void TypingProbe::checkPublished()
{
    if (m_postedAt < 0 || m_published)
        return;
    const Pane& pane = m_phase == Phase::Typing ? m_quiet : m_busy[std::min(m_target, m_busy.size() - 1)];
    // Comparing only the end leaves the rest of the prompt free: "me@host:~$ abc" matches "$ abc".
    if (!endsWith(pane.session->rawCurrentLine(), m_expect))
        return;
    m_published = true;
    // Watching starts only now, so a paint still showing the older line can't end the timing.
    m_watched->installEventFilter(this);
    if (m_phase == Phase::Typing) {
        m_publishedMs.push_back(double(m_clock.nsecsElapsed()) / 1e6 - m_postedAt);
        if (m_readAt.load() >= 0)
            m_readMs.push_back(m_readAt.load() - m_postedAt);
        // Closes the tap until the next letter.
        m_awaited = 0;
    }
}

bool TypingProbe::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched == m_quiet.view->inputView()) {
        // Ctrl-U is left out here because m_postedAt is negative for it.
        if (m_phase == Phase::Typing && m_postedAt >= 0 && !m_delivered) {
            m_delivered = true;
            m_deliveryMs.push_back(double(m_clock.nsecsElapsed()) / 1e6 - m_postedAt);
        }
        return false;
    }
    if (watched != m_watched || event->type() != QEvent::Paint || !m_published || m_postedAt < 0)
        return false;
    // Timed once the paint that shows it has run.
    const bool handled = static_cast<QObject*>(m_watched)->event(event);
    const double elapsed = double(m_clock.nsecsElapsed()) / 1e6 - m_postedAt;
    m_postedAt = -1;
    m_published = false;
    m_watched->removeEventFilter(this);
    if (m_phase == Phase::Typing) {
        m_typingMs.push_back(elapsed);
        // Keeps an even pace from post to post: a key shown after 30 ms waits another 70 of a 100
        // ms gap, one that took 150 ms waits none.
        m_step.start(std::max(0, m_keyGapMs - int(elapsed)));
    } else {
        m_interruptMs.push_back(elapsed);
        ++m_target;
        m_step.start(300);
    }
    return handled;
}

void TypingProbe::print(std::FILE* out) const
{
    printTimes(out, "typing", m_typingMs, m_keys);
    printTimes(out, "typing-delivered", m_deliveryMs, m_keys);
    printTimes(out, "typing-read", m_readMs, m_keys);
    printTimes(out, "typing-published", m_publishedMs, m_keys);
    printTimes(out, "ctrl-c", m_interruptMs, int(m_busy.size()));
    // The first sample is the base for the growth per pane: from 200 to a peak of 500 with 3 busy
    // panes gives 100.0.
    double start = m_rssMb.empty() ? 0 : m_rssMb.front().second;
    double peak = 0;
    for (const auto& sample : m_rssMb)
        peak = std::max(peak, sample.second);
    std::fprintf(out, "rss_mb start %.1f peak %.1f end %.1f per_busy_pane_peak %.1f\n", start, peak,
                 m_rssMb.empty() ? 0 : m_rssMb.back().second,
                 m_busy.empty() ? 0 : (peak - start) / double(m_busy.size()));
    std::fprintf(out, "rss_mb over time:");
    for (const auto& [seconds, mb] : m_rssMb)
        std::fprintf(out, " %.1fs=%.0f", seconds, mb);
    std::fprintf(out, "\n");
    std::fflush(out);
}

} // namespace vantile
