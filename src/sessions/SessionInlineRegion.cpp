// The inline region of a session: programs that redraw a few rows in place
// below the prompt without the alternate screen (completion menus, spinners,
// progress displays), and the prompts being edited.

#include "sessions/SessionInlineRegion.h"

#include "sessions/PTYSession.h"

#include "emulation/ANSIParser.h"
#include "emulation/Color.h"
#include "emulation/ColorQuery.h"
#include "emulation/EscapeScan.h"
#include "emulation/LineText.h"
#include "emulation/SequenceFramer.h"
#include "emulation/SessionEscapes.h"
#include "platform/SerialQueue.h"
#include "platform/ThreadCheck.h"
#include "platform/qt/MainThread.h"
#include "theme/AppTheme.h"

#include <algorithm>

namespace vantile {

SessionInlineRegion::SessionInlineRegion(PTYSession& session)
    : m_session(session)
{
}

// read queue

std::shared_ptr<InlineRegion> SessionInlineRegion::currentInlineRegion() const
{
    std::lock_guard guard(m_inlineRegionLock);
    return m_inlineRegionStore;
}

bool SessionInlineRegion::hasInlineRegion() const
{
    return currentInlineRegion() != nullptr;
}

bool SessionInlineRegion::processInlineTUIOutput(std::string_view text)
{
    VANTILE_ASSERT_THREAD(m_session.m_shell.m_process.isOnReadQueue());
    std::string translated;
    if (!m_session.m_altScreen.usesScreenBuffer())
        text = m_normalCharsets.translate(text, translated);
    routeNormalOutput(text);
    return true;
}

void SessionInlineRegion::routeNormalOutput(std::string_view text)
{
    // What redraws in place from where the line model stopped, joined with
    // the rest of the read (rare: once per region).
    std::string owned;
    // Plain lines held back at the end of the last read go on with this one,
    // from where the region left them.
    if (std::exchange(m_holdsPlainRun, false)) {
        owned = std::exchange(m_heldPlainRun, {});
        owned.append(text);
        if (!goOnAfterScrollOff(owned, true))
            return;
        text = owned;
    }
    while (!text.empty()) {
        if (m_session.m_altScreen.usesScreenBuffer()) {
            m_session.m_altScreen.feedAltScreen(text);
            break;
        }
        if (!currentInlineRegion()) {
            // Most reads neither start a region nor find one: two searches
            // say so, and the line model takes the read whole.
            const std::size_t focus = EscapeScan::findFocusReportingOn(text);
            std::size_t prompt = std::string_view::npos;
            for (EscapeScan::PromptMark mark = EscapeScan::findPromptMark(text, 0);
                 mark.start != std::string_view::npos; mark = EscapeScan::findPromptMark(text, mark.end))
                if (mark.kind == 'A') {
                    prompt = mark.start;
                    break;
                }
            std::size_t start = std::min(focus, prompt);
            // A full-screen program that also asks for focus reports gets
            // the alternate screen, not a region.
            if (start == focus && start != std::string_view::npos && EscapeScan::entersAltScreen(text))
                start = std::string_view::npos;
            std::string inPlace = m_session.m_outputRoad.processLineModelOutput(text.substr(0, start));
            if (!inPlace.empty()) {
                if (start != std::string_view::npos)
                    inPlace.append(text.substr(start));
                owned.swap(inPlace);
                text = owned;
                if (m_session.m_altScreen.usesScreenBuffer())
                    continue;
                startInlineRegion(true);
                m_regionScreen = true;
                continue;
            }
            if (start == std::string_view::npos || m_session.m_altScreen.usesScreenBuffer())
                break;
            text.remove_prefix(start);
            startInlineRegion(false);
            if (text.starts_with(EscapeScan::kFocusReportingOn))
                m_regionFocus = true;
            else
                m_regionPrompt = true;
        }
        // A piece runs to the next prompt mark, which goes alone, or to the
        // start or end of focus reporting: output before a program asks for
        // focus reports is read as it is when a read ends there.
        const EscapeScan::PromptMark mark
            = m_regionEndsAfterSequence ? EscapeScan::PromptMark() : EscapeScan::findPromptMark(text, 0);
        std::size_t end = text.size();
        // The rest of a prompt mark a read cut goes alone too: the mark
        // counts the lines above the cursor before the text after it.
        const std::size_t carriedMarkEnd
            = !m_regionEndsAfterSequence && EscapeScan::findPromptMark(m_inlineSequenceCarry, 0).start == 0
            ? EscapeScan::sequenceRestEnd(m_inlineSequenceCarry, text)
            : 0;
        if (m_regionEndsAfterSequence) {
            end = EscapeScan::sequenceRestEnd(m_inlineSequenceCarry, text);
            if (end == 0) {
                // The sequence is over: only what the carry holds past it
                // goes on to the line model, which would read the finished
                // sequence by its own rules (a line feed ends a string).
                m_inlineSequenceCarry.erase(
                    0, EscapeScan::carriedSequenceLength(m_inlineSequenceCarry, text));
                endInlineRegion();
                continue;
            }
        } else if (carriedMarkEnd > 0)
            end = carriedMarkEnd;
        else if (mark.start == 0)
            end = mark.end;
        else if (mark.start != std::string_view::npos)
            end = mark.start;
        if (const std::size_t off = EscapeScan::findFocusReportingOff(text.substr(0, end));
            off != std::string_view::npos)
            end = off + EscapeScan::kFocusReportingOff.size();
        if (const std::size_t on = EscapeScan::findFocusReportingOn(text.substr(0, end));
            on != std::string_view::npos && on > 0)
            end = on;
        const std::string_view piece = text.substr(0, end);
        if (mark.start == 0 && mark.kind == 'A' && (m_regionPromptSeen || !m_regionPrompt)) {
            // A prompt starts again before a command did, after a program
            // that never turned focus reporting off, or after output redrawn
            // in place: the region's rows stay, and the new prompt gets a
            // region of its own.
            endInlineRegion();
            continue;
        }
        if (mark.start == 0 && mark.kind == 'A')
            m_regionPromptSeen = true;
        if (EscapeScan::findFocusReportingOn(piece) != std::string_view::npos)
            m_regionFocus = true;
        // Output redrawn in place lasts until a prompt, or until plain
        // output has scrolled all of it off the screen: the region stops at
        // the line feed that does, wherever the reads end.
        const bool screenOnlyBefore = m_regionScreen && !m_regionFocus && !m_regionPrompt;
        if (const std::shared_ptr<InlineRegion> region = currentInlineRegion())
            region->setStopsWhenScrolledOff(
                screenOnlyBefore ? std::max<int>(m_session.m_outputRoad.m_modelRows.load(std::memory_order_relaxed), 1)
                                 : 0);
        if (std::optional<std::string> rest = processInlinePiece(piece)) {
            rest->append(text.substr(end));
            owned.swap(*rest);
            if (!goOnAfterScrollOff(owned))
                return;
            text = owned;
            continue;
        }
        text.remove_prefix(end);
        const std::shared_ptr<InlineRegion> region = currentInlineRegion();
        if (!region)
            continue; // the alternate screen took over
        if (piece.ends_with(EscapeScan::kFocusReportingOff))
            m_regionFocus = false;
        if (mark.start == 0 && mark.kind == 'C')
            m_regionPrompt = false;
        const bool screenOnly = !m_regionFocus && !m_regionPrompt;
        const bool ends = m_regionEndsAfterSequence
            || (screenOnly
                && (!m_regionScreen
                    || (!screenOnlyBefore
                        && region->appendedRows()
                            >= std::max<int>(m_session.m_outputRoad.m_modelRows.load(std::memory_order_relaxed),
                                             1))));
        // Inside a sequence the read cut, the region goes on to its end.
        if (ends && !m_inlineSequenceCarry.empty())
            m_regionEndsAfterSequence = true;
        else if (ends)
            endInlineRegion();
    }
}

bool SessionInlineRegion::goOnAfterScrollOff(std::string& rest, bool resumesHeldRun)
{
    if (!resumesHeldRun)
        m_heldRunResume = {};
    if (const std::shared_ptr<InlineRegion> region = currentInlineRegion()) {
        const InlineRegion::PlainRun run = region->findPlainRun(rest, &m_heldRunResume);
        if (run.reachesHome) {
            drawPlainRunToHome(*region, rest, run.home);
            return true;
        }
        // The home may be in the next read, which follows at once: deciding
        // there draws the lines in the region, not in the line model and
        // then in a region again.
        if (run.unfinished && m_session.m_outputRoad.moreOutputFollows()) {
            m_heldPlainRun = std::move(rest);
            m_holdsPlainRun = true;
            return false;
        }
    }
    endInlineRegion();
    return true;
}

void SessionInlineRegion::releaseHeldPlainRun()
{
    if (!std::exchange(m_holdsPlainRun, false))
        return;
    const std::string held = std::exchange(m_heldPlainRun, {});
    endInlineRegion();
    const std::optional<bool> follows = std::exchange(m_session.m_outputRoad.m_moreOutputFollows, false);
    routeNormalOutput(held);
    m_session.m_outputRoad.m_moreOutputFollows = follows;
}

std::optional<std::string> SessionInlineRegion::processInlinePiece(std::string_view text)
{
    std::shared_ptr<InlineRegion> region = currentInlineRegion();
    if (!region)
        return std::nullopt;
    if (m_session.m_outputRoad.m_outputTap)
        m_session.m_outputRoad.m_outputTap(PTYSession::Route::Inline, text);

    const std::size_t carried = m_inlineSequenceCarry.size();
    m_inlineSequenceInput.assign(m_inlineSequenceCarry);
    m_inlineSequenceInput.append(text);
    // Coloured output, framed in one look, asks nothing and holds none of
    // the session's own sequences.
    const std::size_t plainEnd = EscapeScan::plainSequencesEnd(m_inlineSequenceInput, "nc");
    const bool plain = plainEnd != std::string_view::npos;
    const std::size_t cut = plain ? plainEnd : EscapeScan::unfinishedSequenceStart(m_inlineSequenceInput);
    const std::string_view whole = std::string_view(m_inlineSequenceInput).substr(0, cut);
    // Where each query ends in `text` (the cursor's position, the status,
    // the device's attributes, the colours); one cut by the last read ends
    // in this one. All but the position are answered as they are read.
    const std::vector<EscapeScan::Query> queries = plain
        ? std::vector<EscapeScan::Query>()
        : EscapeScan::findQueries(whole, carried, [this] { return m_session.m_altScreen.paintedColors(false); });
    // A longer unfinished sequence is let go: its rest arrives as text,
    // which the extraction skips. A string goes on to its terminator, as in
    // a terminal and as the region reads it: its introducer is kept, marked
    // by a stray scalar (U+0080) as one whose content was dropped, so that
    // the line model the region may hand it to goes on in the string too.
    if (m_inlineSequenceInput.size() - cut <= InlineRegion::kMaxCarryScalars)
        m_inlineSequenceCarry.assign(std::string_view(m_inlineSequenceInput).substr(cut));
    else if (m_inlineSequenceInput[cut] == '\x1b'
             && framing::isStringIntroducer(static_cast<unsigned char>(m_inlineSequenceInput[cut + 1])))
        m_inlineSequenceCarry.assign(m_inlineSequenceInput, cut, 2).append("\xc2\x80");
    else
        m_inlineSequenceCarry.clear();

    // Each query is answered with the cursor where the output before it
    // left it, as a terminal does, whatever the reads.
    std::optional<std::string> scrolledOffRest;
    const auto processPart = [&](std::string_view part) {
        if (!region->holdsScreen())
            region->setScreenTop(regionTop(*region));
        region->process(part, m_regionLines);
        if (std::string rest; region->takeScrolledOff(rest))
            scrolledOffRest = std::move(rest);
        // ESC [ 3 J dropped the lines scrolled off before it; the committed
        // ones go too.
        if (region->takeScrollbackCleared())
            m_session.m_outputRoad.clearScrollbackKeeping(0, region->takeDroppedLines());
        m_session.m_outputRoad.m_screenErased = region->takeScreenErased() || m_session.m_outputRoad.m_screenErased;
        bufferRegionLines(m_regionLines);
        // The prompt's rows reach above their top, or the whole screen: the
        // region takes the screen over and goes on from there.
        if (std::string rest = region->takeScreenRest(); !rest.empty()) {
            promoteInlineRegion(*region);
            region = currentInlineRegion();
            // The lines the rest scrolled off after an ESC [ 3 J in it stay.
            std::vector<std::string> restLines = region->process(rest);
            if (region->takeScrollbackCleared())
                m_session.m_outputRoad.clearScrollbackKeeping(0, region->takeDroppedLines());
            m_session.m_outputRoad.m_screenErased = region->takeScreenErased() || m_session.m_outputRoad.m_screenErased;
            bufferRegionLines(std::move(restLines));
        }
    };
    std::size_t from = 0;
    for (const auto& [end, reply] : queries) {
        processPart(text.substr(from, end - from));
        from = end;
        if (scrolledOffRest)
            break;
        if (!reply.empty()) {
            m_session.writeInput(reply, false);
        } else {
            const auto [row, col] = region->cursorPosition();
            m_session.writeInput(EscapeScan::positionReport(regionTop(*region) + row + 1, col + 1), false);
        }
    }
    if (!scrolledOffRest && (from < text.size() || queries.empty()))
        processPart(text.substr(from));
    else if (scrolledOffRest)
        scrolledOffRest->append(text.substr(from));
    // The session's own sequences in what the region read; those in the text
    // it left are the line model's.
    const std::size_t read = scrolledOffRest ? carried + text.size() - scrolledOffRest->size() : whole.size();
    if (const std::string sequences
        = plain ? std::string() : InlineRegion::extractSessionSequences(whole.substr(0, std::min(read, whole.size())));
        !sequences.empty())
        applyInlineSessionSequences(sequences, *region);
    m_session.m_outputRoad.m_announcedCommand.regionDrew(*region);
    publishRegionCursor(*region);
    m_session.m_outputRoad.scheduleFlush(false);

    // A switch to the alternate screen that reached here inside a stray
    // exit sequence's piece ends the region as a routed one would.
    if (m_session.m_altScreen.usesScreenBuffer())
        endInlineRegion();
    // The text left holds the sequence the carry kept: the line model reads it.
    if (scrolledOffRest)
        m_inlineSequenceCarry.clear();
    return scrolledOffRest;
}

// Frames redrawn from the cursor home on a screen too small for them (their
// lines scroll a screenful off each time): the lines between the scroll-off
// and the next home would go to the line model, to be taken back into the
// region the home starts. Drawn by the region itself they end the same, at a
// fraction of the cost; the region is left as a new one would be.
void SessionInlineRegion::drawPlainRunToHome(InlineRegion& region, std::string& rest, std::size_t home)
{
    m_regionPromptSeen = false;
    SessionOutputRoad& road = m_session.m_outputRoad;
    road.m_announcedCommand.reset();
    // The line model would have drawn at the screen's bottom row: the screen is full.
    road.m_screenErased = false;
    road.m_normalScreen.setCursorRow(road.m_modelRows.load(std::memory_order_relaxed));
    region.setStopsWhenScrolledOff(0);
    // Plain lines hold no query, no sequence of the session's and nothing
    // that ends the region: they are drawn alone, and the home's piece that
    // follows them in `rest` publishes the cursor.
    const auto draw = [&](std::string_view part) {
        if (part.empty())
            return;
        if (road.m_outputTap)
            road.m_outputTap(PTYSession::Route::Inline, part);
        region.process(part, m_regionLines);
        bufferRegionLines(m_regionLines);
    };
    const std::string_view lines = std::string_view(rest).substr(0, home);
    // The last whole line counts as the line model's last, as it would have.
    // The whole lines' rows are blank where nothing was drawn, as the new
    // region would be seeded with them; the line the home finds scrolls its
    // rows in as it would there.
    if (const std::size_t end = lines.rfind('\n'); end != std::string_view::npos) {
        const std::size_t before = end == 0 ? std::string_view::npos : lines.rfind('\n', end - 1);
        const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
        region.setScrollsInBlank(true);
        draw(lines.substr(0, start));
        road.m_normalScreen.setLastCompletedSource(
            region.pen(), std::string(lines.substr(start, end + 1 - start)),
            std::size_t(std::count(lines.begin(), lines.begin() + std::ptrdiff_t(start), '\n')));
        draw(lines.substr(start, end + 1 - start));
        region.setScrollsInBlank(false);
        draw(lines.substr(end + 1));
    } else {
        draw(lines);
    }
    road.scheduleFlush(false);
    rest.erase(0, home);
}

void SessionInlineRegion::startInlineRegion(bool holdsScreen)
{
    auto region = std::make_shared<InlineRegion>(
        std::max<int>(m_session.m_outputRoad.m_modelRows.load(std::memory_order_relaxed), 1),
        std::max<int>(m_session.m_outputRoad.m_modelCols.load(std::memory_order_relaxed), 1));
    // The region is the screen: the committed lines on it are taken back
    // and drawn again above the line that was live, whose colours and
    // cursor go on inside it. The model's own live line is the newest: the
    // published copy of a long one may lag.
    m_session.m_outputRoad.m_normalScreen.setColumns(
        m_session.m_outputRoad.m_modelCols.load(std::memory_order_relaxed));
    m_session.m_outputRoad.m_normalScreen.setRows(m_session.m_outputRoad.m_modelRows.load(std::memory_order_relaxed));
    if (holdsScreen) {
        int firstRow = 0;
        const std::vector<std::string> screenLines = screenLinesAboveLiveLine(firstRow);
        m_session.m_outputRoad.retractLines(screenLines.size());
        m_screenTail.clear();
        region->seedScreen(screenLines, firstRow, m_session.m_outputRoad.m_normalScreen.liveLine(),
                           m_session.m_outputRoad.m_normalScreen.liveCursorRow(),
                           m_session.m_outputRoad.m_normalScreen.liveCursorColumn());
        m_regionTop = 0;
    } else {
        // A prompt's region starts on the live line's row and keeps the lines
        // above it committed, where search and copies find them; it takes
        // the screen over only when its program reaches above it.
        region->seedLine(m_session.m_outputRoad.m_normalScreen.liveLine(),
                         m_session.m_outputRoad.m_normalScreen.liveCursorRow(),
                         m_session.m_outputRoad.m_normalScreen.liveCursorColumn());
        region->setStopsAtScreenOperations(true);
        m_regionTop = m_session.m_outputRoad.m_normalScreen.rowsAboveLiveLine();
        region->setScreenTop(m_regionTop);
    }
    // The cursor the line model saved is the screen's: a prompt's region
    // holds it when it lies in its rows, and the screen's region it grows
    // into takes it otherwise.
    m_screenSavedCursor = m_session.m_outputRoad.m_normalScreen.savedCursor();
    if (m_screenSavedCursor && m_screenSavedCursor->row >= m_regionTop) {
        SavedCursor saved = *m_screenSavedCursor;
        saved.row -= m_regionTop;
        region->setSavedCursor(saved);
    }
    region->setHoldsScreen(holdsScreen);
    bufferRegionLines(region->process({}));
    {
        std::lock_guard guard(m_inlineRegionLock);
        m_inlineRegionStore = region;
    }
    m_regionFocus = false;
    m_regionPrompt = false;
    m_regionPromptSeen = false;
    m_regionScreen = false;
    m_session.m_outputRoad.m_announcedCommand.reset();
    m_session.m_outputRoad.resetLineEditor();
    publishRegionCursor(*region);
}

void SessionInlineRegion::promoteInlineRegion(const InlineRegion& prompt)
{
    auto region = std::make_shared<InlineRegion>(
        std::max<int>(m_session.m_outputRoad.m_modelRows.load(std::memory_order_relaxed), 1),
        std::max<int>(m_session.m_outputRoad.m_modelCols.load(std::memory_order_relaxed), 1));
    const int top = regionTop(prompt);
    int firstRow = 0;
    const std::vector<std::string> screenLines = screenLinesAbove(top, firstRow);
    m_session.m_outputRoad.retractLines(screenLines.size());
    m_screenTail.clear();
    region->seedScreen(screenLines, firstRow, {}, 0, 0);
    region->adoptRows(prompt, top);
    if (!region->savedCursor() && m_screenSavedCursor)
        region->setSavedCursor(*m_screenSavedCursor);
    // The prompt's end moves down with its rows.
    m_session.m_outputRoad.m_announcedCommand.rowsMoved(top);
    region->setHoldsScreen(true);
    m_regionTop = 0;
    bufferRegionLines(region->process({}));
    {
        std::lock_guard guard(m_inlineRegionLock);
        m_inlineRegionStore = region;
    }
    publishRegionCursor(*region);
}

// The screen row of the region's top: a prompt's region moves up as the
// screen scrolls once its rows reach the bottom, and never back down. The
// region counts the line feeds that scrolled the screen itself, so a blank
// row one left below the cursor keeps its place whenever this is asked.
int SessionInlineRegion::regionTop(const InlineRegion& region)
{
    if (region.holdsScreen())
        return 0;
    const int rows = std::max<int>(m_session.m_outputRoad.m_modelRows.load(std::memory_order_relaxed), 1);
    m_regionTop = std::clamp(std::min({m_regionTop, region.screenTop(), rows - region.shownRowCount()}), 0, rows - 1);
    return m_regionTop;
}

// While a region lasts, the cursor's line is the live line (what is being
// typed at a prompt, for the command capture, a copy, the snapshot) and the
// region's cursor is the pane's cursor.
void SessionInlineRegion::publishRegionCursor(const InlineRegion& region)
{
    std::string line = region.cursorLine();
    {
        std::lock_guard guard(m_session.m_outputRoad.m_pendingLock);
        m_session.m_outputRoad.m_pendingOutputStore.swap(line);
        m_session.m_outputRoad.m_pendingPieced = false;
        m_session.m_outputRoad.m_pendingTaken = false;
        m_session.m_outputRoad.m_pendingStale = false;
    }
    const auto [row, col] = region.cursorPosition();
    const int top = m_session.m_outputRoad.m_screenErased ? regionTop(region) : -1;
    std::lock_guard guard(m_session.m_outputRoad.m_pendingCursorLock);
    m_session.m_outputRoad.m_pendingCursorStore = {col, row};
    m_session.m_outputRoad.m_screenRowsAboveStore = top;
}

// The region draws the screen; titles, the directory, prompt marks, modes
// and the cursor shape still belong to the session. The live line is empty
// while a region is active, so the normal screen's own escape handling reads
// them as a live line of nothing else, and is emptied again after.
void SessionInlineRegion::applyInlineSessionSequences(std::string_view sequences, const InlineRegion& region)
{
    std::vector<std::string> completed;
    std::vector<LiveLineEvent> events;
    m_session.m_outputRoad.m_normalScreen.setDetectsInPlace(false);
    m_session.m_outputRoad.m_normalScreen.process(sequences, completed, events);
    m_session.m_outputRoad.m_normalScreen.setDetectsInPlace(true);
    m_session.m_outputRoad.resetLineEditor();
    if (events.empty())
        return;
    // No line of the region's output is committed from here: the lines of
    // the events are the region's own. The command a shell announces is
    // what stands after its prompt's end; without that mark, the line its
    // editor left last, above the cursor.
    for (LiveLineEvent& event : events) {
        event.line = 0;
        if (event.kind == LiveLineEvent::Kind::InputStart)
            m_session.m_outputRoad.m_announcedCommand.inputStarted(region);
        if (event.kind != LiveLineEvent::Kind::CommandStart)
            continue;
        if (std::optional<std::string> command = m_session.m_outputRoad.m_announcedCommand.commandStarted(region)) {
            event.text = std::move(*command);
            event.on = true;
        } else
            event.text = region.lineAboveCursor();
    }
    m_session.m_outputRoad.applyLiveLineEvents(
        events, [](std::size_t) {}, region.linesAboveCursorLine());
}

void SessionInlineRegion::bufferRegionLines(std::vector<std::string> lines)
{
    if (lines.empty())
        return;
    for (std::string& line : lines)
        if (line.size() > PTYSession::kMaxCommittedLineBytes)
            line = LineText::truncateLine(line, PTYSession::kMaxCommittedLineBytes);
    std::size_t bytes = 0;
    {
        std::lock_guard guard(m_session.m_outputRoad.m_bufferLock);
        for (const std::string& line : lines) {
            m_session.m_outputRoad.m_completedLinesBuffer.push_back(line);
            bytes += line.size();
        }
    }
    m_session.m_outputRoad.holdReadingIfBehind(bytes, lines.size());
}

void SessionInlineRegion::bufferRegionLines(LineBatch& lines)
{
    if (lines.empty())
        return;
    // A line past the bound is cut as any other, and styled from its bytes.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].size() > PTYSession::kMaxCommittedLineBytes) {
            std::vector<std::string> strings = lines.toStrings();
            lines.clear();
            bufferRegionLines(std::move(strings));
            return;
        }
    }
    const std::size_t bytes = lines.byteSize();
    const std::size_t count = lines.size();
    {
        std::lock_guard guard(m_session.m_outputRoad.m_bufferLock);
        m_session.m_outputRoad.m_completedLinesBuffer.append(lines, 0, count);
    }
    lines.clear();
    m_session.m_outputRoad.holdReadingIfBehind(bytes, count);
}

