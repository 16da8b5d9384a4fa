#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>

namespace vantile {

// The save and open panels of JSON exchange files and the folder panel, asked
// modally: each call returns the chosen path, or nothing when the user cancels. The store reaches
// the panels only through the current presenter, so tests and the store
// driver answer them without a modal loop.
class FilePanelPresenter {
public:
    virtual ~FilePanelPresenter();

    // A save panel limited to JSON, proposing `proposedName`.
    virtual std::optional<QString> saveJSON(const QString& title, const QString& message,
                                            const QString& proposedName) = 0;
    // An open panel for one existing JSON file; folders cannot be chosen.
    virtual std::optional<QString> openJSON(const QString& title, const QString& message) = 0;
    // An open panel for one existing folder; files are hidden and no folder
    // can be created from it.
    virtual std::optional<QString> chooseFolder(const QString& title, const QString& message) = 0;

    // The presenter in use: the real panels unless one was installed.
    static FilePanelPresenter& current();
    // Installs `presenter` (not owned) until reset with nullptr.
    static void setCurrent(FilePanelPresenter* presenter);
};

// The real panels: a QFileDialog with the message as its label, filtered to
// "JSON (*.json)" for the exchange files. Needs a QApplication.
class DialogFilePanelPresenter final : public FilePanelPresenter {
public:
    std::optional<QString> saveJSON(const QString& title, const QString& message, const QString& proposedName) override;
    std::optional<QString> openJSON(const QString& title, const QString& message) override;
    std::optional<QString> chooseFolder(const QString& title, const QString& message) override;
};

// Answers each panel at once with the next queued answer (nothing, that is
// cancel, when none is queued) and remembers what was asked.
class ScriptedFilePanelPresenter final : public FilePanelPresenter {
public:
    struct Request {
        enum class Kind { SaveJSON, OpenJSON, ChooseFolder };
        bool isSave = false;
        QString title;
        QString message;
        QString proposedName; // save panels only
        Kind kind = Kind::OpenJSON;
    };

    // A path, or nothing for cancel.
    void queueAnswer(std::optional<QString> answer) { m_answers.push_back(std::move(answer)); }
    const std::deque<Request>& requests() const { return m_requests; }
    std::size_t pendingAnswers() const { return m_answers.size(); }

    std::optional<QString> saveJSON(const QString& title, const QString& message, const QString& proposedName) override;
    std::optional<QString> openJSON(const QString& title, const QString& message) override;
    std::optional<QString> chooseFolder(const QString& title, const QString& message) override;

private:
    std::optional<QString> nextAnswer();

    std::deque<std::optional<QString>> m_answers;
    std::deque<Request> m_requests;
};

// Installs a presenter for the life of the object, then puts the old one back.
class ScopedFilePanelPresenter {
public:
    explicit ScopedFilePanelPresenter(FilePanelPresenter& presenter);
    ~ScopedFilePanelPresenter();
    ScopedFilePanelPresenter(const ScopedFilePanelPresenter&) = delete;
    ScopedFilePanelPresenter& operator=(const ScopedFilePanelPresenter&) = delete;

private:
    FilePanelPresenter* m_previous;
};

} // namespace vantile
