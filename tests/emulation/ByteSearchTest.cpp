#include "emulation/ByteSearch.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace vantile::ByteSearch {
namespace {

LineBytes referenceLineBytes(std::string_view text)
{
    LineBytes found;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        found.nonAscii = found.nonAscii || b >= 0x80;
        found.cr = found.cr || b == '\r';
        found.tab = found.tab || b == '\t';
        found.escape = found.escape || b == 0x1B;
        found.otherControls = found.otherControls || ((b < 0x20 || b == 0x7F) && b != '\r' && b != '\t' && b != 0x1B);
    }
    return found;
}

bool same(const LineBytes& a, const LineBytes& b)
{
    return a.otherControls == b.otherControls && a.nonAscii == b.nonAscii && a.cr == b.cr && a.tab == b.tab
        && a.escape == b.escape;
}

// onlyPlainSGRs as a sequence by sequence reading: every ESC followed by
// "[", plain parameter bytes and "m", and whether the last is a reset.
std::pair<bool, bool> referenceOnlyPlainSGRs(std::string_view text)
{
    bool lastIsReset = false;
    for (std::size_t at = text.find('\x1b'); at != std::string_view::npos; at = text.find('\x1b', at + 1)) {
        if (at + 1 >= text.size() || text[at + 1] != '[')
            return {false, false};
        std::size_t end = at + 2;
        while (end < text.size() && text[end] >= 0x30 && text[end] <= 0x3B)
            ++end;
        if (end >= text.size() || text[end] != 'm')
            return {false, false};
        const std::string_view parameters = text.substr(at + 2, end - at - 2);
        lastIsReset = parameters.empty() || parameters == "0";
    }
    return {true, lastIsReset};
}

// Colour sequences, broken ones and pieces of them at every place of
// texts long enough to cross the 64-byte blocks, and the sequences whole
// or cut at every byte at the end: the same answers as the reading.
TEST(OnlyPlainSGRs, TellsColourTextAsASequenceBySequenceReadingDoes)
{
    const std::string pieces[] = {
        "\x1b[m", "\x1b[0m",   "\x1b[01;34m", "\x1b[38;5;208m", "\x1b[38:2::1:2:3m", "\x1b[00m",     "\x1b[1m",
        "\x1b[K", "\x1b[?25m", "\x1b",        "\x1b\x1b[m",     "\x1b[[m",           "\x1b]0;t\x07", "\x1b(B",
        "m",      "[",         "0;1",         "\x80",
    };
    for (std::size_t length = 0; length <= 140; ++length) {
        for (std::size_t at = 0; at <= length; ++at) {
            for (const std::string& piece : pieces) {
                for (const std::string_view tail :
                     {std::string_view(), std::string_view("\x1b[0m"), std::string_view("\x1b[33m")}) {
                    std::string text(length, 'a');
                    for (std::size_t i = 0; i < length; i += 7)
                        text[i] = static_cast<char>('0' + i % 10); // digits outside sequences
                    text.insert(at, piece);
                    text.append(tail);
                    bool lastIsReset = true;
                    const bool plain = onlyPlainSGRs(text, lastIsReset);
                    const auto [expectedPlain, expectedReset] = referenceOnlyPlainSGRs(text);
                    ASSERT_EQ(plain, expectedPlain) << "length " << length << " at " << at << ": " << text;
                    if (plain) {
                        ASSERT_EQ(lastIsReset, expectedReset) << "length " << length << " at " << at << ": " << text;
                    }
                }
            }
        }
    }
    // A coloured line of several blocks, cut at every byte: a cut inside a
    // sequence leaves it unfinished.
    std::string line;
    for (int i = 0; line.size() < 200; ++i)
        line += "\x1b[01;3" + std::to_string(i % 8) + "mword" + std::to_string(i) + "\x1b[0m  ";
    for (std::size_t cut = 0; cut <= line.size(); ++cut) {
        const std::string_view text = std::string_view(line).substr(0, cut);
        bool lastIsReset = false;
        const bool plain = onlyPlainSGRs(text, lastIsReset);
        const auto [expectedPlain, expectedReset] = referenceOnlyPlainSGRs(text);
        ASSERT_EQ(plain, expectedPlain) << "cut at " << cut;
        if (plain) {
            ASSERT_EQ(lastIsReset, expectedReset) << "cut at " << cut;
        }
    }
}