void SessionInlineRegion::endInlineRegion()
{
    if (m_session.m_outputRoad.m_outputTap)
        m_session.m_outputRoad.m_outputTap(PTYSession::Route::EndInline, {});
    std::shared_ptr<InlineRegion> region;
    {
        std::lock_guard guard(m_inlineRegionLock);
        region = std::exchange(m_inlineRegionStore, nullptr);
    }
    if (!region)
        return;
    m_session.m_outputRoad.m_announcedCommand.regionEnding(*region);
    const std::string unfinished = std::exchange(m_inlineSequenceCarry, {});
    m_regionEndsAfterSequence = false;
    m_regionFocus = false;
    m_regionPrompt = false;
    m_regionPromptSeen = false;
    m_regionScreen = false;
    // The rows above the cursor's line are committed; the cursor's line is
    // live again, and output goes on where the cursor stands, as on a
    // terminal.
    InlineRegion::Ending ending = region->end();
    // The lines left on the screen are what the next region starts from:
    // below those above a prompt's region, or all of them.
    const int top = regionTop(*region);
    if (region->holdsScreen())
        m_screenTail.assign(ending.lines.begin(), ending.lines.end());
    else
        m_screenTail.insert(m_screenTail.end(), ending.lines.begin(), ending.lines.end());
    while (m_screenTail.size()
           > std::max<std::size_t>(m_session.m_outputRoad.m_modelRows.load(std::memory_order_relaxed), 1))
        m_screenTail.pop_front();
    bufferRegionLines(region->process({}));
    LineBatch& endingLines = m_regionLines;
    endingLines.clear();
    for (std::size_t i = 0; i < ending.lines.size(); ++i) {
        endingLines.openLine().append(ending.lines[i]);
        endingLines.addPieces(ending.linePieces[i]);
        endingLines.closeLineWithPieces();
    }
    bufferRegionLines(endingLines);
    m_session.m_outputRoad.m_normalScreen.setColumns(
        m_session.m_outputRoad.m_modelCols.load(std::memory_order_relaxed));
    m_session.m_outputRoad.m_normalScreen.setRows(m_session.m_outputRoad.m_modelRows.load(std::memory_order_relaxed));
    m_session.m_outputRoad.m_normalScreen.continueLine(
        ending.liveLine, ending.cursorColumn, ending.pen,
        std::uint16_t(std::clamp(top + ending.liveRow + 1, 1, std::max(region->rowCount(), 1))));
    // One saved cursor: the line model goes on with the region's.
    std::optional<SavedCursor> saved = region->savedCursor();
    if (saved)
        saved->row += top;
    else if (!region->holdsScreen())
        saved = m_screenSavedCursor; // saved above a prompt's rows
    m_session.m_outputRoad.m_normalScreen.setSavedCursor(saved);
    if (!unfinished.empty())
        m_session.m_outputRoad.m_normalScreen.continueSequence(unfinished);
    m_session.m_outputRoad.publishLiveLine();
    // As any output: at a command's start the pane flushes on its own beat.
    m_session.m_outputRoad.scheduleFlush(false);
    MainThread::async(m_session.weak_from_this(), [](PTYSession& s) {
        if (!s.m_inlineRegion.hasInlineRegion())
            s.m_inlineRegion.clearInlineRegionLines();
    });
}

