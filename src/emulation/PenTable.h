#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// The live line's pens (the SGR texts its cells were written with) under
// small indices. Output that gives every cell its own colours interns a pen
// per cell, so the texts share one arena (no allocation per pen once it has
// grown) and are found through a flat table of their hashes, without a
// string-keyed map. Index 0 is the default pen, "".
namespace vantile {

class PenTable {
public:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    PenTable() { clear(); }

    std::uint32_t find(std::string_view text) const
    {
        const std::uint32_t hash = hashOf(text);
        for (std::size_t slot = hash & m_mask;; slot = (slot + 1) & m_mask) {
            const std::uint32_t held = m_slots[slot];
            if (held == 0)
                return kNone;
            const Entry& entry = m_entries[held - 1];
            if (entry.hash == hash && this->text(held - 1) == text)
                return held - 1;
        }
    }

    // A pen not in the table yet.
    std::uint32_t add(std::string_view text, bool background)
    {
        if (2 * (m_entries.size() + 1) > m_slots.size())
            rehash(2 * m_slots.size());
        const auto index = static_cast<std::uint32_t>(m_entries.size());
        const std::uint32_t hash = hashOf(text);
        m_entries.push_back(
            {static_cast<std::uint32_t>(m_arena.size()), static_cast<std::uint32_t>(text.size()), hash, background});
        m_arena.append(text);
        place(hash, index);
        return index;
    }

    std::string_view text(std::uint32_t index) const
    {
        const Entry& entry = m_entries[index];
        return std::string_view(m_arena).substr(entry.offset, entry.length);
    }
    bool hasBackground(std::uint32_t index) const { return m_entries[index].background; }
    std::size_t size() const { return m_entries.size(); }
    // Bytes of pen text held.
    std::size_t textBytes() const { return m_arena.size(); }

    void clear()
    {
        m_arena.clear();
        m_entries.clear();
        m_slots.assign(64, 0);
        m_mask = m_slots.size() - 1;
        add({}, false);
    }

private:
    struct Entry {
        std::uint32_t offset;
        std::uint32_t length;
        std::uint32_t hash;
        bool background;
    };

    // Eight bytes a step: pens are a few dozen bytes.
    static std::uint32_t hashOf(std::string_view text)
    {
        std::uint64_t h = 0x9E3779B97F4A7C15ull ^ text.size();
        const auto mix = [&h](std::uint64_t word) {
            h = (h ^ word) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        };
        std::size_t i = 0;
        for (; i + 8 <= text.size(); i += 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            mix(word);
        }
        if (i < text.size()) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + i, text.size() - i);
            mix(word);
        }
        return static_cast<std::uint32_t>(h ^ (h >> 29));
    }

    void place(std::uint32_t hash, std::uint32_t index)
    {
        std::size_t slot = hash & m_mask;
        while (m_slots[slot] != 0)
            slot = (slot + 1) & m_mask;
        m_slots[slot] = index + 1;
    }

    void rehash(std::size_t count)
    {
        m_slots.assign(count, 0);
        m_mask = count - 1;
        for (std::uint32_t i = 0; i < m_entries.size(); ++i)
            place(m_entries[i].hash, i);
    }

    std::string m_arena;
    std::vector<Entry> m_entries;
    std::vector<std::uint32_t> m_slots; // an entry's index + 1; 0 is free
    std::size_t m_mask = 0;
};

} // namespace vantile
