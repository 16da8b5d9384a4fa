#include "sessions/PTYSession.h"

#include "emulation/PasteText.h"
#include "platform/SerialQueue.h"
#include "platform/TextUtil.h"
#include "platform/ThreadCheck.h"
#include "platform/qt/MainThread.h"
#include "platform/qt/SystemBeep.h"
#include "sessions/ChildReaper.h"
#include "sessions/CommitBudget.h"
#include "sessions/CrashReporter.h"
#include "sessions/SessionRestoreData.h"

#include <cerrno>
#include <cstring>

namespace vantile {

namespace {

void deleteOnMainThread(PTYSession* session)
{
    if (MainThread::isMainThread())
        delete session;
    else
        MainThread::async([session] { delete session; });
}

} // namespace

std::string PTYSession::uuidString(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

std::shared_ptr<PTYSession> PTYSession::create(Options options)
{
    const bool spawn = options.autoSpawn;
    std::shared_ptr<PTYSession> session(new PTYSession(std::move(options)), deleteOnMainThread);
    if (spawn)
        session->m_shell.startShell();
    return session;
}

std::shared_ptr<PTYSession> PTYSession::createRestored(Options options, const SessionRestoreData& record)
{
    // The record goes in before the shell exists: no line of the new shell
    // can be read, numbered or marked ahead of the restored ones.
    const bool spawn = options.autoSpawn;
    options.autoSpawn = false;
    std::shared_ptr<PTYSession> session = create(std::move(options));
    session->m_restorer.applyRestoreData(record);
    if (spawn)
        session->m_shell.startShell();
    return session;
}

PTYSession::PTYSession(Options options)
    : m_id(QUuid::createUuid())
    , m_shellPath(std::move(options.shellPath))
    , m_workingDirectory(std::move(options.workingDirectory))
    , m_terminalCols(options.terminalCols)
    , m_terminalRows(options.terminalRows)
    , m_shell(*this, "com.vantile.pty.read." + uuidString(QUuid::createUuid()), "com.vantile.pty.write")
{
    m_outputRoad.m_maxLines = options.maxLines;
    m_outputRoad.m_normalScreen.setLocalHostName(SessionShell::localHostName());
    m_outputRoad.m_normalScreen.setColorSource([this] { return m_altScreen.paintedColors(false); });
    m_altScreen.updateGridSettings();
}

// The shell process goes first (it is the last member): its queues stop
// before the state their blocks use.
PTYSession::~PTYSession() = default;

// The screens output is routed to (read queue).

bool PTYSession::usesScreenBuffer() const
{
    return m_altScreen.usesScreenBuffer();
}

void PTYSession::feedAltScreen(std::string_view text)
{
    m_altScreen.feedAltScreen(text);
}

void PTYSession::enterScreenBuffer()
{
    m_altScreen.enterScreenBuffer();
}

void PTYSession::screenBufferExitAltScreen()
{
    m_altScreen.screenBufferExitAltScreen();
}

bool PTYSession::hasInlineRegion() const
{
    return m_inlineRegion.hasInlineRegion();
}

bool PTYSession::processInlineTUIOutput(std::string_view text)
{
    return m_inlineRegion.processInlineTUIOutput(text);
}

void PTYSession::endInlineRegion()
{
    m_inlineRegion.releaseHeldPlainRun();
    m_inlineRegion.endInlineRegion();
}

void PTYSession::setWindowSize(std::uint16_t rows, std::uint16_t cols)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (rows == m_lastAppliedRows && cols == m_lastAppliedCols)
        return;
    switch (m_shell.m_process.setWindowSize(rows, cols)) {
    case ShellProcess::WindowSizeResult::Refused:
        // The terminal keeps its old size: the same size asked again must
        // try again, not pass for a repeat.
        return;
    case ShellProcess::WindowSizeResult::NoDescriptor:
        // Remembered for a terminal that has none yet.
        m_lastAppliedRows = rows;
        m_lastAppliedCols = cols;
        return;
    case ShellProcess::WindowSizeResult::Applied: break;
    }
    m_lastAppliedRows = rows;
    m_lastAppliedCols = cols;
    m_outputRoad.setModelSize(rows, cols);
}

void PTYSession::setRunning(bool running)
{
    if (m_isRunning == running)
        return;
    m_isRunning = running;
    // No program is left to read mouse reports: the clicks are the pane's
    // again (its "Restart Shell" button among them).
    if (!running && m_mouseModeMask != 0) {
        m_mouseModeMask = 0;
        emit mouseModeMaskChanged();
    }
    emit isRunningChanged();
}

void PTYSession::recordCommand(const std::string& command, bool echoed)
{
    // The store hears of it in a later turn, never from inside a write.
    std::weak_ptr<SessionAppState> store = appState;
    MainThread::async([store, command, echoed, title = paneTitle] {
        if (auto state = store.lock()) {
            if (echoed)
                state->addRecentCommand(command, title);
            else
                state->recordCommand(command, title);
        }
    });
}

void PTYSession::applySettings(const std::string& textColorHex, const std::string& fontName, double fontSize)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    m_outputRoad.m_defaultTextColorHex = textColorHex;
    m_outputRoad.m_currentFontName = fontName;
    m_outputRoad.m_currentFontSize = fontSize;
    m_outputRoad.restyleAllLines();
}

