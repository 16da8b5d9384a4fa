#pragma once

#include <QObject>

class QAbstractScrollArea;
class QWidget;

namespace vantile {

// The wheel over a scrolling settings form always scrolls the form: a value
// control under the pointer (a slider, a combo box, a spin box) never takes
// it, focused or not, so scrolling past one changes no setting; the keyboard
// and the mouse buttons still set it. Watches the form's whole tree, rows
// added later too. Lives as long as the scroll area.
class FormWheelRouter final : public QObject {
public:
    explicit FormWheelRouter(QAbstractScrollArea* form);

    // Whether the wheel would change `widget`'s value on its own.
    static bool isValueControl(const QObject* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void adopt(QWidget* root);

    QAbstractScrollArea* m_form;
};

} // namespace vantile
