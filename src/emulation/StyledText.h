#pragma once

#include "emulation/Color.h"
#include "platform/Unicode.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantile {

// A font as the styled text names it; the views resolve it to a real font on
// the GUI thread. "SF Mono" stands for the system's monospaced design.
struct FontDescription {
    std::string family;
    double size = 12;
    bool italic = false;

    bool isSystemMonospaced() const { return family == kSystemMonospacedName; }
    bool operator==(const FontDescription&) const = default;

    static constexpr std::string_view kSystemMonospacedName = "SF Mono";
};

// The attributes of one run. Dim text is its foreground at a lower opacity;
// bold is expressed as strong emphasis, never as a bold font.
struct TextStyle {
    Color foreground = Color::white();
    std::optional<Color> background{};
    bool strong = false;
    bool italic = false; // the italic variant of the line font
    bool underline = false;
    bool doubleUnderline = false; // with underline: two lines
    bool overline = false;
    bool strikethrough = false;
    // Concealed text takes its cells and copies, but is not drawn.
    bool concealed = false;

    bool operator==(const TextStyle&) const = default;
};

struct StyledRun {
    std::size_t offset = 0; // byte range in StyledText::text()
    std::size_t length = 0;
    TextStyle style;

    bool operator==(const StyledRun&) const = default;
};

// Run styles are kept once for the whole program, each under a number, so a
// run is a small value that copies as bytes. The table is bounded: once it
// is full, a new style is kept by the text that uses it.
namespace StylePool {
inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;
// The style's number, the same for equal styles; kNone when the table is full
// and does not hold it. Any thread.
std::uint32_t find(const TextStyle& style);
// The style under a number `find` gave.
const TextStyle& get(std::uint32_t id);
} // namespace StylePool

class StyledText;

// The runs of a styled text, read as StyledRun values.
class StyledRuns {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = StyledRun;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = StyledRun;

        iterator() = default;
        StyledRun operator*() const;
        iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        iterator operator++(int)
        {
            iterator before = *this;
            ++m_index;
            return before;
        }
        bool operator==(const iterator& other) const { return m_index == other.m_index; }

    private:
        friend class StyledRuns;
        iterator(const StyledText* text, std::size_t index)
            : m_text(text)
            , m_index(index)
        {
        }
        const StyledText* m_text = nullptr;
        std::size_t m_index = 0;
    };

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    StyledRun operator[](std::size_t index) const;
    StyledRun front() const { return (*this)[0]; }
    StyledRun back() const { return (*this)[size() - 1]; }
    iterator begin() const { return iterator(m_text, 0); }
    iterator end() const { return iterator(m_text, size()); }

private:
    friend class StyledText;
    explicit StyledRuns(const StyledText* text)
        : m_text(text)
    {
    }
    const StyledText* m_text;
};

// A line of UTF-8 text cut into runs that each carry one style, all in one
// line font. Runs are contiguous, never empty, and adjacent runs always
// differ in style (appending merges equal neighbours). No toolkit types, so it
// can be built on any thread.
class StyledText {
public:
    StyledText() = default;
    explicit StyledText(FontDescription font)
        : m_font(std::move(font))
    {
    }

    const std::string& text() const { return m_text; }
    StyledRuns runs() const { return StyledRuns(this); }
    std::string_view runText(const StyledRun& run) const
    {
        return std::string_view(m_text).substr(run.offset, run.length);
    }
    bool empty() const { return m_text.empty(); }

    // The line font (never italic); a run's own font adds its italic flag.
    const FontDescription& font() const { return m_font; }
    FontDescription fontOf(const StyledRun& run) const;
    void setFont(std::string_view family, double size);

    // Appends text in a style, extending the last run when the style is equal.
    // Pending text, if any, joins the run.
    void append(std::string_view text, const TextStyle& style);

    // Appends bytes [begin, end) of `other` (cut on character boundaries)
    // with their runs' styles, kept under the numbers they have: a slice
    // costs no style lookup. Text of `other` past its runs takes the
    // default style.
    void appendSlice(const StyledText& other, std::size_t begin, std::size_t end);