namespace {

// Keeps the newest screenful of `lines` [from, to) at the end of `tail`.
template <typename Lines>
void keepScreenLines(std::deque<std::string>& tail, std::size_t rows, const Lines& lines, std::size_t from,
                     std::size_t to)
{
    // A flood's read holds many screenfuls: only its last one is kept.
    const std::size_t first = to - from > rows ? to - rows : from;
    for (std::size_t i = first; i < to; ++i) {
        if (tail.size() >= rows) {
            // The oldest string takes the new text, so a flood allocates none.
            std::string recycled = std::move(tail.front());
            tail.pop_front();
            recycled.assign(lines[i]);
            tail.push_back(std::move(recycled));
        } else {
            tail.emplace_back(lines[i]);
        }
    }
}

} // namespace

void SessionInlineRegion::rememberScreenLines(const LineBatch& lines, std::size_t from, std::size_t to)
{
    keepScreenLines(m_screenTail,
                    std::max<std::size_t>(m_session.m_outputRoad.m_modelRows.load(std::memory_order_relaxed), 1), lines,
                    from, to);
}

void SessionInlineRegion::rememberScreenLines(const std::vector<std::string>& lines)
{
    keepScreenLines(m_screenTail,
                    std::max<std::size_t>(m_session.m_outputRoad.m_modelRows.load(std::memory_order_relaxed), 1), lines,
                    0, lines.size());
}

