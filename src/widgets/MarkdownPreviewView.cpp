/*
 * Turns a note into a read-only rich-text document, one block per line, with the inline markdown
 * parsed by md4c. Each line is classed by its opening marker, the marker is cut off, and the rest
 * goes through inlineRuns(), whose runs become styled text. rebuild() empties the document,
 * prepares a base format for each row kind and appends a first batch; a zero-interval timer
 * appends the rest, with m_builtRows marking how far the work has come. paintEvent() finds quote
 * rows by the state stored on their blocks and paints a bar beside them.
 */
#include "widgets/MarkdownPreviewView.h"

#include "model/QtColor.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/Fonts.h"
#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"
#include "widgets/WidgetColors.h"

#include <md4c.h>

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace vantile {

namespace {

constexpr QChar kNoBreakSpace(0x00A0);

// The span depths while md4c walks one line.
struct InlineParse {
    std::vector<InlineRun> runs;
    // Counts rather than flags: with one strong span inside another, leaving the inner one goes
    // from 2 to 1 and the text after it stays bold.
    int strong = 0;
    int emphasis = 0;
    int code = 0;
    int link = 0;
    int strike = 0;

    void add(QString text)
    {
        InlineRun run{std::move(text), strong > 0, emphasis > 0, code > 0, link > 0, strike > 0};
        // md4c hands over text in pieces, so neighbours of equal style are joined: "a &amp; b"
        // arrives in three parts and ends as one run.
        if (!runs.empty()) {
            InlineRun& last = runs.back();
            if (last.strong == run.strong && last.emphasis == run.emphasis && last.code == run.code
                && last.link == run.link && last.strike == run.strike) {
                last.text += run.text;
                return;
            }
        }
        runs.push_back(std::move(run));
    }
};

int* spanDepth(InlineParse& parse, MD_SPANTYPE type)
{
    switch (type) {
    case MD_SPAN_STRONG: return &parse.strong;
    case MD_SPAN_EM: return &parse.emphasis;
    case MD_SPAN_CODE: return &parse.code;
    case MD_SPAN_A: return &parse.link;
    case MD_SPAN_DEL: return &parse.strike;
    default: return nullptr; // an image adds no style: its text shows plain
    }
}

int enterSpan(MD_SPANTYPE type, void*, void* user)
{
    if (int* depth = spanDepth(*static_cast<InlineParse*>(user), type))
        ++*depth;
    // Zero lets md4c go on; any other value would abort the parse.
    return 0;
}

int leaveSpan(MD_SPANTYPE type, void*, void* user)
{
    if (int* depth = spanDepth(*static_cast<InlineParse*>(user), type))
        --*depth;
    return 0;
}

// md4c calls its block callbacks without testing them for null, so blocks need a function even
// though nothing is done with them.
int noBlock(MD_BLOCKTYPE, void*, void*) { return 0; }

int addText(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* user)
{
    auto& parse = *static_cast<InlineParse*>(user);
    switch (type) {
    case MD_TEXT_NULLCHAR: parse.add(QString(QChar::ReplacementCharacter)); break;
    case MD_TEXT_BR:
    case MD_TEXT_SOFTBR: parse.add(QStringLiteral(" ")); break;
    // The text has no terminator, so its length must come from `size`.
    default: parse.add(QString::fromUtf8(text, qsizetype(size))); break; // entities and tags as typed
    }
    return 0;
}

// Drops the no-break space added at one end of the parsed line.
void dropGuard(std::vector<InlineRun>& runs, bool front)
{
    if (runs.empty())
        return;
    InlineRun& run = front ? runs.front() : runs.back();
    // Only one character goes, and only if it is the guard's: a no-break space the note itself has
    // at that end stays.
    if (!run.text.isEmpty() && (front ? run.text.front() : run.text.back()) == kNoBreakSpace) {
        if (front)
            run.text.remove(0, 1);
        else
            run.text.chop(1);
    }
    // In "**a**" the guards are runs of their own beside the bold one; once emptied they are
    // erased, leaving just "a".
    if (run.text.isEmpty())
        runs.erase(front ? runs.begin() : runs.end() - 1);
}

QFont rowFont(MarkdownPreviewView::RowKind kind)
{
    using K = MarkdownPreviewView::RowKind;
    switch (kind) {
    case K::Heading3: return Fonts::system(13, FontWeight::Semibold);
    case K::Heading2: return Fonts::system(14, FontWeight::Bold);
    case K::Heading1: return Fonts::system(17, FontWeight::Heavy);
    default: return Fonts::system(12);
    }
}

// How many characters of the line its marker takes. It must agree with the prefixes rowKind()
// matches, since appendRows() cuts this many off: "## Plan" loses 3 and leaves "Plan".
int markerLength(MarkdownPreviewView::RowKind kind)
{
    using K = MarkdownPreviewView::RowKind;
    switch (kind) {
    case K::Heading3: return 4;
    case K::Heading2: return 3;
    case K::Heading1:
    case K::Bullet:
    case K::Quote: return 2;
    default: return 0;
    }
}

} // namespace

std::vector<InlineRun> inlineRuns(const QString& line)
{
    if (line.isEmpty())
        return {InlineRun{QStringLiteral(" ")}};
    // A no-break space at each end keeps md4c to one inline paragraph: no
    // block syntax matches after it, and the line's own leading and trailing
    // spaces are not stripped. Both are dropped from the output.
    const QByteArray utf8 = (kNoBreakSpace + line + kNoBreakSpace).toUtf8();
    InlineParse parse;
    MD_PARSER parser{};
    parser.abi_version = 0;
    parser.flags = MD_FLAG_NOHTML | MD_FLAG_NOINDENTEDCODEBLOCKS | MD_FLAG_STRIKETHROUGH;
    parser.enter_block = noBlock;
    parser.leave_block = noBlock;
    parser.enter_span = [](MD_SPANTYPE type, void* detail, void* user) { return enterSpan(type, detail, user); };
    parser.leave_span = [](MD_SPANTYPE type, void* detail, void* user) { return leaveSpan(type, detail, user); };
    parser.text = addText;
    // The guards are not in `line`, so the fallback run needs no trimming.
    if (md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &parse) != 0)
        return {InlineRun{line}};
    dropGuard(parse.runs, true);
    dropGuard(parse.runs, false);
    // Markdown can leave no text at all: "[](x)" yields just the two guards, which are gone by
    // now. The space keeps the row's height.
    if (parse.runs.empty())
        return {InlineRun{QStringLiteral(" ")}};
    return parse.runs;
}

