#pragma once

#include <QFrame>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>

#include <functional>

namespace vantile {

// The notes card's text view: plain text, monospaced, undo on. It reports
// gaining and losing keyboard focus one turn of the event loop later.
class NotesTextView final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit NotesTextView(QWidget* parent = nullptr);

    std::function<void(bool)> onFocusChange;
    // The text as typed: no-break spaces and U+2028 kept, block breaks as
    // line feeds (toPlainText() would rewrite both).
    QString rawText() const;

    // The most UTF-8 bytes of rawText(); 0 for no limit. A typed key, a
    // paste, a drop, an input method's text or a format action that would
    // take the text past it is refused whole, before it changes anything,
    // and reported through onRefused; deleting always works.
    std::size_t maxBytes = 0;
    std::function<void()> onRefused;
    // Whether the text may grow by `bytes` (reported when not).
    bool admitsGrowth(qsizetype bytes);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void reportFocus(bool focused);
    // Whether `inserted` may replace the selection.
    bool admits(const QString& inserted);
};

// Inserts markdown into the live text view through its cursor, each action
// one undo step, so it reaches the card as an ordinary edit. Positions are
// the cursor's (UTF-16). Without a text view nothing changes.
class MarkdownFormatter {
public:
    void setTextView(QPlainTextEdit* view) { m_view = view; }
    QPlainTextEdit* textView() const { return m_view.data(); }

    // Wraps the selection, or inserts the placeholder wrapped with the caret
    // before it.
    void wrapSelection(const QString& wrapper, const QString& placeholder);
    // Gives the line holding the selection's start the prefix, replacing a
    // heading or bullet marker it already has; an empty line gets the
    // placeholder, selected.
    void insertPrefix(const QString& prefix, const QString& placeholder);

private:
    QPointer<QPlainTextEdit> m_view;
};

// The editor as the card holds it: the text view in a rounded border that
// takes the accent colour while focused. The model's note is shown without
// a change report; only the user's edits are reported, with the whole text.
class NotesEditor final : public QFrame {
    Q_OBJECT
public:
    NotesEditor(MarkdownFormatter& formatter, QWidget* parent = nullptr);

    NotesTextView* textView() const { return m_view; }
    // Shows the model's note unless the editor already shows it in its own
    // form (line breaks of its own); keeps the caret, clamped.
    void setNoteText(const QString& text);
    // Takes keyboard focus on the next turn when asked and not yet focused.
    void setFocused(bool focused);
    // The caret after the last character, scrolled into sight.
    void placeCaretAtEnd();
    bool isFocused() const { return m_focused; }

    std::function<void(const QString&)> onTextChange;
    std::function<void(bool)> onFocusChange;

    void refreshColors();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NotesTextView* m_view;
    QString m_givenText; // the model text last shown
    bool m_applying = false;
    bool m_focused = false;
};

} // namespace vantile
