#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;

namespace vantile {

class DefaultsStore;

// The settings row for Alt as Meta: a check box over a muted caption, bound
// to "useOptionAsMetaKey", which the input views read at every key press.
// Checked while the key is absent, as the key handling reads it.
class OptionAsMetaToggle final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Use Alt as Meta key";
    static constexpr const char* kCaption = "Sends Esc+key for Alt combinations instead of typing the plain key.";

    // `defaults` must outlive the toggle.
    explicit OptionAsMetaToggle(DefaultsStore& defaults, QWidget* parent = nullptr);

    bool optionAsMeta() const;
    void setOptionAsMeta(bool on);
    QCheckBox* checkBox() const { return m_checkBox; }
    QLabel* caption() const { return m_caption; }

private:
    void refresh();

    DefaultsStore& m_defaults;
    QCheckBox* m_checkBox = nullptr;
    QLabel* m_caption = nullptr;
};

} // namespace vantile
