/*
 * Drives a streaming UTF-8 decoder with reads cut at arbitrary points and checks the text each
 * read delivers, together with the unfinished bytes kept in partial for the next read.
 * Hand-written tables fix the expected result for single sequences; random streams and a sweep
 * over lead and second bytes take theirs from ICU, or from the input itself when it is valid. A
 * decoder carries state from read to read, so each case starts with a new one and feeds its reads
 * in order. Streams compared with a whole-text repair end in ASCII, because bytes still held at
 * the end would otherwise be absent from the output.
 */
#include "emulation/UTF8StreamDecoder.h"

#include "fuzz/StylingChecks.h"
#include "platform/Unicode.h"

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace vantile;

namespace {

// U+FFFD, the replacement character, in its three UTF-8 bytes.
const std::string kFFFD = "\xEF\xBF\xBD";

std::string repeated(const std::string& unit, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += unit;
    return out;
}

// Feeds the reads one after another; none for a read that delivered nothing.
std::vector<std::optional<std::string>> decodeReads(const std::vector<std::string>& reads, UTF8StreamDecoder& decoder)
{
    std::vector<std::optional<std::string>> delivered;
    // Starts non-empty so that a read which delivers nothing has to clear it: text left over from
    // before would make the check in the loop fail.
    std::string out = "stale";
    for (const std::string& read : reads) {
        const bool any = decoder.decode(read.data(), read.size(), out);
        // The entry for this read is pushed afterwards, so the size is the index of the read being
        // checked.
        EXPECT_EQ(any, !out.empty()) << "read " << delivered.size();
        delivered.push_back(any ? std::optional<std::string>(out) : std::nullopt);
    }
    return delivered;
}

// An independent repair: ICU substitutes per maximal subpart as well.
std::string icuRepaired(const std::string& bytes)
{
    UErrorCode error = U_ZERO_ERROR;
    // No UTF-8 byte yields more than one UTF-16 unit: four bytes make a surrogate pair, and a
    // broken byte at most one U+FFFD. The extra unit leaves room for ICU's terminator, also when
    // the input is empty.
    std::u16string utf16(bytes.size() + 1, u'\0');
    int32_t utf16Length = 0;
    u_strFromUTF8WithSub(utf16.data(), int32_t(utf16.size()), &utf16Length, bytes.data(), int32_t(bytes.size()), 0xFFFD,
                         nullptr, &error);
    EXPECT_TRUE(U_SUCCESS(error));
    // A UTF-16 unit takes at most three UTF-8 bytes, and a surrogate pair takes four for its two
    // units, so three per unit is enough.
    std::string utf8(std::size_t(utf16Length) * 3 + 1, '\0');
    int32_t utf8Length = 0;
    // ICU functions return at once when handed a failing status, so the second conversion starts
    // from a clean one.
    error = U_ZERO_ERROR;
    u_strToUTF8(utf8.data(), int32_t(utf8.size()), &utf8Length, utf16.data(), utf16Length, &error);
    EXPECT_TRUE(U_SUCCESS(error));
    // Drops the unused room and the terminator, which ICU leaves out of the length.
    utf8.resize(std::size_t(utf8Length));
    return utf8;
}

} // namespace

