/*
 * Drives NotesEditor, its FormatToolbar and the shared MarkdownFormatter through real clicks and
 * key presses. A toolbar click runs the fixture's callback, which calls the formatter, which edits
 * the editor's text view; the editor then reports the new text through onTextChange, and the
 * fixture collects the reports. Tests set the note first and the selection second, because both
 * are inputs to the formatter. The remaining tests cover text that is set from outside, where the
 * editor must stay silent, and a formatter whose editor is gone.
 */
#include "widgets/FormatToolbar.h"
#include "widgets/NotesEditor.h"

#include <QApplication>
#include <QTest>
#include <QTextCursor>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vantile;

namespace {

// The editor and its toolbar wired as the card wires them.
struct EditorFixture {
    QWidget window;
    MarkdownFormatter formatter;
    NotesEditor* editor = new NotesEditor(formatter);
    // The wrapper is looked at first, so a prefix counts only when the wrapper is empty. With both
    // empty the click does nothing.
    FormatToolbar* toolbar
        = new FormatToolbar([this](const QString& wrapper, const QString& prefix, const QString& placeholder) {
              if (!wrapper.isEmpty())
                  formatter.wrapSelection(wrapper, placeholder);
              else if (!prefix.isEmpty())
                  formatter.insertPrefix(prefix, placeholder);
          });
    QStringList reported;

