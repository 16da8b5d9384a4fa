#include "app/MainWindowParts.h"

#include "emulation/AppTheme.h"
#include "model/AppState.h"
#include "platform/qt/PlainText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vantile {

namespace {

QColor qColor(Color color)
{
    return QColor::fromRgbF(color.red, color.green, color.blue, color.alpha);
}

QLabel* mutedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    setPlainLabelText(label, text);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(qColor(AppTheme::textSecondary()).name()));
    return label;
}

// Stand-in of the sidebar's resize handle: a 6-point strip that drags the
// width within its range.
class StandInResizeHandle final : public QWidget {
public:
    StandInResizeHandle(std::function<double()> width, std::function<void(double)> setWidth, double minimum,
                        double maximum, QWidget* parent)
        : QWidget(parent)
        , m_width(std::move(width))
        , m_setWidth(std::move(setWidth))
        , m_minimum(minimum)
        , m_maximum(maximum)
    {
        setObjectName(QStringLiteral("SidebarResizeHandle"));
        setFixedWidth(6);
        setCursor(Qt::SplitHCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        m_startX = event->globalPosition().x();
        m_startWidth = m_width();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons() & Qt::LeftButton)
            m_setWidth(std::clamp(m_startWidth + event->globalPosition().x() - m_startX, m_minimum, m_maximum));
    }

private:
    std::function<double()> m_width;
    std::function<void(double)> m_setWidth;
    double m_minimum;
    double m_maximum;
    double m_startX = 0;
    double m_startWidth = 0;
};

} // namespace

QWidget* makeTitleBar(std::shared_ptr<AppState>, QWidget* parent)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("TitleBarView"));
    bar->setFixedHeight(38);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(14, 0, 14, 0);
    layout->addStretch(1);
    layout->addWidget(mutedLabel(QStringLiteral("Vantile"), bar));
    layout->addStretch(1);
    return bar;
}

QWidget* makeStatusBar(std::shared_ptr<AppState> state, QWidget* parent)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("StatusBarView"));
    bar->setFixedHeight(26);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(14, 0, 14, 0);
    auto* label = mutedLabel({}, bar);
    auto refresh = [state, label] {
        setPlainLabelText(label,
                          QString::fromStdString(std::string(toString(state->currentLayout())))
                              + QStringLiteral(" · %1 panes").arg(state->paneList().size()));
    };
    refresh();
    QObject::connect(state.get(), &AppState::panesChanged, label, refresh);
    QObject::connect(state.get(), &AppState::currentLayoutChanged, label, refresh);
    layout->addWidget(label);
    layout->addStretch(1);
    return bar;
}

QWidget* makeLeftSidebar(std::shared_ptr<AppState> state, QWidget* parent)
{
    auto* sidebar = new QWidget(parent);
    sidebar->setObjectName(QStringLiteral("LeftSidebarView"));
    auto applyWidth = [state, sidebar] { sidebar->setFixedWidth(int(std::lround(state->leftSidebarWidth()))); };
    applyWidth();
    QObject::connect(state.get(), &AppState::leftSidebarWidthChanged, sidebar, applyWidth);
    auto* layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(mutedLabel(QStringLiteral("LAYOUTS"), sidebar));
    layout->addStretch(1);
    return sidebar;
}

QWidget* makeSidebarResizeHandle(std::function<double()> width, std::function<void(double)> setWidth, double minimum,
                                 double maximum, QWidget* parent)
{
    return new StandInResizeHandle(std::move(width), std::move(setWidth), minimum, maximum, parent);
}

QWidget* makeGrid(std::shared_ptr<AppState> state, QWidget* parent)
{
    auto* grid = new QWidget(parent);
    grid->setObjectName(QStringLiteral("TerminalGridView"));
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto rebuild = [state, grid, layout] {
        while (auto* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        const auto panes = state->displayedPanes();
        const int columns = std::max(1, int(std::ceil(std::sqrt(double(panes.size())))));
        int index = 0;
        for (const auto& pane : panes) {
            auto* frame = new QLabel(grid);
            frame->setObjectName(QStringLiteral("paneStandIn"));
            setPlainLabelText(frame, QString::fromStdString(pane.title));
            frame->setAlignment(Qt::AlignCenter);
            frame->setStyleSheet(QStringLiteral("background: %1; color: %2; border: 1px solid %3; border-radius: 8px;")
                                     .arg(qColor(AppTheme::terminalBackground()).name(),
                                          qColor(AppTheme::textSecondary()).name(), qColor(AppTheme::border()).name()));
            layout->addWidget(frame, index / columns, index % columns);
            ++index;
        }
    };
    rebuild();
    QObject::connect(state.get(), &AppState::panesChanged, grid, rebuild);
    return grid;
}

QWidget* makeWindowBackdrop(QWidget* parent)
{
    auto* backdrop = new QWidget(parent);
    backdrop->setObjectName(QStringLiteral("VisualEffectView"));
    backdrop->setAttribute(Qt::WA_TransparentForMouseEvents);
    return backdrop;
}

void applyMainWindowChrome(QWidget* window, bool isTransparent)
{
    if (!window)
        return;
    window->setProperty("vantileTransparent", isTransparent);
}

} // namespace vantile
