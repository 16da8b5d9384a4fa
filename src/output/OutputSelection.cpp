/*
 * Maps between places in a wrapped line and its text: a cell position to a column, a column to the
 * word around it, a column range to a string. The three functions walk the line with
 * forEachPlacedCluster(), whose callback returns true to go on and false to stop. Their columns
 * agree only while callers pass the same wrapCols.
 */
#include "output/OutputSelection.h"

#include "output/PTYOutputLine.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <vector>

namespace vantile {

namespace {

enum class CharClass { Blank, Word, Other };

CharClass classOf(std::string_view cluster)
{
    if (cluster.empty())
        return CharClass::Blank;
    const auto c = static_cast<unsigned char>(cluster[0]);
    if (c == ' ' || c == '\t')
        return CharClass::Blank;
    // Bytes from 0x80 up start non-ASCII UTF-8 clusters, so accented letters, CJK and symbols
    // alike count as parts of words.
    if (c >= 0x80)
        return CharClass::Word;
    // What a word is in a terminal: paths, URLs and options stay whole.
    static constexpr std::string_view kWordPunctuation = "-_./~:@%+=#?&";
    if (std::isalnum(c) || kWordPunctuation.find(char(c)) != std::string_view::npos)
        return CharClass::Word;
    return CharClass::Other;
}

} // namespace

int outputColumnAt(const StyledText& line, int wrapCols, int row, double cell)
{
    // NaN would fail the comparison below and select to the row's end; it and the infinities count
    // as the row's start instead.
    if (!std::isfinite(cell))
        cell = 0;
    int result = -1;
    int rowEnd = 0;
    bool rowSeen = false;
    forEachPlacedCluster(line, wrapCols, [&](const PlacedCluster& placed) {
        // The end of earlier rows is kept as the result for a row past the line's last.
        if (placed.row < row) {
            rowEnd = placed.column + placed.width;
            return true;
        }
        if (placed.row > row)
            return false;
        if (!rowSeen) {
            rowSeen = true;
            rowEnd = placed.column;
        }
        // The left half of a cluster gives its own start, the right half falls through to the next
        // boundary: for a two-cell cluster at cell 2, 2.9 gives its start and 3.1 its end.
        // Zero-width clusters have no half to hit.
        if (placed.width > 0 && cell < placed.cell + placed.width / 2.0) {
            result = placed.column;
            return false;
        }
        rowEnd = placed.column + placed.width;
        return true;
    });
    return result >= 0 ? result : rowEnd;
}

std::pair<int, int> outputWordAt(const StyledText& line, int column, int wrapCols)
{
    struct Cluster {
        int column;
        int width;
        CharClass kind;
    };
    std::vector<Cluster> clusters;
    const std::string_view text = line.text();
    forEachPlacedCluster(line, wrapCols, [&](const PlacedCluster& placed) {
        clusters.push_back({placed.column, placed.width, classOf(text.substr(placed.offset, placed.length))});
        return true;
    });
    if (clusters.empty())
        return {0, 0};
    // A column past the text falls on the last cluster.
    std::size_t at = clusters.size() - 1;
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        if (column < clusters[i].column + std::max(clusters[i].width, 1)) {
            at = i;
            break;
        }
    }
    const CharClass kind = clusters[at].kind;
    std::size_t first = at;
    std::size_t last = at;
    // Runs grow both ways over clusters of the same class: column 4 of "ls -la" gives [3, 6). In
    // "a(b" the bracket stays alone as [1, 2).
    if (kind != CharClass::Other) {
        while (first > 0 && clusters[first - 1].kind == kind)
            --first;
        while (last + 1 < clusters.size() && clusters[last + 1].kind == kind)
            ++last;
    }
    return {clusters[first].column, clusters[last].column + clusters[last].width};
}

std::string outputTextBetween(const StyledText& line, int from, int to, int wrapCols)
{
    std::string result;
    const std::string_view text = line.text();
    forEachPlacedCluster(line, wrapCols, [&](const PlacedCluster& placed) {
        // The end is exclusive, except that a zero-width cluster exactly at `to` is still taken
        // once some text has been, as it adds no cell to the range.
        if (placed.column >= to && !(placed.width == 0 && placed.column == to && !result.empty()))
            return false;
        if (placed.column < from)
            return true;
        if (text[placed.offset] == '\t')
            result.append(std::size_t(placed.width), ' ');
        else
            result.append(text.substr(placed.offset, placed.length));
        return true;
    });
    while (!result.empty() && (result.back() == ' ' || result.back() == '\t'))
        result.pop_back();
    return result;
}

} // namespace vantile