QStringList splitNoteLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isNoteLineBreak(text[i])) {
            lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    // The rest is added even when empty: "a\n" gives "a" and "", and an empty text gives one empty
    // line.
    lines.append(text.mid(start));
    return lines;
}

MarkdownPreviewView::MarkdownPreviewView(const QString& text, QWidget* parent)
    : QTextEdit(parent)
    , m_moreRows(new QTimer(this))
{
    // Each timeout adds one batch, and appendRows() starts the timer again while rows are left, so
    // other events get their turn in between.
    m_moreRows->setSingleShot(true);
    m_moreRows->setInterval(0);
    connect(m_moreRows, &QTimer::timeout, this, [this] { appendRows(kRowsPerTurn); });
    setObjectName(QStringLiteral("markdownPreview"));
    setReadOnly(true);
    setAcceptRichText(false);
    // Selectable text only: no link interaction of any kind.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumHeight(80);
    setMaximumHeight(200);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    document()->setDocumentMargin(8);
    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, &MarkdownPreviewView::refreshColors);
    // A note shown afresh is split now; an empty one shows no row at all.
    m_shownText = text;
    if (!text.isEmpty())
        m_lines = splitNoteLines(text);
    rebuild();
}

void MarkdownPreviewView::setNoteText(const QString& text)
{
    // The same text again keeps the rows, and with them the selection and the scroll position.
    if (text == m_shownText)
        return;
    m_shownText = text;
    m_lines = splitNoteLines(text);
    rebuild();
}

// The space is part of each marker, so "#tag" and "#### x" are Plain, and so is a bullet with
// spaces before it. A line of spaces alone is Plain too: Empty means no characters.
MarkdownPreviewView::RowKind MarkdownPreviewView::rowKind(const QString& line)
{
    if (line.startsWith(QLatin1String("### ")))
        return RowKind::Heading3;
    if (line.startsWith(QLatin1String("## ")))
        return RowKind::Heading2;
    if (line.startsWith(QLatin1String("# ")))
        return RowKind::Heading1;
    if (line.isEmpty())
        return RowKind::Empty;
    if (line.startsWith(QLatin1String("- ")) || line.startsWith(QLatin1String("* ")))
        return RowKind::Bullet;
    if (line.startsWith(QLatin1String("> ")))
        return RowKind::Quote;
    return RowKind::Plain;
}

// The colours are stored in the document's formats, so a new appearance means building the rows
// again.
void MarkdownPreviewView::refreshColors() { rebuild(); }

void MarkdownPreviewView::rebuild()
{
    const QColor primary = toQColor(AppTheme::textPrimary());
    const QColor secondary = toQColor(AppTheme::textSecondary());
    // A batch still waiting belongs to the old rows; appendRows() starts the timer anew if it is
    // needed.
    m_moreRows->stop();
    m_builtRows = 0;
    document()->setUndoRedoEnabled(false); // read-only: nothing to undo
    // Clearing leaves one empty block, which the first row takes over.
    document()->clear();
    // Plain has to stay the last kind: it ends this loop and sizes m_bases.
    for (int k = 0; k <= int(RowKind::Plain); ++k) {
        m_bases[k] = QTextCharFormat();
        m_bases[k].setFont(rowFont(RowKind(k)), QTextCharFormat::FontPropertiesAll);
        m_bases[k].setForeground(RowKind(k) == RowKind::Quote ? secondary : primary);
    }
    appendRows(kFirstRows);
    viewport()->update();
}

