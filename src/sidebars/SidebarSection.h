#pragma once

#include "platform/qt/Motion.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QLabel;

namespace vantile {

class SymbolIcon;
class SymbolIconView;

// The chevron at the left of a section header: points right while folded,
// down while open.
class DisclosureButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit DisclosureButton(QWidget* parent = nullptr);
    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_expanded = true;
};

// A foldable section of the sidebar: a header row (chevron, symbol, title in
// small muted capitals) and the content under it. The section keeps no
// state of its own: both the chevron and a click anywhere on the header ask
// `onToggle`, and the owner hands the new state back through setExpanded,
// which folds or unfolds the content with a short spring.
class SidebarSection : public QWidget {
    Q_OBJECT
public:
    static constexpr double kFoldResponse = 0.25;
    static constexpr double kFoldDamping = 0.85;

    SidebarSection(const QString& title, const SymbolIcon& symbol, QWidget* content, bool expanded,
                   std::function<void()> onToggle, QWidget* parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // How far the content is unfolded now, 0 to 1.
    double openness() const { return m_openness.value(); }
    // True while any part of the content shows.
    bool isContentShown() const;
    QWidget* header() const { return m_header; }
    DisclosureButton* disclosureButton() const { return m_disclosure; }
    QWidget* content() const { return m_content; }
    QString title() const;
    void recolor();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyOpenness(double openness);

    std::function<void()> m_onToggle;
    QWidget* m_header;
    DisclosureButton* m_disclosure;
    SymbolIconView* m_symbol;
    QLabel* m_title;
    QWidget* m_clip;
    QWidget* m_content;
    bool m_expanded;
    bool m_headerPressed = false;
    Motion m_openness;
};

} // namespace vantile
