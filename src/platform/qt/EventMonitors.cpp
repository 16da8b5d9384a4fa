/*
 * Runs registered handlers on mouse, wheel and key events through one filter installed on the
 * application. The add functions wrap a handler in an Entry, put it in the Registry's list for its
 * kind and return a Token whose id removes it again. eventFilter() maps the event type to a kind
 * and dispatch() walks that list until a handler swallows the event. Handlers may add or remove
 * others while they run, so during a dispatch additions wait in a second set of lists and removals
 * only set a flag; compact() applies both when the outermost dispatch ends.
 */
#include "platform/qt/EventMonitors.h"

#include "platform/ThreadCheck.h"
#include "platform/qt/MainThread.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <array>

namespace vantile::EventMonitors {

namespace {

// One of the three pointers is set, the one that fits the list the entry is in. dispatch() picks
// it by kind without a null test, so a handler must never be registered under a kind of another
// type.
struct Entry {
    std::uint64_t id = 0;
    // On the heap so that a handler keeps its address while others are added.
    std::unique_ptr<MouseHandler> mouse;
    std::unique_ptr<WheelHandler> wheel;
    std::unique_ptr<KeyHandler> key;
    // Set only for removals during a dispatch; code that reads the lists has to skip such entries
    // until compact() erases them.
    bool removed = false;
    Pairing pairing = Pairing::None;
};

class Registry final : public QObject {
public:
    // One list a kind, and the key-ahead handler's last: the newest entry
    // not removed is the one.
    static constexpr std::size_t kKeyAhead = 6;
    // Indexed by the value of Kind, 0 to 5, with slot 6 for the key-ahead handlers. A new Kind
    // means moving kKeyAhead and enlarging both arrays.
    std::array<std::vector<Entry>, 7> lists;
    // Added during a dispatch: joined once it ends, so a handler placed first
    // cannot shift the handlers being walked.
    std::array<std::vector<std::pair<Entry, Placement>>, 7> pending;
    // Starts at 1 because a Token with id 0 holds nothing.
    std::uint64_t nextID = 1;
    // A depth and not a flag, because a handler may run an event loop that dispatches again. The
    // depth then goes 1, 2, 1, and the lists stay fixed until it is back at 0, since the outer
    // walk still uses them.
    int dispatchDepth = 0;
    bool needsCompaction = false;
    // A double click follows its press; it goes where the press went.
    bool lastPressSwallowed = false;

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        Kind kind;
        switch (event->type()) {
        case QEvent::MouseButtonPress: kind = Kind::MousePress; break;
        case QEvent::MouseMove: kind = Kind::MouseMove; break;
        case QEvent::MouseButtonRelease: kind = Kind::MouseRelease; break;
        case QEvent::Wheel: kind = Kind::Wheel; break;
        case QEvent::KeyPress: kind = Kind::KeyPress; break;
        case QEvent::ShortcutOverride: kind = Kind::ShortcutOverride; break;
        case QEvent::MouseButtonDblClick: return receiver->isWindowType() && lastPressSwallowed;
        default: return false;
        }
        // The filter sees events for every object of the application. This test drops those for
        // widgets and also makes the cast to QWindow below valid.
        if (!receiver->isWindowType())
            return false;
        const bool swallowed = dispatch(kind, *static_cast<QWindow*>(receiver), *event);
        if (kind == Kind::MousePress)
            lastPressSwallowed = swallowed;
        return swallowed;
    }

