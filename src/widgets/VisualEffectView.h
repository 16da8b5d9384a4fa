#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace vantile {

// The desktop's translucent materials, painted as a tint: this platform has no
// blur behind windows, so a material is a translucent fill that lets the
// window's own translucency (where a compositor runs) show through.
enum class Material { Sidebar, HudWindow, Window };

// Whether a material looks at what lies behind the window or only behind the
// view inside it. Kept for the callers' sake; every use passes BehindWindow and
// the painting is the same.
enum class BlendingMode { BehindWindow, WithinWindow };

// A widget filling its area with its material's tint. It hides itself while
// reduce transparency is on (the accessibility snapshot's flag, unless an
// explicit override is set) and looks again, and repaints, whenever the
// appearance or the accessibility snapshot changes. Put it behind other
// content (lower it, or give it the whole area in a stacked layout).
class VisualEffectView : public QWidget {
    Q_OBJECT
public:
    explicit VisualEffectView(Material material, QWidget* parent = nullptr);

    Material material() const { return m_material; }
    void setMaterial(Material material);
    BlendingMode blendingMode() const { return m_blendingMode; }
    void setBlendingMode(BlendingMode mode);
    // Absent: the accessibility snapshot decides. Present: true hides, false
    // shows, whatever the system says.
    std::optional<bool> reduceTransparency() const { return m_reduceTransparency; }
    void setReduceTransparency(std::optional<bool> reduce);

    // The fill the view paints now.
    QColor tint() const;
    // The fill of a material in the light or dark appearance.
    static QColor tint(Material material, bool light);

    // Reads the hide flag and the appearance again and repaints. Runs on every
    // appearance or accessibility change; callers rarely need it.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Material m_material;
    BlendingMode m_blendingMode = BlendingMode::BehindWindow;
    std::optional<bool> m_reduceTransparency;
};

// The platform's plain window-background colour: the application palette's
// window colour.
QColor windowBackgroundColor();

// The sidebar material rule, shared by the sidebars and the title bar: the
// plain window-background colour while reduce transparency is on, else the
// sidebar material's tint. Reads the snapshot on each call.
QColor sidebarMaterialColor();
bool sidebarMaterialIsWindowColor();

// Puts the sidebar material behind a view: a background child that fills the
// content, follows its size, stays below its other children and repaints on
// appearance and accessibility changes. Unlike a bare VisualEffectView it
// never disappears: under reduce transparency it paints the window colour.
class SidebarBackgroundModifier : public QWidget {
    Q_OBJECT
public:
    // Returns the background child now owned by `content`.
    static SidebarBackgroundModifier* apply(QWidget* content);

    // What the background paints now (sidebarMaterialColor()).
    QColor color() const { return sidebarMaterialColor(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit SidebarBackgroundModifier(QWidget* content);
};

} // namespace vantile