std::vector<std::string> SessionInlineRegion::screenLinesAboveLiveLine(int& firstRow) const
{
    return screenLinesAbove(m_session.m_outputRoad.m_normalScreen.rowsAboveLiveLine(), firstRow);
}

std::vector<std::string> SessionInlineRegion::screenLinesAbove(int above, int& firstRow) const
{
    const int cols = std::max<int>(m_session.m_outputRoad.m_modelCols.load(std::memory_order_relaxed), 1);
    int rows = 0;
    std::size_t taken = 0;
    for (auto line = m_screenTail.rbegin(); line != m_screenTail.rend() && rows < above; ++line, ++taken)
        rows += int(LineText::rowCount(*line, cols));
    firstRow = above - rows;
    return {m_screenTail.end() - std::ptrdiff_t(taken), m_screenTail.end()};
}

// main thread

std::optional<InlineRegion::Ending> SessionInlineRegion::inlineRegionEnding() const
{
    if (const std::shared_ptr<InlineRegion> region = currentInlineRegion())
        return region->end();
    return std::nullopt;
}

void SessionInlineRegion::resizeInlineRegion(std::uint16_t rows, std::uint16_t cols)
{
    if (rows == 0 || cols == 0)
        return;
    if (const std::shared_ptr<InlineRegion> region = currentInlineRegion()) {
        // Rows a shorter pane has no room for scroll off into the scrollback,
        // which the read queue commits in order with the output, and the
        // cursor moved with its character: both now rather than at the next
        // output, as a program may print nothing for long (fish redraws
        // nothing on a resize).
        const bool rowsScrolledOff = region->resize(rows, cols);
        m_session.m_shell.readQueue().async([weak = m_session.weak_from_this(), region, rowsScrolledOff] {
            const std::shared_ptr<PTYSession> session = weak.lock();
            if (!session || session->m_inlineRegion.currentInlineRegion() != region)
                return;
            if (rowsScrolledOff) {
                std::vector<std::string> lines = region->process({});
                // Above a prompt's region they stay on the screen, where a
                // redraw from higher up takes them back.
                if (!region->holdsScreen())
                    session->m_inlineRegion.rememberScreenLines(lines);
                session->m_inlineRegion.bufferRegionLines(std::move(lines));
            }
            session->m_inlineRegion.publishRegionCursor(*region);
            session->m_outputRoad.scheduleFlush(false);
        });
        // Its rows change without output: shown at once, not at the next.
        publishInlineRegionLines(true);
    }
}

