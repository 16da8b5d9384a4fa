/*
 * Holds lines in a row of batches, filled ones first and emptied spares behind them. Whole batches
 * enter by swap or move, while single lines and ranges are copied into the last filled batch. The
 * line total is kept apart, so adding or cutting lines must update both.
 */
#include "emulation/LineBatchList.h"

#include <utility>

namespace vantile {

void LineBatchList::take(LineBatch& batch)
{
    if (batch.empty())
        return;
    // Counted first, as the swap or move below takes the lines out of `batch`.
    m_size += batch.size();
    if (m_used < m_batches.size()) {
        m_batches[m_used].swap(batch); // `batch` gets the spare
    } else {
        m_batches.push_back(std::move(batch));
        batch.clear(); // a moved-from batch is emptied to a known state
    }
    ++m_used;
}

LineBatch& LineBatchList::lastBatch()
{
    if (m_used == 0) {
        if (m_batches.empty())
            m_batches.emplace_back();
        m_used = 1;
    }
    return m_batches[m_used - 1];
}

void LineBatchList::append(const LineBatch& batch, std::size_t first, std::size_t last)
{
    // Also keeps `last - first` from wrapping around below.
    if (first >= last)
        return;
    lastBatch().append(batch, first, last);
    m_size += last - first;
}

void LineBatchList::push_back(std::string_view line)
{
    lastBatch().push_back(line);
    ++m_size;
}

void LineBatchList::truncate(std::size_t count)
{
    if (count >= m_size)
        return;
    std::size_t kept = 0;
    std::size_t used = 0;
    // With batches of 3, 4 and 2 lines and a count of 5, the second is cut to 2 and the third
    // cleared.
    for (; used < m_used && kept < count; ++used) {
        LineBatch& batch = m_batches[used];
        batch.truncate(count - kept);
        kept += batch.size();
    }
    for (std::size_t b = used; b < m_used; ++b)
        m_batches[b].clear();
    m_used = used;
    m_size = count;
}

void LineBatchList::copyTo(LineBatch& out, std::size_t first) const
{
    for (std::size_t b = 0; b < m_used; ++b) {
        const LineBatch& batch = m_batches[b];
        if (first < batch.size())
            out.append(batch, first, batch.size());
        // Reaches 0 in the starting batch, so later ones are copied whole.
        first -= std::min(first, batch.size());
    }
}

std::vector<std::string> LineBatchList::toStrings() const
{
    std::vector<std::string> lines;
    lines.reserve(m_size);
    forEach(0, [&](const LineBatch& batch, std::size_t i) { lines.emplace_back(batch[i]); });
    return lines;
}

void LineBatchList::clear(std::size_t keepSpares)
{
    if (m_batches.size() > keepSpares)
        m_batches.resize(keepSpares);
    // Resizing to 0 keeps the vector's own array; the swap frees it.
    if (keepSpares == 0)
        std::vector<LineBatch>().swap(m_batches);
    for (LineBatch& batch : m_batches)
        batch.clear();
    m_used = 0;
    m_size = 0;
}

} // namespace vantile