    // Building in two steps, for styling code that edits text before it knows
    // the run is complete: text is appended as pending (part of text() but of
    // no run yet), then committed as one run in a style.
    void appendPending(std::string_view text) { m_text.append(text); }
    void appendPending(char c) { m_text.push_back(c); }
    std::string_view pendingText() const { return std::string_view(m_text).substr(m_styledLength); }
    // Makes the pending text a run (nothing when there is none).
    void commitPending(const TextStyle& style) { commitPending(StylePool::find(style), style); }
    // The same with the style's number from StylePool::find, for styling
    // code that keeps numbers at hand. Inline: coloured lines commit a run at
    // every sequence.
    void commitPending(std::uint32_t styleID, const TextStyle& style)
    {
        if (m_text.size() == m_styledLength)
            return;
        if (styleID == StylePool::kNone)
            styleID = ownStyle(style);
        if (m_firstStyle == kNoRun)
            m_firstStyle = styleID;
        else if (lastStyle() != styleID)
            m_rest.push_back(PackedRun{m_styledLength, styleID});
        m_styledLength = m_text.size();
    }
    // Removes the last character of the pending text taken on its own.
    void removeLastPendingCharacter();

    // Removes the last character (extended grapheme cluster) of the whole
    // text with its attributes; nothing for an empty text.
    void removeLastCharacter();

    void reserve(std::size_t textBytes) { m_text.reserve(textBytes); }

    // Empties text and runs; keeps the font and the buffers' capacity.
    void clear();

    // Equal text, font and runs, styles compared by value.
    bool operator==(const StyledText& other) const;

private:
    friend class StyledRuns;

    // A run after the first: where it starts and its style's number. A run
    // ends where the next starts, the last where the styled text ends.
    struct PackedRun {
        std::size_t offset;
        std::uint32_t style;
    };
    // The first run starts at 0 and is kept inline: most lines have one run
    // and so need no allocation for their runs.
    static constexpr std::uint32_t kNoRun = 0xFFFFFFFFu;
    // Numbers with this bit name a style this text keeps itself (the
    // program-wide table was full).
    static constexpr std::uint32_t kOwnStyle = 0x80000000u;

    std::uint32_t lastStyle() const { return m_rest.empty() ? m_firstStyle : m_rest.back().style; }
    std::uint32_t ownStyle(const TextStyle& style);
    const TextStyle& styleOf(std::uint32_t id) const
    {
        return (id & kOwnStyle) != 0 ? ownStyles()[id & ~kOwnStyle] : StylePool::get(id);
    }
    std::size_t runCount() const { return (m_firstStyle == kNoRun ? 0 : 1) + m_rest.size(); }
    StyledRun runAt(std::size_t index) const;

    // Deep copies; empty (no allocation) unless the table was full.
    class OwnStyles {
    public:
        OwnStyles() = default;
        OwnStyles(const OwnStyles& other)
            : m_styles(other.m_styles ? std::make_unique<std::vector<TextStyle>>(*other.m_styles) : nullptr)
        {
        }
        OwnStyles(OwnStyles&&) noexcept = default;
        OwnStyles& operator=(const OwnStyles& other)
        {
            if (this != &other)
                m_styles = other.m_styles ? std::make_unique<std::vector<TextStyle>>(*other.m_styles) : nullptr;
            return *this;
        }
        OwnStyles& operator=(OwnStyles&&) noexcept = default;
        std::vector<TextStyle>* get() const { return m_styles.get(); }
        std::vector<TextStyle>& make()
        {
            if (!m_styles)
                m_styles = std::make_unique<std::vector<TextStyle>>();
            return *m_styles;
        }
        void reset() { m_styles.reset(); }

    private:
        std::unique_ptr<std::vector<TextStyle>> m_styles;
    };
    const std::vector<TextStyle>& ownStyles() const { return *m_ownStyles.get(); }

    std::string m_text;
    std::uint32_t m_firstStyle = kNoRun;
    std::vector<PackedRun> m_rest;
    std::size_t m_styledLength = 0; // end of the last run
    FontDescription m_font;
    OwnStyles m_ownStyles;
};

inline std::size_t StyledRuns::size() const
{
    return m_text->runCount();
}

inline StyledRun StyledRuns::operator[](std::size_t index) const
{
    return m_text->runAt(index);
}

inline StyledRun StyledRuns::iterator::operator*() const
{
    return m_text->runAt(m_index);
}

using Unicode::lastGraphemeStart;

} // namespace vantile
