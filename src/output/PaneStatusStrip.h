#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>

#include <QLabel>

namespace vantile {

class DotView;
class SymbolIconView;
class TerminalStatsChip;

// What a strip paints: its card colour over the pane. Given the opaque
// colour the strip lies on, it paints that blend itself and covers every
// pixel, so a changed figure on it repaints the strip alone and not the pane
// and the window beneath it; without one it is see-through.
class StripBackground {
public:
    explicit StripBackground(double opacity)
        : m_opacity(opacity)
    {
    }
    // Whether it took the colour (an invalid or translucent one makes the
    // strip see-through); the widget is told whether it is opaque.
    void setBackdrop(QWidget* strip, const QColor& backdrop);
    const QColor& backdrop() const { return m_backdrop; }
    // What an opaque strip paints (its card colour over the backdrop, as the
    // raster engine blends it); none while see-through.
    QColor color();
    void paint(QWidget* strip, const QRect& area);

private:
    double m_opacity;
    QColor m_backdrop;
    // The last blend, as the raster engine makes it, and what it blends.
    QColor m_blend;
    QColor m_blendedCard;
    QColor m_blendedBackdrop;
};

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
    // The opaque colour under the strip (the pane's), or none.
    void setBackdrop(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitName();

    DotView* m_dot = nullptr;
    QLabel* m_name = nullptr;
    QString m_shellName;
    StripBackground m_background{0.5};
};

// The pane's status strip, always under its output: whether the session
// runs, its name, its directory, "Pane N of M", the terminal's size and the
// machine's CPU and memory. When a narrow pane has no room for everything,
// the least important items go first (CPU and memory, the size, the pane's
// number, then the directory after shrinking), and the session's name is cut
// with "…" last; nothing is ever clipped mid-glyph.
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
    // The opaque colour under the strip (the pane's), or none: see
    // StripBackground.
    void setBackdrop(const QColor& color);
    QColor backdrop() const { return m_background.backdrop(); }

    DotView* dot() const { return m_dot; }
    QLabel* sessionLabel() const { return m_session; }
    QWidget* directoryItem() const { return m_directory; }
    QLabel* directoryLabel() const { return m_directoryText; }
    QWidget* directorySeparator() const { return m_directorySeparator; }
    QLabel* paneLabel() const { return m_pane; }
    QLabel* sizeLabel() const { return m_size; }
    TerminalStatsChip* statsChip() const { return m_stats; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shows, shrinks or hides the items for the strip's width.
    void fitItems();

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
    StripBackground m_background{0.8};
    bool m_isRunning = false;
    bool m_fitting = false;
    QString m_sessionName;
    QString m_directoryPath;
    QString m_shortDirectory;
};

} // namespace vantile
