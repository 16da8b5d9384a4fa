#include "emulation/StyledText.h"

#include "platform/Unicode.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vantile {

namespace StylePool {
namespace {

// At most this many styles (10 MiB of them), in chunks made as they fill:
// output that sets a new colour on every character reaches tens of
// thousands (every pair of the 256 colours), and lines past the last keep
// their own styles.
constexpr std::uint32_t kChunkBits = 8;
constexpr std::uint32_t kChunkSize = 1u << kChunkBits;
constexpr std::uint32_t kChunks = 1024;
constexpr std::uint32_t kCapacity = kChunkSize * kChunks;
// A slot holds a number + 1 in its low bits and bits of the style's hash in
// the rest.
constexpr std::uint32_t kIdBits = 19;
static_assert(kCapacity < (1u << kIdBits));
constexpr std::uint32_t kIdMask = (1u << kIdBits) - 1;
// The slots start small and double as the styles fill half of them, so
// that ordinary output, which uses a few hundred styles, keeps a small table.
constexpr unsigned kFirstSlotBits = 12;

// Equal styles hash alike: -0 and +0 are equal colours.
std::uint64_t hashOf(const TextStyle& style)
{
    std::uint64_t hash = 0x9E3779B97F4A7C15ULL;
    const auto mix = [&](std::uint64_t value) {
        hash = (hash ^ value) * 0xBF58476D1CE4E5B9ULL;
        hash ^= hash >> 31;
    };
    const auto mixColor = [&](const Color& color) {
        const float parts[4] = {color.red + 0.0f, color.green + 0.0f, color.blue + 0.0f, color.alpha + 0.0f};
        std::uint64_t words[2];
        std::memcpy(words, parts, sizeof words);
        mix(words[0]);
        mix(words[1]);
    };
    mixColor(style.foreground);
    if (style.background)
        mixColor(*style.background);
    mix(std::uint64_t(style.background.has_value()) | std::uint64_t(style.strong) << 1
        | std::uint64_t(style.italic) << 2 | std::uint64_t(style.underline) << 3
        | std::uint64_t(style.strikethrough) << 4 | std::uint64_t(style.doubleUnderline) << 5
        | std::uint64_t(style.overline) << 6 | std::uint64_t(style.concealed) << 7);
    return hash;
}

// Styles are only added, and stay where they are for the life of the
// program, so a number is read without a lock: whoever holds a number got it
// from `find` on its own thread or with a text handed over under a lock.
// A slot array is only ever filled, never emptied; a fuller table gets a
// new, larger one, and the old one stays (a lookup may still be probing it).
// So a lookup probes without the lock: a style already held, or any style
// once the table is full, costs no lock. Only adding one takes it.
struct Table {
    struct Slots {
        explicit Slots(unsigned slotBits)
            : bits(slotBits)
            , entries(new std::atomic<std::uint32_t>[std::size_t(1) << slotBits] {})
        {
        }
        std::uint32_t mask() const { return (1u << bits) - 1; }
        std::uint32_t first(std::uint64_t hash) const { return std::uint32_t(hash >> (64 - bits)); }

        const unsigned bits;
        std::unique_ptr<std::atomic<std::uint32_t>[]> entries;
    };

    Table() { current.store(grown.emplace_back(std::make_unique<Slots>(kFirstSlotBits)).get()); }

    std::mutex lock;
    std::array<std::atomic<TextStyle*>, kChunks> chunks{};
    std::atomic<std::uint32_t> count{0}; // written under the lock
    std::atomic<Slots*> current{nullptr}; // written under the lock
    std::vector<std::unique_ptr<Slots>> grown; // every array made, under the lock

    static std::uint32_t tagOf(std::uint64_t hash) { return std::uint32_t(hash) & ~kIdMask; }

