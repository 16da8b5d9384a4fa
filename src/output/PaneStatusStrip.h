#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

#include <QLabel>

namespace vantile {

class DotView;
class SymbolIconView;
class TerminalStatsChip;

// The thin strip under a pane's output while its shell runs: an accent dot
// and the shell's name.
class ShellStrip final : public QWidget {
    Q_OBJECT
public:
    explicit ShellStrip(QWidget* parent = nullptr);

    void setShellName(const QString& name);
    QString shellName() const;
    QLabel* nameLabel() const { return m_name; }
    DotView* dot() const { return m_dot; }
    void refreshColors();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DotView* m_dot = nullptr;
    QLabel* m_name = nullptr;
};

// The pane's status strip, always under its output: whether the session
// runs, its name, its directory, "Pane N of M", the terminal's size and the
// machine's CPU and memory.
class PaneStatusStrip final : public QWidget {
    Q_OBJECT
public:
    // Widest the directory item may be, symbol included.
    static constexpr double kDirectoryWidth = 120;

    explicit PaneStatusStrip(QWidget* parent = nullptr);

    void setRunning(bool isRunning);
    bool isRunning() const { return m_isRunning; }
    void setSessionName(const QString& name);
    // The full working directory; shown shortened ("~" for home) and cut in
    // the middle to fit. Empty hides the item and the separator before it.
    void setDirectory(const QString& directory);
    // `index` is 0-based; `count` the panes of the current layout.
    void setPaneNumbers(int index, int count);
    void setTerminalSize(std::uint16_t cols, std::uint16_t rows);
    void refreshColors();

    DotView* dot() const { return m_dot; }
    QLabel* sessionLabel() const { return m_session; }
    QWidget* directoryItem() const { return m_directory; }
    QLabel* directoryLabel() const { return m_directoryText; }
    QWidget* directorySeparator() const { return m_directorySeparator; }
    QLabel* paneLabel() const { return m_pane; }
    QLabel* sizeLabel() const { return m_size; }
    TerminalStatsChip* statsChip() const { return m_stats; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DotView* m_dot = nullptr;
    QLabel* m_session = nullptr;
    QLabel* m_directorySeparator = nullptr;
    QWidget* m_directory = nullptr;
    SymbolIconView* m_folder = nullptr;
    QLabel* m_directoryText = nullptr;
    QLabel* m_paneSeparator = nullptr;
    QLabel* m_pane = nullptr;
    QLabel* m_size = nullptr;
    TerminalStatsChip* m_stats = nullptr;
    bool m_isRunning = false;
    QString m_directoryPath;
};

} // namespace vantile
