/*
 * Edits a note as plain text, within an optional byte limit, and applies markdown markers to it.
 * Typing, input method commits, pastes and the formatter's insertions ask the text view whether
 * the growth fits before they touch the document. The surrounding editor passes user changes to
 * its owner and takes new text from it, with a flag that stops the second from being reported as
 * the first. Focus changes are reported a turn later and also colour the border.
 */
#include "widgets/NotesEditor.h"

#include "model/QtColor.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/Fonts.h"
#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace vantile {

namespace {

// A tab is a control character, not a space separator, so it needs a test of its own.
bool isHorizontalSpace(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

bool isBlank(const QString& text)
{
    // True for an empty text as well, so an empty line counts as blank.
    return std::all_of(text.begin(), text.end(), isHorizontalSpace);
}

// The UTF-8 length of text as rawText() gives it: a block break (U+2029)
// is a line feed there.
qsizetype utf8Length(QStringView text)
{
    qsizetype bytes = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Each half of a surrogate pair counts 2, which makes 4 for the pair; "é" takes 2 bytes
        // and "€" takes 3.
        bytes += u < 0x80 || u == QChar::ParagraphSeparator ? 1 : u < 0x800 ? 2 : c.isSurrogate() ? 2 : 3;
    }
    return bytes;
}

} // namespace

// The text view

NotesTextView::NotesTextView(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("notesTextView"));
    setFont(Fonts::system(12, FontWeight::Regular, FontDesign::Monospaced));
    setUndoRedoEnabled(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    document()->setDocumentMargin(4);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
}

