#include "model/PaneFocusSink.h"

namespace vantile {

namespace {

PaneFocusSink* gSink = nullptr;
// The store's last write; handed to a sink that arrives late.
std::optional<std::optional<QUuid>> gLastActivePane;

void deliver(PaneFocusSink& sink, const std::optional<QUuid>& paneID)
{
    sink.setActivePaneID(paneID);
    if (paneID)
        sink.focus(*paneID);
}

} // namespace

void installPaneFocusSink(PaneFocusSink* sink)
{
    gSink = sink;
    if (gSink && gLastActivePane)
        deliver(*gSink, *gLastActivePane);
}

PaneFocusSink* paneFocusSink()
{
    return gSink;
}

void mirrorActivePaneToFocusSink(const std::optional<QUuid>& paneID)
{
    gLastActivePane = paneID;
    if (gSink)
        deliver(*gSink, paneID);
}

} // namespace vantile