    bool dispatch(Kind kind, QWindow& window, QEvent& event)
    {
        auto& list = lists[std::size_t(kind)];
        // A shortcut override with no handlers of its own must still go on when a key-ahead
        // handler is registered.
        if (list.empty() && (kind != Kind::ShortcutOverride || lists[kKeyAhead].empty()))
            return false;
        // Handlers added while this event is dispatched wait for the next one.
        const std::size_t count = list.size();
        bool swallowed = false;
        ++dispatchDepth;
        // The list neither grows nor shrinks during the walk, so indexes and handler addresses
        // stay valid. The removed flag is read at each step because an earlier handler may just
        // have removed a later one.
        for (std::size_t i = 0; i < count && !swallowed; ++i) {
            if (list[i].removed)
                continue;
            if (kind == Kind::KeyPress || kind == Kind::ShortcutOverride) {
                KeyHandler* handler = list[i].key.get();
                swallowed = (*handler)(window, static_cast<QKeyEvent&>(event));
            } else if (kind == Kind::Wheel) {
                WheelHandler* handler = list[i].wheel.get();
                swallowed = (*handler)(window, static_cast<QWheelEvent&>(event));
            } else {
                MouseHandler* handler = list[i].mouse.get();
                swallowed = (*handler)(window, static_cast<QMouseEvent&>(event));
            }
        }
        // Runs while the dispatch still counts as active, so a key-ahead handler that resets its
        // own token is only flagged and not destroyed in the middle of its call.
        if (kind == Kind::ShortcutOverride && !swallowed && mayTakeKeyAhead())
            swallowed = (*keyAheadHandler())(window, static_cast<QKeyEvent&>(event));
        if (swallowed && kind == Kind::ShortcutOverride)
            event.accept();
        if (--dispatchDepth == 0 && needsCompaction)
            compact();
        return swallowed;
    }

    // Searched from the back because new entries are appended. Resetting the newest uncovers the
    // one before it.
    KeyHandler* keyAheadHandler() const
    {
        const auto& list = lists[kKeyAhead];
        const auto it = std::find_if(list.rbegin(), list.rend(), [](const Entry& entry) { return !entry.removed; });
        return it == list.rend() ? nullptr : it->key.get();
    }

    // One unpaired key press handler is enough to say no: it might want the very press that the
    // key-ahead handler would act on early.
    bool mayTakeKeyAhead() const
    {
        if (!keyAheadHandler())
            return false;
        const auto unpaired = [](const Entry& entry) {
            return !entry.removed && entry.pairing != Pairing::WithOverride;
        };
        const auto& presses = lists[std::size_t(Kind::KeyPress)];
        // Press handlers added during this dispatch count too, since they will be in place when
        // the press arrives.
        const auto& waiting = pending[std::size_t(Kind::KeyPress)];
        return std::none_of(presses.begin(), presses.end(), unpaired)
            && std::none_of(waiting.begin(), waiting.end(), [&](const auto& added) { return unpaired(added.first); });
    }

    void insert(std::size_t index, Entry entry, Placement placement)
    {
        if (dispatchDepth > 0) {
            pending[index].emplace_back(std::move(entry), placement);
            needsCompaction = true;
            return;
        }
        auto& list = lists[index];
        list.insert(placement == Placement::First ? list.begin() : list.end(), std::move(entry));
    }

    // An id is in at most one list, so the search stops at the first match; an unknown id changes
    // nothing.
    void remove(std::uint64_t id)
    {

        // A waiting entry is not part of any walk, so it can be erased right away even during a
        // dispatch.
        for (auto& waiting : pending) {
            auto it = std::find_if(waiting.begin(), waiting.end(),
                                   [id](const auto& added) { return added.first.id == id; });
            if (it != waiting.end()) {
                waiting.erase(it);
                return;
            }
        }
        for (auto& list : lists) {
            auto it = std::find_if(list.begin(), list.end(), [id](const Entry& entry) { return entry.id == id; });
            if (it == list.end())
                continue;
            if (dispatchDepth > 0) {
                // The handler may be running: keep it alive, skip it from now on.
                it->removed = true;
                needsCompaction = true;
            } else {
                list.erase(it);
            }
            return;
        }
    }

