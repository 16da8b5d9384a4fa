/*
 * Writes and reads JSON piece by piece, so a document need not be in memory whole. Writer collects
 * escaped output in a buffer that drain() hands to the sink, and places commas from a stack with
 * one flag per open container. Reader pulls pieces from its source, or walks a text given whole;
 * its value reads first ask peek(), which skips whitespace and names what comes next. The first
 * error is kept, and from then on peek() reports invalid and no more input is fetched.
 */
#include "platform/JsonStream.h"

#include "platform/Unicode.h"

#include <charconv>
#include <cstring>

namespace vantile::JsonStream {

namespace {

// The size of the reader's buffer, and the fill level at which the writer drains its own.
constexpr std::size_t kPieceSize = std::size_t(64) * 1024;

// A byte that needs no escape and no UTF-8 check.
inline bool isPlain(unsigned char c)
{
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

constexpr char kHex[] = "0123456789abcdef";

} // namespace

// writer

Writer::Writer(Sink sink)
    : m_sink(std::move(sink))
{
    // The spare 64 bytes let a short piece run past kPieceSize before drain() without a
    // reallocation; a long run of text may still grow the buffer.
    m_buffer.reserve(kPieceSize + 64);
}

// Runs before each value and key. In {"a":1,"b":2} the key a clears the container's first flag,
// the value 1 only uses up m_afterKey, and the key b finds the flag cleared and writes the comma.
// At the top level the stack is empty and nothing is written.
void Writer::separate()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_first.empty()) {
        if (!m_first.back())
            put(',');
        m_first.back() = false;
    }
}

void Writer::put(char c)
{
    m_buffer.push_back(c);
    if (m_buffer.size() >= kPieceSize)
        drain();
}

void Writer::put(std::string_view text)
{
    m_buffer.append(text);
    if (m_buffer.size() >= kPieceSize)
        drain();
}

void Writer::drain()
{
    // After a failed write the sink is not called again, yet the buffer is still emptied, so later
    // output cannot pile up.
    if (!m_failed && !m_buffer.empty() && !m_sink(m_buffer))
        m_failed = true;
    m_buffer.clear();
}

void Writer::beginObject()
{
    separate();
    put('{');
    m_first.push_back(true);
}

void Writer::endObject()
{
    // Each end call needs its begin call: popping an empty stack is undefined.
    m_first.pop_back();
    put('}');
}

void Writer::beginArray()
{
    separate();
    put('[');
    m_first.push_back(true);
}

void Writer::endArray()
{
    m_first.pop_back();
    put(']');
}

void Writer::key(std::string_view name)
{
    // The name passes through string(), whose separate() writes the comma before it. The flag is
    // set afterwards so that it applies to the value, not to the key itself.
    string(name);
    put(':');
    m_afterKey = true;
}

void Writer::string(std::string_view text)
{
    separate();
    put('"');
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t run = pos;
        while (run < text.size() && isPlain(bytes[run]))
            ++run;
        if (run > pos)
            put(text.substr(pos, run - pos));
        pos = run;
        if (pos >= text.size())
            break;
        const unsigned char c = bytes[pos];
        if (c >= 0x80) {
            // A positive result is the length of a valid sequence; otherwise its negation is the
            // number of bytes that one U+FFFD replaces.
            const int length = Unicode::scanUtf8(bytes + pos, text.size() - pos);
            if (length > 0) {
                put(text.substr(pos, std::size_t(length)));
                pos += std::size_t(length);
            } else {
                put("\xEF\xBF\xBD");
                pos += std::size_t(-length);
            }
            continue;
        }
        switch (c) {
        case '"': put("\\\""); break;
        case '\\': put("\\\\"); break;
        case '\n': put("\\n"); break;
        case '\r': put("\\r"); break;
        case '\t': put("\\t"); break;
        case '\b': put("\\b"); break;
        case '\f': put("\\f"); break;
        default: {
            const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            put(std::string_view(escaped, sizeof escaped));
        }
        }
        ++pos;
    }
    put('"');
}

void Writer::integer(std::int64_t value)
{
    separate();
    // The longest case, the smallest 64-bit integer, takes 20 characters with its sign.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    put(std::string_view(digits, std::size_t(end - digits)));
}

void Writer::boolean(bool value)
{
    separate();
    put(value ? "true" : "false");
}

