#pragma once

// Invariants of the line styling functions, shared by the fuzz target and by
// the unit test that replays the fuzz corpus. Each check returns an empty
// text when all is well, else what went wrong.

#include "emulation/ANSIParser.h"
#include "emulation/SGR.h"
#include "emulation/SGRStyle.h"
#include "platform/Unicode.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantile::fuzz {

// Bytes to valid UTF-8 as the session's decoder hands them on: one U+FFFD
// for each maximal ill-formed subpart, by the rule the decoder itself uses.
inline std::string decodeLeniently(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const int length = Unicode::scanUtf8(data + i, bytes.size() - i);
        if (length > 0)
            out.append(bytes.substr(i, static_cast<std::size_t>(length)));
        else
            out += "\xEF\xBF\xBD";
        i += static_cast<std::size_t>(length > 0 ? length : -length);
    }
    return out;
}

inline bool isValidUtf8(std::string_view text)
{
    return decodeLeniently(text) == text;
}

// Runs cover the whole text in order, none is empty, neighbours differ, and
// no control that the styler consumes is left in the text.
inline std::string styledTextViolation(const StyledText& styled)
{
    std::size_t offset = 0;
    const auto& runs = styled.runs();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].offset != offset)
            return "run " + std::to_string(i) + " is not contiguous";
        if (runs[i].length == 0)
            return "run " + std::to_string(i) + " is empty";
        if (i > 0 && runs[i].style == runs[i - 1].style)
            return "runs " + std::to_string(i - 1) + " and " + std::to_string(i) + " were not merged";
        offset += runs[i].length;
    }
    if (offset != styled.text().size())
        return "runs do not cover the text";
    for (char c : styled.text()) {
        if (c == 0x1B || c == '\r' || c == 0x08 || c == 0x7F || c == 0x07 || c == 0x0E || c == 0x0F)
            return "a consumed control is left in the text";
    }
    return {};
}

// The start of the last cluster by ICU's forward iteration over the whole
// text: slow, plain, and independent of the fast paths it checks.
inline std::size_t referenceLastGraphemeStart(std::string_view text)
{
    struct Breaker {
        UBreakIterator* iterator = nullptr;
        Breaker()
        {
            UErrorCode status = U_ZERO_ERROR;
            iterator = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        }
        ~Breaker() { ubrk_close(iterator); }
    };
    thread_local Breaker breaker;
    UErrorCode status = U_ZERO_ERROR;
    UText utext = UTEXT_INITIALIZER;
    utext_openUTF8(&utext, text.data(), static_cast<int64_t>(text.size()), &status);
    ubrk_setUText(breaker.iterator, &utext, &status);
    std::size_t last = 0;
    for (int32_t b = ubrk_first(breaker.iterator); U_SUCCESS(status) && b != UBRK_DONE;
         b = ubrk_next(breaker.iterator)) {
        if (static_cast<std::size_t>(b) < text.size())
            last = static_cast<std::size_t>(b);
    }
    utext_close(&utext);
    return last;
}

// lastGraphemeStart agrees with ICU on prefixes of a valid text that end
// between scalars (the first 32 and the last 4 of them, to keep it cheap).
inline std::string graphemeViolation(std::string_view text)
{
    std::vector<std::size_t> ends;
    for (std::size_t i = 1; i <= text.size(); ++i) {
        if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ends.push_back(i);
    }
    for (std::size_t k = 0; k < ends.size(); ++k) {
        if (k >= 32 && k + 4 < ends.size())
            continue;
        const std::string_view prefix = text.substr(0, ends[k]);
        if (lastGraphemeStart(prefix) != referenceLastGraphemeStart(prefix))
            return "lastGraphemeStart differs from ICU on a prefix of " + std::to_string(prefix.size()) + " bytes";
    }
    return {};
}

