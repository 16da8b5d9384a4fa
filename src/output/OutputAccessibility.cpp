/*
 * Registers a factory with Qt that supplies two interfaces: a grouping for the output view, and a
 * terminal for an input view whose parent is an output view. The terminal stores no text; queries
 * ask the output view for its visible rows again and join them with newlines. Offsets count UTF-16
 * units in that joined string, so they go stale once the visible rows change. Points are mapped
 * between screen and viewport coordinates on the way in and out.
 */
#include "output/OutputAccessibility.h"

#include "input/TerminalInputWidget.h"
#include "output/TerminalOutputView.h"

#include <QAccessibleWidget>

#include <algorithm>
#include <cmath>

namespace vantile {

namespace {

// The output view as a plain group of its child widgets.
class OutputViewAccessible final : public QAccessibleWidget {
public:
    explicit OutputViewAccessible(TerminalOutputView* view)
        : QAccessibleWidget(view, QAccessible::Grouping)
    {
    }
};

// The pane's terminal: the input view that holds the keyboard, reading the
// rows its output view shows.
class TerminalAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    TerminalAccessible(TerminalInputWidget* input, TerminalOutputView* output)
        : QAccessibleWidget(input, QAccessible::Terminal)
        , m_output(output)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? QStringLiteral("Terminal") : name;
        }
        return QAccessibleWidget::text(kind);
    }

    // The text interface is a second base class, so its pointer can differ from `this`; the cast
    // must happen before the result becomes a void pointer.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Selections are made with the mouse; the interface reports none.
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}

    int cursorPosition() const override
    {
        const QRectF cursor = m_output->cursorViewportRect();
        // Without a visible cursor the position reported is the end of the text.
        if (cursor.isEmpty())
            return characterCount();
        // The cell's centre is used, since a point on its edge could round into a neighbouring
        // cell or row.
        return offsetAtViewportPoint(cursor.center());
    }
    void setCursorPosition(int) override {}

    // A negative end means the end of the text, and an end before the start gives an empty string.
    // With "ab\ncd", (3, -1) returns "cd".
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = wholeText();
        startOffset = std::clamp(startOffset, 0, int(all.size()));
        endOffset = endOffset < 0 ? int(all.size()) : std::clamp(endOffset, startOffset, int(all.size()));
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(wholeText().size()); }

    QRect characterRect(int offset) const override
    {
        const auto rows = m_output->visibleTextRows();
        int start = 0;
        for (const auto& row : rows) {
            // The comparison includes the row's end, so a newline's offset gets the cell after the
            // last character. With rows "ab" and "cd", offset 2 is that cell and offset 3 is
            // column 0 of the second row.
            if (offset <= start + row.text.size()) {
                const double x = TerminalOutputView::kContentInset + (offset - start) * m_output->cellWidth();
                const QPoint topLeft = m_output->viewport()->mapToGlobal(QPointF(x, row.top)).toPoint();
                return {topLeft, QSize(int(std::ceil(m_output->cellWidth())), int(std::ceil(m_output->rowHeight())))};
            }
            start += int(row.text.size()) + 1;
        }
        return {};
    }

    int offsetAtPoint(const QPoint& point) const override
    {
        return offsetAtViewportPoint(m_output->viewport()->mapFromGlobal(QPointF(point)));
    }

    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    // The single newline between rows is what the "+ 1" in characterRect and offsetAtViewportPoint
    // accounts for; change them together.
    QString wholeText() const
    {
        QStringList lines;
        for (const auto& row : m_output->visibleTextRows())
            lines.append(row.text);
        return lines.join(QLatin1Char('\n'));
    }

    // Picks the first row whose bottom lies below the point, so a point above the rows lands in
    // the first one. The column is clamped to the row's text.
    int offsetAtViewportPoint(QPointF point) const
    {
        int start = 0;
        for (const auto& row : m_output->visibleTextRows()) {
            if (point.y() < row.top + m_output->rowHeight()) {
                const int column = int(
                    std::floor((point.x() - TerminalOutputView::kContentInset) / m_output->cellWidth()));
                return start + std::clamp(column, 0, int(row.text.size()));
            }
            start += int(row.text.size()) + 1;
        }
        // Below the last row the answer is the end of the text: the loop counted one newline too
        // many. Rows "ab" and "cd" leave start at 6, giving 5; no rows give 0.
        return std::max(0, start - 1);
    }

    TerminalOutputView* m_output;
};

QAccessibleInterface* outputAccessibleFactory(const QString&, QObject* object)
{
    if (auto* view = qobject_cast<TerminalOutputView*>(object))
        return new OutputViewAccessible(view);
    if (auto* input = qobject_cast<TerminalInputWidget*>(object))
        if (auto* output = qobject_cast<TerminalOutputView*>(input->parentWidget()))
            return new TerminalAccessible(input, output);
    // Null tells Qt that this factory does not handle the object, leaving it to other factories.
    return nullptr;
}

} // namespace

void installOutputAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(outputAccessibleFactory);
        return true;
    }();
    (void)installed;
}

} // namespace vantile
