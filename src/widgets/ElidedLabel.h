#pragma once

#include <QLabel>
#include <QString>

namespace vantile {

// A one-line label cut in the middle (paths) or at the end to its width; the
// whole text stays in fullText() and the accessible name, and is shown as
// plain text. It asks for its whole text's width and takes less.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent = nullptr);
    const QString& fullText() const { return m_fullText; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString m_fullText;
    Qt::TextElideMode m_mode;
};

} // namespace vantile
