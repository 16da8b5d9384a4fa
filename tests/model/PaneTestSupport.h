#pragma once

// What the tests of layouts, panes and proportions share on top of the
// store fixture.
#include "model/AppState.h"

#include "platform/SerialQueue.h"
#include "platform/qt/SystemBeep.h"
#include "sessions/PTYSessionManager.h"

#include <QCoreApplication>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantile::test {

inline std::vector<std::string> titles(const AppState& state)
{
    std::vector<std::string> result;
    for (const PaneInfo& pane : state.layouts().paneList())
        result.push_back(pane.title);
    return result;
}

inline std::vector<QUuid> ids(const std::vector<PaneInfo>& panes)
{
    std::vector<QUuid> result;
    for (const PaneInfo& pane : panes)
        result.push_back(pane.id);
    return result;
}

// The active pane's index in the list; none when no pane is active.
inline std::optional<std::size_t> activeIndex(const AppState& state)
{
    const std::vector<PaneInfo>& panes = state.layouts().paneList();
    for (std::size_t i = 0; i < panes.size(); ++i)
        if (state.layouts().activePaneID() == panes[i].id)
            return i;
    return std::nullopt;
}

inline void activate(AppState& state, std::size_t index)
{
    state.layouts().setActivePaneID(state.layouts().paneList().at(index).id);
}

// The Custom layout at the given size, from whatever is shown (nothing typed).
inline void showCustomGrid(AppState& state, int rows, int columns)
{
    state.layouts().selectLayout(LayoutType::custom, true);
    state.layouts().requestCustomGridSize(rows, columns);
}

// A session without a shell that the user typed into (writes go nowhere).
inline std::shared_ptr<PTYSession> typedIntoSession(AppState& state, const QUuid& pane)
{
    PTYSessionManager& manager = state.sessionManager();
    manager.setSpawnsShells(false);
    auto session = manager.session(pane, std::nullopt);
    session->shell().setWriteSink([](std::string_view, bool) {});
    session->writeInput("ls", true);
    return session;
}

// Output as read from the shell, for a session without one.
inline void feedOutput(PTYSession& session, std::string_view bytes)
{
    session.shell().readQueue().sync([&] { session.outputRoad().ingestOutput(bytes.data(), bytes.size()); });
    QCoreApplication::sendPostedEvents();
}

// Counts system beeps while it lives.
class BeepCounter {
public:
    BeepCounter()
    {
        SystemBeep::setHandler([this] { ++m_count; });
    }
    ~BeepCounter() { SystemBeep::setHandler({}); }
    BeepCounter(const BeepCounter&) = delete;
    BeepCounter& operator=(const BeepCounter&) = delete;
    int count() const { return m_count; }

private:
    int m_count = 0;
};

} // namespace vantile::test