// Needed after the last value: without it, what is still in the buffer never reaches the sink.
bool Writer::finish()
{
    drain();
    return !m_failed;
}

// reader

Reader::Reader(Source source)
    : m_source(std::move(source))
{
    m_storage.resize(kPieceSize);
    m_data = m_storage.data();
}

// Reads the caller's text in place, so that text must outlive the reader. m_sourceDone keeps
// refill() from calling the source, which is not set here.
Reader::Reader(std::string_view text)
    : m_data(text.data())
    , m_size(text.size())
    , m_sourceDone(true)
{
}

bool Reader::fail(std::string message)
{
    // The first error stays, since later ones mostly follow from it. The result is always false so
    // that callers can return it directly.
    if (m_error.empty())
        m_error = std::move(message) + " (at byte " + std::to_string(m_offset + m_pos) + ")";
    return false;
}

bool Reader::refill()
{
    if (m_sourceDone || failed())
        return false;
    // Moves past the old piece before its size is cleared, so positions count from the start of
    // the document: after one piece of 65536 bytes, m_pos 10 is byte 65546.
    m_offset += m_size;
    m_pos = 0;
    m_size = 0;
    const std::ptrdiff_t got = m_source(m_storage.data(), m_storage.size());
    if (got < 0) {
        m_sourceDone = true;
        return fail("the file could not be read");
    }
    if (got == 0) {
        m_sourceDone = true;
        return false;
    }
    m_size = std::size_t(got);
    return true;
}

int Reader::peekByte()
{
    // -1 stands for the end of the input and for a read error alike; failed() tells them apart.
    if (m_pos >= m_size && !refill())
        return -1;
    return static_cast<unsigned char>(m_data[m_pos]);
}

int Reader::nextByte()
{
    const int c = peekByte();
    if (c >= 0)
        ++m_pos;
    return c;
}

void Reader::skipWhitespace()
{
    for (;;) {
        const int c = peekByte();
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
            return;
        ++m_pos;
    }
}

bool Reader::expect(char c)
{
    skipWhitespace();
    const int got = nextByte();
    if (got == static_cast<unsigned char>(c))
        return true;
    return fail(got < 0 ? std::string("unexpected end of the text") : std::string("expected '") + c + "'");
}

// Judges by the first byte and leaves it unread, so the matching read must still check the rest:
// "tx" is reported as a boolean and then fails in readLiteral.
Reader::Kind Reader::peek()
{
    if (failed())
        return Kind::invalid;
    skipWhitespace();
    const int c = peekByte();
    switch (c) {
    case -1: return failed() ? Kind::invalid : Kind::end;
    case '{': return Kind::object;
    case '[': return Kind::array;
    case '"': return Kind::string;
    case 't':
    case 'f': return Kind::boolean;
    case 'n': return Kind::null;
    default: return c == '-' || (c >= '0' && c <= '9') ? Kind::number : Kind::invalid;
    }
}

bool Reader::push()
{
    if (m_started.size() >= kMaxDepth)
        return fail("nesting too deep");
    // peek() has left m_pos on the opening bracket, so stepping over it needs no check for the end
    // of the piece.
    ++m_pos;
    m_started.push_back(false);
    return true;
}

bool Reader::beginObject()
{
    if (peek() != Kind::object)
        return fail("expected an object");
    return push();
}

bool Reader::beginArray()
{
    if (peek() != Kind::array)
        return fail("expected an array");
    return push();
}

// False means that the object closed or that reading failed; failed() tells which. After true the
// reader stands behind the colon, and the value must be read or skipped before the next call.
bool Reader::nextKey(std::string& key)
{
    if (failed() || m_started.empty())
        return false;
    skipWhitespace();
    if (peekByte() == '}') {
        ++m_pos;
        m_started.pop_back();
        return false;
    }
    if (m_started.back() && !expect(','))
        return false;
    m_started.back() = true;
    // Reached after a comma too, so {"a":1,} fails here because a brace is no key.
    if (peek() != Kind::string)
        return fail("expected a key");
    return readString(key, kMaxKeyBytes) && expect(':');
}

bool Reader::nextElement()
{
    if (failed() || m_started.empty())
        return false;
    skipWhitespace();
    if (peekByte() == ']') {
        ++m_pos;
        m_started.pop_back();
        return false;
    }
    if (m_started.back() && !expect(','))
        return false;
    // A trailing comma as in [1,] passes here; the read of the next value then meets the bracket
    // and fails.
    m_started.back() = true;
    return true;
}

