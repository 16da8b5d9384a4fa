/*
 * Shows a fixed table of actions as clickable rows, with the key text bound to each. The
 * constructor builds the rows in table order, so an index into the table and an index into m_rows
 * mean the same action. Key texts come from the store, once at construction and again whenever it
 * signals a change. A click travels from the row to handleShortcutTap as the action's label, is
 * looked up in the same table and ends in the callback handed in for it.
 */
#include "widgets/ShortcutsWidget.h"

#include "model/QtColor.h"
#include "model/ShortcutStore.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "theme/AppTheme.h"
#include "widgets/WidgetColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace vantile {

namespace {

// One line of the sheet: the whole width is the target, the space right of
// the label included.
class ShortcutRow final : public QWidget {
public:
    // Leaves the key label empty: refreshKeys() fills it once the row is in m_rows.
    ShortcutRow(const QString& action, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("shortcutRow"));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 2, 0, 2);
        layout->setSpacing(0);
        m_key = new QLabel(this);
        m_key->setObjectName(QStringLiteral("key"));
        m_key->setFont(Fonts::system(12, FontWeight::Semibold, FontDesign::Monospaced));
        // A fixed key column makes the action labels start at the same x in all rows, however long
        // the key text is.
        m_key->setFixedWidth(52);
        m_key->setTextFormat(Qt::PlainText);
        m_action = new QLabel(this);
        m_action->setObjectName(QStringLiteral("action"));
        m_action->setFont(Fonts::system(11));
        setPlainLabelText(m_action, action);
        layout->addWidget(m_key);
        layout->addWidget(m_action);
        layout->addStretch(1);
        usePointingHandCursor(this);
        refreshColors();
    }

    QLabel* key() const { return m_key; }
    QLabel* action() const { return m_action; }

    void refreshColors()
    {
        setTextColor(m_key, toQColor(AppTheme::textPrimary()));
        setTextColor(m_action, toQColor(AppTheme::textSecondary()));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Any button's press is accepted, which keeps it from reaching the card, but only a left
        // press arms the row.
        m_pressed = event->button() == Qt::LeftButton;
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Qt sends the release to the widget that took the press, even when the pointer has left
        // it. Testing the position lets the user cancel by dragging off the row before letting go.
        const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        // Disarmed before the callback runs, so an action that opens its own event loop finds the
        // row at rest.
        m_pressed = false;
        event->accept();
        if (tap && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
    QLabel* m_key = nullptr;
    QLabel* m_action = nullptr;
    bool m_pressed = false;
};

} // namespace

const std::array<ShortcutsWidget::Entry, 7>& ShortcutsWidget::entries()
{
    // Holds member pointers, not values, so one static table serves every card, and a binding is
    // read from the config as it stands at the lookup.
    static const std::array<Entry, 7> kEntries = {{
        {"New Tab", &ShortcutConfig::newTab, &ShortcutsWidgetActions::newTab},
        {"Switch Left", &ShortcutConfig::switchLeft, &ShortcutsWidgetActions::switchLeft},
        {"Switch Right", &ShortcutConfig::switchRight, &ShortcutsWidgetActions::switchRight},
        {"Move Up", &ShortcutConfig::moveUp, &ShortcutsWidgetActions::moveUp},
        {"Move Down", &ShortcutConfig::moveDown, &ShortcutsWidgetActions::moveDown},
        {"Rename Tab", &ShortcutConfig::renameTab, &ShortcutsWidgetActions::renameTab},
        {"Close Tab", &ShortcutConfig::closeTab, &ShortcutsWidgetActions::closeTab},
    }};
    return kEntries;
}

ShortcutsWidget::ShortcutsWidget(ShortcutStore& shortcuts, ShortcutsWidgetActions actions,
                                 std::function<void()> onDismiss, QWidget* parent)
    : SidebarWidgetCard(WidgetType::shortcuts, std::move(onDismiss), parent)
    , m_shortcuts(shortcuts)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("ShortcutsWidget"));
    setHeader(nullptr, QStringLiteral("SHORTCUTS"));
    setRowSpacing(8);
    setDismissLook(CardDismissButton::Look::HoverSquare, QString(), QStringLiteral("Dismiss shortcuts"));

    auto* list = new QWidget(this);
    list->setObjectName(QStringLiteral("shortcutList"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The label is captured by value, since `action` ends with each pass while the row's callback
    // lives on. Rows must be pushed in table order, because refreshKeys() pairs them by index.
    for (const Entry& entry : entries()) {
        const QString action = QString::fromUtf8(entry.action);
        auto* row = new ShortcutRow(
            action, [this, action] { handleShortcutTap(action); }, list);
        column->addWidget(row);
        m_rows.push_back(row);
    }
    rows()->addWidget(list);

    connect(&m_shortcuts, &ShortcutStore::shortcutConfigChanged, this, &ShortcutsWidget::refreshKeys);
    // The signal tells of later changes only, so the first texts are fetched here.
    refreshKeys();
}

ShortcutsWidget::~ShortcutsWidget() = default;

void ShortcutsWidget::refreshKeys()
{
    const ShortcutConfig& config = m_shortcuts.shortcutConfig();
    for (std::size_t index = 0; index < m_rows.size(); ++index) {
        const ShortcutBinding& binding = config.*(entries()[index].binding);
        // The cast holds because only the constructor fills m_rows, and only with ShortcutRow.
        // Index 1, for example, pairs the "Switch Left" row with the config's switchLeft.
        auto* row = static_cast<ShortcutRow*>(m_rows[index]);
        setPlainLabelText(row->key(), QString::fromStdString(binding.displayString()));
        // Read back from the labels, so it must follow the new key text; otherwise it would
        // announce the old combination.
        row->setAccessibleName(row->action()->text() + QLatin1Char(' ') + row->key()->text());
    }
}

void ShortcutsWidget::refreshColors()
{
    for (QWidget* row : m_rows)
        static_cast<ShortcutRow*>(row)->refreshColors();
}

// Compares the whole label, case included: "close tab" would match nothing.
void ShortcutsWidget::handleShortcutTap(const QString& action)
{
    for (const Entry& entry : entries())
        if (action == QLatin1String(entry.action)) {
            // An action left empty makes the click do nothing; calling an empty std::function
            // would throw.
            if (const auto& run = m_actions.*(entry.run))
                run();
            return;
        }
}

QWidget* ShortcutsWidget::row(int index) const
{
    // With seven rows, 0 to 6 are valid; -1 and 7 give null, which keyText() and actionText() turn
    // into an empty string.
    return index >= 0 && index < int(m_rows.size()) ? m_rows[std::size_t(index)] : nullptr;
}

QString ShortcutsWidget::keyText(int index) const
{
    auto* found = row(index);
    return found ? static_cast<ShortcutRow*>(found)->key()->text() : QString();
}

QString ShortcutsWidget::actionText(int index) const
{
    auto* found = row(index);
    return found ? static_cast<ShortcutRow*>(found)->action()->text() : QString();
}

} // namespace vantile