inline std::string parseViolation(std::string_view text, bool renderBackgrounds)
{
    const Color defaultColor = Color::rgb8(250, 250, 250);
    const Color defaultBackground = Color::rgb8(20, 21, 23);
    const StyledText styled = ANSIParser::parse(text, defaultColor, defaultBackground, "SF Mono", 12,
                                                renderBackgrounds);
    if (auto violation = styledTextViolation(styled); !violation.empty())
        return violation;
    if (styled.text().size() > text.size())
        return "styled text is longer than the line";
    if (isValidUtf8(text) && !isValidUtf8(styled.text()))
        return "styled text is not valid UTF-8";
    for (const auto& run : styled.runs()) {
        if (!renderBackgrounds && run.style.background)
            return "a background without renderBackgrounds";
    }
    // A reused output gives exactly what a fresh one gives.
    thread_local StyledText reused;
    ANSIParser::parseInto(reused, text, defaultColor, defaultBackground, "SF Mono", 12, renderBackgrounds);
    if (!(reused == styled))
        return "parseInto differs from parse";
    return {};
}

inline std::string parametersViolation(std::string_view text)
{
    const auto list = SGR::parameters(text);
    std::size_t semicolons = 0;
    std::size_t colons = 0;
    bool grammatical = true;
    for (char c : text) {
        semicolons += c == ';';
        colons += c == ':';
        grammatical = grammatical && ((c >= '0' && c <= '9') || c == ';' || c == ':');
    }
    if (list.has_value() != grammatical)
        return "parameters accepted or refused the wrong text";
    if (!list)
        return {};
    if (list->size() != semicolons + 1)
        return "wrong number of groups";
    std::size_t elements = 0;
    for (std::size_t g = 0; g < list->size(); ++g) {
        const auto group = (*list)[g];
        if (group.empty())
            return "an empty group";
        elements += group.size();
        for (std::size_t e = 0; e < group.size(); ++e) {
            if (group[e] && (*group[e] < 0 || *group[e] > SGR::kMaxParameterValue))
                return "an element out of range";
        }
        std::size_t index = g;
        const auto colour = SGR::extendedColor(*list, index);
        if (index < g || index >= list->size())
            return "extendedColor moved the index out of the list";
        if (colour && (colour->alpha != 1 || colour->red < 0 || colour->red > 1))
            return "extendedColor gave a colour that is not opaque sRGB";
    }
    if (elements != semicolons + colons + 1)
        return "wrong number of elements";
    return {};
}

inline std::string styleViolation(std::string_view text)
{
    SGRStyle style;
    style.apply(text);
    SGRStyle rebuilt;
    rebuilt.apply(style.parameters());
    if (!(rebuilt == style))
        return "parameters do not rebuild the style";
    const std::string serialization = style.serialization();
    if (style.isDefault() != serialization.empty())
        return "serialization of the default style is not empty, or the reverse";
    if (!serialization.empty() && serialization != "\x1b[" + style.parameters() + "m")
        return "serialization is not ESC [ parameters m";

    // A carried pen absorbs the text the same way once written out and read back.
    SGRStyle carried{.foreground = SGRStyle::ColorSpec::indexed(200), .bold = true, .hidden = true};
    carried.apply(text);
    SGRStyle again;
    again.apply(carried.parameters());
    if (!(again == carried))
        return "parameters do not rebuild a carried style";
    return {};
}

// Everything at once on one decoded text; also each parameter text of the
// line's CSI sequences, so that the grammar sees realistic fragments.
inline std::string stylingViolation(std::string_view text)
{
    for (bool backgrounds : {true, false}) {
        if (auto v = parseViolation(text, backgrounds); !v.empty())
            return v;
    }
    if (auto v = parametersViolation(text); !v.empty())
        return v;
    if (isValidUtf8(text)) {
        if (auto v = graphemeViolation(text); !v.empty())
            return v;
    }
    if (auto v = styleViolation(text); !v.empty())
        return v;
    for (std::size_t i = text.find("\x1b["); i != std::string_view::npos; i = text.find("\x1b[", i + 1)) {
        std::size_t end = i + 2;
        while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E))
            ++end;
        const std::string_view parameters = text.substr(i + 2, end - (i + 2));
        if (auto v = parametersViolation(parameters); !v.empty())
            return v;
        if (auto v = styleViolation(parameters); !v.empty())
            return v;
    }
    return {};
}

} // namespace vantile::fuzz
