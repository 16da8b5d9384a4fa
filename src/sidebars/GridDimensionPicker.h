#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;

namespace vantile {

// A number pill of the picker: the value, on the accent while selected. Its
// accessible name is the picker's title and the number ("Columns 4"), and
// screen readers see it as selected while it is.
class GridDimensionPill : public QAbstractButton {
    Q_OBJECT
public:
    GridDimensionPill(const QString& title, int number, QWidget* parent = nullptr);

    int number() const { return m_number; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QColor fillColor() const;
    QColor textColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_number;
    bool m_selected = false;
};

// The minus or plus button of the picker.
class GridStepperButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Direction { Minus, Plus };
    explicit GridStepperButton(Direction direction, QWidget* parent = nullptr);

    QColor symbolColor() const;
    // Transparent while disabled.
    QColor fillColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Direction m_direction;
};

// The rows or columns control of the custom grid: the title, minus, the value
// and plus on one line, and one pill per allowed value under them. It holds
// no state of its own: a click reports the value chosen, and the creator
// hands the new value back through setValue.
class GridDimensionPicker : public QWidget {
    Q_OBJECT
public:
    GridDimensionPicker(const QString& title, int value, int minimum, int maximum, std::function<void(int)> onSelect,
                        QWidget* parent = nullptr);

    QString title() const { return m_title; }
    int value() const { return m_value; }
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    void setValue(int value);
    void recolor();

    const std::vector<GridDimensionPill*>& pills() const { return m_pills; }
    GridStepperButton* minusButton() const { return m_minus; }
    GridStepperButton* plusButton() const { return m_plus; }
    QString valueText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void select(int value);

    QString m_title;
    int m_value;
    int m_minimum;
    int m_maximum;
    std::function<void(int)> m_onSelect;
    QLabel* m_titleLabel;
    QLabel* m_valueLabel;
    GridStepperButton* m_minus;
    GridStepperButton* m_plus;
    std::vector<GridDimensionPill*> m_pills;
};

} // namespace vantile