    // Probes from the style's first slot up to the first free one, which
    // `slot` is left at.
    static std::optional<std::uint32_t> probe(const Slots& slots, const TextStyle& style, std::uint64_t hash,
                                              std::uint32_t& slot)
    {
        const std::uint32_t tag = tagOf(hash);
        const std::uint32_t mask = slots.mask();
        for (slot = slots.first(hash);; slot = (slot + 1) & mask) {
            const std::uint32_t entry = slots.entries[slot].load(std::memory_order_acquire);
            if (entry == 0)
                return std::nullopt;
            if ((entry & ~kIdMask) == tag && get((entry & kIdMask) - 1) == style)
                return (entry & kIdMask) - 1;
        }
    }

    // A slot array twice as large, holding every style so far.
    Slots* grow(const Slots& from, std::uint32_t styles)
    {
        Slots* slots = grown.emplace_back(std::make_unique<Slots>(from.bits + 1)).get();
        for (std::uint32_t id = 0; id < styles; ++id) {
            const std::uint64_t hash = hashOf(get(id));
            std::uint32_t slot = slots->first(hash);
            while (slots->entries[slot].load(std::memory_order_relaxed) != 0)
                slot = (slot + 1) & slots->mask();
            slots->entries[slot].store((id + 1) | tagOf(hash), std::memory_order_relaxed);
        }
        current.store(slots, std::memory_order_release);
        return slots;
    }

    std::uint32_t find(const TextStyle& style, std::uint64_t hash)
    {
        std::uint32_t slot = 0;
        if (const auto id = probe(*current.load(std::memory_order_acquire), style, hash, slot))
            return *id;
        if (count.load(std::memory_order_acquire) == kCapacity)
            return kNone;
        std::lock_guard guard(lock);
        // Another thread may have added it since, or grown the table.
        Slots* slots = current.load(std::memory_order_relaxed);
        if (const auto id = probe(*slots, style, hash, slot))
            return *id;
        const std::uint32_t id = count.load(std::memory_order_relaxed);
        if (id == kCapacity)
            return kNone;
        if (2 * (std::size_t(id) + 1) > (std::size_t(1) << slots->bits)) {
            slots = grow(*slots, id);
            probe(*slots, style, hash, slot);
        }
        TextStyle* chunk = chunks[id >> kChunkBits].load(std::memory_order_relaxed);
        if (!chunk) {
            chunk = new TextStyle[kChunkSize];
            chunks[id >> kChunkBits].store(chunk, std::memory_order_release);
        }
        chunk[id & (kChunkSize - 1)] = style;
        slots->entries[slot].store((id + 1) | tagOf(hash), std::memory_order_release);
        count.store(id + 1, std::memory_order_release);
        return id;
    }
};

// Never destroyed: threads may style text while the program exits.
Table& table()
{
    static Table* const shared = new Table;
    return *shared;
}

} // namespace

std::uint32_t find(const TextStyle& style)
{
    // Each thread keeps the styles it used last: a line's few styles are
    // found without the lock. A number, once given, never changes.
    struct Entry {
        TextStyle style;
        std::uint32_t id = kNone;
        bool used = false;
    };
    thread_local std::array<Entry, 64> recent{};
    const std::uint64_t hash = hashOf(style);
    Entry& entry = recent[hash & 63];
    if (entry.used && entry.style == style)
        return entry.id;
    const std::uint32_t id = table().find(style, hash);
    entry.style = style;
    entry.id = id;
    entry.used = true;
    return id;
}

const TextStyle& get(std::uint32_t id)
{
    return table().chunks[id >> kChunkBits].load(std::memory_order_acquire)[id & (kChunkSize - 1)];
}

} // namespace StylePool

FontDescription StyledText::fontOf(const StyledRun& run) const
{
    FontDescription font = m_font;
    font.italic = run.style.italic;
    return font;
}

void StyledText::setFont(std::string_view family, double size)
{
    m_font.family.assign(family);
    m_font.size = size;
    m_font.italic = false;
}

void StyledText::append(std::string_view text, const TextStyle& style)
{
    appendPending(text);
    commitPending(style);
}

