#pragma once

#include "emulation/Color.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>

#include <functional>

class QColorDialog;
class QLineEdit;

namespace vantile {

// The settings' colour well: a swatch button 60 pt wide that opens a colour
// dialog (our own, not the desktop's, without alpha) and hands every colour
// the user moves through to `write`, so what it colours follows the drag.
// What reading and writing mean is the caller's: `read` is asked whenever
// the well is drawn or refreshed. Main thread only.
class ColorWell final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kWidth = 60;
    static constexpr int kHeight = 22;

    ColorWell(std::function<Color()> read, std::function<void(const Color&)> write, const QString& label,
              QWidget* parent = nullptr);
    ~ColorWell() override;

    // What the well shows now, as read.
    Color color() const { return m_read(); }
    // Shows the value read again (and moves an open dialog to it) without
    // writing anything back: for a change made elsewhere.
    void refresh();

    // Opens the dialog (or raises the open one) on the colour read.
    void openDialog();
    QColorDialog* dialog() const;
    // The dialog's hexadecimal code field, once the dialog is open.
    QLineEdit* hexField() const;
    // "#RRGGBB" or "RRGGBB", either case.
    static bool isCompleteHexCode(const QString& text);
    // The colour a code names, with or without its number sign; invalid
    // for anything else.
    static QColor colorOfCode(const QString& text);

    QSize sizeHint() const override;

signals:
    // A mouse button went down in the dialog and came up again: the colours
    // in between are one drag.
    void dragStarted();
    void dragFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<Color()> m_read;
    std::function<void(const Color&)> m_write;
    void endDrag();
    bool isTypingPartialCode(const QColor& picked) const;

    QPointer<QColorDialog> m_dialog;
    bool m_dragging = false;
};

} // namespace vantile
