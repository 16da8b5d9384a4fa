/*
 * Turns the parameter text of an SGR sequence into groups of numbers, and those numbers into
 * colours. parseParameters fills a ParameterList in one walk; extendedColorSpec then reads a
 * colour out of the list and moves the caller's index over the groups it used, and toColor maps
 * the result to a drawable Color through color256. No state is kept between calls: the list and
 * the index, both passed by reference, carry all of it.
 */
#include "emulation/SGR.h"

#include "emulation/AnsiPalette.h"

#include <array>

namespace vantile::SGR {

namespace {

// The steps of one cube axis are uneven, 95 first and 40 after that, so they are looked up rather
// than multiplied out.
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};
// Must stay negative: Group reads a negative element as absent, and parsed values start at 0.
constexpr std::int32_t kAbsent = -1;

using ColorSpec = SGRStyle::ColorSpec;

// A direct colour from exactly three components, each 0-255.
std::optional<ColorSpec> trueColor(const std::array<int, 3>& values)
{
    for (int v : values) {
        if (v < 0 || v > 255)
            return std::nullopt;
    }
    return ColorSpec::rgb(values[0], values[1], values[2]);
}

int valueOrZero(std::optional<int> value)
{
    return value.value_or(0);
}

std::optional<ColorSpec> paletteColor(std::optional<int> index)
{
    // Only the upper bound needs a test, since a present list element is never negative.
    if (!index || *index > 255)
        return std::nullopt;
    return ColorSpec::indexed(*index);
}

} // namespace

ParameterList ParameterList::fromGroups(const std::vector<std::vector<std::optional<int>>>& groups)
{
    ParameterList list;
    for (const auto& group : groups) {
        for (const auto& element : group)
            list.appendElement(element);
        list.endGroup();
    }
    return list;
}

void ParameterList::clear()
{
    m_elements.clear();
    m_groupEnds.clear();
}

void ParameterList::appendElement(std::optional<int> value)
{
    // A negative input becomes 0, or it would be taken for the absent mark.
    m_elements.push_back(value ? static_cast<std::int32_t>(*value < 0 ? 0 : *value) : kAbsent);
}

void ParameterList::endGroup()
{
    // Stores where the group ends, not its length: groups {1} and {38, 5} give the ends 1 and 3.
    // Closing without a new element makes an empty group.
    m_groupEnds.push_back(m_elements.size());
}

bool ParameterList::operator==(const ParameterList& other) const
{
    if (size() != other.size() || m_elements.size() != other.m_elements.size())
        return false;
    // The ends matter as much as the elements: "1;2" and "1:2" hold the same numbers but end at 1,
    // 2 and at 2.
    for (std::size_t i = 0; i < m_groupEnds.size(); ++i) {
        if (m_groupEnds[i] != other.m_groupEnds[i])
            return false;
    }
    for (std::size_t i = 0; i < m_elements.size(); ++i) {
        if (m_elements[i] != other.m_elements[i])
            return false;
    }
    return true;
}

bool parseParameters(std::string_view text, ParameterList& out)
{
    out.clear();
    // The element being read; kAbsent until its first digit.
    std::int32_t value = kAbsent;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            // Clamping after every digit keeps this in range: the largest step is 1000000 * 10 +
            // 9, which fits 32 bits.
            value = value == kAbsent ? c - '0' : value * 10 + (c - '0');
            if (value > kMaxParameterValue)
                value = kMaxParameterValue;
        } else if (c == ':' || c == ';') {
            out.m_elements.push_back(value);
            if (c == ';')
                out.m_groupEnds.push_back(out.m_elements.size());
            value = kAbsent;
        } else {
            // Bytes of non-ASCII scalars land here too, as they should.
            return false;
        }
    }
    // The last element has no separator after it, so it is closed here. "1;" thus gives two
    // groups, the second with an absent element.
    out.m_elements.push_back(value);
    out.m_groupEnds.push_back(out.m_elements.size());
    return true;
}

std::optional<ParameterList> parameters(std::string_view text)
{
    ParameterList list;
    if (!parseParameters(text, list))
        return std::nullopt;
    return list;
}

