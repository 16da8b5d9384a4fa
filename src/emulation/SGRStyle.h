#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vantile {

namespace SGR {
class ParameterList;
}

// One graphic rendition (the pen) in terminal terms rather than colours. The
// sessions carry one from line to line and prefix each committed line with
// its serialization; the inline region keeps one per cell. A plain value.
struct SGRStyle {
    // A colour as the terminal names it.
    class ColorSpec {
    public:
        enum class Kind : std::uint8_t { palette, indexed, rgb, none };

        constexpr ColorSpec() = default;
        // One of the 16 ANSI colours (0-15).
        static constexpr ColorSpec palette(int n) { return ColorSpec(Kind::palette, n, 0, 0); }
        // An index of the 256-colour palette (0-255).
        static constexpr ColorSpec indexed(int n) { return ColorSpec(Kind::indexed, n, 0, 0); }
        // A direct colour, each component 0-255.
        static constexpr ColorSpec rgb(int r, int g, int b) { return ColorSpec(Kind::rgb, r, g, b); }
        // The default colour of whoever renders.
        static constexpr ColorSpec none() { return ColorSpec(); }

        constexpr Kind kind() const { return m_kind; }
        // The palette or 256-colour index.
        constexpr int index() const { return m_a; }
        constexpr int red() const { return m_a; }
        constexpr int green() const { return m_b; }
        constexpr int blue() const { return m_c; }

        bool operator==(const ColorSpec&) const = default;

    private:
        constexpr ColorSpec(Kind kind, int a, int b, int c)
            : m_kind(kind)
            , m_a(static_cast<std::uint8_t>(a))
            , m_b(static_cast<std::uint8_t>(b))
            , m_c(static_cast<std::uint8_t>(c))
        {
        }

        Kind m_kind = Kind::none;
        std::uint8_t m_a = 0;
        std::uint8_t m_b = 0;
        std::uint8_t m_c = 0;
    };

    ColorSpec foreground{};
    ColorSpec background{};
    bool bold = false;
    bool dim = false;
    bool italic = false;
    bool underline = false;
    bool blink = false;
    bool inverse = false;
    bool hidden = false;
    bool strikethrough = false;
    // With underline: the double line of SGR 21 (or 4:2) instead of one.
    bool doubleUnderline = false;
    bool overline = false;

    // Absorbs the parameter text of one SGR sequence (between "[" and "m"),
    // read by SGR::applyToPen as every model reads it. Text with any byte but
    // digits, ";" and ":" is no SGR a framer hands on, and changes nothing.
    void apply(std::string_view text);
    // Absorbs one SGR sequence exactly as the line styler reads it: whatever
    // shows a line in some pen leaves this pen, so that the pen carried into
    // the next line is the one the line was seen to end with. Codes that the
    // styler does not draw (blink) are kept all the same.
    void applyParameters(const SGR::ParameterList& list);

    // The style as an SGR parameter list without "ESC [" and "m"; empty for
    // the default style.
    std::string parameters() const;
    // The same, appended to a buffer the caller owns.
    void appendParameters(std::string& out) const;
    // ESC [ parameters m, or empty for the default style.
    std::string serialization() const;
    // The same, appended to a buffer the caller owns.
    void appendSerialization(std::string& out) const;

    bool isDefault() const;

    // Compared as bytes (it has no padding): the stylers compare pens at
    // every sequence.
    bool operator==(const SGRStyle& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }
};

static_assert(sizeof(SGRStyle) == 18, "SGRStyle must stay free of padding");

// Against a pen kept in memory: a default pen made on the spot is stored a
// byte at a time, and reading it back whole waits for those stores.
inline bool SGRStyle::isDefault() const
{
    static constexpr SGRStyle kDefault{};
    return *this == kDefault;
}

} // namespace vantile