bool Reader::readUtf8Tail(unsigned char lead, std::string& out)
{
    unsigned char bytes[4] = {lead, 0, 0, 0};
    const std::size_t needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    std::size_t have = 1;
    while (have < needed) {
        // Goes byte by byte because a sequence may be split between two pieces. The end of input,
        // -1, also falls below 0x80 and stops the loop, and a byte that does not continue the
        // sequence stays unread.
        const int c = peekByte();
        if (c < 0x80 || c > 0xBF)
            break;
        bytes[have++] = static_cast<unsigned char>(c);
        ++m_pos;
    }
    if (Unicode::scanUtf8(bytes, have) != int(needed))
        return fail("text that is not UTF-8");
    out.append(reinterpret_cast<const char*>(bytes), have);
    return true;
}

bool Reader::readEscape(std::string& out)
{
    // Uses nextByte() since an escape may straddle two pieces; the end of input matches no digit
    // range and becomes the error.
    const auto hex4 = [this](char32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const int c = nextByte();
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return fail("a bad \\u escape");
            value = value * 16 + char32_t(digit);
        }
        return true;
    };
    const int c = nextByte();
    switch (c) {
    case '"': out.push_back('"'); return true;
    case '\\': out.push_back('\\'); return true;
    case '/': out.push_back('/'); return true;
    case 'b': out.push_back('\b'); return true;
    case 'f': out.push_back('\f'); return true;
    case 'n': out.push_back('\n'); return true;
    case 'r': out.push_back('\r'); return true;
    case 't': out.push_back('\t'); return true;
    case 'u': {
        char32_t scalar;
        if (!hex4(scalar))
            return false;
        if (scalar >= 0xDC00 && scalar <= 0xDFFF)
            return fail("a lone surrogate escape");
        if (scalar >= 0xD800 && scalar <= 0xDBFF) {
            char32_t low;
            // The tests run left to right, so low is compared only once hex4 has set it.
            if (nextByte() != '\\' || nextByte() != 'u' || !hex4(low) || low < 0xDC00 || low > 0xDFFF)
                return fail("a lone surrogate escape");
            // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            scalar = 0x10000 + ((scalar - 0xD800) << 10) + (low - 0xDC00);
        }
        Unicode::appendUtf8(out, scalar);
        return true;
    }
    default: return fail("a bad escape");
    }
}

// maxBytes limits what is kept, not what is read: a longer string is still checked and consumed up
// to its closing quote, and m_lastStringCut reports the cut. The limit counts bytes, not
// characters.
bool Reader::readString(std::string& out, std::size_t maxBytes)
{
    if (peek() != Kind::string)
        return fail("expected a string");
    ++m_pos;
    out.clear();
    m_lastStringCut = false;
    for (;;) {
        // Each step below appends a bounded piece, so cutting after it
        // bounds the text's memory.
        if (out.size() > maxBytes) {
            out.resize(maxBytes);
            m_lastStringCut = true;
        }
        // Runs of plain bytes are copied in one piece.
        std::size_t run = m_pos;
        // The run stops at the end of the piece in memory; nextByte() below fetches the next one
        // and the loop carries on.
        while (run < m_size && isPlain(static_cast<unsigned char>(m_data[run])))
            ++run;
        out.append(m_data + m_pos, run - m_pos);
        m_pos = run;
        const int c = nextByte();
        if (c == '"') {
            // The last run was appended after the check at the top of the loop, so the limit is
            // applied once more.
            if (out.size() > maxBytes) {
                out.resize(maxBytes);
                m_lastStringCut = true;
            }
            return true;
        }
        if (c < 0)
            return fail("unexpected end of the text");
        if (c == '\\') {
            if (!readEscape(out))
                return false;
        } else if (c >= 0x80) {
            if (!readUtf8Tail(static_cast<unsigned char>(c), out))
                return false;
        } else if (c < 0x20) {
            return fail("a control character in a string");
        } else {
            out.push_back(char(c)); // the buffer ended inside a run
        }
    }
}

