/*
 * Puts a save, open or folder question to the user and hands back one path or nothing. current()
 * yields the installed presenter, or else a shared dialog one. The dialog presenter sets up a
 * fresh QFileDialog for each call and leaves the message, filter and modal loop to runDialog();
 * the scripted one records the request and then takes a queued answer. The installed pointer is
 * plain global state without a lock or ownership, so a presenter must outlive its installation.
 */
#include "platform/qt/FilePanelPresenter.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

namespace vantile {

namespace {

FilePanelPresenter* g_installed = nullptr;

const QString kJsonFilter = QStringLiteral("JSON (*.json)");

enum class Filter { Json, None };

std::optional<QString> runDialog(QFileDialog& dialog, const QString& message, Filter filter = Filter::Json)
{
    // Qt's own dialog, so the message can stand in it as a plain label below
    // the file list, where screen readers find it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The cast gives null if the layout is not a grid; the panel then still runs, only without its
    // message.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        auto* label = new QLabel(message, &dialog);
        // Keeps markup characters in the message literal; a label otherwise guesses whether its
        // text is rich text.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        // rowCount() is one past the last row, so the label gets a new row of its own across all
        // columns.
        grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (filter == Filter::Json) {
        dialog.setNameFilter(kJsonFilter);
        // Added when the typed name has no suffix: "keys" comes back as "keys.json".
        dialog.setDefaultSuffix(QStringLiteral("json"));
    }
    dialog.setWindowModality(Qt::ApplicationModal);
    // An empty selection counts as a cancel, which also keeps constFirst() off an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace

FilePanelPresenter::~FilePanelPresenter() = default;

FilePanelPresenter& FilePanelPresenter::current()
{
    static DialogFilePanelPresenter dialogs;
    return g_installed ? *g_installed : dialogs;
}

void FilePanelPresenter::setCurrent(FilePanelPresenter* presenter)
{
    g_installed = presenter;
}

std::optional<QString> DialogFilePanelPresenter::saveJSON(const QString& title, const QString& message,
                                                          const QString& proposedName)
{
    QFileDialog dialog(nullptr, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(proposedName);
    return runDialog(dialog, message);
}

std::optional<QString> DialogFilePanelPresenter::openJSON(const QString& title, const QString& message)
{
    QFileDialog dialog(nullptr, title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return runDialog(dialog, message);
}

std::optional<QString> DialogFilePanelPresenter::chooseFolder(const QString& title, const QString& message)
{
    QFileDialog dialog(nullptr, title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Qt's dialog has no "new folder" switch of its own: read-only disables
    // its New Folder button and menu item, and renames and deletions too.
    dialog.setOption(QFileDialog::ReadOnly);
    return runDialog(dialog, message, Filter::None);
}

std::optional<QString> ScriptedFilePanelPresenter::nextAnswer()
{
    // Nothing comes back for an empty queue and for a queued cancel. The cancel must still be
    // popped, or it would answer every later request too: with cancel and "a" queued, the first
    // call gives nothing and the second gives "a".
    if (m_answers.empty() || !m_answers.front()) {
        if (!m_answers.empty())
            m_answers.pop_front();
        return std::nullopt;
    }
    // Built from the string itself: GCC 12 at -O2 misreads a moved optional
    // QString as uninitialised.
    QString path = std::move(*m_answers.front());
    m_answers.pop_front();
    return path;
}

std::optional<QString> ScriptedFilePanelPresenter::saveJSON(const QString& title, const QString& message,
                                                            const QString& proposedName)
{
    // Recorded before the answer is taken, so a cancelled request is remembered as well. The
    // values fill Request by position and must follow its field order.
    m_requests.push_back({true, title, message, proposedName, Request::Kind::SaveJSON});
    return nextAnswer();
}

std::optional<QString> ScriptedFilePanelPresenter::openJSON(const QString& title, const QString& message)
{
    m_requests.push_back({false, title, message, QString(), Request::Kind::OpenJSON});
    return nextAnswer();
}

std::optional<QString> ScriptedFilePanelPresenter::chooseFolder(const QString& title, const QString& message)
{
    m_requests.push_back({false, title, message, QString(), Request::Kind::ChooseFolder});
    return nextAnswer();
}

// The initializer reads the old pointer before the body replaces it. Scopes may nest if they end
// in reverse order: with A installed and then B, ending B brings back A, and ending A brings back
// what came before.
ScopedFilePanelPresenter::ScopedFilePanelPresenter(FilePanelPresenter& presenter)
    : m_previous(g_installed)
{
    FilePanelPresenter::setCurrent(&presenter);
}

ScopedFilePanelPresenter::~ScopedFilePanelPresenter()
{
    // May be null, which returns current() to the dialogs.
    FilePanelPresenter::setCurrent(m_previous);
}

} // namespace vantile
