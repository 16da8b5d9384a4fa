/*
 * Builds the terminal group of the settings: font picker, size slider with a preview, two colour
 * wells, a size editor and the Option key toggle. A choice in the font and colour controls calls a
 * setter of the TerminalSettingsStore, whose change signals run the sync functions or refresh a
 * well, so changes made elsewhere show up the same way. The sync functions block the picker's and
 * slider's signals, or showing a stored value would write it back. Dragging the slider or a colour
 * well is bracketed by holdWrites. The build functions must run before the connections and first
 * syncs, which use their widgets.
 */
#include "settings/TerminalSettingsSection.h"
#include "settings/TerminalSizeEditor.h"

#include "settings/ColorWell.h"
#include "settings/SettingsRowParts.h"

#include "emulation/Color.h"
#include "input/OptionAsMetaToggle.h"
#include "input/TerminalCellMetrics.h"
#include "model/QtColor.h"
#include "model/SettingsTable.h"
#include "model/TerminalSettingsStore.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"
#include "widgets/DotView.h"
#include "widgets/SymbolButton.h"
#include "widgets/SymbolIcon.h"
#include "widgets/WidgetColors.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vantile {

namespace {

// Limits the width of the elided name inside the chip, not the chip itself, which adds its margins
// and shrinks for shorter names.
constexpr double kNameChipWidth = 150;
// Used for the painted tail and for the accessible text, so both give a substituted font in the
// same form.
const QString kFamilySeparator = QStringLiteral(" \u2014 ");

// QComboBox marks the item made by insertSeparator with this accessible description; the delegate
// has no other sign to tell it from a font.
bool isSeparator(const QModelIndex& index)
{
    return index.data(Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
}

// A chip: its content on a rounded fill of the accent at 10 %.
class Chip final : public QWidget {
public:
    // The fixed policy on both axes keeps the chip as large as its content and margins, where a
    // row with room to spare would otherwise stretch it.
    Chip(int horizontal, int vertical, QWidget* parent)
        : QWidget(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(horizontal, vertical, horizontal, vertical);
        row->setSpacing(4);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // The cast holds because the constructor installs a QHBoxLayout; the chip must not be given
    // another kind of layout.
    QHBoxLayout* row() const { return static_cast<QHBoxLayout*>(layout()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 4, 4);
        // The accent is read at each paint, so a new accent needs only an update() of the chip,
        // which refreshColors sends.
        painter.fillPath(path, currentAccentColor(0.1));
    }
};

// The font list: a listed name with the family it is drawn with here dimmed
// beside it, when that is another family.
class FontItemDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Empty unless fillFontPicker found that the name is drawn with another family. A name drawn
    // with DejaVu Sans Mono gives " — DejaVu Sans Mono". paint and sizeHint both use it, which
    // keeps the measured width in line with what is drawn.
    static QString suffix(const QModelIndex& index)
    {
        const QString family = index.data(TerminalSettingsSection::kDrawnFamilyRole).toString();
        return family.isEmpty() ? QString() : kFamilySeparator + family;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (isSeparator(index)) {
            // A line one unit high through the middle of the row, inset by 4 at both ends: a row
            // 200 wide gets a line of 192.
            painter->fillRect(QRectF(option.rect.left() + 4, option.rect.center().y(), option.rect.width() - 8, 1),
                              toQColor(AppTheme::border()));
            return;
        }
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QString name = item.text;
        // With the text taken out, the style draws only the row's background and selection. The
        // name and its tail are then drawn by hand, as the style would give them one colour.
        item.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget).adjusted(4, 0, -4, 0);
        const bool selected = option.state & QStyle::State_Selected;
        // The view uses one painter for its rows, so the font and pen set here have to be undone
        // before the next row is drawn.
        painter->save();
        painter->setFont(item.font);
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        QRect used;
        // The rectangle reported back gives the name's drawn width, and the tail starts there:
        // with the text area at 10 and a name 60 wide, it starts at 70.
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name, &used);
        const QString tail = suffix(index);
        if (!tail.isEmpty()) {
            // On a selected row the muted grey could vanish against the highlight, so the tail
            // takes the highlighted text colour at 60 % instead.
            QColor dim = selected ? option.palette.color(QPalette::HighlightedText) : toQColor(AppTheme::textMuted());
            if (selected)
                dim.setAlphaF(0.6f);
            painter->setPen(dim);
            painter->drawText(text.adjusted(used.width(), 0, 0, 0),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, tail);
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The base class measures the listed name only, as the tail is not part of the item's
        // text. The tail's width is added, rounded up, with 8 for the 4 that paint leaves free on
        // both sides.
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (isSeparator(index))
            return {size.width(), 7};
        const QString tail = suffix(index);
        if (!tail.isEmpty())
            size.rwidth() += int(std::ceil(QFontMetricsF(option.font).horizontalAdvance(tail))) + 8;
        return size;
    }
};

// Fixes the format to plain text, so that QLabel does not guess from the content whether to read
// it as markup.
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// The callbacks of both colour wells test this result and write nothing when it is empty.
std::optional<std::string> hexOf(const Color& picked)
{
    return picked.toHex();
}

} // namespace

