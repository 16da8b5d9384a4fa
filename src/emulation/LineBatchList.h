#pragma once

#include "emulation/LineBatch.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantile {

// Lines of several reads on their way to the commit, each read's batch kept
// whole. A read's batch moves in without a copy: copying a flood's reads into
// one growing buffer cost the read queue more than framing their lines.
// Emptied batches stay on as spares, so the reads of a flood fill memory that
// is already in use instead of fresh pages.
class LineBatchList {
public:
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    // Moves the lines of `batch` in after the others. `batch` comes back
    // empty, with a spare's capacity when there is one.
    void take(LineBatch& batch);
    // Copies lines [first, last) of `batch` in after the others.
    void append(const LineBatch& batch, std::size_t first, std::size_t last);
    void push_back(std::string_view line);
    // Keeps the first `count` lines in place; batches emptied become spares.
    void truncate(std::size_t count);

    // Calls f(batch, index) for every line from `first` on, in order.
    template <class F> void forEach(std::size_t first, F&& f) const
    {
        for (std::size_t b = 0; b < m_used; ++b) {
            const LineBatch& batch = m_batches[b];
            if (first >= batch.size()) {
                first -= batch.size();
                continue;
            }
            for (std::size_t i = first; i < batch.size(); ++i)
                f(batch, i);
            first = 0;
        }
    }
    // Lines [first, size()) appended to `out`.
    void copyTo(LineBatch& out, std::size_t first) const;
    std::vector<std::string> toStrings() const;

    // Empties the list. Its batches stay on as spares, at most `keepSpares`
    // of them; none lets every byte go.
    void clear(std::size_t keepSpares = 0);
    std::size_t spareCount() const { return m_batches.size() - m_used; }
    // Lets every spare go; the lines stay.
    void dropSpares() { m_batches.resize(m_used); }
    void swap(LineBatchList& other) noexcept
    {
        m_batches.swap(other.m_batches);
        std::swap(m_used, other.m_used);
        std::swap(m_size, other.m_size);
    }

private:
    // The last batch holding lines, or a spare opened for them.
    LineBatch& lastBatch();

    std::vector<LineBatch> m_batches; // [0, m_used) hold lines, the rest are spares
    std::size_t m_used = 0;
    std::size_t m_size = 0;
};

} // namespace vantile
