#pragma once

#include "model/QuickActionFolder.h"
#include "platform/qt/Clock.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QWidget>

#include <chrono>
#include <functional>
#include <vector>

namespace vantile {

// Changes whenever a colour the placeholders are built with changes (light
// or dark, accent, terminal background, contrast): they are rebuilt then.
QString shellPlaceholderPaletteKey();

// Three small dots, one highlighted at a time, stepping every 400 ms while
// on screen: the task starts when the view is shown and is cancelled when it
// is hidden. Under reduce motion (read when shown) the dots stand still at a
// middle opacity and no task runs.
class AnimatedDots : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDotCount = 3;
    static constexpr std::chrono::milliseconds kStepInterval{400};

    explicit AnimatedDots(QWidget* parent = nullptr);

    int activeIndex() const { return m_activeIndex; }
    bool isAnimating() const { return m_dotTask.isPending(); }
    bool isReduceMotion() const { return m_reduceMotion; }
    void startAnimating();
    // How dot i is drawn now.
    double dotOpacity(int i) const;
    double dotScale(int i) const;

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_activeIndex = 0;
    TaskHandle m_dotTask;
    bool m_reduceMotion = false;
};

// "Restart Shell": accent text and symbol on an opaque card, outlined in
// accent. Runs its action once per click.
class RestartShellButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Form { Large, Small };

    RestartShellButton(Form form, std::function<void()> onRestart, QWidget* parent = nullptr);

    Form form() const { return m_form; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Metrics {
        double spacing, symbol, text, padX, padY, radius, outline;
    };
    Metrics metrics() const;
    QFont textFont() const;

    Form m_form;
};

// What the welcome screen shows of its session and the store.
struct ShellStartingContent {
    QString shellName;
    QString shortDirectory;
    std::vector<QuickActionFolder> folders; // all of them; the first five show
    bool operator==(const ShellStartingContent&) const = default;
};

// The welcome screen of a pane whose shell has printed nothing yet: the
// shell being started, its directory, the quick-access folders, common
// commands and shortcuts. Information only; painted on the opaque terminal
// background whatever the terminal's opacity.
class ShellStartingPlaceholder : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kMaxQuickFolders = 5;

    explicit ShellStartingPlaceholder(QWidget* parent = nullptr);

    // Rebuilds the rows when the content or the palette changed.
    void setContent(const ShellStartingContent& content);
    const ShellStartingContent& content() const { return m_content; }
    AnimatedDots* dots() const { return m_dots; }

private:
    void rebuild();

    ShellStartingContent m_content;
    QString m_paletteKey;
    AnimatedDots* m_dots = nullptr;
};

// The full "Shell exited" screen of a pane whose shell ended with no output.
class ShellNotRunningPlaceholder : public QWidget {
    Q_OBJECT
public:
    ShellNotRunningPlaceholder(std::function<void()> onRestart, QWidget* parent = nullptr);
    RestartShellButton* restartButton() const { return m_button; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RestartShellButton* m_button = nullptr;
};

// The slim bar under the remaining output of a pane whose shell ended. The
// output view gives it its height at the bottom edge.
class ShellExitedBanner : public QWidget {
    Q_OBJECT
public:
    static inline const QString kRestartToolTip = QStringLiteral("Start a new shell in this pane");

    ShellExitedBanner(std::function<void()> onRestart, QWidget* parent = nullptr);
    RestartShellButton* restartButton() const { return m_button; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RestartShellButton* m_button = nullptr;
};

} // namespace vantile
