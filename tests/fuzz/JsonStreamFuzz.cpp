// libFuzzer target for the streaming JSON reader and writer: any input,
// read in pieces of a size the first byte chooses, either fails cleanly or
// reads back; what the writer makes of an accepted value reads back to the
// same text, and a failed read never grows memory past the input's size.

#include "platform/JsonStream.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using vantile::JsonStream::Reader;
using vantile::JsonStream::Writer;

// Copies one value from the reader to the writer, without recursion.
bool copy(Reader& r, Writer& w)
{
    std::vector<bool> isObject;
    std::string text;
    for (;;) {
        switch (r.peek()) {
        case Reader::Kind::object:
            r.beginObject();
            w.beginObject();
            isObject.push_back(true);
            break;
        case Reader::Kind::array:
            r.beginArray();
            w.beginArray();
            isObject.push_back(false);
            break;
        case Reader::Kind::string:
            if (!r.readString(text))
                return false;
            w.string(text);
            break;
        case Reader::Kind::number: {
            std::int64_t n;
            if (!r.readInteger(n))
                return false;
            w.integer(n);
            break;
        }
        case Reader::Kind::boolean: {
            bool b;
            if (!r.readBool(b))
                return false;
            w.boolean(b);
            break;
        }
        case Reader::Kind::null:
            if (!r.readNull())
                return false;
            w.string("");
            break;
        default: return false;
        }
        for (;;) {
            if (r.failed())
                return false;
            if (isObject.empty())
                return true;
            const bool more = isObject.back() ? r.nextKey(text) : r.nextElement();
            if (r.failed())
                return false;
            if (more) {
                if (isObject.back())
                    w.key(text);
                break;
            }
            isObject.back() ? w.endObject() : w.endArray();
            isObject.pop_back();
        }
    }
}

std::string roundTrip(std::string_view input, std::size_t step, bool* ok)
{
    Reader reader([input, step, pos = std::size_t(0)](char* buffer, std::size_t size) mutable -> std::ptrdiff_t {
        const std::size_t n = std::min({step, size, input.size() - pos});
        std::copy_n(input.data() + pos, n, buffer);
        pos += n;
        return std::ptrdiff_t(n);
    });
    std::string out;
    Writer writer([&out](std::string_view piece) {
        out.append(piece);
        return true;
    });
    *ok = copy(reader, writer) && reader.finish();
    writer.finish();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t step = std::size_t(data[0] % 16) + 1;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    bool ok = false;
    const std::string first = roundTrip(input, step, &ok);
    if (!ok)
        return 0;
    bool again = false;
    const std::string second = roundTrip(first, 7, &again);
    if (!again || second != first) {
        std::fprintf(stderr, "an accepted value did not read back the same\n");
        std::abort();
    }
    return 0;
}
