#pragma once

#include "model/LayoutType.h"

#include <QAbstractButton>
#include <QWidget>

#include <array>
#include <cstdint>

class QLabel;

namespace vantile {

class TerminalSizeStore;
class SymbolButton;

// One number of the size row: its caption, the number as stored and a small
// pair of step buttons. Unlike a spin box it never rewrites what it shows: a
// number outside the bounds (an imported size) stays as it is until a step,
// which lands on the bounds.
class TerminalSizeBox final : public QWidget {
    Q_OBJECT
public:
    TerminalSizeBox(const QString& caption, int minimum, int maximum, int numberMinWidth, QWidget* parent = nullptr);

    int value() const { return m_value; }
    // Shows `value` as it is; announces nothing.
    void setValue(int value);
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    // The number a step of `delta` gives: held to the bounds.
    int steppedValue(int delta) const;
    // Steps as the buttons do; announces the new number when it differs.
    void stepBy(int delta);

    QLabel* numberLabel() const { return m_number; }
    SymbolButton* upButton() const { return m_up; }
    SymbolButton* downButton() const { return m_down; }
    void refreshColors();

signals:
    void stepped(int value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void syncButtons();

    int m_minimum;
    int m_maximum;
    int m_value = 0;
    QLabel* m_caption = nullptr;
    QLabel* m_number = nullptr;
    SymbolButton* m_up = nullptr;
    SymbolButton* m_down = nullptr;
};

// The terminal size of each layout: an explanation, a chip per layout, the
// chosen layout's columns and rows with a reset to the default, and a hint.
// The layout edited is the editor's own choice (the first layout at first),
// not the window's. The numbers follow the store: an import, a reset or a
// change made elsewhere shows at once, and showing it writes nothing.
class TerminalSizeEditor final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinCols = 40;
    static constexpr int kMinRows = 10;
    static constexpr int kMaxSide = 999;

    explicit TerminalSizeEditor(TerminalSizeStore& terminalSizes, QWidget* parent = nullptr);

    LayoutType editingLayout() const { return m_editingLayout; }
    void setEditingLayout(LayoutType layout);
    // The edited layout's stored size, or the default where none is stored.
    std::uint16_t shownCols() const;
    std::uint16_t shownRows() const;
    bool hasCustomSize() const;
    // 'Reset “Grid 4” to 88×20'.
    static QString resetHelpText(LayoutType layout);

    QAbstractButton* layoutChip(LayoutType layout) const;
    QLabel* explanation() const { return m_explanation; }
    QLabel* sizeTitle() const { return m_sizeTitle; }
    TerminalSizeBox* columnsBox() const { return m_columns; }
    TerminalSizeBox* rowsBox() const { return m_rows; }
    SymbolButton* resetButton() const { return m_reset; }
    QWidget* hintLine() const { return m_hint; }

private:
    void sync();
    void refreshColors();

    TerminalSizeStore& m_terminalSizes;
    LayoutType m_editingLayout = kAllLayoutTypes.front();
    std::array<QAbstractButton*, kAllLayoutTypes.size()> m_chips{};
    QLabel* m_explanation = nullptr;
    QLabel* m_sizeTitle = nullptr;
    QLabel* m_times = nullptr;
    TerminalSizeBox* m_columns = nullptr;
    TerminalSizeBox* m_rows = nullptr;
    SymbolButton* m_reset = nullptr;
    QWidget* m_hint = nullptr;
};

} // namespace vantile
