#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantile {

// Lines laid end to end in one buffer, with where each ends. A read's
// committed lines travel from the read queue to the commit as one batch: a
// string per line would cost an allocation there and a free on the main
// thread for every line, also for the lines the cap drops at once. A
// cleared batch keeps its capacity, so one refilled read after read stops
// allocating.
class LineBatch {
public:
    std::size_t size() const { return m_ends.size(); }
    bool empty() const { return m_ends.empty(); }
    // Bytes of the lines ended so far.
    std::size_t byteSize() const { return m_ends.empty() ? 0 : m_ends.back(); }

    std::string_view operator[](std::size_t index) const
    {
        const std::size_t begin = index == 0 ? 0 : m_ends[index - 1];
        return std::string_view(m_bytes).substr(begin, m_ends[index] - begin);
    }
    std::string_view back() const { return (*this)[size() - 1]; }

    void push_back(std::string_view line)
    {
        m_bytes.resize(byteSize());
        m_bytes.append(line);
        m_ends.push_back(m_bytes.size());
    }

    // A line built in place: its bytes are appended to the buffer that
    // openLine() returns (past any earlier lines), and closeLine() ends it.
    std::string& openLine()
    {
        m_bytes.resize(byteSize());
        return m_bytes;
    }
    // Where the line being built begins in openLine()'s buffer.
    std::size_t openLineStart() const { return byteSize(); }
    void closeLine() { m_ends.push_back(m_bytes.size()); }

    // Appends lines [first, last) of `other`.
    void append(const LineBatch& other, std::size_t first, std::size_t last);

    void clear()
    {
        m_bytes.clear();
        m_ends.clear();
    }
    void reserve(std::size_t bytes, std::size_t lines)
    {
        m_bytes.reserve(bytes);
        m_ends.reserve(lines);
    }
    // Clears, and lets go of capacity past about `bytes`: a batch kept
    // between flushes holds no more than a usual flush.
    void clearKeeping(std::size_t bytes);
    void swap(LineBatch& other) noexcept
    {
        m_bytes.swap(other.m_bytes);
        m_ends.swap(other.m_ends);
    }

    std::vector<std::string> toStrings() const;

private:
    std::string m_bytes;
    std::vector<std::size_t> m_ends;
};

} // namespace vantile