QString NotesTextView::rawText() const
{
    // toPlainText() would turn no-break spaces into ordinary ones. The raw form keeps them, and
    // only the block breaks are put back to line feeds.
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

bool NotesTextView::admitsGrowth(qsizetype bytes)
{
    // A limit of 0 means none, and an edit that does not grow the text passes even above the
    // limit. With a limit of 100 and 98 bytes held, 2 more fit and 3 are refused.
    if (maxBytes == 0 || bytes <= 0 || utf8Length(document()->toRawText()) + bytes <= qsizetype(maxBytes))
        return true;
    if (onRefused)
        onRefused();
    return false;
}

bool NotesTextView::admits(const QString& inserted)
{
    // The selection is about to be replaced, so its bytes are credited: 12 bytes pasted over 10
    // count as growth of 2.
    return maxBytes == 0 || admitsGrowth(utf8Length(inserted) - utf8Length(textCursor().selectedText()));
}

void NotesTextView::keyPressEvent(QKeyEvent* event)
{
    // Return gives a block break, a printable key or Tab its text.
    const QString text = event->text();
    // Backspace, Delete and control shortcuts fall outside this test and go straight to the base
    // class.
    const bool inserts = !text.isEmpty() && (text.at(0).isPrint() || text == u"\r" || text == u"\t");
    if (inserts && !admits(text == u"\r" ? QStringLiteral("\n") : text)) {
        // Accepting a refused key keeps it from travelling on to the parent widget.
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void NotesTextView::inputMethodEvent(QInputMethodEvent* event)
{
    // Text still being composed is not measured; only a commit enters the document.
    if (!event->commitString().isEmpty() && !admits(event->commitString())) {
        event->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void NotesTextView::insertFromMimeData(const QMimeData* source)
{
    if (source && source->hasText() && !admits(source->text()))
        return;
    QPlainTextEdit::insertFromMimeData(source);
}

void NotesTextView::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    reportFocus(true);
}

void NotesTextView::focusOutEvent(QFocusEvent* event)
{
    reportFocus(false);
    QPlainTextEdit::focusOutEvent(event);
}

void NotesTextView::reportFocus(bool focused)
{
    // The callback runs once the focus change is over, so it may itself move the focus. With
    // `this` as context, a view deleted meanwhile gets no call.
    QTimer::singleShot(0, this, [this, focused] {
        if (onFocusChange)
            onFocusChange(focused);
    });
}

// The formatter

void MarkdownFormatter::wrapSelection(const QString& wrapper, const QString& placeholder)
{
    if (!m_view)
        return;
    QTextCursor cursor = m_view->textCursor();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    auto* notes = qobject_cast<NotesTextView*>(m_view.data());
    // Two markers, plus the placeholder when nothing is selected: "**" with "bold text" needs 4 +
    // 9 = 13 bytes.
    if (notes && !notes->admitsGrowth(utf8Length(wrapper) * 2 + (start == end ? utf8Length(placeholder) : 0)))
        return;
    // The edit block makes the insertions a single undo step.
    cursor.beginEditBlock();
    if (start == end) {
        cursor.setPosition(start);
        cursor.insertText(wrapper + placeholder + wrapper);
        cursor.setPosition(start + int(wrapper.size()));
    } else {
        // Markers go in around the selection, which itself stays untouched.
        cursor.setPosition(end);
        // The end goes first, so that `start` still holds for the second insertion. With 3 to 7
        // selected and "**", the selection ends up at 5 to 9.
        cursor.insertText(wrapper);
        cursor.setPosition(start);
        cursor.insertText(wrapper);
        cursor.setPosition(start + int(wrapper.size()));
        cursor.setPosition(end + int(wrapper.size()), QTextCursor::KeepAnchor);
    }
    cursor.endEditBlock();
    // textCursor() returned a copy, so the view's caret moves only here.
    m_view->setTextCursor(cursor);
}

void MarkdownFormatter::insertPrefix(const QString& prefix, const QString& placeholder)
{
    if (!m_view)
        return;
    QTextDocument* doc = m_view->document();
    QTextCursor cursor = m_view->textCursor();
    // The character count includes the final block break, so the last valid position is one less.
    const int at = std::min(cursor.selectionStart(), doc->characterCount() - 1);
    const QTextBlock block = doc->findBlock(at);
    // A block holds no terminator of its own, so the line's break is kept
    // and never added.
    QString line = block.text();
    // At most one old marker is taken off, so the new prefix replaces it: "## Plan" with "# "
    // becomes "# Plan".
    for (const char* marker : {"### ", "## ", "# ", "- ", "* "}) {
        if (line.startsWith(QLatin1String(marker))) {
            line.remove(0, qsizetype(qstrlen(marker)));
            break;
        }
    }
    const bool blank = isBlank(line);
    const QString replacement = prefix + (blank ? placeholder : line);
    auto* notes = qobject_cast<NotesTextView*>(m_view.data());
    if (notes && !notes->admitsGrowth(utf8Length(replacement) - utf8Length(block.text())))
        return;
    cursor.beginEditBlock();
    cursor.setPosition(block.position());
    // The block's length includes its break; the -1 keeps that out of the replaced range, or the
    // next line would be joined on.
    cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    cursor.insertText(replacement);
    const int afterPrefix = block.position() + int(prefix.size());
    cursor.setPosition(afterPrefix);
    // A placeholder is left selected, so typing replaces it; on a line with text the caret just
    // stands after the prefix.
    if (blank)
        cursor.setPosition(afterPrefix + int(placeholder.size()), QTextCursor::KeepAnchor);
    cursor.endEditBlock();
    m_view->setTextCursor(cursor);
}

// The editor

NotesEditor::NotesEditor(MarkdownFormatter& formatter, QWidget* parent)
    : QFrame(parent)
    , m_view(new NotesTextView(this))
{
    setObjectName(QStringLiteral("notesEditor"));
    setMinimumHeight(80);
    setMaximumHeight(200);
    auto* layout = new QVBoxLayout(this);
    // Leaves one pixel free on each side for the border that paintEvent() strokes.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_view);
    formatter.setTextView(m_view);
    refreshColors();
    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, &NotesEditor::refreshColors);
    connect(m_view, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText() emits textChanged too; m_applying keeps a text set by the owner from
        // being sent back to it.
        if (!m_applying && onTextChange)
            onTextChange(m_view->rawText());
    });
    m_view->onFocusChange = [this](bool focused) {
        m_focused = focused;
        update();
        if (onFocusChange)
            onFocusChange(focused);
    };
}

void NotesEditor::setNoteText(const QString& text)
{
    // The editor keeps CR and CR LF as breaks of its own: a note it already
    // shows in that form is left alone, caret and undo included.
    if (text == m_givenText || text == m_view->rawText()) {
        m_givenText = text;
        return;
    }
    m_givenText = text;
    const int caret = m_view->textCursor().position();
    m_applying = true;
    m_view->setPlainText(text);
    m_applying = false;
    QTextCursor cursor = m_view->textCursor();
    // The new text may be shorter: a caret at 40 in a text of 10 characters goes to 10, its end.
    cursor.setPosition(std::min(caret, m_view->document()->characterCount() - 1));
    m_view->setTextCursor(cursor);
}

void NotesEditor::placeCaretAtEnd()
{
    QTextCursor cursor = m_view->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_view->setTextCursor(cursor);
    m_view->ensureCursorVisible();
}

void NotesEditor::setFocused(bool focused)
{
    // Only a request to take the focus acts; false does not give it up.
    if (!focused || m_view->hasFocus())
        return;
    // Visibility and focus are checked again when the timer fires, as either may have changed by
    // then.
    QTimer::singleShot(0, m_view, [view = m_view] {
        if (view->isVisible() && !view->hasFocus())
            view->setFocus(Qt::OtherFocusReason);
    });
}

void NotesEditor::refreshColors()
{
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Text, toQColor(AppTheme::textPrimary()));
    // A transparent base lets whatever lies behind the editor show through.
    palette.setColor(QPalette::Base, Qt::transparent);
    m_view->setPalette(palette);
    update();
}

void NotesEditor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_focused ? toQColor(accent(AppTheme::currentPreset())) : toQColor(AppTheme::border()), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

} // namespace vantile
