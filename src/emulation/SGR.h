#pragma once

#include "emulation/Color.h"
#include "emulation/SGRStyle.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// The SGR parameter grammar and colour decoding shared by the line styler and
// the alternate-screen buffer. Pure functions, callable from any thread.
namespace vantile::SGR {

// The parameters of one CSI ... m sequence: groups separated by ";", each a
// list of elements separated by ":". An element is absent when it has no
// digits. Short lists (the usual case) are held without heap allocation.
class ParameterList {
public:
    // A view of one group; valid while its list lives and is not changed.
    class Group {
    public:
        Group(const std::int32_t* elements, std::size_t size)
            : m_elements(elements)
            , m_size(size)
        {
        }
        std::size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }
        // Element i (i < size()), or none when it is absent.
        std::optional<int> operator[](std::size_t i) const
        {
            const std::int32_t v = m_elements[i];
            return v < 0 ? std::nullopt : std::optional<int>(v);
        }
        // The first element; none when absent or the group is empty.
        std::optional<int> first() const { return m_size ? (*this)[0] : std::nullopt; }

    private:
        const std::int32_t* m_elements;
        std::size_t m_size;
    };

    ParameterList() = default;
    static ParameterList fromGroups(const std::vector<std::vector<std::optional<int>>>& groups);

    std::size_t size() const { return m_groupEnds.size(); }
    bool empty() const { return m_groupEnds.empty(); }
    Group operator[](std::size_t index) const
    {
        const std::size_t begin = index == 0 ? 0 : m_groupEnds[index - 1];
        return Group(m_elements.data() + begin, m_groupEnds[index] - begin);
    }

    void clear();
    // Building: elements go into the open group, endGroup closes it.
    void appendElement(std::optional<int> value);
    void endGroup();

    bool operator==(const ParameterList& other) const;

private:
    friend bool parseParameters(std::string_view text, ParameterList& out);

    // Inline storage that moves to the heap when a list outgrows it.
    template <typename T, std::size_t N> class InlineVector {
    public:
        InlineVector() = default;
        // Copies only what is in use: the inline storage is left
        // uninitialised, since a list is made for every styled line.
        InlineVector(const InlineVector& other) { *this = other; }
        InlineVector& operator=(const InlineVector& other)
        {
            if (this == &other)
                return *this;
            m_heap = other.m_heap;
            m_size = other.m_size;
            if (m_size <= N)
                std::copy(other.m_inline, other.m_inline + m_size, m_inline);
            return *this;
        }

        // Inlined into the parameter decoder, the one hot caller.
        [[gnu::always_inline]] void push_back(T value)
        {
            if (m_size < N) [[likely]]
                m_inline[m_size++] = value;
            else
                pushToHeap(value);
        }
        void clear()
        {
            if (m_size > N)
                m_heap.clear();
            m_size = 0;
        }
        std::size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }
        const T* data() const { return m_heap.empty() ? m_inline : m_heap.data(); }
        T operator[](std::size_t i) const { return data()[i]; }

    private:
        // Past N the whole list lives on the heap.
        [[gnu::noinline]] void pushToHeap(T value)
        {
            if (m_size == N)
                m_heap.assign(m_inline, m_inline + N);
            m_heap.push_back(value);
            ++m_size;
        }

        T m_inline[N]; // the first m_size are set, when they fit
        std::vector<T> m_heap;
        std::size_t m_size = 0;
    };

    InlineVector<std::int32_t, 24> m_elements; // -1 marks an absent element
    InlineVector<std::size_t, 16> m_groupEnds;
};

// Element values saturate here.
inline constexpr int kMaxParameterValue = 1000000;

// The parameter text between "[" and the final byte; none when it holds any
// character but the digits, ";" and ":" (the caller then ignores the whole
// sequence). An empty text is one group with one absent element.
std::optional<ParameterList> parameters(std::string_view text);
// The same into a list the caller reuses; false (list unspecified) for none.
bool parseParameters(std::string_view text, ParameterList& out);

