/*
 * Turns a session snapshot into compact JSON and back, piece by piece through a streaming writer
 * and reader. Encoding writes the keys in a fixed order and leaves out absent optionals. Decoding
 * takes the keys in whatever order they come: ObjectReader notes which required ones it has seen,
 * the text and line helpers cut what is too long while reading, and a failure is kept in the
 * shared reader, whose error text decode() hands to the caller. A snapshot is returned only when
 * the whole input was accepted; otherwise the partly filled state is thrown away.
 */
#include "model/SavedSessionState.h"

#include "emulation/LineText.h"

#include <deque>
#include <limits>

namespace vantile {

namespace {

void writeLines(JsonStream::Writer& w, const std::vector<std::string>& lines)
{
    w.beginArray();
    for (const std::string& line : lines)
        w.string(line);
    w.endArray();
}

void encodePane(JsonStream::Writer& w, const SavedPaneState& pane)
{
    w.beginObject();
    w.key("id");
    w.string(uuidText(pane.id));
    w.key("title");
    w.string(pane.title);
    w.key("sessionName");
    w.string(pane.sessionName);
    // An absent directory gets no key at all, which is why decodePane leaves this name out of its
    // required list. Adding it there would refuse panes written here without one.
    if (pane.workingDirectory) {
        w.key("workingDirectory");
        w.string(*pane.workingDirectory);
    }
    w.key("rawLines");
    writeLines(w, pane.rawLines);
    w.key("rawCurrentLine");
    w.string(pane.rawCurrentLine);
    w.key("currentWorkingDirectory");
    w.string(pane.currentWorkingDirectory);
    w.key("terminalTitle");
    w.string(pane.terminalTitle);
    w.key("cursorStyle");
    w.integer(pane.cursorStyle);
    w.key("altRawLines");
    writeLines(w, pane.altRawLines);
    w.key("altRawCurrentLine");
    w.string(pane.altRawCurrentLine);
    w.endObject();
}

// Reads one object's keys, checking that every required key came.
class ObjectReader {
public:
    // Keeps pointers and a reference, not copies: the names must outlive this object, as string
    // literals do, and so must the reader.
    ObjectReader(JsonStream::Reader& reader, std::initializer_list<const char*> required)
        : m_reader(reader)
        , m_required(required)
        , m_seen(required.size(), false)
    {
    }

    // The next key, or false at the end of the object (or on failure).
    bool next(std::string& key)
    {
        if (!m_reader.nextKey(key))
            return false;
        // A key is marked as soon as its name is read, before its value. That is enough, since
        // both decoders stop at the first value that fails and do not reach complete(). Unknown
        // names pass through unmarked.
        for (std::size_t i = 0; i < m_required.size(); ++i)
            if (key == m_required[i])
                m_seen[i] = true;
        return true;
    }