// A QFont carries the family asked for, while QFontInfo reports the one the system matched. A
// result other than the given name therefore means the font is substituted here. The size 12 only
// serves to make a font; no more than its family is read.
QString TerminalSettingsSection::drawnFamily(const QString& name)
{
    return QFontInfo(TerminalCellMetrics::font(name, 12)).family();
}

TerminalSettingsSection::TerminalSettingsSection(TerminalSettingsStore& terminalSettings,
                                                 TerminalSizeStore& terminalSizes, DefaultsStore& defaults,
                                                 QWidget* parent)
    : QWidget(parent)
    , m_terminalSettings(terminalSettings)
    , m_defaults(defaults)
    , m_terminalSizes(terminalSizes)
{
    setObjectName(QStringLiteral("terminalSettings"));
    // Two nested columns: the inner one spaces the rows by 10, and the outer one sets the Option
    // key toggle 8 below them.
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    m_column = new QVBoxLayout;
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    rows->addLayout(m_column);

    buildFontRows();
    m_column->addWidget(makeDividerLine(this));
    buildColorRows();
    m_column->addWidget(makeDividerLine(this));
    m_sizeEditor = new TerminalSizeEditor(m_terminalSizes, this);
    m_column->addWidget(m_sizeEditor);

    m_optionAsMeta = new OptionAsMetaToggle(defaults, this);
    usePointingHandCursor(m_optionAsMeta->checkBox());
    rows->addWidget(m_optionAsMeta);

    connect(&m_terminalSettings, &TerminalSettingsStore::terminalFontNameChanged, this,
            &TerminalSettingsSection::syncFontName);
    connect(&m_terminalSettings, &TerminalSettingsStore::terminalFontSizeChanged, this,
            &TerminalSettingsSection::syncFontSize);
    // A new text colour concerns its well alone and goes straight to it, while a new background
    // also decides about the reset button and so goes through syncBackground.
    connect(&m_terminalSettings, &TerminalSettingsStore::terminalTextColorHexChanged, m_textColorWell,
            &ColorWell::refresh);
    connect(&m_terminalSettings, &TerminalSettingsStore::terminalBgColorHexChanged, this,
            &TerminalSettingsSection::syncBackground);
    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, &TerminalSettingsSection::refreshColors);
    // The connections report later changes only, so the stored values are brought in once by hand.
    // Symbols built without a colour get theirs from refreshColors.
    syncFontName();
    syncFontSize();
    syncBackground();
    refreshColors();
}