std::optional<Color> basicColor(int code)
{
    if (code >= 30 && code <= 37)
        return color256(code - 30);
    if (code >= 40 && code <= 47)
        return color256(code - 40);
    // The bright codes continue at palette index 8: 90 - 82 = 8 and 97 - 82 = 15.
    if (code >= 90 && code <= 97)
        return color256(code - 82);
    if (code >= 100 && code <= 107)
        return color256(code - 92);
    return std::nullopt;
}

Color color256(int index)
{
    if (index >= 0 && index < 16)
        return AnsiPalette::colors[static_cast<std::size_t>(index)];
    if (const auto rgb = rgb256(index))
        return Color::rgb8(rgb->r, rgb->g, rgb->b);
    return Color::white();
}

std::optional<RGB> rgb256(int index)
{
    if (index >= 16 && index <= 231) {
        // Index 208 gives k = 192, so the steps are 5, 2 and 0 and the colour is 255, 135, 0.
        const int k = index - 16;
        return RGB{kCubeLevels[static_cast<std::size_t>(k / 36)], kCubeLevels[static_cast<std::size_t>((k / 6) % 6)],
                   kCubeLevels[static_cast<std::size_t>(k % 6)]};
    }
    if (index >= 232 && index <= 255) {
        // Runs from 8 at index 232 to 238 at index 255.
        const int grey = 8 + 10 * (index - 232);
        return RGB{grey, grey, grey};
    }
    return std::nullopt;
}

std::optional<SGRStyle::ColorSpec> extendedColorSpec(const ParameterList& list, std::size_t& index)
{
    const std::size_t n = list.size();
    if (index >= n)
        return std::nullopt;
    const auto group = list[index];

    if (group.size() < 2) {
        // Semicolon form: the selector and the values are the following groups.
        if (index + 1 >= n)
            return std::nullopt;
        const auto selector = list[index + 1].first();
        if (!selector) {
            index += 1;
            return std::nullopt;
        }
        if (*selector == 2) {
            if (index + 4 >= n) {
                // A cut colour swallows the rest of the list. Otherwise the caller's loop would
                // read the leftovers of "38;2;1" as the codes for dim and bold.
                index = n - 1;
                return std::nullopt;
            }
            const std::array<int, 3> values = {valueOrZero(list[index + 2].first()),
                                               valueOrZero(list[index + 3].first()),
                                               valueOrZero(list[index + 4].first())};
            index += 4;
            return trueColor(values);
        }
        if (*selector == 5) {
            if (index + 2 >= n) {
                index = n - 1;
                return std::nullopt;
            }
            index += 2;
            return paletteColor(list[index].first());
        }
        // An unknown selector is consumed alone; the groups after it are read as ordinary codes.
        index += 1;
        return std::nullopt;
    }

    // Colon form: everything is inside this group and the index stays.
    const auto kind = group[1];
    if (kind == 2) {
        // "38:2:10:20:30" has five elements and its red at 2; "38:2::10:20:30" has six and its red
        // at 3. An absent component counts as 0.
        if (group.size() < 5)
            return std::nullopt;
        // With six or more elements the third is the colour-space identifier.
        const std::size_t first = group.size() == 5 ? 2 : 3;
        return trueColor({valueOrZero(group[first]), valueOrZero(group[first + 1]), valueOrZero(group[first + 2])});
    }
    if (kind == 5 && group.size() >= 3)
        return paletteColor(group[2]);
    return std::nullopt;
}

Color toColor(const SGRStyle::ColorSpec& spec, const Color& defaultColor)
{
    switch (spec.kind()) {
    case ColorSpec::Kind::palette:
    case ColorSpec::Kind::indexed: return color256(spec.index());
    case ColorSpec::Kind::rgb: return Color::rgb8(spec.red(), spec.green(), spec.blue());
    case ColorSpec::Kind::none: break;
    }
    return defaultColor;
}

std::optional<Color> extendedColor(const ParameterList& list, std::size_t& index)
{
    const auto spec = extendedColorSpec(list, index);
    if (!spec)
        return std::nullopt;
    return toColor(*spec, Color::white());
}

} // namespace vantile::SGR
