#include "emulation/LineBatch.h"

namespace vantile {

void LineBatch::append(const LineBatch& other, std::size_t first, std::size_t last)
{
    if (first >= last)
        return;
    const std::size_t begin = first == 0 ? 0 : other.m_ends[first - 1];
    const std::size_t end = other.m_ends[last - 1];
    m_bytes.resize(byteSize());
    const std::size_t shift = m_bytes.size();
    m_bytes.append(other.m_bytes, begin, end - begin);
    m_ends.reserve(m_ends.size() + (last - first));
    for (std::size_t i = first; i < last; ++i)
        m_ends.push_back(other.m_ends[i] - begin + shift);
}

void LineBatch::clearKeeping(std::size_t bytes)
{
    clear();
    if (m_bytes.capacity() > bytes)
        std::string().swap(m_bytes);
    // About a line per 16 bytes.
    if (m_ends.capacity() > bytes / 16 + 64)
        std::vector<std::size_t>().swap(m_ends);
}

std::vector<std::string> LineBatch::toStrings() const
{
    std::vector<std::string> lines;
    lines.reserve(size());
    for (std::size_t i = 0; i < size(); ++i)
        lines.emplace_back((*this)[i]);
    return lines;
}

} // namespace vantile