// The colour of a basic or bright foreground or background code (30-37,
// 40-47, 90-97, 100-107); none for every other code.
std::optional<Color> basicColor(int code);

// A colour of the 256-colour palette: 0-15 the ANSI colours of AnsiPalette, then
// the 6x6x6 cube and the grey ramp; white for an index outside 0-255.
Color color256(int index);

struct RGB {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const RGB&) const = default;
};

// The components of palette indices 16-255; none for the others.
std::optional<RGB> rgb256(int index);

// Decodes the extended colour (38, 48 or 58 followed by 5;n or 2;r;g;b, with
// semicolons or colons) whose introducer is the group at index, and moves the
// index onto the last group the colour used. An index outside the list gives
// none and is left alone.
std::optional<Color> extendedColor(const ParameterList& list, std::size_t& index);
// The same in terminal terms: `indexed` for 5;n, `rgb` for 2;r;g;b.
std::optional<SGRStyle::ColorSpec> extendedColorSpec(const ParameterList& list, std::size_t& index);

// The codes that take no sub-parameter and no following group; false for
// an extended colour (38, 48, 58), which needs the whole list.
inline bool applyPlainCode(SGRStyle& pen, int code)
{
    using ColorSpec = SGRStyle::ColorSpec;
    switch (code) {
    case 0: pen = SGRStyle(); break;
    case 1: pen.bold = true; break;
    case 2: pen.dim = true; break;
    case 3: pen.italic = true; break;
    case 4: pen.underline = true, pen.doubleUnderline = false; break;
    case 21: pen.underline = pen.doubleUnderline = true; break;
    case 5:
    case 6: pen.blink = true; break;
    case 7: pen.inverse = true; break;
    case 8: pen.hidden = true; break;
    case 9: pen.strikethrough = true; break;
    case 22: pen.bold = pen.dim = false; break;
    case 23: pen.italic = false; break;
    case 24: pen.underline = pen.doubleUnderline = false; break;
    case 25: pen.blink = false; break;
    case 27: pen.inverse = false; break;
    case 28: pen.hidden = false; break;
    case 29: pen.strikethrough = false; break;
    case 53: pen.overline = true; break;
    case 55: pen.overline = false; break;
    case 38:
    case 48:
    case 58: return false;
    case 39: pen.foreground = ColorSpec::none(); break;
    case 49: pen.background = ColorSpec::none(); break;
    default:
        if (code >= 30 && code <= 37)
            pen.foreground = ColorSpec::palette(code - 30);
        else if (code >= 90 && code <= 97)
            pen.foreground = ColorSpec::palette(code - 82);
        else if (code >= 40 && code <= 47)
            pen.background = ColorSpec::palette(code - 40);
        else if (code >= 100 && code <= 107)
            pen.background = ColorSpec::palette(code - 92);
        break;
    }
    return true;
}

// Applies parameter text made of plain codes only ("1;34", "0", ";"), in one
// walk of its bytes, and gives true; false with the pen untouched for text
// with ":", an extended colour (38, 48, 58) or any byte but digits and ";".
bool applySimpleParameters(SGRStyle& pen, std::string_view text);

// Applies the parameter text of one SGR sequence to a pen, read the way the
// line styler reads it; every reader of SGR goes through here. `scratch` is
// the caller's reusable list.
inline void applyToPen(SGRStyle& pen, std::string_view text, ParameterList& scratch)
{
    // The usual reset needs no parsing, and most of the rest is read in one
    // walk; only sub-parameters and extended colours build the list.
    if (text.empty() || text == "0")
        pen = SGRStyle();
    else if (!applySimpleParameters(pen, text) && parseParameters(text, scratch))
        pen.applyParameters(scratch);
}

// The colour a terminal colour stands for; `none` is `defaultColor`.
Color toColor(const SGRStyle::ColorSpec& spec, const Color& defaultColor);

} // namespace vantile::SGR
