#pragma once

#include "emulation/LineBatch.h"
#include "emulation/StyledText.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

namespace vantile {

// The committed lines as the views read them, styled. A line may come in
// unstyled and be styled when it is first read: a flood commits thousands of
// lines that scroll off unseen, and the cap drops most of them before anyone
// looks. An unstyled line of printable text and colour sequences alone keeps
// its width in cells, so that a view wraps it without styling it. Read and
// changed on the main thread only (reading may style a line).
class CommittedLines {
public:
    // The styled line at an index, from its raw bytes.
    using Styler = std::function<StyledText(std::size_t index)>;
    void setStyler(Styler styler) { m_styler = std::move(styler); }

    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = StyledText;
        using difference_type = std::ptrdiff_t;
        using pointer = const StyledText*;
        using reference = const StyledText&;

        iterator() = default;
        reference operator*() const { return (*m_lines)[m_index]; }
        pointer operator->() const { return &(*m_lines)[m_index]; }
        iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        iterator operator++(int)
        {
            iterator before = *this;
            ++m_index;
            return before;
        }
        bool operator==(const iterator& other) const { return m_index == other.m_index; }

    private:
        friend class CommittedLines;
        iterator(const CommittedLines* lines, std::size_t index)
            : m_lines(lines)
            , m_index(index)
        {
        }
        const CommittedLines* m_lines = nullptr;
        std::size_t m_index = 0;
    };

    std::size_t size() const { return m_lines.size(); }
    bool empty() const { return m_lines.empty(); }
    const StyledText& operator[](std::size_t index) const
    {
        if (m_plainWidths[index] != kStyled)
            styleAt(index);
        return m_lines[index];
    }
    const StyledText& front() const { return (*this)[0]; }
    const StyledText& back() const { return (*this)[size() - 1]; }
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, size()); }

    // The width in cells of a line not styled yet, when its text is one
    // cell a character (as plainTextWidth() tells); none once styled (its
    // text tells then) or when unknown.
    std::optional<int> plainWidth(std::size_t index) const
    {
        const std::int32_t width = m_plainWidths[index];
        return width >= 0 ? std::optional<int>(width) : std::nullopt;
    }
    bool isStyled(std::size_t index) const { return m_plainWidths[index] == kStyled; }

    void push_back(StyledText line)
    {
        m_lines.push_back(std::move(line));
        m_plainWidths.push_back(kStyled);
    }
    // A line styled when first read; `plainWidth` as plainTextWidth() found it.
    void pushUnstyled(int plainWidth)
    {
        m_lines.emplace_back();
        m_plainWidths.push_back(plainWidth >= 0 ? plainWidth : kUnknownWidth);
    }
    void clear()
    {
        m_lines.clear();
        m_plainWidths.clear();
    }
    // Lines [first, last).
    void erase(std::size_t first, std::size_t last)
    {
        m_lines.erase(m_lines.begin() + std::ptrdiff_t(first), m_lines.begin() + std::ptrdiff_t(last));
        m_plainWidths.erase(m_plainWidths.begin() + std::ptrdiff_t(first),
                            m_plainWidths.begin() + std::ptrdiff_t(last));
    }
    void eraseFront(std::size_t count) { erase(0, count); }
    void truncate(std::size_t count)
    {
        if (count < size())
            erase(count, size());
    }
    // Styled lines in place of all.
    template <class Iterator> void assign(Iterator first, Iterator last)
    {
        m_lines.assign(first, last);
        m_plainWidths.assign(m_lines.size(), kStyled);
    }

    // The width in cells of a line's text when the line is printable ASCII
    // and SGR sequences alone (the text is then its printable bytes), cut
    // perhaps by the line's bound (its "…" a cell of the text unless it
    // fell in a sequence); -1 otherwise. The first from the pieces its
    // framing found.
    static int plainTextWidth(std::string_view line, const LineBatch::Pieces& pieces);
    static int plainTextWidth(std::string_view line);

private:
    static constexpr std::int32_t kStyled = -2;
    static constexpr std::int32_t kUnknownWidth = -1;

    void styleAt(std::size_t index) const;

    Styler m_styler;
    // Both are filled in as lines are read.
    mutable std::deque<StyledText> m_lines;
    // Per line: kStyled, or for one still to style its plain width or
    // kUnknownWidth.
    mutable std::deque<std::int32_t> m_plainWidths;
};

} // namespace vantile