// Each kind of byte at every place of lines short and long enough to take
// whole blocks and an overlapping last one, and two of them together.
TEST(LineBytes, FindsEveryKindOfByteWherever)
{
    const std::string kinds = std::string("\r\t\x1b\x01\x7f\x80\xff\x1f ~", 10);
    for (std::size_t length = 0; length <= 40; ++length) {
        const std::string plain(length, 'a');
        EXPECT_TRUE(same(lineBytes(plain), LineBytes{})) << length;
        for (std::size_t at = 0; at < length; ++at) {
            for (char kind : kinds) {
                std::string line = plain;
                line[at] = kind;
                EXPECT_TRUE(same(lineBytes(line), referenceLineBytes(line)))
                    << "length " << length << " at " << at << " byte " << int(static_cast<unsigned char>(kind));
                line[length - 1 - at] = '\t';
                EXPECT_TRUE(same(lineBytes(line), referenceLineBytes(line))) << "length " << length << " at " << at;
            }
        }
    }
}

// The byte sought at every place of texts up to 40 bytes long, alone, with a
// second one further on and with a byte that differs only in its high bit,
// searched from every start: the first at or after the start, or none.
TEST(FindNear, FindsTheFirstFromAnyStart)
{
    for (std::size_t length = 0; length <= 40; ++length) {
        for (std::size_t at = 0; at <= length; ++at) {
            for (std::size_t second = at; second <= length; ++second) {
                std::string text(length, 'x');
                if (at < length)
                    text[at] = 0x1B;
                if (second < length)
                    text[second] = second == at ? 0x1B : static_cast<char>(second % 2 ? 0x1B : 0x9B);
                for (std::size_t from = 0; from <= length; ++from) {
                    const std::size_t expected = text.find('\x1B', from);
                    ASSERT_EQ(findNear(text, from, 0x1B), expected == std::string::npos ? npos : expected)
                        << "length " << length << ", at " << at << ", second " << second << ", from " << from;
                }
            }
        }
    }
}

// SO, SI and ESC ( or ESC ) at every place of texts up to 40 bytes long,
// beside ESCs that designate nothing, and a lone ESC at the end (its
// designation may be in the next read): the first found from every start.
TEST(FindCharsetShift, FindsTheFirstShiftFromAnyStart)
{
    const std::string shifts[] = {"\x0E", "\x0F", "\x1B(", "\x1B)"};
    const auto reference = [](std::string_view text, std::size_t from) {
        for (std::size_t i = from; i < text.size(); ++i) {
            if (text[i] == '\x0E' || text[i] == '\x0F')
                return i;
            if (text[i] == '\x1B' && (i + 1 == text.size() || text[i + 1] == '(' || text[i + 1] == ')'))
                return i;
        }
        return npos;
    };
    for (std::size_t length = 0; length <= 40; ++length) {
        std::string noise;
        for (std::size_t i = 0; i < length; ++i)
            noise += i % 5 == 2 ? '\x1B' : i % 5 == 3 ? '[' : static_cast<char>('(' + i % 3);
        for (std::size_t at = 0; at <= length; ++at) {
            for (const std::string& shift : shifts) {
                std::string text = noise.substr(0, at) + shift + noise.substr(at);
                for (std::size_t from = 0; from <= text.size(); ++from)
                    ASSERT_EQ(findCharsetShift(text, from), reference(text, from))
                        << "length " << length << ", at " << at << ", from " << from;
                text.push_back('\x1B');
                ASSERT_EQ(findCharsetShift(text, at + shift.size()), reference(text, at + shift.size()));
            }
        }
    }
}

} // namespace
} // namespace vantile::ByteSearch
