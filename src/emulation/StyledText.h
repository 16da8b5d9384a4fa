#pragma once

#include "emulation/Color.h"
#include "platform/Unicode.h"

#include <cstddef>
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
    bool strikethrough = false;

    bool operator==(const TextStyle&) const = default;
};

struct StyledRun {
    std::size_t offset = 0; // byte range in StyledText::text()
    std::size_t length = 0;
    TextStyle style;

    bool operator==(const StyledRun&) const = default;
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
    const std::vector<StyledRun>& runs() const { return m_runs; }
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

    // Building in two steps, for styling code that edits text before it knows
    // the run is complete: text is appended as pending (part of text() but of
    // no run yet), then committed as one run in a style.
    void appendPending(std::string_view text) { m_text.append(text); }
    void appendPending(char c) { m_text.push_back(c); }
    std::string_view pendingText() const { return std::string_view(m_text).substr(m_styledLength); }
    // Makes the pending text a run (nothing when there is none). Inline:
    // coloured lines commit a run at every sequence.
    void commitPending(const TextStyle& style)
    {
        const std::size_t length = m_text.size() - m_styledLength;
        if (length == 0)
            return;
        if (!m_runs.empty() && m_runs.back().style == style)
            m_runs.back().length += length;
        else
            m_runs.push_back(StyledRun{m_styledLength, length, style});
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

    bool operator==(const StyledText&) const = default;

private:
    std::string m_text;
    std::vector<StyledRun> m_runs;
    std::size_t m_styledLength = 0; // end of the last run
    FontDescription m_font;
};

using Unicode::lastGraphemeStart;

} // namespace vantile