// Follows the number grammar: an optional minus, a lone 0 or a run of digits, then an optional
// fraction and exponent. Only 64 characters are kept; further ones are still consumed and checked,
// with m_numberTooLong set.
bool Reader::readNumberText(std::string& out)
{
    if (peek() != Kind::number)
        return fail("expected a number");
    out.clear();
    m_numberTooLong = false;
    const auto keep = [&](int c) {
        if (out.size() < 64)
            out.push_back(char(c));
        else
            m_numberTooLong = true;
    };
    const auto digits = [&] {
        std::size_t count = 0;
        for (int c = peekByte(); c >= '0' && c <= '9'; c = peekByte(), ++count)
            keep(nextByte());
        return count;
    };
    if (peekByte() == '-')
        keep(nextByte());
    // A leading zero stands alone: from 012 only the 0 is taken, and the 1 left behind fails where
    // a comma, a closer or the end is expected.
    if (peekByte() == '0') {
        keep(nextByte());
    } else if (digits() == 0) {
        return fail("a bad number");
    }
    if (peekByte() == '.') {
        keep(nextByte());
        if (digits() == 0)
            return fail("a bad number");
    }
    if (peekByte() == 'e' || peekByte() == 'E') {
        keep(nextByte());
        if (peekByte() == '+' || peekByte() == '-')
            keep(nextByte());
        if (digits() == 0)
            return fail("a bad number");
    }
    // A read error looks like the end of the digits above, so a number broken off by one is
    // refused here.
    return !failed();
}

bool Reader::readInteger(std::int64_t& out)
{
    std::string text;
    if (!readNumberText(text))
        return false;
    // Judged by the spelling, so 1.0 and 1e3 are refused although their values are whole.
    if (text.find_first_of(".eE") != std::string::npos)
        return fail("expected an integer, found " + text);
    if (m_numberTooLong)
        return fail("an integer out of range");
    // from_chars reports a value that does not fit: 9223372036854775808, one above the maximum, is
    // an error.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return fail("an integer out of range");
    return true;
}

// Checks just the bytes of the word; in "truex" the x is left for the next read to reject.
bool Reader::readLiteral(std::string_view word)
{
    skipWhitespace();
    for (const char c : word) {
        if (nextByte() != static_cast<unsigned char>(c))
            return fail("a bad literal");
    }
    return true;
}

bool Reader::readBool(bool& out)
{
    if (peek() != Kind::boolean)
        return fail("expected a boolean");
    // The first letter picks the word and readLiteral checks all of it, so out is already set when
    // that check fails.
    out = peekByte() == 't';
    return readLiteral(out ? "true" : "false");
}

bool Reader::readNull()
{
    if (peek() != Kind::null)
        return fail("expected null");
    return readLiteral("null");
}

bool Reader::skipValue()
{
    // The value is over once the reader is back at this depth: at once for a scalar, and for a
    // container when its closer pops it. A loop with its own stack replaces recursion.
    const std::size_t base = m_started.size();
    // Only whether an object is open matters while skipping; the closers
    // check the rest.
    std::vector<bool> isObject;
    std::string scratch;
    for (;;) {
        // The results of these reads are ignored because an error stays recorded and the inner
        // loop tests failed() first.
        switch (peek()) {
        case Kind::object:
            beginObject();
            isObject.push_back(true);
            break;
        case Kind::array:
            beginArray();
            isObject.push_back(false);
            break;
        // A limit of 0 keeps scratch from growing with the length of the string.
        case Kind::string: readString(scratch, 0); break;
        case Kind::number: readNumberText(scratch); break;
        case Kind::boolean: {
            bool ignored;
            readBool(ignored);
            break;
        }
        case Kind::null: readNull(); break;
        case Kind::end: return fail("unexpected end of the text");
        case Kind::invalid: return fail("expected a value");
        }
        for (;;) {
            if (failed())
                return false;
            if (m_started.size() == base)
                return true;
            // True means that a value comes next, as nextKey has already passed the colon. False
            // without an error means that the container closed, so the loop goes on with its
            // parent.
            const bool more = isObject.back() ? nextKey(scratch) : nextElement();
            if (failed())
                return false;
            if (more)
                break;
            isObject.pop_back();
        }
    }
}

// Whitespace after the value is accepted and anything else is an error; the last failed() catches
// a read error met while looking for the end.
bool Reader::finish()
{
    if (failed())
        return false;
    skipWhitespace();
    if (peekByte() >= 0)
        return fail("text after the value");
    return !failed();
}

} // namespace vantile::JsonStream
