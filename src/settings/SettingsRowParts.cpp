/*
 * Builds the labels, hint lines and dividers of the settings rows, and finds them again by object
 * name. Each builder gives its parts a fixed name, and refreshRowPartColors() searches a widget
 * tree for those names, so no list of parts is kept anywhere. Icons and hint texts are coloured
 * when built and again at each refresh. Row titles get their explicit colour from the refresh
 * alone, so it has to run once after the rows are in place as well as after a change of theme.
 */
#include "settings/SettingsRowParts.h"

#include "model/QtColor.h"
#include "platform/qt/Fonts.h"
#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"
#include "widgets/SymbolIcon.h"
#include "widgets/WidgetColors.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace vantile {

namespace {

// Builders and lookups share these names. The lookups also match the widget type, so a part that
// changes its class or name drops out of the recolouring without any error.
constexpr const char* kRowSymbolName = "settingRowSymbol";
constexpr const char* kRowTitleName = "settingRowTitle";
constexpr const char* kHintSymbolName = "settingHintSymbol";
constexpr const char* kHintTextName = "settingHintText";
constexpr const char* kDividerName = "settingDivider";

class DividerLine final : public QWidget {
public:
    explicit DividerLine(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QString::fromLatin1(kDividerName));
        setFixedHeight(9);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Of the 9 units of fixed height the line covers y 4 to 5, which leaves 4 above and 4
        // below. The colour is read at each paint, so a plain update() is enough to recolour it.
        painter.fillRect(QRectF(0, 4, width(), 1), toQColor(AppTheme::border()));
    }
};

// Returns a row that ends in a stretch, so whatever the caller adds next lands at the trailing
// edge. The object is in fact a QHBoxLayout, which the static_cast in both makeSettingRow()
// overloads relies on.
QLayout* settingRow(const char* symbol, const QString& title, QWidget* parentForLabel)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(makeSettingRowLabel(symbol, title, parentForLabel));
    row->addStretch(1);
    return row;
}

} // namespace

QWidget* makeSettingRowLabel(const char* symbol, const QString& title, QWidget* parent, double points)
{
    auto* label = new QWidget(parent);
    auto* row = new QHBoxLayout(label);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* icon = new SymbolIconView(SymbolIcon::named(symbol), 11, toQColor(accent(AppTheme::currentPreset())),
                                    FontWeight::Regular, label);
    icon->setObjectName(QString::fromLatin1(kRowSymbolName));
    // A fixed width lines up the titles of stacked rows, however wide their symbols are.
    icon->setFixedWidth(16);
    row->addWidget(icon);
    auto* text = new QLabel(title, label);
    text->setObjectName(QString::fromLatin1(kRowTitleName));
    text->setTextFormat(Qt::PlainText);
    text->setFont(Fonts::system(points));
    row->addWidget(text);
    return label;
}

// Searches below `rowLabel` at any depth, and gives null when there is no title under it.
QLabel* rowLabelTitle(QWidget* rowLabel)
{
    return rowLabel->findChild<QLabel*>(QString::fromLatin1(kRowTitleName));
}

QLayout* makeSettingRow(const char* symbol, const QString& title, QWidget* control)
{
    auto* row = static_cast<QHBoxLayout*>(settingRow(symbol, title, control->parentWidget()));
    row->addWidget(control);
    return row;
}

QLayout* makeSettingRow(const char* symbol, const QString& title, QLayout* control)
{
    // A layout has no parent widget to offer here, so the label starts without one; Qt gives it a
    // parent when the finished row is installed in a widget's layout.
    auto* row = static_cast<QHBoxLayout*>(settingRow(symbol, title, nullptr));
    row->addLayout(control);
    return row;
}

QWidget* makeHintLine(const QString& text, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* icon = new SymbolIconView(SymbolIcon::named("info.circle"), 9, toQColor(AppTheme::textMuted()),
                                    FontWeight::Regular, line);
    icon->setObjectName(QString::fromLatin1(kHintSymbolName));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* label = new QLabel(text, line);
    label->setObjectName(QString::fromLatin1(kHintTextName));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Fonts::system(9));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for two lines, rounded up so that a fractional line spacing is not cut: 11.3 gives
    // 22.6, hence 23. A one-line hint therefore takes the same height as a two-line one.
    label->setMinimumHeight(int(std::ceil(QFontMetricsF(label->font()).lineSpacing() * 2)));
    setTextColor(label, toQColor(AppTheme::textMuted()));
    row->addWidget(label, 1);
    return line;
}

QLabel* hintLineLabel(QWidget* hintLine)
{
    return hintLine->findChild<QLabel*>(QString::fromLatin1(kHintTextName));
}

QWidget* makeDividerLine(QWidget* parent)
{
    return new DividerLine(parent);
}

// Reaches the descendants of `root` but not `root` itself, so pass a container, not a single
// divider. Colours are read once at the top, after the new theme or accent is in force.
void refreshRowPartColors(QWidget* root)
{
    const QColor accentColor = toQColor(accent(AppTheme::currentPreset()));
    const QColor muted = toQColor(AppTheme::textMuted());
    const QColor primary = toQColor(AppTheme::isLightMode() ? AppTheme::lightTextPrimary : AppTheme::darkTextPrimary);
    for (auto* icon : root->findChildren<SymbolIconView*>(QString::fromLatin1(kRowSymbolName)))
        icon->setColor(accentColor);
    for (auto* title : root->findChildren<QLabel*>(QString::fromLatin1(kRowTitleName)))
        setTextColor(title, primary);
    for (auto* icon : root->findChildren<SymbolIconView*>(QString::fromLatin1(kHintSymbolName)))
        icon->setColor(muted);
    for (auto* text : root->findChildren<QLabel*>(QString::fromLatin1(kHintTextName)))
        setTextColor(text, muted);
    for (auto* divider : root->findChildren<QWidget*>(QString::fromLatin1(kDividerName)))
        divider->update();
}

} // namespace vantile
