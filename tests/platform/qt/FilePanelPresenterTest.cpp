#include "platform/qt/FilePanelPresenter.h"

#include <QApplication>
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
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
    });
}

bool showsLabel(const QFileDialog& dialog, const QString& text)
{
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
        dialog.selectFile(folder.path() + "/out.json");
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

TEST(FilePanelPresenterTest, ScriptedAnswersInOrderAndCancelsWhenOutOfAnswers)
{
    ScriptedFilePanelPresenter scripted;
    {
        ScopedFilePanelPresenter scope(scripted);
        EXPECT_EQ(&FilePanelPresenter::current(), &scripted);
        scripted.queueAnswer("/a.json");
        scripted.queueAnswer(std::nullopt);
        EXPECT_EQ(FilePanelPresenter::current().saveJSON("T", "M", "p.json"), "/a.json");
        EXPECT_EQ(FilePanelPresenter::current().openJSON("T", "M"), std::nullopt);
        EXPECT_EQ(FilePanelPresenter::current().openJSON("T", "M"), std::nullopt);
    }
    EXPECT_NE(&FilePanelPresenter::current(), &scripted);
    ASSERT_EQ(scripted.requests().size(), 3u);
    EXPECT_TRUE(scripted.requests()[0].isSave);
    EXPECT_EQ(scripted.requests()[0].proposedName, "p.json");
    EXPECT_FALSE(scripted.requests()[1].isSave);
}

} // namespace
