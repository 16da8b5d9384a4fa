#pragma once

#include <QWidget>

namespace vantile {

class SharedSystemStats;

// Every registered symbol with its name, the statistics chip and the copied
// toast, in the light or the dark appearance ("A" or the button switches).
class Gallery final : public QWidget {
    Q_OBJECT
public:
    Gallery(SharedSystemStats& stats, bool light, QWidget* parent = nullptr);

    bool isLight() const { return m_light; }
    void setLight(bool light);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();

    SharedSystemStats& m_stats;
    bool m_light;
    QWidget* m_content = nullptr;
};

} // namespace vantile
