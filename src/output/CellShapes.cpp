#include "output/CellShapes.h"

#include <QPainterPathStroker>

#include <algorithm>
#include <array>
#include <cmath>

namespace vantile {

namespace {

enum Weight : int { kNone = 0, kLight = 1, kHeavy = 2, kDouble = 3 };
enum Arm : int { kLeft = 0, kUp = 1, kRight = 2, kDown = 3 };

// The arms of U+2500-257F, left, up, right and down, as weights; "0000"
// for the ones drawn otherwise (the arcs and diagonals).
constexpr std::array<const char*, 128> kArms = {
    "1010", "2020", "0101", "0202", "1010", "2020", "0101", "0202", // 2500
    "1010", "2020", "0101", "0202", "0011", "0021", "0012", "0022", // 2508
    "1001", "2001", "1002", "2002", "0110", "0120", "0210", "0220", // 2510
    "1100", "2100", "1200", "2200", "0111", "0121", "0211", "0112", // 2518
    "0212", "0221", "0122", "0222", "1101", "2101", "1201", "1102", // 2520
    "1202", "2201", "2102", "2202", "1011", "2011", "1021", "2021", // 2528
    "1012", "2012", "1022", "2022", "1110", "2110", "1120", "2120", // 2530
    "1210", "2210", "1220", "2220", "1111", "2111", "1121", "2121", // 2538
    "1211", "1112", "1212", "2211", "1221", "2112", "1122", "2221", // 2540
    "2122", "2212", "1222", "2222", "1010", "2020", "0101", "0202", // 2548
    "3030", "0303", "0031", "0013", "0033", "3001", "1003", "3003", // 2550
    "0130", "0310", "0330", "3100", "1300", "3300", "0131", "0313", // 2558
    "0333", "3101", "1303", "3303", "3031", "1013", "3033", "3130", // 2560
    "1310", "3330", "3131", "1313", "3333", "0000", "0000", "0000", // 2568
    "0000", "0000", "0000", "0000", "1000", "0100", "0010", "0001", // 2570
    "2000", "0200", "0020", "0002", "1020", "0102", "2010", "0201", // 2578
};

// Dashes in one cell of the dashed lines; 0 for a solid one.
int dashesOf(char32_t c)
{
    if (c >= 0x2504 && c <= 0x250B)
        return c < 0x2508 ? 3 : 4;
    if (c >= 0x254C && c <= 0x254F)
        return 2;
    return 0;
}

struct Span {
    double from;
    double to;
};

class BoxGeometry {
public:
    BoxGeometry(const QRectF& cell, double lineWidth)
        : m_cell(cell)
        , m_light(std::max(1.0, std::round(lineWidth)))
        , m_heavy(std::max(2 * m_light, m_light + 2))
    {
    }

    double thickness(int weight) const { return weight == kHeavy ? m_heavy : m_light; }
    // Where a line across the cell's middle starts, on the whole pixel
    // nearest its centre, so that it is drawn crisp.
    double base(double centre, int weight) const { return std::round(centre - thickness(weight) / 2); }
    double centreX() const { return m_cell.x() + m_cell.width() / 2; }
    double centreY() const { return m_cell.height() / 2; }
    // The snapped middle of a light line, for the arcs to meet the lines.
    double lineMiddleX() const { return base(centreX(), kLight) + m_light / 2; }
    double lineMiddleY() const { return base(centreY(), kLight) + m_light / 2; }
    double light() const { return m_light; }

    // The lines an arm of a weight draws across an axis whose middle is
    // `centre`: one, or two for a double arm.
    int lines(int weight, double centre, Span out[2]) const
    {
        if (weight == kNone)
            return 0;
        const double b = base(centre, weight == kDouble ? kLight : weight);
        if (weight != kDouble) {
            out[0] = {b, b + thickness(weight)};
            return 1;
        }
        out[0] = {b - m_light, b};
        out[1] = {b + m_light, b + 2 * m_light};
        return 2;
    }

