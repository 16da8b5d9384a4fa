#pragma once

#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QTimer>

#include <vector>

namespace vantile {

// One run of a line's inline text and the styles md4c gave it.
struct InlineRun {
    QString text;
    bool strong = false;
    bool emphasis = false;
    bool code = false;
    bool link = false; // styled only: the target is dropped, never opened
    bool strike = false;

    bool operator==(const InlineRun&) const = default;
};

// A line's content as inline markdown only: block syntax, raw HTML and
// indented code stay literal, whitespace stays as typed, an image shows its
// text and a link keeps its text alone. A parse failure gives the line as
// one plain run; an empty line gives a single space so the row keeps its
// height.
std::vector<InlineRun> inlineRuns(const QString& line);

// U+000A to U+000D, U+0085, U+2028 and U+2029: each ends a line of a note.
inline bool isNoteLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// The note's lines: cut at every line-break character, each by itself (a CR
// LF pair leaves an empty line between its neighbours).
QStringList splitNoteLines(const QString& text);

// The read-only markdown preview of the notes card: a few block rules per
// raw line (three heading levels, bullets, quotes, blank lines), inline
// markdown inside. Everything is text in one document: no anchors, no
// images, no resources, so nothing in a note can be followed or loaded.
// A long note shows its first rows at once; the rest are added a few hundred
// rows a turn, so no turn of the event loop waits for the whole note.
class MarkdownPreviewView final : public QTextEdit {
    Q_OBJECT
public:
    enum class RowKind { Heading3, Heading2, Heading1, Empty, Bullet, Quote, Plain };

    explicit MarkdownPreviewView(const QString& text, QWidget* parent = nullptr);

    // The note changed while the preview is shown.
    void setNoteText(const QString& text);
    // The lines shown, one row each.
    const QStringList& lines() const { return m_lines; }
    static RowKind rowKind(const QString& line);
    // Recolours for the appearance in force.
    void refreshColors();
    // Every line has its row in the document.
    bool isComplete() const { return m_builtRows == m_lines.size(); }

    static constexpr int kFirstRows = 100;
    static constexpr int kRowsPerTurn = 250;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void appendRows(qsizetype count);

    QString m_shownText;
    QStringList m_lines;
    qsizetype m_builtRows = 0;
    QTimer* m_moreRows;
    QTextCharFormat m_bases[int(RowKind::Plain) + 1]; // one per rule for the whole build
};

} // namespace vantile
