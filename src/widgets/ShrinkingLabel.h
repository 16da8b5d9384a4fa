#pragma once

#include <QFont>
#include <QLabel>
#include <QString>

namespace vantile {

// What a one-line text shows in a given width: the font shrunk as far as
// the smallest scale allows, then, if still too wide, the text cut after its
// last whole item (items are separated by `separator`) with "…", or at its
// tail when not even the first item fits.
struct FittedText {
    QString text;
    QFont font;
};
FittedText fitText(const QString& text, const QFont& font, qreal width, qreal minimumScale, const QString& separator);

// A one-line plain-text label that shrinks its font (down to a smallest
// scale) to fit its width, then cuts whole items off its end. text() stays
// the whole text; it asks for the whole text's width and takes less.
class ShrinkingLabel final : public QLabel {
    Q_OBJECT
public:
    ShrinkingLabel(qreal minimumScale, QString separator, QWidget* parent = nullptr);

    // What the label draws at its current width.
    FittedText shown() const;
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_minimumScale;
    QString m_separator;
};

} // namespace vantile