    // Where the arm's line `index` (0 for a single line, 0/1 for the lines
    // of a double arm on the side of `sideA`/`sideB`) stops near the middle,
    // given the perpendicular arms on either side; `towardsEnd` for arms that
    // run right or down.
    double nearEnd(int weight, int index, int sideA, int sideB, double perpendicularCentre, double alongCentre,
                   bool towardsEnd) const
    {
        Span a[2];
        Span b[2];
        const int na = lines(sideA, perpendicularCentre, a);
        const int nb = lines(sideB, perpendicularCentre, b);
        const auto first = [&](const Span* spans, int n) { return towardsEnd ? spans[0].from : spans[n - 1].to; };
        if (weight != kDouble) {
            // A single line runs across every perpendicular line it meets.
            if (na + nb == 0)
                return std::round(alongCentre);
            double edge = towardsEnd ? 1e9 : -1e9;
            for (int i = 0; i < na; ++i)
                edge = towardsEnd ? std::min(edge, a[i].from) : std::max(edge, a[i].to);
            for (int i = 0; i < nb; ++i)
                edge = towardsEnd ? std::min(edge, b[i].from) : std::max(edge, b[i].to);
            return edge;
        }
        const int same = index == 0 ? sideA : sideB;
        const Span* sameLines = index == 0 ? a : b;
        const int sameCount = index == 0 ? na : nb;
        const int other = index == 0 ? sideB : sideA;
        const Span* otherLines = index == 0 ? b : a;
        const int otherCount = index == 0 ? nb : na;
        // The inner line of a double corner stops at the inner line it
        // meets; the outer one runs on to the outer perpendicular line.
        if (same == kDouble)
            return towardsEnd ? sameLines[1].from : sameLines[0].to;
        if (same != kNone)
            return first(sameLines, sameCount);
        if (other == kDouble)
            return towardsEnd ? otherLines[0].from : otherLines[1].to;
        if (other != kNone)
            return first(otherLines, otherCount);
        return std::round(alongCentre);
    }

    void addArm(QPainterPath& path, int arm, const std::array<int, 4>& arms, int dashes) const
    {
        const int weight = arms[std::size_t(arm)];
        if (weight == kNone)
            return;
        const bool horizontal = arm == kLeft || arm == kRight;
        const bool towardsEnd = arm == kRight || arm == kDown;
        const double across = horizontal ? centreY() : centreX();
        const double along = horizontal ? centreX() : centreY();
        const int sideA = horizontal ? arms[kUp] : arms[kLeft];
        const int sideB = horizontal ? arms[kDown] : arms[kRight];
        const double start = horizontal ? m_cell.left() : 0;
        const double end = horizontal ? m_cell.right() : m_cell.height();
        Span spans[2];
        const int count = lines(weight, across, spans);
        for (int i = 0; i < count; ++i) {
            Span extent{start, end};
            if (dashes == 0) {
                const double near = nearEnd(weight, i, sideA, sideB, horizontal ? centreX() : centreY(), along,
                                            towardsEnd);
                extent = towardsEnd ? Span{near, end} : Span{start, near};
                addRect(path, horizontal, extent, spans[i]);
                continue;
            }
            // Dashed lines are drawn once, whole, from the left or up arm;
            // the gaps are split between a dash's two ends so that the
            // pattern runs on evenly from cell to cell.
            if (towardsEnd)
                continue;
            const double step = (end - start) / dashes;
            const double gap = std::max(1.0, std::round(step / 3));
            for (int d = 0; d < dashes; ++d)
                addRect(path, horizontal, {start + d * step + gap / 2, start + (d + 1) * step - gap / 2}, spans[i]);
        }
    }

private:
    static void addRect(QPainterPath& path, bool horizontal, Span along, Span across)
    {
        if (horizontal)
            path.addRect(QRectF(QPointF(along.from, across.from), QPointF(along.to, across.to)));
        else
            path.addRect(QRectF(QPointF(across.from, along.from), QPointF(across.to, along.to)));
    }

