/*
 * Collects the text a session's outputRoad() passes to its output tap, so that a test can wait for
 * a piece of it. The constructor installs a tap that appends each chunk to one string; waitFor,
 * text and reset use that string under the same mutex.
 */
#pragma once

#include "common/TestSupport.h"
#include "sessions/PTYSession.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace vantile::test {

// What a session's shell wrote, as read, for tests that wait for a real
// shell's answer. Taps the session while it lives.
class ShellOutputRecorder {
public:
    explicit ShellOutputRecorder(const std::shared_ptr<PTYSession>& session)
        : m_session(session)
    {
        session->outputRoad().setOutputTap([this](PTYSession::Route, std::string_view text) {
            std::lock_guard lock(m_mutex);
            m_text.append(text);
        });
    }
    // An empty tap replaces the one that captured this, before the members it writes to are
    // destroyed.
    ~ShellOutputRecorder() { m_session->outputRoad().setOutputTap({}); }
    ShellOutputRecorder(const ShellOutputRecorder&) = delete;
    ShellOutputRecorder& operator=(const ShellOutputRecorder&) = delete;

    // Searches everything gathered since the last reset, so a needle split over two chunks is
    // found, and one that arrived earlier matches at once.
    bool waitFor(const std::string& needle)
    {
        return waitUntil(
            [&] {
                std::lock_guard lock(m_mutex);
                return m_text.find(needle) != std::string::npos;
            },
            10000);
    }
    std::string text()
    {
        std::lock_guard lock(m_mutex);
        return m_text;
    }
    void reset()
    {
        std::lock_guard lock(m_mutex);
        m_text.clear();
    }

private:
    std::shared_ptr<PTYSession> m_session;
    std::mutex m_mutex;
    std::string m_text;
};

} // namespace vantile::test
