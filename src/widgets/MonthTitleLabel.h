#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>

namespace vantile {

// The calendar's month title. The sidebar is narrow and the paging buttons
// sit right beside the title, so it shows the first of its forms that fits
// ("DECEMBER 2026", "DEC 2026", "DEC ’26"), else the last one cut at its
// end; it never paints past its own box. text() and the accessible name stay
// the first form; a shortened title carries it as its tooltip.
class MonthTitleLabel final : public QLabel {
    Q_OBJECT
public:
    explicit MonthTitleLabel(QWidget* parent = nullptr);

    // The forms, longest first; the first is the title itself.
    void setTitles(const QStringList& forms);
    // What it paints at its present width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshToolTip();

    QStringList m_forms;
};

} // namespace vantile