    QRectF m_cell;
    double m_light;
    double m_heavy;
};

void strokeInto(QPainterPath& out, const QPainterPath& line, double width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    out.addPath(stroker.createStroke(line));
}

bool boxShape(char32_t c, const QRectF& cell, double lineWidth, CellShape& out)
{
    const BoxGeometry geometry(cell, lineWidth);
    if (c >= 0x256D && c <= 0x2570) {
        // Arcs: a quarter turn from one edge's middle to another's.
        const double cx = geometry.lineMiddleX();
        const double cy = geometry.lineMiddleY();
        const double r = std::min(cell.width(), cell.height()) / 2;
        const bool goesDown = c == 0x256D || c == 0x256E;
        const bool goesRight = c == 0x256D || c == 0x2570;
        QPainterPath line(QPointF(cx, goesDown ? cell.height() : 0));
        line.lineTo(cx, goesDown ? cy + r : cy - r);
        line.quadTo(QPointF(cx, cy), QPointF(goesRight ? cx + r : cx - r, cy));
        line.lineTo(goesRight ? cell.right() : cell.left(), cy);
        strokeInto(out.path, line, geometry.light());
        out.smooth = true;
        return true;
    }
    if (c >= 0x2571 && c <= 0x2573) {
        QPainterPath rising(cell.bottomLeft());
        rising.lineTo(cell.topRight());
        QPainterPath falling(cell.topLeft());
        falling.lineTo(cell.bottomRight());
        if (c != 0x2572)
            strokeInto(out.path, rising, geometry.light());
        if (c != 0x2571)
            strokeInto(out.path, falling, geometry.light());
        out.smooth = true;
        return true;
    }
    const char* code = kArms[std::size_t(c - 0x2500)];
    const std::array<int, 4> arms = {code[0] - '0', code[1] - '0', code[2] - '0', code[3] - '0'};
    const int dashes = dashesOf(c);
    for (int arm = kLeft; arm <= kDown; ++arm)
        geometry.addArm(out.path, arm, arms, dashes);
    return true;
}

bool blockShape(char32_t c, const QRectF& cell, CellShape& out)
{
    const double h = cell.height();
    const auto x = [&](double fraction) { return cell.left() + cell.width() * fraction; };
    const auto y = [&](double fraction) { return std::round(h * fraction); };
    const auto add = [&](double x0, double y0, double x1, double y1) {
        out.path.addRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)));
    };
    if (c == 0x2580) {
        add(cell.left(), 0, cell.right(), y(0.5));
    } else if (c >= 0x2581 && c <= 0x2588) {
        add(cell.left(), y(1 - (c - 0x2580) / 8.0), cell.right(), h);
    } else if (c >= 0x2589 && c <= 0x258F) {
        add(cell.left(), 0, x((0x2590 - c) / 8.0), h);
    } else if (c == 0x2590) {
        add(x(0.5), 0, cell.right(), h);
    } else if (c >= 0x2591 && c <= 0x2593) {
        // Shades: the colour a quarter, half and three quarters of the way.
        add(cell.left(), 0, cell.right(), h);
        out.opacity = (c - 0x2590) / 4.0;
    } else if (c == 0x2594) {
        add(cell.left(), 0, cell.right(), y(1 / 8.0));
    } else if (c == 0x2595) {
        add(x(7 / 8.0), 0, cell.right(), h);
    } else {
        // Quadrants: upper left 1, upper right 2, lower left 4, lower right 8.
        static constexpr int kQuadrants[] = {4, 8, 1, 13, 9, 7, 11, 2, 6, 14};
        const int quadrants = kQuadrants[c - 0x2596];
        if (quadrants & 1)
            add(cell.left(), 0, x(0.5), y(0.5));
        if (quadrants & 2)
            add(x(0.5), 0, cell.right(), y(0.5));
        if (quadrants & 4)
            add(cell.left(), y(0.5), x(0.5), h);
        if (quadrants & 8)
            add(x(0.5), y(0.5), cell.right(), h);
    }
    return true;
}

} // namespace

char32_t shapedCharacter(std::string_view cluster)
{
    // U+2500-259F are E2 94 80 to E2 96 9F in UTF-8.
    if (cluster.size() != 3 || static_cast<unsigned char>(cluster[0]) != 0xE2)
        return 0;
    const auto b1 = static_cast<unsigned char>(cluster[1]);
    const auto b2 = static_cast<unsigned char>(cluster[2]);
    if (b1 < 0x94 || b1 > 0x96 || (b2 & 0xC0) != 0x80)
        return 0;
    const char32_t c = 0x2000 | char32_t(b1 & 0x3F) << 6 | char32_t(b2 & 0x3F);
    return c <= 0x259F ? c : 0;
}

bool cellShape(char32_t c, const QRectF& cell, double lineWidth, CellShape& out)
{
    out = CellShape();
    out.path.setFillRule(Qt::WindingFill);
    if (c >= 0x2500 && c <= 0x257F)
        return boxShape(c, cell, lineWidth, out);
    if (c >= 0x2580 && c <= 0x259F)
        return blockShape(c, cell, out);
    return false;
}

} // namespace vantile
