#pragma once

#include <QButtonGroup>
#include <QToolButton>
#include <QWidget>

#include <array>

namespace vantile {

// One segment of the tab switch: a checkable tool button showing its symbol
// and title; the checked one sits on a raised plate.
class SettingsTabButton final : public QToolButton {
    Q_OBJECT
public:
    SettingsTabButton(const char* symbolName, const QString& title, QWidget* parent = nullptr);
    const QString& symbolName() const { return m_symbolName; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbolName;
};

// The segmented switch between the settings tabs ("Settings section"): an
// exclusive group of checkable buttons whose ids are the tab numbers.
class SettingsTabSwitch final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsTabSwitch(QWidget* parent = nullptr);

    int selected() const { return m_group.checkedId(); }
    // Checks the button of `tab` without announcing it.
    void setSelected(int tab);
    SettingsTabButton* button(int tab) const { return m_buttons.at(std::size_t(tab)); }

signals:
    void selectedChanged(int tab);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QButtonGroup m_group;
    std::array<SettingsTabButton*, 3> m_buttons{};
};

} // namespace vantile
