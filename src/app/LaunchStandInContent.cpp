/*
 * Draws the displayed panes as a grid of labels and replaces the whole grid whenever the store's
 * panes, active pane or layout change. The constructor wires those signals to rebuild and runs it
 * once; rebuild reads everything from the store anew and remembers no tile between runs.
 */
#include "app/LaunchStandInContent.h"

#include "model/AppState.h"
#include "platform/qt/PlainText.h"
#include "sessions/PTYSession.h"
#include "sessions/PTYSessionManager.h"

#include <QGridLayout>
#include <QLabel>

#include <cmath>

namespace vantile {

LaunchStandInContent::LaunchStandInContent(std::shared_ptr<AppState> state, QWidget* parent)
    : QWidget(parent)
    , m_state(std::move(state))
    , m_grid(new QGridLayout(this))
{
    setObjectName(QStringLiteral("LaunchStandInContent"));
    m_grid->setSpacing(6);
    for (auto signal : {&AppState::panesChanged, &AppState::activePaneIDChanged, &AppState::currentLayoutChanged})
        connect(m_state.get(), signal, this, &LaunchStandInContent::rebuild);
    rebuild();
}

void LaunchStandInContent::rebuild()
{
    // takeAt only detaches the layout item. The label it refers to is a child of this widget, so
    // it is deleted separately.
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto panes = m_state->displayedPanes();
    // Five panes outside twoRows give ceil(2.24) = 3 columns, so index 4 lands in row 1, column 1.
    // The lower bound keeps the divisor above zero.
    const int columns = m_state->currentLayout() == LayoutType::twoRows
        ? 1
        : std::max(1, int(std::ceil(std::sqrt(double(panes.size())))));
    for (std::size_t i = 0; i < panes.size(); ++i) {
        const PaneInfo& pane = panes[i];
        const auto session = m_state->sessionManager().session(pane.id, pane.workingDirectory);
        auto* tile = new QLabel(this);
        const bool active = m_state->activePaneID() == pane.id;
        setPlainLabelText(tile,
                          QString::fromStdString(pane.title) + QStringLiteral("\n")
                              + QString::fromStdString(m_state->sessionManager().defaultShell())
                              + (session ? QStringLiteral(" · pid %1").arg(session->childPid()) : QString()));
        tile->setAlignment(Qt::AlignCenter);
        tile->setStyleSheet(active ? QStringLiteral("background:#1d3b33;color:#e6edf5;border:2px solid #4fd1a5;")
                                   : QStringLiteral("background:#1d2736;color:#c8d0da;border:1px solid #394556;"));
        m_grid->addWidget(tile, int(i) / columns, int(i) % columns);
    }
}

} // namespace vantile