// read queue

void PTYSession::processNormalOutput(std::string_view text)
{
    m_inlineRegion.processInlineTUIOutput(text);
}

// modes, title, directory and showing (main thread unless noted)

int PTYSession::mouseTrackingLevel() const
{
    if (m_mouseModeMask & 8)
        return 1003;
    if (m_mouseModeMask & 4)
        return 1002;
    if (m_mouseModeMask & 2)
        return 1000;
    if (m_mouseModeMask & 1)
        return 9;
    return 0;
}

void PTYSession::applyMouseMode(int mode, bool enabled)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    int bit = 0;
    switch (mode) {
    case 9: bit = 1; break;
    case 1000: bit = 2; break;
    case 1002: bit = 4; break;
    case 1003: bit = 8; break;
    case 1006:
        if (m_mouseSGREncoding != enabled) {
            m_mouseSGREncoding = enabled;
            emit mouseSGREncodingChanged();
        }
        return;
    default: return;
    }
    m_mouseModeMask = enabled ? (m_mouseModeMask | bit) : (m_mouseModeMask & ~bit);
    emit mouseModeMaskChanged();
}

void PTYSession::applyReset()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    setBracketedPaste(false);
    setCursorVisible(true);
    setCursorStyle(0);
    if (m_mouseModeMask != 0) {
        m_mouseModeMask = 0;
        emit mouseModeMaskChanged();
    }
    applyMouseMode(1006, false);
}

void PTYSession::setApplicationCursorKeys(bool on)
{
    // Written where the output is read, so that the next key typed already
    // follows it; the signal goes out on the main thread.
    if (m_applicationCursorKeys.exchange(on) == on)
        return;
    if (MainThread::isMainThread())
        emit applicationCursorKeysModeChanged();
    else
        MainThread::async(weak_from_this(), [](PTYSession& s) { emit s.applicationCursorKeysModeChanged(); });
}

void PTYSession::setBracketedPaste(bool on)
{
    if (m_bracketedPaste == on)
        return;
    m_bracketedPaste = on;
    emit bracketedPasteEnabledChanged();
}

void PTYSession::setCursorVisible(bool on)
{
    if (m_cursorVisible == on)
        return;
    m_cursorVisible = on;
    emit cursorVisibleChanged();
    // The region draws its cursor cell only while the cursor shows.
    m_inlineRegion.publishInlineRegionLines(true);
}

void PTYSession::setCursorStyle(int style)
{
    if (m_cursorStyle == style)
        return;
    m_cursorStyle = style;
    emit cursorStyleChanged();
}

void PTYSession::setTerminalTitle(const std::string& title)
{
    if (m_terminalTitle == title)
        return;
    m_terminalTitle = title;
    emit terminalTitleChanged();
}

void PTYSession::setCurrentWorkingDirectory(const std::string& directory)
{
    if (m_currentWorkingDirectory == directory)
        return;
    m_currentWorkingDirectory = directory;
    emit currentWorkingDirectoryChanged();
}

// showing

void PTYSession::setDisplayed(bool displayed)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    m_isDisplayed = displayed;
}

void PTYSession::retainDisplay()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (m_displayCount++ > 0)
        return;
    m_outputRoad.m_deferredDiscardTask.cancel();
    m_outputRoad.flushNow();
    m_isDisplayed = true;
    m_outputRoad.reparseIfNeeded();
}

void PTYSession::releaseDisplay()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (m_displayCount == 0 || --m_displayCount > 0)
        return;
    m_isDisplayed = false;
    m_outputRoad.scheduleDeferredDiscard();
}

PTYSession::DisplayToken::DisplayToken(const std::shared_ptr<PTYSession>& session)
    : m_session(session)
{
    if (session)
        session->retainDisplay();
}

PTYSession::DisplayToken& PTYSession::DisplayToken::operator=(DisplayToken&& other) noexcept
{
    if (this != &other) {
        reset();
        m_session = std::move(other.m_session);
        other.m_session.reset();
    }
    return *this;
}

void PTYSession::DisplayToken::reset()
{
    if (auto session = m_session.lock())
        session->releaseDisplay();
    m_session.reset();
}

} // namespace vantile
