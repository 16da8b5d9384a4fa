#pragma once

#include <QLabel>
#include <QStringList>

namespace vantile {

// A plain-text label that wraps at word boundaries (anywhere in a word too
// long for a line) to at most `maxLines` lines, the last one cut with "…"
// when the text runs on. text() and the accessible name keep the whole text.
class ClampedLabel final : public QLabel {
    Q_OBJECT
public:
    explicit ClampedLabel(int maxLines, QWidget* parent = nullptr);

    // The lines shown at `width`.
    QStringList shownLines(int width) const;
    QStringList shownLines() const { return shownLines(contentsRect().width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_maxLines;
};

} // namespace vantile