// The tail is the run of bytes at the end that a later read could still complete, judged by the
// length its lead byte announces and not by validity. That is why 0xC0 and 0xF5 count as leads,
// while 0xF8 and 0xFF announce no length and give 0.
TEST(UTF8StreamDecoderTest, IncompleteTailLength)
{
    const struct {
        std::string bytes;
        int tail;
    } rows[] = {
        {"", 0},
        {"a", 0},
        {"a\xC3", 1},
        {"\xC3\xA9", 0},
        {"\xE2\x82", 2},
        {"\xE2", 1},
        {"\xE2\x82\xAC", 0},
        {"\xF0\x9F\x98", 3},
        {"\xF0\x9F\x98\x80", 0},
        {"\x80\x80\x80", 0}, // no lead within reach
        {"a\x80\x80", 0}, // ASCII cannot lead
        {"\xC2\x80\x80", 0}, // lead already complete
        {"\xC0", 1}, // never valid, still held
        {"\xF5\x80", 2},
        {"\xF8", 0},
        {"\xFF", 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(UTF8StreamDecoder::incompleteTailLength(row.bytes), row.tail) << testing::PrintToString(row.bytes);
}

// Since holding goes by length alone, a sequence that is already broken can be kept for a read and
// repaired later. E0 80 is held as two bytes of three; when 80 arrives, all three are replaced,
// just as if they had come together.
TEST(UTF8StreamDecoderTest, ReadsDeliverWholeCharactersAndRepairBrokenOnes)
{
    using Out = std::optional<std::string>;
    const struct {
        const char* name;
        // Literals are split where a hex escape is followed by a letter such as c or d, which
        // would otherwise be read as more digits of the escape.
        std::vector<std::string> reads;
        // One entry per read, nullopt where every byte was held back. In the split standard
        // example, "a" comes out while F1 80 is held; the next read adds 80, and the E1 behind it
        // ends that subpart, giving one U+FFFD and a new tail of E1.
        std::vector<Out> delivered;
        // What partial must contain after the last read; the decoder does not turn it into U+FFFD
        // by itself.
        std::string heldAtEnd;
    } rows[] = {
        {"3-byte char split 1 + 2",
         {"ab\xE2",
          "\x82\xAC"
          "cd"},
         {"ab",
          "\xE2\x82\xAC"
          "cd"},
         ""},
        {"only a lead byte", {"\xE2"}, {std::nullopt}, "\xE2"},
        {"4-byte char byte by byte",
         {"\xF0", "\x9F", "\x98", "\x80"},
         {std::nullopt, std::nullopt, std::nullopt, "\xF0\x9F\x98\x80"},
         ""},
        {"complete 4-byte char at the end", {"x\xF0\x9F\x98\x80"}, {"x\xF0\x9F\x98\x80"}, ""},
        {"empty read keeps the tail", {"\xE2", ""}, {std::nullopt, std::nullopt}, "\xE2"},
        {"finished char then a new tail", {"\xE2", "\x82\xAC\xF0\x9F"}, {std::nullopt, "\xE2\x82\xAC"}, "\xF0\x9F"},
        {"0xFF alone", {"\xFF"}, {kFFFD}, ""},
        {"lone continuation", {"\x80"}, {kFFFD}, ""},
        {"continuation after a finished char", {"\xC3\xA9", "\xA9"}, {"\xC3\xA9", kFFFD}, ""},
        {"4-byte lead then a letter", {"\xF0", "A"}, {std::nullopt, kFFFD + "A"}, ""},
        {"truncated 3-byte char then a letter", {"\xE2\x82", "A"}, {std::nullopt, kFFFD + "A"}, ""},
        {"truncated 4-byte char is one subpart", {"\xF0\x9F\x98", "A"}, {std::nullopt, kFFFD + "A"}, ""},
        {"truncated char then a new lead", {"\xE2\x82", "\xE2\x82\xAC"}, {std::nullopt, kFFFD + "\xE2\x82\xAC"}, ""},
        {"surrogate", {"\xED\xA0\x80"}, {repeated(kFFFD, 3)}, ""},
        {"surrogate split", {"\xED", "\xA0\x80"}, {std::nullopt, repeated(kFFFD, 3)}, ""},
        {"overlong 2-byte", {"\xC0\xAF"}, {repeated(kFFFD, 2)}, ""},
        {"held 0xC0 repaired later", {"\xC0", "\xAF"}, {std::nullopt, repeated(kFFFD, 2)}, ""},
        {"overlong 3-byte held in two", {"\xE0\x80", "\x80"}, {std::nullopt, repeated(kFFFD, 3)}, ""},
        {"held 0xF5", {"\xF5", "\x80\x80\x80"}, {std::nullopt, repeated(kFFFD, 4)}, ""},
        {"above U+10FFFF", {"\xF4\x90\x80\x80"}, {repeated(kFFFD, 4)}, ""},
        {"largest scalar", {"\xF4\x8F\xBF", "\xBF"}, {std::nullopt, "\xF4\x8F\xBF\xBF"}, ""},
        {"0xF8 is not held", {"\xF8"}, {kFFFD}, ""},
        // The Unicode Standard's own example of maximal subparts.
        {"standard example",
         {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64"},
         {std::string("a") + repeated(kFFFD, 3) + "b" + kFFFD + "c" + repeated(kFFFD, 2) + "d"},
         ""},
        {"standard example split in the subparts",
         {"\x61\xF1\x80", "\x80\xE1", "\x80\xC2", "\x62\x80\x63\x80\xBF\x64"},
         {"a", kFFFD, kFFFD, kFFFD + "b" + kFFFD + "c" + repeated(kFFFD, 2) + "d"},
         ""},
    };
    for (const auto& row : rows) {
        // A new decoder for each row, since bytes held at the end of one row would run into the
        // next.
        UTF8StreamDecoder decoder;
        EXPECT_EQ(decodeReads(row.reads, decoder), row.delivered) << row.name;
        EXPECT_EQ(decoder.partial, row.heldAtEnd) << row.name;
    }
}

// Any split of a stream must decode like the stream in one piece, and valid
// text must come out unchanged.
class UTF8StreamDecoderSplitTest : public testing::Test {
protected:
    // The count is of pieces, not characters: the escape sequence alone adds four.
    static std::string randomText(std::mt19937& random, int characters, bool withInvalid)
    {
        // Includes the edges of the four-byte range, U+10000 and U+10FFFF, and two characters a
        // decoder might wrongly treat as special: a genuine U+FFFD and U+FEFF, which must pass
        // through even at the start.
        static const char* const valid[] = {"a",
                                            " ",
                                            "\n",
                                            "\x1B[1m",
                                            "\xC3\xA9",
                                            "\xD0\xAF",
                                            "\xE2\x82\xAC",
                                            "\xE4\xB8\xAD",
                                            "\xEF\xBF\xBD",
                                            "\xEF\xBB\xBF",
                                            "\xF0\x9F\x98\x80",
                                            "\xF0\x90\x80\x80",
                                            "\xF4\x8F\xBF\xBF"};
        // Neighbouring pieces can join: E2 82 followed by 80 is a valid character. The number of
        // replacements therefore can't be told from the pieces, and callers ask ICU for the
        // expected text.
        static const char* const invalid[] = {
            "\x80",         "\xBF",     "\xC0",     "\xC1", "\xC2",         "\xE2\x82", "\xE0\x80", "\xED\xA0\x80",
            "\xF0\x9F\x98", "\xF0\x80", "\xF4\x90", "\xF5", "\xF7\xBF\xBF", "\xF8",     "\xFE",     "\xFF"};
        std::string text;
        for (int i = 0; i < characters; ++i) {
            if (withInvalid && random() % 4 == 0)
                text += invalid[random() % std::size(invalid)];
            else
                text += valid[random() % std::size(valid)];
        }
        return text;
    }

    // The lengths must not add up to more than the stream; zero is allowed. Bytes still held after
    // the last read are missing from the result, so callers end the stream with a complete
    // character.
    static std::string decodeInReads(const std::string& stream, const std::vector<std::size_t>& readLengths)
    {
        UTF8StreamDecoder decoder;
        std::string all;
        std::string out;
        std::size_t at = 0;
        for (std::size_t length : readLengths) {
            if (decoder.decode(stream.data() + at, length, out))
                all += out;
            // The longest unfinished character is a four-byte one lacking its last byte.
            EXPECT_LE(decoder.partial.size(), 3u);
            at += length;
        }
        return all;
    }
};

TEST_F(UTF8StreamDecoderSplitTest, EveryTwoWaySplitDecodesLikeTheWhole)
{
    // A fixed seed gives the same streams on every run, so a failure can be repeated.
    std::mt19937 random(20240611);
    for (const bool withInvalid : {false, true}) {
        for (int sample = 0; sample < 40; ++sample) {
            // Without the "!", a sample ending in E2 82 would leave those bytes in partial, while
            // ICU would already have replaced them.
            const std::string stream = randomText(random, 24, withInvalid) + "!";
            const std::string expected = withInvalid ? icuRepaired(stream) : stream;
            // The uncut stream is checked first, so a failure in the loop below points to the cut
            // and not to the repair.
            ASSERT_EQ(decodeInReads(stream, {stream.size()}), expected) << testing::PrintToString(stream);
            // Both ends are included, which makes the first or the second read empty.
            for (std::size_t cut = 0; cut <= stream.size(); ++cut)
                ASSERT_EQ(decodeInReads(stream, {cut, stream.size() - cut}), expected)
                    << testing::PrintToString(stream) << " cut at " << cut;
        }
    }
}

TEST_F(UTF8StreamDecoderSplitTest, RandomReadSizesDecodeLikeTheWhole)
{
    std::mt19937 random(7);
    for (const bool withInvalid : {false, true}) {
        for (int sample = 0; sample < 40; ++sample) {
            const std::string stream = randomText(random, 400, withInvalid) + "!";
            const std::string expected = withInvalid ? icuRepaired(stream) : stream;
            for (const std::size_t largest : {2u, 5u, 64u}) {
                std::vector<std::size_t> lengths;
                for (std::size_t left = stream.size(); left > 0;) {
                    // Lengths run from 0 to largest, so empty reads occur in mid-character too.
                    // With largest at 2, every four-byte character is spread over at least two
                    // reads.
                    const std::size_t length = std::min<std::size_t>(left, random() % (largest + 1));
                    lengths.push_back(length);
                    left -= length;
                }
                ASSERT_EQ(decodeInReads(stream, lengths), expected) << testing::PrintToString(stream);
            }
        }
    }
}

// The output string is meant to be reused from read to read, so held bytes must be joined to the
// new ones inside its existing storage.
TEST(UTF8StreamDecoderTest, DoesNotReallocateAnOutputWithRoom)
{
    UTF8StreamDecoder decoder;
    std::string out;
    // Ample for each result. The longest is the third: 4 bytes for the completed character, 8 for
    // " broken ", 6 for two U+FFFD and 4 for " end", 22 in all.
    out.reserve(64);
    const char* const storage = out.data();
    for (const std::string read : {"plain \xE2", "\x82\xAC then \xF0\x9F", "\x98\x80 broken \xFF\xC0 end"}) {
        decoder.decode(read.data(), read.size(), out);
        EXPECT_EQ(out.data(), storage);
    }
}

// Every repair of broken UTF-8 follows one rule, the stream decoder's: one
// U+FFFD for each maximal ill-formed subpart. The scalar decoder, and the fuzz
// helper that stands in for the session's decoder, must give the same text.
TEST(UTF8StreamDecoderTest, OneRepairRuleEverywhere)
{
    const struct {
        std::string bytes;
        // None of the rows contains a genuine U+FFFD, so each one counted below is a repair. E4 41
        // AD gives two: the lead is cut off by the "A", which survives, and AD then stands alone.
        int replacements;
    } rows[] = {
        {"\xC3", 1}, // truncated two-byte
        {"\xE2\x82", 1}, // truncated three-byte
        {"\xF0\x9F\x98", 1}, // truncated four-byte
        {"\xE2\x82\xE2\x82\xAC", 1}, // a truncated one, then a whole one
        {"\xED\xA0\x80", 3}, // a surrogate
        {"\xC0\xAF", 2}, // overlong two-byte
        {"\xE0\x80\xAF", 3}, // overlong three-byte
        {"\xF0\x80\x80\xAF", 4}, // overlong four-byte
        {"\xF4\x90\x80\x80", 4}, // beyond U+10FFFF
        {"\xF5\x80\x80\x80", 4},
        {"\xFF\xFE", 2},
        {"\x80", 1}, // lone continuation bytes
        {"\x80\xBF\x80", 3},
        {"\xE4\x41\xAD", 2}, // ASCII where a continuation belongs
        {"\xC3\xC3\xA9", 1},
    };
    for (const auto& row : rows) {
        // The "!" finishes the stream, so the decoder holds nothing back.
        const std::string bytes = "a" + row.bytes + "!";
        UTF8StreamDecoder decoder;
        std::string streamed;
        ASSERT_TRUE(decoder.decode(bytes.data(), bytes.size(), streamed));
        EXPECT_EQ(decoder.partial, "");
        EXPECT_EQ(streamed, icuRepaired(bytes)) << testing::PrintToString(row.bytes);

        int replacements = 0;
        std::string scalarByScalar;
        for (std::size_t pos = 0; pos < bytes.size();) {
            const Unicode::DecodedScalar decoded = Unicode::decodeUtf8(bytes, pos);
            if (decoded.scalar == Unicode::kReplacementCharacter)
                ++replacements;
            Unicode::appendUtf8(scalarByScalar, decoded.scalar);
            // The length must cover the whole subpart and be at least 1, or the loop would not
            // end. For F0 9F 98 it is 3; stepping by 1 would count 9F and 98 as repairs of their
            // own, three instead of one.
            pos += decoded.length;
        }
        EXPECT_EQ(replacements, row.replacements) << testing::PrintToString(row.bytes);
        EXPECT_EQ(scalarByScalar, streamed) << testing::PrintToString(row.bytes);
        EXPECT_EQ(Unicode::toUtf8(Unicode::toUtf32(bytes)), streamed) << testing::PrintToString(row.bytes);
        EXPECT_EQ(fuzz::decodeLeniently(bytes), streamed) << testing::PrintToString(row.bytes);
    }
}

// The decoder tells common characters from one look at four bytes and leaves
// the rest to a closer scan: every lead byte with every second byte, and
// continuations or not after them, must be repaired as ICU repairs them.
TEST(UTF8StreamDecoderTest, EveryLeadAndSecondByteDecodesAsICUDoes)
{
    // Starts at 0x80, so continuation bytes and bytes that can never lead are tried in the lead
    // position as well.
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (int second = 0; second <= 0xFF; ++second) {
            // With F0 9F in front, 80 80 completes a character; BF 41 cuts it after three bytes,
            // giving one U+FFFD and "A"; 41 80 cuts it after two and leaves a lone continuation;
            // C0 BF cuts it with another broken sequence.
            for (const char* rest : {"\x80\x80", "\xBF\x41", "\x41\x80", "\xC0\xBF"}) {
                // "!!" after it keeps four bytes readable and the tail whole.
                const std::string bytes = std::string("a") + char(lead) + char(second) + rest + "!!";
                UTF8StreamDecoder decoder;
                std::string decoded;
                ASSERT_TRUE(decoder.decode(bytes.data(), bytes.size(), decoded));
                ASSERT_EQ(decoded, icuRepaired(bytes)) << testing::PrintToString(bytes);
            }
        }
    }
}
