#pragma once

#include <QString>

#include <deque>
#include <vector>

namespace vantile {

// A modal alert: title, message, buttons with roles and an optional
// suppression checkbox ("Don't ask again"). Views reach alerts only through
// the current presenter, so tests answer them without a modal loop. Titles,
// messages and button texts are shown as plain text.
struct AlertButton {
    enum class Role {
        Default, // the button Return chooses
        Cancel, // the button Escape and closing the alert choose
        // A go-ahead that ends shells or deletes data: never the default, so
        // a Space or Return typed for the terminal cannot choose it.
        Destructive,
        Other,
    };
    QString text;
    Role role = Role::Other;
};

struct AlertRequest {
    enum class Style { Informational, Warning, Critical };
    // The question itself ("Quit with running terminal sessions?"), shown as
    // the alert's main text: many window managers show no title, and none
    // is shown without one.
    QString title;
    // The detail under it.
    QString message;
    Style style = Style::Warning;
    // No buttons means a single "OK" as default.
    std::vector<AlertButton> buttons;
    // Empty: no checkbox.
    QString suppressionText;
    bool suppressionChecked = false;
};

struct AlertAnswer {
    // Index into the request's buttons (the implied "OK" is 0); -1 if none.
    int button = -1;
    bool suppressed = false;

    bool operator==(const AlertAnswer&) const = default;
};

class AlertPresenter {
public:
    virtual ~AlertPresenter();
    virtual AlertAnswer present(const AlertRequest& request) = 0;

    // The presenter in use: real message boxes unless one was installed.
    static AlertPresenter& current();
    // Installs `presenter` (not owned) until reset with nullptr.
    static void setCurrent(AlertPresenter* presenter);

    // The request's buttons, with the implied "OK" when it has none.
    static std::vector<AlertButton> effectiveButtons(const AlertRequest& request);
    // The button that cancelling chooses: the Cancel one, else the only one.
    static int cancelIndex(const AlertRequest& request);
    // The button Return chooses and the keyboard starts on: the cancelling
    // one when any button is destructive, else the Default one; -1 if none.
    static int defaultIndex(const AlertRequest& request);
};

// The real alert: a QMessageBox in plain-text format with setCheckBox.
class MessageBoxAlertPresenter final : public AlertPresenter {
public:
    AlertAnswer present(const AlertRequest& request) override;
};

// Answers each alert at once with the next queued answer and remembers what
// was asked. Unanswered alerts are cancelled with the checkbox left as given.
class ScriptedAlertPresenter final : public AlertPresenter {
public:
    void queueAnswer(AlertAnswer answer) { m_answers.push_back({answer.button, {}, answer.suppressed}); }
    // Chooses the button with this text; -1 when the alert has no such button.
    void queueButton(const QString& text, bool suppressed = false) { m_answers.push_back({-1, text, suppressed}); }
    const std::deque<AlertRequest>& requests() const { return m_requests; }
    std::size_t pendingAnswers() const { return m_answers.size(); }

    AlertAnswer present(const AlertRequest& request) override;

private:
    struct Scripted {
        int index = -1;
        QString text; // chosen by text when not empty
        bool suppressed = false;
    };
    std::deque<Scripted> m_answers;
    std::deque<AlertRequest> m_requests;
};

// Installs a presenter for the life of the object, then puts the old one back.
class ScopedAlertPresenter {
public:
    explicit ScopedAlertPresenter(AlertPresenter& presenter);
    ~ScopedAlertPresenter();
    ScopedAlertPresenter(const ScopedAlertPresenter&) = delete;
    ScopedAlertPresenter& operator=(const ScopedAlertPresenter&) = delete;

private:
    AlertPresenter* m_previous;
};

} // namespace vantile
