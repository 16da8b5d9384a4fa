/*
 * Clears a session's scrollback: on the alternate screen it empties the grid's scrollback and
 * publishes the result, otherwise it cuts stored raw lines from the front.
 */
#include "sessions/PTYSession.h"

#include "emulation/ScreenBuffer.h"
#include "platform/ThreadCheck.h"
#include "platform/qt/MainThread.h"

#include <algorithm>

namespace vantile {

void PTYSession::clearHistory()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (m_isAlternateScreen) {
        if (std::shared_ptr<ScreenBuffer> grid = screenBuffer()) {
            grid->clearScrollback();
            publishAltScreenOutput();
        }
        return;
    }
    const std::size_t rows = std::max<std::size_t>(m_modelRows.load(std::memory_order_relaxed), 1);
    // With 24 rows and 100 lines, 77 go and 23 stay.
    const std::size_t kept = rows - 1;
    if (m_rawLines.size() <= kept)
        return;
    trimFront(m_rawLines.size() - kept, false);
    emit linesChanged();
}

} // namespace vantile
