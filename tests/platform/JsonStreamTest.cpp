/*
 * Drives the Writer into string sinks and the Reader from byte sources, checking the text, values
 * and errors that come out. The table test joins the two: pieces() doles out the input, echo()
 * walks it recursively by peek() and repeats it into a Writer, and the collected output is
 * compared with a canonical form. Reader calls follow the shape of the document, so a container is
 * begun before its keys or elements are asked for. A false from nextKey() or nextElement() may
 * mean the end or a failure, and failed() or finish() tells which.
 */
#include "platform/JsonStream.h"

#include <gtest/gtest.h>

#include <string>

namespace vantile::JsonStream {
namespace {

// Runs `write` against a sink that accepts everything. finish() comes before the return, so text
// the writer may still hold has reached `out` by then.
std::string written(const std::function<void(Writer&)>& write)
{
    std::string out;
    Writer writer([&out](std::string_view piece) {
        out.append(piece);
        return true;
    });
    write(writer);
    EXPECT_TRUE(writer.finish());
    return out;
}

// Feeds the text `step` bytes at a time, so every value is split at every byte.
Reader::Source pieces(const std::string& text, std::size_t step)
{
    // The lambda holds `text` by reference, so the string must outlive the Reader, while `pos` is
    // its own and moves on with every call. With 5 bytes left, a step of 3 and a larger buffer it
    // returns 3, then 2, then 0 for the end of input. A step of 0 would look like the end at once.
    return [&text, step, pos = std::size_t(0)](char* buffer, std::size_t size) mutable -> std::ptrdiff_t {
        const std::size_t n = std::min({step, size, text.size() - pos});
        std::copy_n(text.data() + pos, n, buffer);
        pos += n;
        return std::ptrdiff_t(n);
    };
}

// Reads any value back into a canonical compact form through the writer.
bool echo(Reader& r, Writer& w)
{
    switch (r.peek()) {
    case Reader::Kind::object: {
        r.beginObject();
        w.beginObject();
        std::string key;
        while (r.nextKey(key)) {
            w.key(key);
            if (!echo(r, w))
                return false;
        }
        w.endObject();
        // The loop also stops when nextKey() meets malformed input, such as a missing colon, so a
        // plain end has to be told from a failure here.
        return !r.failed();
    }
    case Reader::Kind::array:
        r.beginArray();
        w.beginArray();
        while (r.nextElement())
            if (!echo(r, w))
                return false;
        w.endArray();
        return !r.failed();
    case Reader::Kind::string: {
        std::string s;
        // The comma operator writes the value and yields true; the && keeps a failed read from
        // writing anything.
        return r.readString(s) && (w.string(s), true);
    }
    case Reader::Kind::number: {
        std::int64_t n;
        return r.readInteger(n) && (w.integer(n), true);
    }
    case Reader::Kind::boolean: {
        bool b;
        return r.readBool(b) && (w.boolean(b), true);
    }
    // Null is echoed as the string "null", which is why the table expects quotes around it.
    case Reader::Kind::null: return r.readNull() && (w.string("null"), true);
    default: return r.fail("expected a value");
    }
}

TEST(JsonStreamTest, WriterEscapesAndRepairs)
{
    // Some literals are cut after a hex escape because a following b or c would be read as one
    // more hex digit of it. The expected texts also show that / and 0x7f pass unescaped.
    struct Case {
        std::string text;
        std::string json;
    } cases[] = {
        {"plain", R"("plain")"},
        {"q\"b\\s/", R"("q\"b\\s/")"},
        {"\x1b[31mred\x1b[0m\n\t\r\b\f\x01\x7f",
         R"("\u001b[31mred\u001b[0m\n\t\r\b\f\u0001)"
         "\x7f\""},
        {"é日🙂", "\"é日🙂\""},
        // One U+FFFD per ill-formed subpart; a cut sequence at the end too.
        {"a\xff"
         "b\xe6\x97"
         "c\xf0\x9f",
         "\"a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"
         "c\xEF\xBF\xBD\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(written([&](Writer& w) { w.string(c.text); }), c.json) << c.json;

    // The calls name no commas or colons, so the writer has to place them from the nesting,
    // including before an empty container and before a key that follows a closed array.
    EXPECT_EQ(written([](Writer& w) {
                  w.beginObject();
                  w.key("a");
                  w.beginArray();
                  w.integer(-3);
                  w.boolean(true);
                  w.beginArray();
                  w.endArray();
                  w.beginObject();
                  w.endObject();
                  w.endArray();
                  w.key("b");
                  w.integer(INT64_MAX);
                  w.endObject();
              }),
              R"({"a":[-3,true,[],{}],"b":9223372036854775807})");
}

TEST(JsonStreamTest, WriterStopsAtARefusingSink)
{
    int calls = 0;
    // Refuses the first piece but would accept later ones, so a writer that tried again would show
    // up in `calls`. The loop offers over a megabyte of text, and finish() must still report the
    // early refusal.
    Writer writer([&calls](std::string_view) { return ++calls > 1 ? true : false; });
    writer.beginArray();
    for (int i = 0; i < 100000; ++i)
        writer.string("0123456789");
    writer.endArray();
    EXPECT_FALSE(writer.finish());
    EXPECT_EQ(calls, 1);
}

TEST(JsonStreamTest, ReaderTableWholeAndSplitAtEveryByte)
{
    struct Case {
        std::string input;
        std::string canonical; // empty: rejected
    } cases[] = {
        {R"( {"a" : [1, -2, true, false, null, "x"], "b": {}} )", R"({"a":[1,-2,true,false,"null","x"],"b":{}})"},
        {R"(["\u00e9\ud83d\ude42\n\"\\\/"])", "[\"é🙂\\n\\\"\\\\/\"]"},
        {"[\"é日\"]", "[\"é日\"]"},
        {"[]", "[]"},
        {R"([0])", "[0]"},
        {R"([-9223372036854775808])", "[-9223372036854775808]"},
        // Rejected: syntax, types, strings, numbers, trailing text.
        {R"([1,])", ""},
        {R"({"a" 1})", ""},
        {R"({"a":1,})", ""},
        {R"({"a":1])", ""},
        {R"([1 2])", ""},
        {R"([01])", ""},
        {R"([1.5])", ""},
        {R"([1e3])", ""},
        {R"([-])", ""},
        {R"([9223372036854775808])", ""},
        {R"(["\ud83d"])", ""},
        {R"(["\ude42"])", ""},
        {R"(["\x"])", ""},
        {R"(["\u12g4"])", ""},
        {"[\"a\nb\"]", ""},
        {"[\"\xff\"]", ""},
        {"[\"\xe6\x97\"]", ""},
        {"[\"\xed\xa0\x80\"]", ""},
        {R"(["open)", ""},
        {R"([tru])", ""},
        {R"([1] x)", ""},
        {"", ""},
        {"[", ""},
    };
    for (const Case& c : cases) {
        // The first step is longer than the input, so the source never cuts it short; it is 1 even
        // for the empty input. The small steps cut through escapes, surrogate pairs and multi-byte
        // characters, which must give the same result.
        for (std::size_t step : {c.input.size() + 1, std::size_t(1), std::size_t(2), std::size_t(3)}) {
            Reader reader(pieces(c.input, std::max<std::size_t>(step, 1)));
            std::string out;
            Writer writer([&out](std::string_view piece) {
                out.append(piece);
                return true;
            });
            // echo() stops after one value, so it is reader.finish() that has to reject the
            // trailing text in "[1] x".
            const bool ok = echo(reader, writer) && reader.finish();
            // Called before `out` is compared, for its output alone: an echo that gave up midway
            // leaves containers open, so the result is not checked.
            writer.finish();
            if (c.canonical.empty()) {
                EXPECT_FALSE(ok) << c.input << " step " << step;
                EXPECT_TRUE(reader.failed());
            } else {
                EXPECT_TRUE(ok) << c.input << " step " << step << ": " << reader.error();
                EXPECT_EQ(out, c.canonical) << c.input << " step " << step;
            }
        }
    }
}

TEST(JsonStreamTest, ReaderSkipsAnyValueAndSticksToItsFirstFailure)
{
    Reader reader(std::string_view(R"({"skip": {"x": [1, {"y": [[], "z"]}], "w": null}, "keep": 7})"));
    ASSERT_TRUE(reader.beginObject());
    std::string key;
    ASSERT_TRUE(reader.nextKey(key));
    EXPECT_EQ(key, "skip");
    // Must consume the whole nested object, or the next key read would be "x" or "w" instead of
    // "keep".
    EXPECT_TRUE(reader.skipValue());
    ASSERT_TRUE(reader.nextKey(key));
    EXPECT_EQ(key, "keep");
    std::int64_t value = 0;
    EXPECT_TRUE(reader.readInteger(value));
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(reader.nextKey(key));
    EXPECT_TRUE(reader.finish());

    // A wrong type fails, and so does everything after it.
    Reader typed(std::string_view(R"(["text", 1])"));
    ASSERT_TRUE(typed.beginArray());
    ASSERT_TRUE(typed.nextElement());
    EXPECT_FALSE(typed.readInteger(value));
    // A second element is there to be read, so this false comes from the earlier failure; the
    // error text below is still that of the first one.
    EXPECT_FALSE(typed.nextElement());
    EXPECT_NE(typed.error().find("expected a number"), std::string::npos);

    // Deep nesting, up to the bound, is skipped without recursion.
    const std::string deep = std::string(9000, '[') + std::string(9000, ']');
    // The braces matter: with parentheses this would declare a function taking a string_view named
    // `deep`.
    Reader nested{std::string_view(deep)};
    EXPECT_TRUE(nested.skipValue());
    EXPECT_TRUE(nested.finish());
}

TEST(JsonStreamTest, ReaderBoundsWhatItKeeps)
{
    // One array of four elements, each testing a limit: an overlong string, a short one, a number
    // of 101 digits and 20000 nested arrays.
    const std::string longText = "[\"" + std::string(100000, 'x') + "\u00e9\", \"short\", 1" + std::string(100, '0')
        + ", " + std::string(20000, '[') + std::string(20000, ']') + "]";
    Reader reader{std::string_view(longText)};
    ASSERT_TRUE(reader.beginArray());
    ASSERT_TRUE(reader.nextElement());
    std::string text;
    // The limit shortens what is kept, not what is consumed: the read succeeds and the next
    // element is still found behind the other characters.
    ASSERT_TRUE(reader.readString(text, 10));
    EXPECT_EQ(text, "xxxxxxxxxx");
    EXPECT_TRUE(reader.lastStringWasCut());
    ASSERT_TRUE(reader.nextElement());
    ASSERT_TRUE(reader.readString(text, 10));
    EXPECT_EQ(text, "short");
    EXPECT_FALSE(reader.lastStringWasCut());
    ASSERT_TRUE(reader.nextElement());
    std::int64_t number = 0;
    EXPECT_FALSE(reader.readInteger(number)) << "a hundred digits";

    Reader skipping{std::string_view(longText)};
    // The error is about depth, so the long number before the nested arrays was skipped without
    // complaint; it fails only when read as an integer.
    EXPECT_FALSE(skipping.skipValue()) << "nesting past the bound fails";
    EXPECT_NE(skipping.error().find("too deep"), std::string::npos);
}

TEST(JsonStreamTest, ReaderReportsASourceError)
{
    // A negative count means a failed read, as opposed to 0 for the end of input.
    Reader reader([](char*, std::size_t) -> std::ptrdiff_t { return -1; });
    EXPECT_FALSE(reader.beginObject());
    EXPECT_NE(reader.error().find("could not be read"), std::string::npos);
}

} // namespace
} // namespace vantile::JsonStream