    bool complete(const char* what)
    {
        // next() gives false both at the end of the object and on failure, so the two are told
        // apart here first. Otherwise a broken file would be reported as one that lacks a key.
        if (m_reader.failed())
            return false;
        for (std::size_t i = 0; i < m_required.size(); ++i)
            if (!m_seen[i])
                return m_reader.fail(std::string(what) + ": \"" + m_required[i] + "\" is missing");
        return true;
    }

private:
    JsonStream::Reader& m_reader;
    std::vector<const char*> m_required;
    std::vector<bool> m_seen;
};

// A text cut to `maxBytes` of whole characters plus "…" when it was longer.
bool readText(JsonStream::Reader& r, std::string& out, std::size_t maxBytes)
{
    // A few bytes more than the bound, so a text the save cut (bound plus the
    // ellipsis) comes back whole, and the cut below sees whole characters.
    if (!r.readString(out, maxBytes + 4))
        return false;
    // With a bound of 16384, a saved line of 16384 bytes plus the 3-byte ellipsis has 16387,
    // within the 16388 read above, and stays as it was. Only a text that readString had to cut is
    // shortened again, to the bound itself.
    if (r.lastStringWasCut())
        out = LineText::truncateLine(out, maxBytes);
    return true;
}

// A path that was cut would name another directory: it is dropped.
bool readPath(JsonStream::Reader& r, std::string& out)
{
    if (!r.readString(out, SavedSessionState::kMaxTextBytes))
        return false;
    // The path is emptied but the read still succeeds, so one overlong path does not cost the
    // whole snapshot.
    if (r.lastStringWasCut())
        out.clear();
    return true;
}

// The last `keep` lines, each cut: older lines are dropped while reading.
bool readLines(JsonStream::Reader& r, std::vector<std::string>& out, std::size_t keep)
{
    out.clear();
    if (!r.beginArray())
        return false;
    // Popping from the front of a deque is cheap, and at most `keep` + 1 lines are held however
    // long the array is. With `keep` at 100 and 250 lines in the file, the first 150 are popped
    // and the last 100 remain, oldest first.
    std::deque<std::string> lines;
    std::string line;
    while (r.nextElement()) {
        if (!readText(r, line, SavedSessionState::kMaxLineBytes))
            return false;
        // A line read across two pieces of the file grew by doubling: six
        // thousand lines would otherwise hold a quarter more than they use.
        if (line.capacity() > line.size() + line.size() / 8 + 64)
            line.shrink_to_fit();
        lines.push_back(std::move(line));
        if (lines.size() > keep)
            lines.pop_front();
    }
    out.assign(std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    // nextElement() also ends the loop when the reader fails, so the end of the array has to be
    // confirmed here.
    return !r.failed();
}

bool readUuid(JsonStream::Reader& r, QUuid& out)
{
    std::string text;
    if (!r.readString(text))
        return false;
    const std::optional<QUuid> id = uuidFromText(text);
    if (!id)
        return r.fail("\"" + text + "\" is not an id");
    out = *id;
    return true;
}

// Absent or null is nothing; anything else must be a string.
bool readOptionalPath(JsonStream::Reader& r, std::optional<std::string>& out)
{
    if (r.peek() == JsonStream::Reader::Kind::null) {
        out.reset();
        return r.readNull();
    }
    std::string path;
    if (!readPath(r, path))
        return false;
    // Only a path dropped for its length becomes nothing; one stored as an empty string stays a
    // present, empty path. This has to run before another string is read, because
    // lastStringWasCut() speaks of the latest one.
    out = path.empty() && r.lastStringWasCut() ? std::nullopt : std::optional(std::move(path));
    return true;
}

bool readInt(JsonStream::Reader& r, int& out)
{
    std::int64_t value = 0;
    if (!r.readInteger(value))
        return false;
    // Checked while the value is still 64 bits wide: with a 32-bit int, 2147483648 fails here
    // instead of becoming another number in the cast below.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return r.fail("an integer out of range");
    out = int(value);
    return true;
}

bool decodePane(JsonStream::Reader& r, SavedPaneState& pane)
{
    if (!r.beginObject())
        return false;
    // These are the keys encodePane writes unconditionally. A name added here makes every snapshot
    // saved without it unreadable, so a new field that older files lack has to stay off the list.
    ObjectReader object(r,
                        {"id", "title", "sessionName", "rawLines", "rawCurrentLine", "currentWorkingDirectory",
                         "terminalTitle", "cursorStyle", "altRawLines", "altRawCurrentLine"});
    std::string key;
    while (object.next(key)) {
        bool ok;
        if (key == "id")
            ok = readUuid(r, pane.id);
        else if (key == "title")
            ok = readText(r, pane.title, SavedSessionState::kMaxTextBytes);
        else if (key == "sessionName")
            ok = readText(r, pane.sessionName, SavedSessionState::kMaxTextBytes);
        else if (key == "workingDirectory")
            ok = readOptionalPath(r, pane.workingDirectory);
        else if (key == "rawLines")
            ok = readLines(r, pane.rawLines, SavedSessionState::kMaxLines);
        else if (key == "rawCurrentLine")
            ok = readText(r, pane.rawCurrentLine, SavedSessionState::kMaxLiveLineBytes);
        else if (key == "currentWorkingDirectory")
            ok = readPath(r, pane.currentWorkingDirectory);
        else if (key == "terminalTitle")
            ok = readText(r, pane.terminalTitle, SavedSessionState::kMaxTextBytes);
        else if (key == "cursorStyle")
            ok = readInt(r, pane.cursorStyle);
        else if (key == "altRawLines")
            ok = readLines(r, pane.altRawLines, SavedSessionState::kMaxAltLines);
        else if (key == "altRawCurrentLine")
            ok = readText(r, pane.altRawCurrentLine, SavedSessionState::kMaxLiveLineBytes);
        else
            ok = r.skipValue();
        if (!ok)
            return r.fail("pane, \"" + key + "\"");
    }
    return object.complete("pane");
}

} // namespace

std::string uuidText(const QUuid& id)
{
    // Qt writes the hex digits in lower case, hence toUpper().
    return id.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

std::optional<QUuid> uuidFromText(std::string_view text)
{
    // QUuid::fromString also takes other spellings, such as the one in braces, so the length and
    // each character are checked before it is asked.
    if (text.size() != 36)
        return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Hyphens belong at 8, 13, 18 and 23, which splits the text 8-4-4-4-12; the other 32
        // places must be hex digits.
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (hyphen ? c != '-' : !hex)
            return std::nullopt;
    }
    // The text is plain ASCII by now, so viewing its bytes as Latin-1 changes nothing.
    return QUuid::fromString(QLatin1String(text.data(), qsizetype(text.size())));
}

void SavedSessionState::encode(JsonStream::Writer& w) const
{
    w.beginObject();
    w.key("layoutType");
    w.string(layoutType);
    w.key("customGridRows");
    w.integer(customGridRows);
    w.key("customGridColumns");
    w.integer(customGridColumns);
    if (activePaneID) {
        w.key("activePaneID");
        w.string(uuidText(*activePaneID));
    }
    w.key("panes");
    w.beginArray();
    for (const SavedPaneState& pane : panes)
        encodePane(w, pane);
    w.endArray();
    w.key("showLeftSidebar");
    w.boolean(showLeftSidebar);
    w.key("showRightSidebar");
    w.boolean(showRightSidebar);
    w.key("isLayoutsCollapsed");
    w.boolean(isLayoutsCollapsed);
    w.key("isQuickActionsCollapsed");
    w.boolean(isQuickActionsCollapsed);
    w.endObject();
}

std::string SavedSessionState::toJson() const
{
    std::string text;
    // The writer's sink holds a reference to `text`, so `text` has to be declared before the
    // writer and outlive it. Appending reports success each time.
    JsonStream::Writer writer([&text](std::string_view piece) {
        text.append(piece);
        return true;
    });
    encode(writer);
    writer.finish();
    return text;
}

std::optional<SavedSessionState> SavedSessionState::decode(JsonStream::Reader& r, std::string* error)
{
    SavedSessionState state;
    // Copies the error out of the reader, so the failure must be recorded there before this is
    // called.
    const auto failed = [&]() -> std::optional<SavedSessionState> {
        if (error)
            *error = r.error();
        return std::nullopt;
    };
    if (!r.beginObject())
        return failed();
    ObjectReader object(r,
                        {"layoutType", "customGridRows", "customGridColumns", "panes", "showLeftSidebar",
                         "showRightSidebar", "isLayoutsCollapsed", "isQuickActionsCollapsed"});
    std::string key;
    while (object.next(key)) {
        bool ok;
        if (key == "layoutType") {
            ok = readText(r, state.layoutType, JsonStream::Reader::kMaxKeyBytes);
        } else if (key == "customGridRows") {
            ok = r.readInteger(state.customGridRows);
        } else if (key == "customGridColumns") {
            ok = r.readInteger(state.customGridColumns);
        } else if (key == "activePaneID") {
            if (r.peek() == JsonStream::Reader::Kind::null) {
                state.activePaneID.reset();
                ok = r.readNull();
            } else {
                // emplace() makes an id for readUuid to fill. If the read fails, the half-made
                // value goes away with the whole state.
                ok = readUuid(r, state.activePaneID.emplace());
            }
        } else if (key == "panes") {
            // A repeated key starts the list over instead of adding to the first one.
            state.panes.clear();
            ok = r.beginArray();
            // Panes past the limit are decoded one at a time into this spare, so a fault in them
            // still fails the snapshot. Of 70 panes, 64 are kept and 6 are checked and dropped.
            // The spare is reset before each, so no lines pile up in it.
            SavedPaneState surplus;
            while (ok && r.nextElement()) {
                if (state.panes.size() < kMaxPanes)
                    ok = decodePane(r, state.panes.emplace_back());
                else
                    ok = decodePane(r, surplus = SavedPaneState());
            }
            ok = ok && !r.failed();
        } else if (key == "showLeftSidebar") {
            ok = r.readBool(state.showLeftSidebar);
        } else if (key == "showRightSidebar") {
            ok = r.readBool(state.showRightSidebar);
        } else if (key == "isLayoutsCollapsed") {
            ok = r.readBool(state.isLayoutsCollapsed);
        } else if (key == "isQuickActionsCollapsed") {
            ok = r.readBool(state.isQuickActionsCollapsed);
        } else {
            ok = r.skipValue();
        }
        if (!ok) {
            r.fail("\"" + key + "\"");
            return failed();
        }
    }
    // Seeing every required key is not enough: the reader must also accept the end of the input
    // before the state is handed out.
    if (!object.complete("snapshot") || !r.finish())
        return failed();
    return state;
}

std::optional<SavedSessionState> SavedSessionState::fromJson(std::string_view text, std::string* error)
{
    JsonStream::Reader reader(text);
    return decode(reader, error);
}

} // namespace vantile
