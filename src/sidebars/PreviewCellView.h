#pragma once

#include "platform/qt/Motion.h"

#include <QWidget>

#include <functional>
#include <string>
#include <string_view>

class QLabel;

namespace vantile {

// One square cell of the grid preview: the pane's short name on the accent
// (alternating strengths by position), or the cell's number on a faint fill
// when no pane stands there. Cells larger than 22 points also show the full
// name under them. A click is reported for empty cells too.
class PreviewCellView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kLabelThreshold = 22;
    static constexpr double kHoverScale = 1.08;

    PreviewCellView(int index, double cellSize, const QString& sessionName, bool isPopulated,
                    std::function<void()> onTap, QWidget* parent = nullptr);

    // A session name short enough for a cell: names of up to four characters
    // as they are, the initials of a name of several words (split at spaces),
    // else its first four characters. Characters are grapheme clusters, so an
    // accent or an emoji is never cut in two.
    static std::string abbreviatedName(std::string_view name);
    static QString abbreviatedName(const QString& name);

    bool isHovered() const { return m_hovered; }
    bool showsNameLabel() const;
    // Where the names would not fit under the cells (a crowded preview), the
    // cell drops its label and narrows to the square and its hover growth.
    void setNameLabelAllowed(bool allowed);
    // The text drawn in the cell and its size in points.
    QString cellText() const;
    double cellFontPoints() const;
    QColor fillColor() const;
    double outlineWidth() const;
    // The scale the cell is drawn at now.
    double scale() const { return m_scale.value(); }
    QRectF cellRect() const;
    void recolor();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovered(bool hovered);

    int m_index;
    double m_cellSize;
    QString m_sessionName;
    bool m_isPopulated;
    bool m_nameLabelAllowed = true;
    std::function<void()> m_onTap;
    QLabel* m_nameLabel = nullptr;
    bool m_hovered = false;
    bool m_pressed = false;
    Motion m_scale{1.0};
};

} // namespace vantile