void TerminalSettingsSection::buildFontRows()
{
    m_fontPicker = new QComboBox(this);
    m_fontPicker->setObjectName(QStringLiteral("terminalFontPicker"));
    m_fontPicker->setAccessibleName(QStringLiteral("Font Family"));
    m_fontPicker->setFixedWidth(140);
    // QComboBox does not take ownership of a delegate, so the picker is made its parent. It must
    // be set before fillFontPicker, which asks it for the width of every item.
    m_fontPicker->setItemDelegate(new FontItemDelegate(m_fontPicker));
    usePointingHandCursor(m_fontPicker);
    fillFontPicker();
    // Only a choice of the user's writes; moving the picker to the store's
    // name does not.
    connect(m_fontPicker, &QComboBox::activated, this, [this](int index) {
        // The item's data holds the plain name without the tail. The separator has none, so it
        // cannot be stored as a font.
        const QString name = m_fontPicker->itemData(index).toString();
        if (!name.isEmpty())
            m_terminalSettings.setTerminalFontName(name.toStdString());
    });

    auto* nameChip = new Chip(6, 2, this);
    m_fontNameChip = new QLabel(nameChip);
    m_fontNameChip->setObjectName(QStringLiteral("terminalFontNameChip"));
    m_fontNameChip->setTextFormat(Qt::PlainText);
    nameChip->row()->addWidget(m_fontNameChip);

    auto* fontControls = new QHBoxLayout;
    fontControls->setSpacing(8);
    fontControls->addWidget(m_fontPicker);
    fontControls->addWidget(nameChip);
    m_column->addLayout(makeSettingRow("textformat", QStringLiteral("Font Family"), fontControls));

    auto* valueChip = new Chip(8, 3, this);
    m_fontSizeValue = plainLabel(QString(), Fonts::system(12, FontWeight::Semibold, FontDesign::Monospaced), valueChip);
    m_fontSizeValue->setObjectName(QStringLiteral("terminalFontSizeValue"));
    m_fontSizeUnit = plainLabel(QStringLiteral("pt"), Fonts::system(10), valueChip);
    valueChip->row()->addWidget(m_fontSizeValue);
    // Sits the smaller unit on the baseline of the number beside it, where centring would let it
    // float.
    valueChip->row()->addWidget(m_fontSizeUnit, 0, Qt::AlignBaseline);
    m_column->addLayout(makeSettingRow("textformat.size", QStringLiteral("Font Size"), valueChip));

    auto* sliderRow = new QHBoxLayout;
    sliderRow->setSpacing(8);
    // The colour is left unset here and comes from refreshColors, as for the larger symbol.
    auto* smaller = new SymbolIconView(SymbolIcon::named("textformat.size.smaller"), 10, QColor(), FontWeight::Regular,
                                       this);
    auto* larger = new SymbolIconView(SymbolIcon::named("textformat.size.larger"), 14, QColor(), FontWeight::Regular,
                                      this);
    // Kept as plain widgets and cast back to SymbolIconView in refreshColors, so nothing of
    // another type may be put in this list.
    m_sliderEnds = {smaller, larger};
    m_fontSizeSlider = new QSlider(Qt::Horizontal, this);
    m_fontSizeSlider->setObjectName(QStringLiteral("terminalFontSizeSlider"));
    m_fontSizeSlider->setAccessibleName(QStringLiteral("Font Size"));
    // Set before valueChanged is connected: taking a range can move the slider's value, and with
    // the connection in place that would overwrite the stored size.
    m_fontSizeSlider->setRange(int(SettingsTable::terminalFontSize.min), int(SettingsTable::terminalFontSize.max));
    m_fontSizeSlider->setSingleStep(1);
    m_fontSizeSlider->setPageStep(1);
    // Every value passed while dragging is written: the panes follow the drag.
    m_fontSizeSlider->setTracking(true);
    connect(m_fontSizeSlider, &QSlider::valueChanged, this,
            [this](int points) { m_terminalSettings.setTerminalFontSize(points); });
    // Press and release enclose a drag with the mouse. Arrow keys move the slider without these
    // signals, so their changes are written with no hold.
    connect(m_fontSizeSlider, &QSlider::sliderPressed, this, [this] { holdWrites(true); });
    connect(m_fontSizeSlider, &QSlider::sliderReleased, this, [this] { holdWrites(false); });
    sliderRow->addWidget(smaller);
    sliderRow->addWidget(m_fontSizeSlider, 1);
    sliderRow->addWidget(larger);
    m_column->addLayout(sliderRow);

    auto* preview = new QHBoxLayout;
    preview->setContentsMargins(0, 2, 0, 0);
    preview->setSpacing(8);
    auto* dot = new DotView(5, this);
    m_previewDot = dot;
    m_previewCaption = plainLabel(QStringLiteral("Preview: "), Fonts::system(9), this);
    // Prompt and command are two labels because they take different colours. Their layout has no
    // spacing; the blank at the start of the command makes the gap, so it grows with the preview's
    // font. That font is set in syncFontSize.
    m_previewPrompt = plainLabel(QStringLiteral("$"), QFont(), this);
    m_previewPrompt->setObjectName(QStringLiteral("terminalPreviewPrompt"));
    m_previewCommand = plainLabel(QStringLiteral(" echo \"Hello, Terminal!\""), QFont(), this);
    m_previewCommand->setObjectName(QStringLiteral("terminalPreviewCommand"));
    auto* sample = new QHBoxLayout;
    sample->setSpacing(0);
    sample->addWidget(m_previewPrompt);
    sample->addWidget(m_previewCommand);
    preview->addWidget(dot, 0, Qt::AlignVCenter);
    preview->addWidget(m_previewCaption, 0, Qt::AlignVCenter);
    preview->addLayout(sample);
    preview->addStretch(1);
    m_column->addLayout(preview);
}