void SessionInlineRegion::setLastInlineRegionRevision(std::int64_t revision)
{
    if (m_lastInlineRegionRevision != revision)
        m_lastInlineRegionRevision = revision;
}

void SessionInlineRegion::clearInlineRegionLines()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    setLastInlineRegionRevision(-1);
    m_inlineRawRows.clear();
    m_inlineRawRowsMatchSnapshot = false;
    if (m_inlineRegionLines.empty())
        return;
    m_inlineRegionLines.clear();
    ++m_inlineRegionRevision;
    emit inlineRegionLinesChanged();
    emit inlineRegionRevisionChanged();
}

void SessionInlineRegion::publishInlineRegionLines(bool force)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    const std::shared_ptr<InlineRegion> region = currentInlineRegion();
    if (!region) {
        clearInlineRegionLines();
        return;
    }
    // Revisions count within one region: a new region with the same count
    // as the last one published is no repeat.
    const std::int64_t revision = region->processRevision();
    const bool sameRegion = !m_publishedRegion.owner_before(region) && !region.owner_before(m_publishedRegion);
    if (!force && sameRegion && revision == m_lastInlineRegionRevision)
        return;
    m_publishedRegion = region;
    // The copy is taken under the region's lock; the rendering runs on it
    // while the read queue goes on processing. A key typed at a prompt
    // changes a row or two: the rows whose cells are as last published keep
    // their text and styling, and only the others are rendered again.
    region->snapshot(m_inlineSnapshot, m_changedInlineRows);
    const bool reuse = !force && m_inlineRegionLines.size() == m_inlineRawRows.size();
    const bool keepsRows = reuse && m_inlineRawRowsMatchSnapshot;
    setLastInlineRegionRevision(m_inlineSnapshot.processRevision);
    // The view draws the cursor over the rows, as over the live line. Every
    // row shows, blank ones too: the region is the screen, and its bottom
    // row is the pane's.
    // Each row comes with its text stretches and pens, so that a changed
    // row is styled without reading its sequences again.
    std::vector<std::string> rows(m_inlineSnapshot.rows.size());
    std::vector<LinePiece> pieces;
    // Row i's pieces are [pieceStarts[i], pieceStarts[i + 1]).
    std::vector<std::size_t> pieceStarts(rows.size() + 1, 0);
    // Whether row i reads as the row last published at i (then its styled
    // line is taken over as it is).
    std::vector<bool> same(rows.size(), false);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool published = i < m_inlineRawRows.size();
        if (keepsRows && !m_changedInlineRows[i]) {
            // A row past the rows published was a blank one trimmed away.
            if (published)
                rows[i] = std::move(m_inlineRawRows[i]);
            same[i] = published;
        } else {
            InlineRegion::appendRawRow(rows[i], m_inlineSnapshot.rows[i], m_inlineSnapshot.clusters, std::nullopt,
                                       &pieces, 0);
            same[i] = reuse && published && rows[i] == m_inlineRawRows[i];
        }
        pieceStarts[i + 1] = pieces.size();
    }
    // A prompt's region ends where its program has got to, as the live line does.
    if (!region->holdsScreen())
        while (int(rows.size()) > m_inlineSnapshot.cursorRow + 1 && rows.back().empty())
            rows.pop_back();
    const Color color = AppTheme::terminalTextColor(m_session.m_outputRoad.m_defaultTextColorHex);
    const Color background = AppTheme::terminalBackground();
    std::vector<StyledText> styled;
    styled.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (same[i])
            styled.push_back(std::move(m_inlineRegionLines[i]));
        else
            styled.push_back(rows[i].empty()
                                 ? StyledText()
                                 : ANSIParser::parsePieces(
                                     rows[i],
                                     std::span<const LinePiece>(pieces).subspan(pieceStarts[i],
                                                                                pieceStarts[i + 1] - pieceStarts[i]),
                                     color, background, m_session.m_outputRoad.m_currentFontName,
                                     m_session.m_outputRoad.m_currentFontSize, true));
    }
    m_inlineRawRows = std::move(rows);
    m_inlineRawRowsMatchSnapshot = true;
    m_inlineRegionLines = std::move(styled);
    ++m_inlineRegionRevision;
    emit inlineRegionLinesChanged();
    emit inlineRegionRevisionChanged();
}

} // namespace vantile
