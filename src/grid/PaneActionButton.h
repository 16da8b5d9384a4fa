#pragma once

#include <QAbstractButton>
#include <QString>

#include <functional>

namespace vantile {

// One of the small symbol buttons in a pane's header. Its accessible name is
// the symbol's name (what screen readers read), the help text is its tooltip;
// hovering brightens and enlarges the symbol a little.
class PaneActionButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double kSymbolPoints = 10;
    static constexpr double kHoverScale = 1.15;

    PaneActionButton(const QString& systemName, std::function<void()> action, const QString& help,
                     QWidget* parent = nullptr);

    const QString& systemName() const { return m_systemName; }
    const QString& help() const { return m_help; }
    bool isHovered() const { return m_isHovered; }
    // The collapse button changes its symbol and help with the pane.
    void setSystemName(const QString& systemName);
    void setHelp(const QString& help);
    void setAction(std::function<void()> action) { m_action = std::move(action); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_systemName;
    QString m_help;
    std::function<void()> m_action;
    bool m_isHovered = false;
};

} // namespace vantile