void TerminalSettingsSection::buildColorRows()
{
    // The well is given a function to read the colour and one to write it. After a change in the
    // store, refresh() is enough to make it read again.
    m_textColorWell = new ColorWell([this] { return Color::fromHex(m_terminalSettings.terminalTextColorHex()); },
                                    [this](const Color& picked) {
                                        if (const auto hex = hexOf(picked))
                                            m_terminalSettings.setTerminalTextColorHex(*hex);
                                    },
                                    QStringLiteral("Default Text Color"), this);
    m_column->addLayout(makeSettingRow("textformat", QStringLiteral("Default Text Color"), m_textColorWell));
    m_column->addWidget(makeHintLine(QStringLiteral("Only applies to non-ANSI text. Terminal output with ANSI color "
                                                    "codes (errors, prompts, etc.) uses its own colors."),
                                     this));
    m_column->addWidget(makeDividerLine(this));

    m_backgroundWell = new ColorWell(
        [this] {
            // Empty: the background the panes really use.
            const std::string& stored = m_terminalSettings.terminalBgColorHex();
            // Looks for a colour in a fixed order: the stored one, then the user's theme override,
            // then the default for light or dark mode. The last two can change without a change in
            // this setting, so refreshColors refreshes the well as well.
            if (!stored.empty())
                return Color::fromHex(stored);
            if (const auto override = AppTheme::userTerminalBgOverride())
                return *override;
            return AppTheme::isLightMode() ? AppTheme::lightTerminalBg : AppTheme::darkTerminalBg;
        },
        [this](const Color& picked) {
            if (const auto hex = hexOf(picked))
                m_terminalSettings.setTerminalBgColorHex(*hex);
        },
        QStringLiteral("Background Color"), this);
    m_backgroundReset = new SymbolButton(SymbolIcon::named("arrow.counterclockwise"), 9,
                                         QStringLiteral("Reset to default adaptive background"), this);
    // The empty string stands for no own background. Storing it raises the change signal, which
    // hides this button and lets the well show the adaptive colour.
    connect(m_backgroundReset, &QAbstractButton::clicked, this,
            [this] { m_terminalSettings.setTerminalBgColorHex(std::string()); });
    auto* controls = new QHBoxLayout;
    controls->setSpacing(4);
    controls->addWidget(m_backgroundReset);
    controls->addWidget(m_backgroundWell);
    m_column->addLayout(makeSettingRow("rectangle.fill", QStringLiteral("Background Color"), controls));
    // Both wells share the slider's one hold, so a drag in any of the three must report its end
    // for the hold to go.
    for (ColorWell* well : {m_textColorWell, m_backgroundWell}) {
        connect(well, &ColorWell::dragStarted, this, [this] { holdWrites(true); });
        connect(well, &ColorWell::dragFinished, this, [this] { holdWrites(false); });
    }
    m_column->addWidget(makeHintLine(
        QStringLiteral("Leave empty to use the default adaptive background that follows Light/Dark mode."), this));
}

// The hold lasts as long as the object in m_dragHold. Calls do not count up: a second start keeps
// the hold there is, one end releases it, and an end without a start does nothing.
void TerminalSettingsSection::holdWrites(bool hold)
{
    if (hold && !m_dragHold)
        m_dragHold = std::make_unique<DefaultsStore::WriteHold>(m_defaults);
    else if (!hold)
        m_dragHold.reset();
}

