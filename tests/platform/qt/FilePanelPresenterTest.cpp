/*
 * Drives the real Qt file panels from inside their own modal loops, then checks the scripted
 * presenter that can take their place. For a real panel, a test queues its answer before making
 * the blocking call. The answer runs once the panel's event loop turns, inspects the dialog and
 * accepts or rejects it, which lets the call return a path or nothing. The scripted test installs
 * its presenter as the current one for the length of a scope and reads the recorded requests after
 * that scope has ended.
 */
#include "platform/qt/FilePanelPresenter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace vantile;

namespace {

// Runs `answer` on the panel once it is shown modally.
void whenShown(const std::function<void(QFileDialog&)>& answer)
{
    // The zero timer fires on the next turn of an event loop, which is the one the panel runs, so
    // whenShown must be called before the panel opens. The function is captured by copy because
    // whenShown has already returned when the timer fires.
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // A failed ASSERT returns from this lambda only, so the answer is skipped rather than run
        // on a null dialog.
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
    });
}

bool showsLabel(const QFileDialog& dialog, const QString& text)
{
    // Both the text and the format must match: a label left to detect its format could render tags
    // in a message instead of showing them.
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text() == text && label->textFormat() == Qt::PlainText)
            return true;
    return false;
}

TEST(FilePanelPresenterTest, RealPanelsAreJsonOnlyWithTheirTitleAndMessage)
{
    QTemporaryDir folder;
    DialogFilePanelPresenter panels;
    whenShown([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Export Presets");
        EXPECT_EQ(dialog.nameFilters(), QStringList{"JSON (*.json)"});
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_TRUE(showsLabel(dialog, "Choose where to save."));
        dialog.setDirectory(folder.path());
        // The chosen name differs from the proposed vantile-presets.json, so the result below can
        // only come from the panel's selection.
        dialog.selectFile(folder.path() + "/out.json");
        // QFileDialog::accept is a protected slot, so it is reached by name through the
        // meta-object; reject is public and can be called directly.
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    EXPECT_EQ(panels.saveJSON("Export Presets", "Choose where to save.", "vantile-presets.json"),
              folder.path() + "/out.json");

    whenShown([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Import Presets");
        EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
        EXPECT_TRUE(showsLabel(dialog, "Choose a file."));
        dialog.reject();
    });
    EXPECT_EQ(panels.openJSON("Import Presets", "Choose a file."), std::nullopt);
}

TEST(FilePanelPresenterTest, RealFolderPanelChoosesAnExistingFolderAndCannotCreateOne)
{
    QTemporaryDir folder;
    // The folder must exist beforehand, since Directory mode accepts only existing folders.
    ASSERT_TRUE(QDir(folder.path()).mkdir("projects"));
    DialogFilePanelPresenter panels;
    whenShown([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Choose Folder");
        EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(dialog.testOption(QFileDialog::ShowDirsOnly));
        EXPECT_TRUE(dialog.testOption(QFileDialog::ReadOnly));
        EXPECT_TRUE(dialog.nameFilters().filter("json", Qt::CaseInsensitive).isEmpty());
        EXPECT_TRUE(showsLabel(dialog, "Pick a <b>folder</b>"));
        // Qt's own widget dialog gives its button this object name; a native panel would have no
        // such child to find.
        auto* newFolder = dialog.findChild<QWidget*>("newFolderButton");
        ASSERT_NE(newFolder, nullptr);
        EXPECT_FALSE(newFolder->isEnabled());
        dialog.setDirectory(folder.path());
        dialog.selectFile(folder.path() + "/projects");
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    EXPECT_EQ(panels.chooseFolder("Choose Folder", "Pick a <b>folder</b>"), folder.path() + "/projects");

    whenShown([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(panels.chooseFolder("Choose Folder", "Pick one."), std::nullopt);
}

TEST(FilePanelPresenterTest, ScriptedAnswersInOrderAndCancelsWhenOutOfAnswers)
{
    ScriptedFilePanelPresenter scripted;
    {
        ScopedFilePanelPresenter scope(scripted);
        EXPECT_EQ(&FilePanelPresenter::current(), &scripted);
        // Answers are used first in, first out: the path goes to the save, the queued nullopt to
        // the first open, and the second open finds the queue empty and is cancelled too.
        scripted.queueAnswer("/a.json");
        scripted.queueAnswer(std::nullopt);
        EXPECT_EQ(FilePanelPresenter::current().saveJSON("T", "M", "p.json"), "/a.json");
        EXPECT_EQ(FilePanelPresenter::current().openJSON("T", "M"), std::nullopt);
        EXPECT_EQ(FilePanelPresenter::current().openJSON("T", "M"), std::nullopt);
        scripted.queueAnswer("/home/me/src");
        EXPECT_EQ(FilePanelPresenter::current().chooseFolder("Folder", "Where?"), "/home/me/src");
        EXPECT_EQ(FilePanelPresenter::current().chooseFolder("Folder", "Where?"), std::nullopt);
    }
    EXPECT_NE(&FilePanelPresenter::current(), &scripted);
    using Kind = ScriptedFilePanelPresenter::Request::Kind;
    // Calls that ran out of answers are recorded as well: index 0 is the save, 1 and 2 the opens,
    // 3 and 4 the folder requests.
    ASSERT_EQ(scripted.requests().size(), 5u);
    EXPECT_TRUE(scripted.requests()[0].isSave);
    EXPECT_EQ(scripted.requests()[0].kind, Kind::SaveJSON);
    EXPECT_EQ(scripted.requests()[0].proposedName, "p.json");
    EXPECT_FALSE(scripted.requests()[1].isSave);
    EXPECT_EQ(scripted.requests()[1].kind, Kind::OpenJSON);
    EXPECT_EQ(scripted.requests()[3].kind, Kind::ChooseFolder);
    EXPECT_EQ(scripted.requests()[3].title, "Folder");
    EXPECT_EQ(scripted.requests()[3].message, "Where?");
}

} // namespace
