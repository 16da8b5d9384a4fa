#pragma once

#include <QWidget>

namespace vantile {

// The desktop's translucent materials as a plain widget. This desktop blurs
// nothing behind windows, so each material is a flat fill of its own tint.
enum class Material { Sidebar, HudWindow, Window };

class VisualEffectView : public QWidget {
    Q_OBJECT
public:
    explicit VisualEffectView(Material material, QWidget* parent = nullptr);

    Material material() const { return m_material; }
    // The colour the material is drawn with now (light or dark appearance).
    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Material m_material;
};

} // namespace vantile
