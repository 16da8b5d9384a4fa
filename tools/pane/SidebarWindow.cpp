/*
 * Shows the left sidebar next to a label that stands in for the grid, both on one shared
 * application state. A click in the sidebar changes the layout store, whose signals make the label
 * write its text anew. The appearance is set before either widget is built, because the label
 * reads its colours only once. The settings come from a given file or from a temporary one that
 * goes with the run.
 */
#include "SidebarWindow.h"

#include "app/MainWindowParts.h"
#include "theme/AppTheme.h"
#include "model/AppState.h"
#include "platform/qt/DefaultsStore.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/SystemAppearance.h"
#include "sessions/PTYSessionManager.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace vantile {

namespace {

// Where the grid will stand: the layout and the custom size, so a click in
// the sidebar shows its effect.
class GridPlaceholder : public QLabel {
public:
    explicit GridPlaceholder(std::shared_ptr<AppState> state)
        : m_state(std::move(state))
    {
        setAlignment(Qt::AlignCenter);
        // A label paints no background of its own by default; without this the Window colour set
        // below would not show.
        setAutoFillBackground(true);
        // The colours are taken here and not again, so a later change of appearance does not reach
        // this label.
        QPalette palette = this->palette();
        const Color bg = AppTheme::terminalBackground();
        palette.setColor(QPalette::Window, QColor::fromRgbF(bg.red, bg.green, bg.blue));
        const Color fg = AppTheme::textSecondary();
        palette.setColor(QPalette::WindowText, QColor::fromRgbF(fg.red, fg.green, fg.blue));
        setPalette(palette);
        // One loop works because the four signals have the same type; a signal with other
        // arguments would need its own connect. With this as the context, the connections end with
        // the label.
        for (auto signal : {&LayoutStore::currentLayoutChanged, &LayoutStore::customGridRowsChanged,
                            &LayoutStore::customGridColumnsChanged, &LayoutStore::panesChanged})
            connect(&m_state->layouts(), signal, this, [this] { refresh(); });
        // The signals tell only of changes, so the first text has to be set by hand.
        refresh();
    }

private:
    void refresh()
    {
        const std::string_view layout = toString(m_state->layouts().currentLayout());
        QString text = QStringLiteral("Grid: ") + QString::fromUtf8(layout.data(), qsizetype(layout.size()));
        // Only the custom layout has a size to show: 2 rows and 3 columns add " 2 × 3".
        if (m_state->layouts().currentLayout() == LayoutType::custom)
            text += QStringLiteral(" %1 \u00d7 %2")
                        .arg(m_state->layouts().customGridRows())
                        .arg(m_state->layouts().customGridColumns());
        text += QStringLiteral("\n%1 panes").arg(m_state->layouts().paneList().size());
        setPlainLabelText(this, text);
    }

    std::shared_ptr<AppState> m_state;
};

} // namespace

int runSidebarWindow(const SidebarWindowOptions& options)
{
    AppTheme::setLightMode(SystemAppearance::isLight());
    // The folder and what is in it are removed on return. It is made even when a path is given,
    // but then stays unused.
    QTemporaryDir scratch;
    const QString path = options.defaultsPath.isEmpty() ? scratch.path() + QStringLiteral("/defaults.json")
                                                        : options.defaultsPath;
    DefaultsStore defaults(path);
    AppState::Options storeOptions;
    storeOptions.warmPoolTargetSize = 0;
    storeOptions.managerCreated = [](PTYSessionManager& manager) { manager.setSpawnsShells(false); };
    const std::shared_ptr<AppState> state = AppState::create(defaults, storeOptions);

    QWidget window;
    window.setWindowTitle(QStringLiteral("vantile-pane"));
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Built without a parent; the layout hands it to the window, which then owns it. Only the
    // placeholder has a stretch, so it takes the extra width.
    row->addWidget(makeLeftSidebar(state, nullptr));
    row->addWidget(new GridPlaceholder(state), 1);
    window.resize(720, 640);
    window.show();
    const int code = QApplication::exec();
    // Comes after the loop, when the last clicks have reached the store, and before the temporary
    // folder goes.
    defaults.flush();
    return code;
}

} // namespace vantile