void TerminalSettingsSection::fillFontPicker()
{
    for (const char* name : kFontNames) {
        const QString listed = QString::fromLatin1(name);
        // The name is stored as text and as data; the picker's handler and findData use the data.
        m_fontPicker->addItem(listed, listed);
        const QString family = drawnFamily(listed);
        const int index = m_fontPicker->count() - 1;
        // Only a substituted name gets the extra roles, so suffix() stays empty for a font that is
        // installed. The accessible text repeats the tail because it is merely painted and not
        // part of the item's text.
        if (family != listed) {
            m_fontPicker->setItemData(index, family, kDrawnFamilyRole);
            m_fontPicker->setItemData(index, listed + kFamilySeparator + family, Qt::AccessibleTextRole);
        }
    }
    QStringList installed;
    for (const QString& family : QFontDatabase::families()) {
        // Fontconfig calls colour-emoji fonts fixed-pitch; a terminal font
        // must at least draw Latin text.
        if (!QFontDatabase::isFixedPitch(family) || QFontDatabase::isPrivateFamily(family)
            || !QFontDatabase::writingSystems(family).contains(QFontDatabase::Latin))
            continue;
        // Leaves out families the fixed list above already offers, so that findData has one match
        // for a name. The comparison is exact, capitals included.
        if (std::any_of(kFontNames.begin(), kFontNames.end(),
                        [&](const char* name) { return family == QLatin1String(name); }))
            continue;
        installed << family;
    }
    installed.removeDuplicates();
    // Ignores case, as a plain comparison would put families starting with a small letter after
    // all the capitals.
    std::sort(installed.begin(), installed.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // Added only when something follows; otherwise the list would end in a line with nothing below
    // it.
    if (!installed.isEmpty())
        m_fontPicker->insertSeparator(m_fontPicker->count());
    for (const QString& family : installed)
        m_fontPicker->addItem(family, family);

    int widest = 0;
    QStyleOptionViewItem option;
    option.font = m_fontPicker->font();
    // The closed picker is fixed at 140, too narrow for many names with their tails, so the popup
    // gets a width of its own. The delegate measures each item with the picker's font, and 24 is
    // added to the widest.
    for (int i = 0; i < m_fontPicker->count(); ++i)
        widest = std::max(widest,
                          m_fontPicker->itemDelegate()->sizeHint(option, m_fontPicker->model()->index(i, 0)).width());
    m_fontPicker->view()->setMinimumWidth(widest + 24);
}

void TerminalSettingsSection::syncFontName()
{
    const QString name = QString::fromStdString(m_terminalSettings.terminalFontName());
    {
        // A name outside the list selects nothing and stays stored.
        const QSignalBlocker blocker(m_fontPicker);
        // findData gives -1 for a name not in the list, and an empty name is given -1 directly;
        // both leave the picker without a selection.
        m_fontPicker->setCurrentIndex(name.isEmpty() ? -1 : m_fontPicker->findData(name));
    }
    // Drawn as the panes draw that name, so the chip shows what a pane gets.
    m_fontNameChip->setFont(TerminalCellMetrics::font(name, 10));
    // Follows setFont, as the name is shortened by the widths of the font it will be drawn in. The
    // accessible name and tooltip carry the full name, which the chip may have cut at 150.
    m_fontNameChip->setText(elideTail(name, m_fontNameChip->font(), kNameChipWidth));
    m_fontNameChip->setAccessibleName(name);
    m_fontNameChip->setToolTip(plainToolTip(name));
}

void TerminalSettingsSection::syncFontSize()
{
    // Only the clamped size is ever converted: the stored one may be huge or
    // no number at all, and stays stored as it is.
    const double shown = TerminalSettingsStore::usableFontSize(m_terminalSettings.terminalFontSize());
    // Slider and number drop the fraction while the preview keeps it: a stored 13.7 within the
    // range shows as 13 and previews at 13.7.
    const int whole = int(std::trunc(shown));
    {
        // Without the blocker, setting the slider to 13 for a stored 13.7 would raise valueChanged
        // and write 13 over it.
        const QSignalBlocker blocker(m_fontSizeSlider);
        m_fontSizeSlider->setValue(whole);
    }
    m_fontSizeValue->setText(QString::number(whole));
    const QFont previewFont = Fonts::system(shown, FontWeight::Regular, FontDesign::Monospaced);
    m_previewPrompt->setFont(previewFont);
    m_previewCommand->setFont(previewFont);
}

void TerminalSettingsSection::syncBackground()
{
    // Absent, not disabled, while the adaptive background is in force.
    m_backgroundReset->setVisible(!m_terminalSettings.terminalBgColorHex().empty());
    // Needed after a reset as well: with nothing stored, the well has to read the adaptive
    // background in place of the old colour.
    m_backgroundWell->refresh();
}

void TerminalSettingsSection::refreshColors()
{
    refreshRowPartColors(this);
    const QColor muted = toQColor(AppTheme::textMuted());
    const QColor secondary = toQColor(AppTheme::textSecondary());
    setTextColor(m_fontNameChip, currentAccentColor());
    setTextColor(m_fontSizeValue, currentAccentColor());
    setTextColor(m_fontSizeUnit, muted);
    for (QWidget* end : m_sliderEnds)
        static_cast<SymbolIconView*>(end)->setColor(muted);
    // Changes the highlight in a copy of the slider's own palette, so its other colours stay as
    // they are.
    QPalette tint = m_fontSizeSlider->palette();
    tint.setColor(QPalette::Highlight, currentAccentColor());
    m_fontSizeSlider->setPalette(tint);
    static_cast<DotView*>(m_previewDot)->setColor(currentAccentColor());
    setTextColor(m_previewCaption, muted);
    setTextColor(m_previewPrompt, currentAccentColor());
    setTextColor(m_previewCommand, secondary);
    m_backgroundReset->setColor(muted);
    setTextColor(m_optionAsMeta->caption(), muted);
    m_textColorWell->refresh();
    m_backgroundWell->refresh();
    // Each of the two labels was created with its chip as parent, which is how the chips are found
    // here. They keep no colour, so they are only told to repaint.
    for (QWidget* chip : {m_fontNameChip->parentWidget(), m_fontSizeValue->parentWidget()})
        chip->update();
}

} // namespace vantile