    EditorFixture()
    {
        auto* column = new QVBoxLayout(&window);
        // Adding the widgets to the window's layout makes them its children, so the window deletes
        // them and the fixture does not.
        column->addWidget(toolbar);
        column->addWidget(editor);
        editor->onTextChange = [this](const QString& text) { reported.append(text); };
        window.resize(300, 200);
        window.show();
    }
    NotesTextView* view() const { return editor->textView(); }
    void select(int anchor, int position)
    {
        QTextCursor cursor = view()->textCursor();
        // The first setPosition moves both ends and the second, with KeepAnchor, moves only the
        // caret; equal values give a bare caret. textCursor() returns a copy, so the result has to
        // be set back on the view.
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        view()->setTextCursor(cursor);
    }
};

// The anchor and position are set before the click, while selStart and selEnd are expected after
// it. They are equal where a bare caret is expected.
struct FormatCase {
    const char* text;
    int anchor, position;
    const char* action;
    const char* result;
    int selStart, selEnd;
};

class Formatter : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Formatter, EachActionIsOneUndoableEditAndPlacesTheSelection)
{
    const FormatCase c = GetParam();
    EditorFixture f;
    f.editor->setNoteText(QString::fromUtf8(c.text));
    f.select(c.anchor, c.position);
    QTest::mouseClick(f.toolbar->button(QString::fromUtf8(c.action)), Qt::LeftButton);
    EXPECT_EQ(f.view()->rawText(), QString::fromUtf8(c.result));
    EXPECT_EQ(f.view()->textCursor().selectionStart(), c.selStart);
    EXPECT_EQ(f.view()->textCursor().selectionEnd(), c.selEnd);
    // Fatal, because back() on an empty list on the next line would be invalid.
    ASSERT_FALSE(f.reported.isEmpty());
    EXPECT_EQ(f.reported.back(), QString::fromUtf8(c.result));
    f.view()->setFocus();
    // One undo must bring back the whole original text, so the formatter has to make its change as
    // a single edit. Separate inserts for the two "**" would leave one behind.
    QTest::keyClick(f.view(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.view()->rawText(), QString::fromUtf8(c.text));
}

// Bold at caret 2 of "abcd" inserts the placeholder and leaves the caret at 4, just after the
// opening "**". A heading on "## Title" swaps the marker, so the caret goes from 8 to 2. On an
// empty or blank line the placeholder is selected, 3 to 10 for "## Heading". With several lines
// selected only the first gets the prefix, and a line that already has its bullet keeps its text
// but is still reported.
INSTANTIATE_TEST_SUITE_P(Table, Formatter,
                         ::testing::Values(FormatCase{"abcd", 2, 2, "Bold", "ab**bold text**cd", 4, 4},
                                           FormatCase{"abcd", 1, 3, "Italic", "a*bc*d", 2, 4},
                                           FormatCase{"x", 1, 1, "Code", "x`code`", 2, 2},
                                           FormatCase{"## Title", 8, 8, "Heading 1", "# Title", 2, 2},
                                           FormatCase{"", 0, 0, "Heading 2", "## Heading", 3, 10},
                                           FormatCase{"   ", 1, 1, "Heading 2", "## Heading", 3, 10},
                                           FormatCase{"  word", 0, 0, "Bullet List", "-   word", 2, 2},
                                           FormatCase{"one\ntwo\nthree", 0, 12, "Heading 3", "### one\ntwo\nthree", 4, 4},
                                           FormatCase{"a\nlast", 3, 3, "Bullet List", "a\n- last", 4, 4},
                                           FormatCase{"- a\n", 0, 0, "Bullet List", "- a\n", 2, 2}));

TEST(NotesEditor, ShowingAndFocusingANoteNeitherRewritesNorReportsIt)
{
    EditorFixture f;
    // A no-break space and a line separator are characters that QTextDocument's plain text export
    // replaces, so they reveal whether rawText() returns the note unchanged.
    const QString note = QString::fromUtf8("a\u00A0b\u2028c\r\nd");
    f.editor->setNoteText(note);
    f.select(3, 3);
    f.editor->setFocused(true);
    // A widget has focus only in the active window, so the window is activated before hasFocus()
    // is checked; the short wait lets the focus events arrive.
    QApplication::setActiveWindow(&f.window);
    QTest::qWait(5);
    EXPECT_TRUE(f.view()->hasFocus());
    EXPECT_TRUE(f.editor->isFocused());
    f.editor->setNoteText(note); // the model's next update of the same note
    EXPECT_TRUE(f.reported.isEmpty());
    EXPECT_EQ(f.view()->textCursor().position(), 3);
    EXPECT_TRUE(f.view()->rawText().contains(QChar(0x00A0)));
    EXPECT_TRUE(f.view()->rawText().contains(QChar(0x2028)));
}

TEST(NotesEditor, TextFromOutsideKeepsTheCaretClamped)
{
    EditorFixture f;
    f.editor->setNoteText(QStringLiteral("hello world"));
    f.select(5, 5);
    f.editor->setNoteText(QStringLiteral("hello world\n$ ls\nfile"));
    EXPECT_EQ(f.view()->textCursor().position(), 5);
    f.select(11, 11);
    f.editor->setNoteText(QStringLiteral("hi"));
    // The caret was at 11 and the new text has 2 characters, so it moves to the end.
    EXPECT_EQ(f.view()->textCursor().position(), 2);
    EXPECT_TRUE(f.reported.isEmpty());
    QTest::keyClicks(f.view(), QStringLiteral("!"));
    // The list holds just the typed change, so neither of the earlier setNoteText calls was
    // reported.
    EXPECT_EQ(f.reported, QStringList{QStringLiteral("hi!")});
}

TEST(NotesEditor, WithoutATextViewTheFormatterChangesNothing)
{
    MarkdownFormatter formatter;
    {
        NotesEditor editor(formatter);
        // The inner scope ends the editor's life early: building it hands its text view to the
        // formatter, and destroying it must clear that pointer again.
        EXPECT_EQ(formatter.textView(), editor.textView());
    }
    EXPECT_EQ(formatter.textView(), nullptr);
    // Both calls must return without touching a view; the test passes by getting through them.
    formatter.wrapSelection(QStringLiteral("**"), QStringLiteral("bold text"));
    formatter.insertPrefix(QStringLiteral("# "), QStringLiteral("Heading"));
}

} // namespace