void StyledText::appendSlice(const StyledText& other, std::size_t begin, std::size_t end)
{
    end = std::min(end, other.m_text.size());
    if (begin >= end)
        return;
    const std::string_view text(other.m_text);
    const std::size_t styledEnd = std::min(end, other.m_styledLength);
    if (begin < styledEnd) {
        // The first run that ends past `begin`: a long line's later rows
        // would otherwise walk every run before them.
        const auto& rest = other.m_rest;
        const auto after = std::upper_bound(rest.begin(), rest.end(), begin,
                                            [](std::size_t at, const PackedRun& run) { return at < run.offset; });
        std::size_t index = std::size_t(after - rest.begin()); // the run holding `begin`
        std::size_t from = begin;
        while (from < styledEnd) {
            const std::uint32_t id = index == 0 ? other.m_firstStyle : rest[index - 1].style;
            const std::size_t runEnd = index < rest.size() ? rest[index].offset : other.m_styledLength;
            const std::size_t to = std::min(runEnd, styledEnd);
            appendPending(text.substr(from, to - from));
            if ((id & kOwnStyle) != 0)
                commitPending(other.styleOf(id));
            else
                commitPending(id, StylePool::get(id));
            from = to;
            ++index;
        }
    }
    if (end > other.m_styledLength) {
        const std::size_t from = std::max(begin, other.m_styledLength);
        append(text.substr(from, end - from), TextStyle{});
    }
}

// Searched from the last one kept, and only among the newest few while the
// list is short beside the runs: a line whose every cell has colours of its
// own meets its newest styles again soonest, and searching all of them at
// every cell would cost the square of its length. A style met again past
// those is kept twice, which only costs room; past that room the whole list
// is searched, so a text edited in place at its end (removing characters
// keeps its styles) does not grow without bound.
std::uint32_t StyledText::ownStyle(const TextStyle& style)
{
    constexpr std::size_t kRecent = 32;
    std::vector<TextStyle>& styles = m_ownStyles.make();
    const bool roomy = styles.size() <= 2 * runCount() + 2 * kRecent;
    const std::size_t stop = roomy && styles.size() > kRecent ? styles.size() - kRecent : 0;
    for (std::size_t index = styles.size(); index-- > stop;)
        if (styles[index] == style)
            return std::uint32_t(index) | kOwnStyle;
    styles.push_back(style);
    return std::uint32_t(styles.size() - 1) | kOwnStyle;
}

StyledRun StyledText::runAt(std::size_t index) const
{
    if (index == 0) {
        const std::size_t end = m_rest.empty() ? m_styledLength : m_rest.front().offset;
        return StyledRun{0, end, styleOf(m_firstStyle)};
    }
    const PackedRun& run = m_rest[index - 1];
    const std::size_t end = index < m_rest.size() ? m_rest[index].offset : m_styledLength;
    return StyledRun{run.offset, end - run.offset, styleOf(run.style)};
}

void StyledText::removeLastPendingCharacter()
{
    const std::string_view pending = pendingText();
    if (pending.empty())
        return;
    m_text.resize(m_styledLength + lastGraphemeStart(pending));
}

void StyledText::removeLastCharacter()
{
    if (m_text.empty())
        return;
    const std::size_t newSize = lastGraphemeStart(m_text);
    m_text.resize(newSize);
    while (!m_rest.empty() && m_rest.back().offset >= newSize)
        m_rest.pop_back();
    if (m_rest.empty() && newSize == 0)
        m_firstStyle = kNoRun;
    if (m_styledLength > newSize)
        m_styledLength = newSize;
}

void StyledText::clear()
{
    m_text.clear();
    m_firstStyle = kNoRun;
    m_rest.clear();
    m_styledLength = 0;
    m_ownStyles.reset();
}

bool StyledText::operator==(const StyledText& other) const
{
    if (m_text != other.m_text || m_styledLength != other.m_styledLength || !(m_font == other.m_font))
        return false;
    const std::size_t count = runCount();
    if (count != other.runCount())
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!(runAt(i) == other.runAt(i)))
            return false;
    }
    return true;
}

} // namespace vantile
