#pragma once

// JSON written and read as a stream, for files too large to hold twice: the
// session snapshot can reach about a hundred megabytes, and a document tree
// beside the encoded text would double that. Qt-free.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantile::JsonStream {

// Compact JSON into a sink, in pieces of about 64 KB. Keys come out in the
// order they are written. Text that is not valid UTF-8 is written with one
// U+FFFD per ill-formed subpart, as everywhere else in the program. The
// caller keeps the nesting right; the writer only places the separators.
class Writer {
public:
    // Returns false to stop: every later piece is dropped and finish() fails.
    using Sink = std::function<bool(std::string_view)>;

    explicit Writer(Sink sink);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(std::string_view name);
    void string(std::string_view text);
    void integer(std::int64_t value);
    void boolean(bool value);

    // Hands the rest to the sink; false when the sink refused a piece.
    bool finish();

private:
    void separate();
    void put(char c);
    void put(std::string_view text);
    void drain();

    Sink m_sink;
    std::string m_buffer;
    // One flag per open container: true until its first element is written.
    std::vector<bool> m_first;
    bool m_afterKey = false;
    bool m_failed = false;
};

// A pull reader over a source of bytes, read in pieces of 64 KB: the caller
// asks for the value it expects, so a record is decoded without a tree.
// Strict: a value of another JSON type, bad syntax, an unescaped control
// character, bytes that are not UTF-8 or text after the value fail, and the
// first failure sticks (every later call returns false). Nesting is not
// limited by the stack: skipping a value counts its depth.
class Reader {
public:
    // Fills the buffer with up to `size` bytes; 0 at the end; -1 on a read error.
    using Source = std::function<std::ptrdiff_t(char* buffer, std::size_t size)>;
    enum class Kind { object, array, string, number, boolean, null, end, invalid };

    explicit Reader(Source source);
    // Over text held in memory.
    explicit Reader(std::string_view text);

    // The kind of the next value, without reading it.
    Kind peek();
    bool beginObject();
    // The next key of the open object, or false at its end (check failed()).
    bool nextKey(std::string& key);
    bool beginArray();
    // True when another element follows in the open array; false at its end.
    bool nextElement();
    // At most `maxBytes` bytes of the text are kept (possibly ending inside
    // a character); the rest is read, checked and dropped, and
    // lastStringWasCut() tells. Keeps a damaged file's one giant string from
    // taking memory.
    bool readString(std::string& out, std::size_t maxBytes = SIZE_MAX);
    bool lastStringWasCut() const { return m_lastStringCut; }
    // A number with no fraction or exponent, within the range of int64.
    bool readInteger(std::int64_t& out);
    bool readBool(bool& out);
    bool readNull();
    bool skipValue();
    // Keys are compared, never kept: longer ones are cut to this.
    static constexpr std::size_t kMaxKeyBytes = 1024;
    // Deeper nesting fails rather than growing the bookkeeping.
    static constexpr std::size_t kMaxDepth = 10000;
    // Only white space is left.
    bool finish();

    bool failed() const { return !m_error.empty(); }
    const std::string& error() const { return m_error; }
    // Fails with a message of the caller's (a missing key, a wrong type);
    // keeps an earlier failure.
    bool fail(std::string message);

private:
    bool refill();
    int peekByte();
    int nextByte();
    void skipWhitespace();
    bool expect(char c);
    bool readLiteral(std::string_view word);
    // Keeps at most 64 characters of the number; longer ones set m_numberTooLong.
    bool readNumberText(std::string& out);
    bool readEscape(std::string& out);
    bool push();
    bool readUtf8Tail(unsigned char lead, std::string& out);
    // After a value inside a container: the comma or the closing bracket.
    bool afterValue();

    Source m_source;
    std::string m_storage;
    const char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_pos = 0;
    std::uint64_t m_offset = 0; // bytes consumed before the buffer
    bool m_sourceDone = false;
    // Per open container: whether a value has been read in it.
    std::vector<bool> m_started;
    std::string m_error;
    bool m_lastStringCut = false;
    bool m_numberTooLong = false;
};

} // namespace vantile::JsonStream