    // Must run at depth 0; otherwise insert() would put the entries straight back into pending.
    void compact()
    {
        needsCompaction = false;
        for (auto& list : lists)
            std::erase_if(list, [](const Entry& entry) { return entry.removed; });
        for (std::size_t kind = 0; kind < pending.size(); ++kind) {
            // Replays the additions in the order they were made: A and then B, both placed first,
            // end up as B, A, the same as outside a dispatch.
            auto waiting = std::exchange(pending[kind], {});
            for (auto& [entry, placement] : waiting)
                insert(kind, std::move(entry), placement);
        }
    }
};

// The application owns the registry as its child. The pointer turns null when that child is
// destroyed, so tokens that live longer find nothing to remove.
QPointer<Registry> gRegistry;

// Creates and installs the filter on first use; null while there is no application object, in
// which case the add functions return an empty token.
Registry* registry()
{
    if (!gRegistry) {
        auto* app = QCoreApplication::instance();
        if (!app)
            return nullptr;
        gRegistry = new Registry;
        gRegistry->setParent(app);
        app->installEventFilter(gRegistry);
    }
    return gRegistry;
}

Token add(Kind kind, std::unique_ptr<MouseHandler> mouse, std::unique_ptr<WheelHandler> wheel,
          std::unique_ptr<KeyHandler> key = nullptr, Placement placement = Placement::Last,
          Pairing pairing = Pairing::None)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    Registry* reg = registry();
    if (!reg)
        return Token();
    const std::uint64_t id = reg->nextID++;
    reg->insert(std::size_t(kind), Entry{id, std::move(mouse), std::move(wheel), std::move(key), false, pairing},
                placement);
    return Token(id);
}

} // namespace

void Token::reset()
{
    if (m_id == 0)
        return;
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    // Reads gRegistry directly, as registry() could create a new filter just to remove nothing
    // from it.
    if (gRegistry)
        gRegistry->remove(m_id);
    m_id = 0;
}

Token addMouseMonitor(Kind kind, MouseHandler handler)
{
    // These kinds carry other event types; a mouse handler in their lists would leave the pointer
    // that dispatch() calls null. An empty function is turned away as well, because calling it
    // would throw.
    if (kind == Kind::Wheel || kind == Kind::KeyPress || kind == Kind::ShortcutOverride || !handler)
        return Token();
    return add(kind, std::make_unique<MouseHandler>(std::move(handler)), nullptr);
}

Token addWheelMonitor(WheelHandler handler)
{
    if (!handler)
        return Token();
    return add(Kind::Wheel, nullptr, std::make_unique<WheelHandler>(std::move(handler)));
}

Token addKeyMonitor(Kind kind, KeyHandler handler, Placement placement, Pairing pairing)
{
    if ((kind != Kind::KeyPress && kind != Kind::ShortcutOverride) || !handler)
        return Token();
    return add(kind, nullptr, nullptr, std::make_unique<KeyHandler>(std::move(handler)), placement, pairing);
}

Token setKeyAheadHandler(KeyHandler handler)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    Registry* reg = registry();
    if (!reg || !handler)
        return Token();
    const std::uint64_t id = reg->nextID++;
    // Always appended, which is what makes the newest one win in keyAheadHandler(). Earlier
    // handlers stay registered behind it.
    reg->insert(Registry::kKeyAhead, Entry{id, nullptr, nullptr, std::make_unique<KeyHandler>(std::move(handler))},
                Placement::Last);
    return Token(id);
}

// Counts waiting handlers and leaves out flagged ones, so the number is right even in the middle
// of a dispatch. It never creates the registry.
std::size_t handlerCount(Kind kind)
{
    if (!gRegistry)
        return 0;
    const auto& list = gRegistry->lists[std::size_t(kind)];
    return gRegistry->pending[std::size_t(kind)].size()
        + std::size_t(std::count_if(list.begin(), list.end(), [](const Entry& entry) { return !entry.removed; }));
}

QObject* filterObject()
{
    return registry();
}

} // namespace vantile::EventMonitors