// Continues from m_builtRows and adds up to `count` rows at the end of the document. A note of 600
// lines stands at 100 rows after rebuild(), then at 350 and 600; the last call leaves the timer
// stopped.
void MarkdownPreviewView::appendRows(qsizetype count)
{
    const QColor secondary = toQColor(AppTheme::textSecondary());
    const qsizetype end = std::min(m_lines.size(), m_builtRows + count);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock(); // one layout pass for the whole batch
    for (; m_builtRows < end; ++m_builtRows) {
        const QString& line = m_lines[m_builtRows];
        const RowKind kind = rowKind(line);
        QTextBlockFormat block;
        // Every kind but Empty adds to this base of 1, so a Heading1 has 11 above and 4 below.
        double above = 1, below = 1;
        switch (kind) {
        case RowKind::Heading3: above += 6; below += 2; break;
        case RowKind::Heading2: above += 8; below += 2; break;
        case RowKind::Heading1: above += 10; below += 3; break;
        case RowKind::Empty:
            above = below = 2;
            block.setLineHeight(4, QTextBlockFormat::FixedHeight);
            break;
        case RowKind::Bullet: block.setLeftMargin(4); break;
        case RowKind::Quote:
            above += 4;
            below += 4;
            // 3 is the width of the bar paintEvent() draws, 8 the room next to it.
            block.setLeftMargin(3 + 8);
            block.setRightMargin(8);
            block.setBackground(toQColor(AppTheme::cardBackground(), 0.5));
            break;
        case RowKind::Plain: break;
        }
        block.setTopMargin(above);
        block.setBottomMargin(below);
        // The first row formats the block that clear() left; inserting one here would leave a
        // blank row on top.
        if (m_builtRows == 0)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block);
        // paintEvent() reads this state to tell quotes from other rows, as the block's text no
        // longer holds the marker.
        cursor.block().setUserState(int(kind));
        if (kind == RowKind::Empty)
            continue;

        const QTextCharFormat& base = m_bases[int(kind)];
        if (kind == RowKind::Bullet) {
            QTextCharFormat bullet = base;
            bullet.setForeground(secondary);
            cursor.insertText(QStringLiteral("•\u2002"), bullet);
        }
        for (const InlineRun& run : inlineRuns(line.mid(markerLength(kind)))) {
            // Each run starts again from the row's base and the tests below are independent, so a
            // struck link within a code row's neighbour keeps its own styles and passes none on.
            QTextCharFormat format = base;
            if (run.strong)
                format.setFontWeight(QFont::Bold);
            if (run.emphasis)
                format.setFontItalic(true);
            if (run.strike)
                format.setFontStrikeOut(true);
            if (run.code) {
                format.setFontFamilies({Fonts::monospacedFamily()});
                format.setBackground(toQColor(AppTheme::border(), 0.4));
            }
            if (run.link) {
                // Looks like a link, is none: no anchor, no target.
                format.setForeground(currentAccentColor());
                format.setFontUnderline(true);
            }
            cursor.insertText(run.text, format);
        }
    }
    cursor.endEditBlock();
    if (!isComplete())
        m_moreRows->start();
}

void MarkdownPreviewView::paintEvent(QPaintEvent* event)
{
    QTextEdit::paintEvent(event);
    // The text is drawn on the viewport, which covers the widget, so the bars and the border go
    // there too.
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    QColor bar = currentAccentColor();
    bar.setAlphaF(0.5f);
    auto* layout = document()->documentLayout();
    // The rows in view only: a long note has thousands.
    for (QTextBlock block = cursorForPosition(QPoint(0, 0)).block(); block.isValid(); block = block.next()) {
        // The layout works in document coordinates: a block at 500 with the view scrolled by 480
        // is painted at 20.
        const QRectF rect = layout->blockBoundingRect(block).translated(-scroll);
        // Blocks run from top to bottom, so the first one below the view ends the search.
        if (rect.top() > viewport()->height())
            break;
        if (block.userState() != int(RowKind::Quote))
            continue;
        const QTextBlockFormat format = block.blockFormat();
        // A quote's margins are 5 each, the base 1 and 4 more. The bar covers the 4 but not the 1:
        // it starts 1 below the block's top and is 2 shorter than the block.
        painter.fillRect(QRectF(rect.left(), rect.top() + format.topMargin() - 4, 3,
                                rect.height() - format.topMargin() - format.bottomMargin() + 8),
                         bar);
    }
    painter.setPen(QPen(toQColor(AppTheme::border()), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(viewport()->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

} // namespace vantile
