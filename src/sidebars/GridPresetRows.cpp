/*
 * Lets the user save the current custom grid under a name and then apply, rename, reorder, delete,
 * export or import such presets. GridPresetControls owns the state of the list (which preset is
 * being renamed, which is dragged, whether a click waits to be applied), and the rows only pass
 * their mouse, key and drop events to it by preset id. Changes go to PresetStore, whose change
 * signal leads back to showPresets, which builds all rows anew. Because rows are replaced this
 * way, anything that must last longer than a row is kept in the controls, and old rows are deleted
 * later rather than at once. While a drag runs the rebuild is put off until the drag has ended.
 */
#include "sidebars/GridPresetRows.h"

#include "model/LayoutStore.h"
#include "model/PresetStore.h"
#include "model/StoredValueCaps.h"
#include "platform/qt/ByteLengthValidator.h"
#include "platform/qt/AlertPresenter.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "sidebars/SidebarColors.h"
#include "widgets/SymbolIcon.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace vantile {

// The messages and isOversized use the limit of the controls, while the clamping is done by the
// store. If the two numbers differed, the warnings would name the wrong limit.
static_assert(GridPresetControls::kMaxGridSide == LayoutStore::kMaxGridSide);

namespace {

const QString kTimes = QStringLiteral("\u00D7");

GridPresetControls::DragRunner& dragRunner()
{
    // One runner serves every instance of the controls. While it is empty, startDrag runs the real
    // drag.
    static GridPresetControls::DragRunner runner;
    return runner;
}

// Spaces and tabs only: the set a typed name is trimmed of.
QString trimSpacesAndTabs(const QString& text)
{
    // For a space, a tab, "A b" and a space, begin stops at 2 and end at 5, which leaves the three
    // characters "A b". Blanks inside the name stay. In a text of blanks only, begin meets end and
    // the result is empty.
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString idText(const QUuid& id)
{
    // This is the text a drag carries. handleDrop parses it back into a QUuid before comparing, so
    // the letter case and the left out braces make no difference there.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

bool isOversized(const GridPreset& preset)
{
    // One side over the limit is enough. Only the upper bound is tested, so zero or negative sides
    // don't count as oversized.
    return preset.rows > GridPresetControls::kMaxGridSide || preset.columns > GridPresetControls::kMaxGridSide;
}

void setTextColor(QWidget* widget, QPalette::ColorRole role, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

// A line field without frame or backdrop, in the primary text colour.
void styleField(QLineEdit* field)
{
    field->setFrame(false);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Starts from the field's present palette and replaces three roles, so the function can run
    // again on each recolor.
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, SidebarColors::textPrimary());
    palette.setColor(QPalette::PlaceholderText, SidebarColors::textMuted());
    field->setPalette(palette);
}

// A label that shows its text on one line, cut at the end to its width.
class ElidedLabel final : public QLabel {
public:
    explicit ElidedLabel(const QString& text)
        : m_full(text)
    {
        // With the Ignored policy the layout may make the label narrower than its text, down to
        // the zero width of minimumSizeHint.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setPlainLabelText(this, text);
    }
    QString fullText() const { return m_full; }
    QSize sizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(m_full) + 2, QLabel::sizeHint().height()};
    }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The cut starts from m_full and not from the text on show, so letters come back when the
        // label grows wider again.
        const QString shown = elideTail(m_full, font(), width());
        setPlainLabelText(this, shown);
        // Cut text can still be read whole.
        setToolTip(shown == m_full ? QString() : plainToolTip(m_full));
        QLabel::resizeEvent(event);
    }

private:
    QString m_full;
};

// The cross at a row's end: a small rounded square in the border colour.
class DeleteButton final : public QAbstractButton {
public:
    explicit DeleteButton(QWidget* parent = nullptr)
        : QAbstractButton(parent)
    {
        setFixedSize(14, 14);
        setFocusPolicy(Qt::NoFocus);
        usePointingHandCursor(this);
        setToolTip(plainToolTip(QStringLiteral("Delete preset")));
        setAccessibleName(QStringLiteral("Delete preset"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 3, 3);
        painter.fillPath(path, SidebarColors::withOpacity(SidebarColors::border(), 0.3));
        SymbolIcon::named("xmark").paint(painter, QRectF(rect()).adjusted(3.5, 3.5, -3.5, -3.5),
                                         SidebarColors::textMuted(), FontWeight::Bold);
    }
};

// A box with a rounded backdrop in the card colour: the name field's stack.
class CardBox final : public QWidget {
public:
    CardBox(double opacity, double radius)
        : m_opacity(opacity)
        , m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.fillPath(path, SidebarColors::withOpacity(SidebarColors::cardBackground(), m_opacity));
    }

private:
    double m_opacity;
    double m_radius;
};

// A hairline in the border colour.
class Divider final : public QWidget {
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), SidebarColors::border()); }
};

} // namespace

std::int64_t saturatingProduct(std::int64_t a, std::int64_t b)
{
    std::int64_t product = 0;
    // The builtin returns true on overflow. A product with a zero factor can't overflow, so both
    // factors below are nonzero and their signs alone choose the end of the range: 2^62 times 4
    // gives the maximum, 2^62 times -4 the minimum.
    if (!__builtin_mul_overflow(a, b, &product))
        return product;
    return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

QString presetSizeLine(const GridPreset& preset)
{
    // 3 rows and 4 columns give "3×4 — 12 terminals". The product saturates because the sides may
    // be far larger than any real grid.
    return QString::number(preset.rows) + kTimes + QString::number(preset.columns) + QStringLiteral(" \u2014 ")
        + QString::number(saturatingProduct(preset.rows, preset.columns)) + QStringLiteral(" terminals");
}

QString presetLimitMessage(const std::optional<GridPreset>& preset)
{
    const QString limit = QString::number(GridPresetControls::kMaxGridSide) + kTimes
        + QString::number(GridPresetControls::kMaxGridSide);
    // Without a preset there is no name or size to quote, so the message stays general.
    if (!preset)
        return QStringLiteral("This preset exceeds the maximum grid size of ") + limit + QStringLiteral(".");
    return QStringLiteral("The \"") + QString::fromStdString(preset->name) + QStringLiteral("\" preset is ")
        + QString::number(preset->rows) + kTimes + QString::number(preset->columns)
        + QStringLiteral(", which exceeds the maximum grid size of ") + limit
        + QStringLiteral(".\n\nIt will be clamped to fit within the limits when applied.");
}

QString importLimitMessage(int count)
{
    const QString limit = QString::number(GridPresetControls::kMaxGridSide) + kTimes
        + QString::number(GridPresetControls::kMaxGridSide);
    // The noun and the verb both follow the count: "1 imported preset has", but "3 imported
    // presets have".
    return QString::number(count) + QStringLiteral(" imported preset") + (count == 1 ? QString() : QStringLiteral("s"))
        + (count == 1 ? QStringLiteral(" has") : QStringLiteral(" have"))
        + QStringLiteral(" rows or columns exceeding the maximum grid size of ") + limit
        + QStringLiteral(".\n\nThese presets will be clamped when applied.");
}

// PresetRowView

PresetRowView::PresetRowView(GridPresetControls& controls, const GridPreset& preset, bool renaming, QWidget* parent)
    : QWidget(parent)
    , m_controls(controls)
    , m_preset(preset)
{
    setAcceptDrops(true);
    usePointingHandCursor(this);
    setAccessibleName(QString::fromStdString(preset.name));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(6);

    m_icon = new SymbolIconView(SymbolIcon::named("square.grid.3x3"), 10, SidebarColors::accent());
    m_icon->setFixedWidth(14);
    row->addWidget(m_icon);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    lines->setContentsMargins(0, 0, 0, 0);
    // Just one of m_renameField and m_name is created here, which is why recolor tests each of
    // them before use. A row doesn't switch between the two; the controls build a new one instead.
    if (renaming) {
        m_renameField = new QLineEdit;
        m_renameField->setPlaceholderText(QStringLiteral("Preset name"));
        m_renameField->setValidator(new ByteLengthValidator(StoredValueCaps::kMaxTextBytes, m_renameField));
        m_renameField->setFont(Fonts::system(10, FontWeight::Medium));
        // As tall as the name it stands in for, so the row keeps its height.
        m_renameField->setTextMargins(0, 0, 0, 0);
        m_renameField->setContentsMargins(0, 0, 0, 0);
        m_renameField->setFixedHeight(QFontMetrics(m_renameField->font()).height());
        // The text comes from the controls, not from the preset. What was typed so far thus
        // survives if the rows are rebuilt in the middle of a rename.
        m_renameField->setText(m_controls.renameText());
        styleField(m_renameField);
        m_renameField->installEventFilter(this);
        // A row dragged onto the row being renamed is a reorder, not text.
        m_renameField->setAcceptDrops(false);
        // textEdited reports the user's edits but not setText, so filling the field from code is
        // not sent back to the controls.
        connect(m_renameField, &QLineEdit::textEdited, this,
                [this](const QString& text) { m_controls.setRenameText(text); });
        const QUuid id = preset.id;
        connect(m_renameField, &QLineEdit::returnPressed, this, [this, id] { m_controls.commitRename(id); });
        lines->addWidget(m_renameField);
    } else {
        m_name = new ElidedLabel(QString::fromStdString(preset.name));
        m_name->setFont(Fonts::system(10, FontWeight::Medium));
        lines->addWidget(m_name);
    }
    // Imported presets can hold any numbers: the line is cut, never widens the sidebar.
    m_size = new ElidedLabel(presetSizeLine(preset));
    m_size->setFont(Fonts::system(8));
    lines->addWidget(m_size);
    row->addLayout(lines, 1);

    m_delete = new DeleteButton;
    connect(m_delete, &QAbstractButton::clicked, this, [this, id = preset.id] { m_controls.deletePreset(id); });
    row->addWidget(m_delete);
    recolor();
}

void PresetRowView::recolor()
{
    // The icon and the labels hold the colours they were given and must get new ones. The delete
    // button and the row's backdrop look theirs up while painting, so a repaint will do.
    m_icon->setColor(SidebarColors::accent());
    if (m_name)
        setTextColor(m_name, QPalette::WindowText, SidebarColors::textPrimary());
    if (m_renameField)
        styleField(m_renameField);
    setTextColor(m_size, QPalette::WindowText, SidebarColors::textMuted());
    m_delete->update();
    update();
}

void PresetRowView::setDragMarked(bool marked)
{
    if (marked == m_dragMarked)
        return;
    m_dragMarked = marked;
    if (marked) {
        // The effect exists only while the row is marked. Once set it belongs to the widget, so
        // m_opacity is just a pointer to it and has to be cleared when the effect goes.
        m_opacity = new QGraphicsOpacityEffect(this);
        m_opacity->setOpacity(0.5);
        setGraphicsEffect(m_opacity);
    } else {
        setGraphicsEffect(nullptr); // deletes the effect
        m_opacity = nullptr;
    }
}

QMenu* PresetRowView::makeContextMenu(QWidget* parent) const
{
    auto* menu = new QMenu(parent);
    // The menu draws in the platform's colours, not the sidebar's.
    const QColor text = menu->palette().color(QPalette::WindowText);
    QAction* apply = menu->addAction(SymbolIcon::named("square.grid.3x3").icon(14, text), QStringLiteral("Apply"));
    menu->addSeparator();
    QAction* rename = menu->addAction(SymbolIcon::named("pencil").icon(14, text), QStringLiteral("Rename"));
    QAction* remove = menu->addAction(SymbolIcon::named("trash").icon(14, QColor(255, 69, 58)),
                                      QStringLiteral("Delete"));
    // The menu may outlive the row (a rebuild of the list); it holds the id.
    QPointer<GridPresetControls> controls(&m_controls);
    const QUuid id = m_preset.id;
    // The menu is the context of these connections, so they last as long as the menu does. Each
    // handler finds the preset by id when it is chosen, so an entry whose preset is gone by then
    // does nothing.
    connect(apply, &QAction::triggered, menu, [controls, id] {
        if (controls)
            controls->applyPresetWithID(id);
    });
    connect(rename, &QAction::triggered, menu, [controls, id] {
        if (controls)
            controls->startRename(id);
    });
    connect(remove, &QAction::triggered, menu, [controls, id] {
        if (controls)
            controls->deletePreset(id);
    });
    return menu;
}

void PresetRowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 4, 4);
    if (isRenaming()) {
        painter.fillPath(path, SidebarColors::withOpacity(SidebarColors::accent(), 0.08));
        painter.setPen(QPen(SidebarColors::withOpacity(SidebarColors::accent(), 0.3), 1));
        painter.drawPath(path);
    } else {
        painter.fillPath(path, SidebarColors::withOpacity(SidebarColors::cardBackground(), 0.3));
    }
}

void PresetRowView::mousePressEvent(QMouseEvent* event)
{
    // A press of another button clears the flag, so only a left press can turn into a click or a
    // drag.
    m_pressed = event->button() == Qt::LeftButton;
    m_pressPos = event->position().toPoint();
    event->accept();
}

void PresetRowView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    // Small jitters still count as a click. The distance is the sum of both axes: with a start
    // distance of 10, a move by 6 and 5 gives 11 and starts the drag.
    if ((event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the drag begins, so that a release arriving afterwards isn't taken for a
    // click on the row.
    m_pressed = false;
    m_controls.startDrag(this);
}

void PresetRowView::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs the left press and its release on the same row. Letting go outside the row
    // calls it off.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    // While renaming a click on the row leaves it be.
    if (click && !isRenaming())
        m_controls.rowClicked(m_preset.id);
}

void PresetRowView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends press, release, double-click and release. With the flag cleared here, the second
    // release is no click and can't schedule the preset to be applied again.
    m_pressed = false;
    event->accept();
    if (event->button() == Qt::LeftButton)
        m_controls.rowDoubleClicked(m_preset.id);
}

void PresetRowView::contextMenuEvent(QContextMenuEvent* event)
{
    // The controls are the parent, not the row, so the menu stays open if the row is replaced.
    // popup returns at once, so the menu deletes itself on closing.
    QMenu* menu = makeContextMenu(&m_controls);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

void PresetRowView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasText() && m_controls.isFromThisList(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void PresetRowView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasText() && m_controls.isFromThisList(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void PresetRowView::dropEvent(QDropEvent* event)
{
    // The dragged preset is known to the controls, so the row adds only its own id as the target.
    // A refused drop is reported back to the drag as ignored.
    if (m_controls.handleDrop(m_preset.id, *event->mimeData(), event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

bool PresetRowView::eventFilter(QObject* watched, QEvent* event)
{
    // Qt first offers a key as ShortcutOverride. Accepting that makes Escape arrive as an ordinary
    // key press instead of setting off a shortcut, and only the key press that follows cancels the
    // rename, so it happens once.
    if (watched == m_renameField && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                m_controls.cancelRename();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PresetRowView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A rename starts with a freshly built row, so its field takes the focus on appearing and the
    // user can type straight away.
    if (m_renameField)
        m_renameField->setFocus(Qt::OtherFocusReason);
}

// GridPresetControls

// The vertical stack of rows. A drop between or beside the rows is refused
// and ends the drag mark.
class GridPresetControls::ListView final : public QWidget {
public:
    explicit ListView(GridPresetControls& controls)
        : m_controls(controls)
    {
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        // Accepted although a drop here moves nothing: a widget that ignores the enter event gets
        // no drop event, and dropEvent would not run to clear the mark.
        if (event->mimeData()->hasText() && m_controls.isFromThisList(event->source()))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dropEvent(QDropEvent* event) override
    {
        m_controls.handleDropOutsideRows();
        event->ignore();
    }

private:
    GridPresetControls& m_controls;
};

GridPresetControls::GridPresetControls(PresetStore& presetStore, LayoutStore& layouts, QWidget* parent)
    : QWidget(parent)
    , m_presets(presetStore)
    , m_layouts(layouts)
{
    setObjectName(QStringLiteral("gridPresets"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // 1. The name field with its "Save" button.
    m_saveField = new CardBox(0.4, 6);
    auto* fieldRow = new QHBoxLayout(m_saveField);
    fieldRow->setContentsMargins(8, 4, 8, 4);
    fieldRow->setSpacing(6);
    m_nameField = new QLineEdit;
    m_nameField->setPlaceholderText(QStringLiteral("Preset name"));
    m_nameField->setValidator(new ByteLengthValidator(StoredValueCaps::kMaxTextBytes, m_nameField));
    m_nameField->setFont(Fonts::system(11));
    styleField(m_nameField);
    connect(m_nameField, &QLineEdit::returnPressed, this, [this] { saveCurrentPreset(); });
    auto* save = new SymbolTextButton(std::nullopt, QStringLiteral("Save"), 10);
    save->setFont(Fonts::system(10, FontWeight::Medium));
    connect(save, &QAbstractButton::clicked, this, [this] { saveCurrentPreset(); });
    // recolor casts this pointer back to SymbolTextButton without a check, so the save button has
    // to remain of that type.
    m_saveButton = save;
    fieldRow->addWidget(m_nameField, 1);
    fieldRow->addWidget(save);
    column->addWidget(m_saveField);

    // 2. The toggle.
    m_toggle = new SymbolTextButton(SymbolIcon::named("bookmark"), QStringLiteral("Save as Preset\u2026"), 10);
    connect(m_toggle, &QAbstractButton::clicked, this, [this] { toggleSaveField(); });
    auto* toggleRow = new QHBoxLayout;
    toggleRow->setContentsMargins(0, 0, 0, 0);
    toggleRow->addStretch(1);
    toggleRow->addWidget(m_toggle);
    toggleRow->addStretch(1);
    column->addLayout(toggleRow);

    // 3. The divider and the list.
    auto* presets = new QWidget;
    // Holds the divider and the list in one widget. showPresets reaches it as the parent of
    // m_divider and hides both together when there are no presets, so m_divider must stay its
    // direct child.
    auto* presetsColumn = new QVBoxLayout(presets);
    presetsColumn->setContentsMargins(0, 0, 0, 0);
    presetsColumn->setSpacing(0);
    m_divider = new QWidget;
    auto* dividerBox = new QVBoxLayout(m_divider);
    dividerBox->setContentsMargins(0, 2, 0, 2);
    dividerBox->addWidget(new Divider);
    presetsColumn->addWidget(m_divider);
    m_list = new ListView(*this);
    m_list->setObjectName(QStringLiteral("presetList"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    presetsColumn->addWidget(m_list);
    column->addWidget(presets);

    // 4. Export and import.
    m_exchangeRow = new QWidget;
    auto* exchange = new QHBoxLayout(m_exchangeRow);
    exchange->setContentsMargins(2, 2, 2, 0);
    exchange->setSpacing(6);
    m_exportButton = new SymbolTextButton(SymbolIcon::named("square.and.arrow.up"), QStringLiteral("Export"), 9);
    connect(m_exportButton, &QAbstractButton::clicked, this, [this] { exportPresets(); });
    m_bar = new QLabel;
    m_bar->setFont(Fonts::system(9));
    setPlainLabelText(m_bar, QStringLiteral("|"));
    m_importButton = new SymbolTextButton(SymbolIcon::named("square.and.arrow.down"), QStringLiteral("Import"), 9);
    connect(m_importButton, &QAbstractButton::clicked, this, [this] { importPresetsWithValidation(); });
    exchange->addWidget(m_exportButton);
    exchange->addWidget(m_bar);
    exchange->addWidget(m_importButton);
    exchange->addStretch(1);
    column->addWidget(m_exchangeRow);

    m_importPresetsButton = new SymbolTextButton(SymbolIcon::named("square.and.arrow.down"),
                                                 QStringLiteral("Import Presets\u2026"), 9);
    connect(m_importPresetsButton, &QAbstractButton::clicked, this, [this] { importPresetsWithValidation(); });
    auto* importRow = new QHBoxLayout;
    importRow->setContentsMargins(0, 0, 0, 0);
    importRow->addStretch(1);
    importRow->addWidget(m_importPresetsButton);
    importRow->addStretch(1);
    column->addLayout(importRow);

    // Saving, renaming, deleting, importing and reordering change the store and leave the redraw
    // to this signal, so those methods don't rebuild the rows themselves.
    connect(&m_presets, &PresetStore::savedPresetsChanged, this, [this] { showPresets(); });
    showSaveField();
    showPresets();
    recolor();
}

GridPresetControls::~GridPresetControls() = default;

void GridPresetControls::setDragRunner(DragRunner runner)
{
    dragRunner() = std::move(runner);
}

PresetRowView* GridPresetControls::row(const QUuid& id) const
{
    for (PresetRowView* row : m_rows)
        if (row->preset().id == id)
            return row;
    return nullptr;
}

std::optional<GridPreset> GridPresetControls::presetWithID(const QUuid& id) const
{
    // Returns a copy, so callers can go on using the preset while they make the store change its
    // list, as deletePreset does.
    for (const GridPreset& preset : m_presets.savedPresets())
        if (preset.id == id)
            return preset;
    return std::nullopt;
}

void GridPresetControls::showSaveField()
{
    // Brings the field and the toggle into line with m_showSaveField, so whoever changes that flag
    // must call this afterwards. The two captions differ in width, hence the updateGeometry at the
    // end.
    m_saveField->setVisible(m_showSaveField);
    m_toggle->setSymbol(m_showSaveField ? SymbolIcon::named("xmark") : SymbolIcon::named("bookmark"));
    m_toggle->setText(m_showSaveField ? QStringLiteral("Cancel") : QStringLiteral("Save as Preset\u2026"));
    m_toggle->setAccessibleName(m_toggle->text());
    m_toggle->updateGeometry();
}

void GridPresetControls::showPresets()
{
    // A rebuild while a drag runs would delete the row the drag came from
    // under its feet; it waits for the drag's end.
    if (m_dragRunning) {
        m_rowsStale = true;
        return;
    }
    m_rowsStale = false;
    // Old rows may be in the middle of their own event (a click on their
    // delete button, Return in their field): hidden now, deleted later.
    for (PresetRowView* row : m_rows) {
        m_listLayout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    const std::vector<GridPreset>& presets = m_presets.savedPresets();
    // If the preset being renamed has left the store, the rename ends here. Otherwise the id would
    // linger with no row to show its field.
    if (m_renamingID && !presetWithID(*m_renamingID))
        m_renamingID.reset();
    for (const GridPreset& preset : presets) {
        // An empty m_renamingID equals no id, so without a rename each row gets its plain label.
        // The drag mark below works the same way with m_draggedID.
        auto* row = new PresetRowView(*this, preset, m_renamingID == preset.id, m_list);
        row->setDragMarked(m_draggedID == preset.id);
        m_listLayout->addWidget(row);
        row->show();
        m_rows.push_back(row);
    }
    // The import button of its own stands in for the export and import row while the list is
    // empty, so import can be reached in both cases and export is offered only when there is
    // something to write.
    const bool any = !presets.empty();
    m_divider->parentWidget()->setVisible(any);
    m_exchangeRow->setVisible(any);
    m_importPresetsButton->setVisible(!any);
}

void GridPresetControls::toggleSaveField()
{
    m_showSaveField = !m_showSaveField;
    // Opening starts with an empty field, so text left from a cancelled attempt doesn't return.
    // The focus follows after showSaveField, once the field is visible.
    if (m_showSaveField)
        m_nameField->clear();
    showSaveField();
    if (m_showSaveField)
        m_nameField->setFocus(Qt::OtherFocusReason);
}

void GridPresetControls::saveCurrentPreset()
{
    const QString name = trimSpacesAndTabs(m_nameField->text());
    // A name of blanks only saves nothing and leaves the field open for another try.
    if (name.isEmpty())
        return;
    m_presets.savePreset(name.toStdString(), m_layouts.customGrid());
    m_nameField->clear();
    m_showSaveField = false;
    showSaveField();
}

void GridPresetControls::setRenameText(const QString& text)
{
    m_renameText = text;
}

void GridPresetControls::startRename(const QUuid& id)
{
    const std::optional<GridPreset> preset = presetWithID(id);
    if (!preset)
        return;
    // A click just before may still be waiting to apply the preset. It must not change the grid
    // while the user types a name.
    m_pendingApply.cancel();
    m_renamingID = id;
    // Set before showPresets, because the new row fills its field from this text.
    m_renameText = QString::fromStdString(preset->name);
    showPresets();
}

void GridPresetControls::commitRename(const QUuid& id)
{
    const QString name = trimSpacesAndTabs(m_renameText);
    // Cleared before the store is touched: the rename triggers a rebuild, which would otherwise
    // bring the field back.
    m_renamingID.reset();
    // A blank or unchanged name isn't written. For a preset named "Work", the input " Work " is
    // trimmed to the same name, so the store sends no signal and the rows are rebuilt directly to
    // put the label back.
    if (!name.isEmpty() && presetWithID(id) && presetWithID(id)->name != name.toStdString())
        m_presets.renamePreset(id, name.toStdString()); // rebuilds the rows
    else
        showPresets();
}

void GridPresetControls::cancelRename()
{
    if (!m_renamingID)
        return;
    m_renamingID.reset();
    showPresets();
}

void GridPresetControls::applyPresetSafely(const GridPreset& preset)
{
    if (!isOversized(preset)) {
        m_layouts.requestCustomGridSize(preset.rows, preset.columns);
        return;
    }
    AlertRequest request;
    request.title = QStringLiteral("Preset Exceeds Grid Limits");
    request.message = presetLimitMessage(preset);
    request.style = AlertRequest::Style::Warning;
    // The order matters: the answer is the index of the button, so 0 is Cancel and 1 applies the
    // preset.
    request.buttons = {{QStringLiteral("Cancel"), AlertButton::Role::Cancel},
                       {QStringLiteral("Apply (Clamped)"), AlertButton::Role::Default}};
    const AlertAnswer answer = AlertPresenter::current().present(request);
    // The store limits each side to the grid's maximum.
    if (answer.button == 1)
        m_layouts.requestCustomGridSize(preset.rows, preset.columns);
}

void GridPresetControls::applyPresetWithID(const QUuid& id)
{
    // The lookup happens when the preset is to be applied, so a delayed click or an open menu gets
    // its present size, or does nothing if it was deleted meanwhile.
    if (const std::optional<GridPreset> preset = presetWithID(id))
        applyPresetSafely(*preset);
}

void GridPresetControls::exportPresets()
{
    // A value here is the error text for the alert; no value means there is nothing to report.
    const std::optional<QString> error = m_presets.exportPresets();
    if (!error)
        return;
    AlertRequest request;
    request.title = QStringLiteral("Export Failed");
    request.message = QStringLiteral("Could not write the presets file.\n\n") + *error;
    request.style = AlertRequest::Style::Warning;
    request.buttons = {{QStringLiteral("OK"), AlertButton::Role::Cancel}};
    AlertPresenter::current().present(request);
}

void GridPresetControls::importPresetsWithValidation()
{
    const std::size_t before = m_presets.savedPresets().size();
    m_presets.importPresets();
    const std::vector<GridPreset>& presets = m_presets.savedPresets();
    // Counts on imported presets being added at the end of the list. With 4 before and 7 after,
    // the entries at 4, 5 and 6 are checked, and older oversized ones aren't reported again. The
    // minimum keeps the start within the list should it have become shorter: 5 before and 3 after
    // start at the end and count 0.
    const auto count = std::count_if(presets.begin() + std::ptrdiff_t(std::min(before, presets.size())), presets.end(),
                                     [](const GridPreset& preset) { return isOversized(preset); });
    if (count <= 0)
        return;
    AlertRequest request;
    request.title = QStringLiteral("Oversized Presets Imported");
    request.message = importLimitMessage(int(count));
    request.style = AlertRequest::Style::Warning;
    request.buttons = {{QStringLiteral("OK"), AlertButton::Role::Cancel}};
    AlertPresenter::current().present(request);
}

void GridPresetControls::deletePreset(const QUuid& id)
{
    const std::optional<GridPreset> preset = presetWithID(id);
    if (!preset)
        return;
    // Done before the deletion, so the rebuild that follows finds no rename in progress for this
    // preset.
    if (m_renamingID == id)
        m_renamingID.reset();
    m_presets.deletePreset(*preset);
}

void GridPresetControls::rowClicked(const QUuid& id)
{
    // Applied once the double-click interval passed without a second click.
    const auto interval = std::chrono::milliseconds(QApplication::doubleClickInterval());
    // The handler keeps its own copy of the id, as the row that was clicked may be gone when the
    // time is up. A rename of the same preset begun in the meantime wins over the click.
    m_pendingApply = Clock::shared().schedule(interval, [this, id] {
        if (m_renamingID != id)
            applyPresetWithID(id);
    });
}

void GridPresetControls::rowDoubleClicked(const QUuid& id)
{
    // The first click of the pair has already scheduled the preset to be applied, which a
    // double-click must prevent.
    m_pendingApply.cancel();
    startRename(id);
}

void GridPresetControls::setDragged(std::optional<QUuid> id)
{
    // The id is kept besides the marks on the rows, because handleDrop checks against it and
    // rebuilt rows take their mark from it.
    m_draggedID = id;
    for (PresetRowView* row : m_rows)
        row->setDragMarked(id && row->preset().id == *id);
}

bool GridPresetControls::isFromThisList(const QObject* source) const
{
    // A drag from another application has no source object, so the cast gives null and the answer
    // is false. The list is compared separately because isAncestorOf doesn't count a widget as its
    // own ancestor.
    const auto* widget = qobject_cast<const QWidget*>(source);
    return widget && (widget == m_list || m_list->isAncestorOf(widget));
}

void GridPresetControls::startDrag(PresetRowView* row)
{
    if (m_dragRunning || !row)
        return;
    m_pendingApply.cancel();
    const QUuid id = row->preset().id;
    auto* mime = new QMimeData;
    mime->setText(idText(id));
    auto* drag = new QDrag(row);
    drag->setMimeData(mime);
    // The row as it looks, over the window colour: a drag image is shown
    // on no backdrop of its own, so its translucent fills need one.
    const QPixmap look = row->grab();
    QPixmap image(look.size());
    // Without the same ratio the two pixmaps would not match in size: on a screen with ratio 2, a
    // grab of 400 pixels is drawn 200 units wide.
    image.setDevicePixelRatio(look.devicePixelRatio());
    image.fill(SidebarColors::windowBackground());
    {
        QPainter painter(&image);
        painter.drawPixmap(0, 0, look);
    }
    drag->setPixmap(image);
    // The pointer's place within the row becomes the hot spot, so the image stays under the
    // pointer where the row was taken hold of.
    drag->setHotSpot(row->mapFromGlobal(QCursor::pos()));
    // Must follow the grab, or the drag image would show the row at half opacity, and must precede
    // the drag, as handleDrop refuses everything while no id is set.
    setDragged(id);

    m_dragRunning = true;
    // exec doesn't return until the drag ends and handles events meanwhile, so the controls may be
    // destroyed in that time. No member may be touched afterwards before this pointer has been
    // checked.
    QPointer<GridPresetControls> self(this);
    const DragRunner& runner = dragRunner();
    if (runner)
        runner(drag);
    else
        drag->exec(Qt::MoveAction);
    if (!self)
        return;
    m_dragRunning = false;
    // However the drag ended (a drop on a row, elsewhere, a cancel), the mark
    // goes with it.
    setDragged(std::nullopt);
    if (m_rowsStale) {
        // The row that started the drag is still on the stack: rebuild after.
        QMetaObject::invokeMethod(
            this, [this] { showPresets(); }, Qt::QueuedConnection);
    }
}

bool GridPresetControls::handleDrop(const QUuid& target, const QMimeData& mime, const QObject* source)
{
    // The id is set only from the start of a drag until its end or its drop, so a drop at any
    // other time is refused.
    if (!m_draggedID)
        return false;
    // Only this list's own drag reorders it: text dropped from elsewhere (or
    // a different id) is refused and leaves the list alone.
    if (!isFromThisList(source) || !mime.hasText() || QUuid(mime.text().trimmed()) != *m_draggedID)
        return false;
    // Works on a copy and hands the whole list back at the end, so a refused drop leaves the store
    // as it was.
    std::vector<GridPreset> list = m_presets.savedPresets();
    const auto from = std::find_if(list.begin(), list.end(), [&](const GridPreset& p) { return p.id == *m_draggedID; });
    const auto to = std::find_if(list.begin(), list.end(), [&](const GridPreset& p) { return p.id == target; });
    if (from == list.end() || to == list.end()) {
        setDragged(std::nullopt);
        return false;
    }
    // In A B C D, B dropped on D moves forward and gives A C D B; D dropped on B moves back and
    // gives A D B C. A row dropped on itself counts as handled, but nothing is written.
    if (from != to) {
        // The dragged preset takes the target's place; those between move
        // one step towards where it was.
        if (from < to)
            std::rotate(from, from + 1, to + 1);
        else
            std::rotate(to, from, from + 1);
        m_presets.setSavedPresets(std::move(list)); // written at once
    }
    // During a real drag the store's signal has only marked the rows as stale, so the old ones are
    // still there to lose their mark. startDrag arranges the rebuild.
    setDragged(std::nullopt);
    return true;
}

bool GridPresetControls::handleDropOutsideRows()
{
    setDragged(std::nullopt);
    return false;
}

void GridPresetControls::recolor()
{
    // Rows, fields and buttons that hold colours get new ones here, and the rest is repainted. New
    // rows colour themselves in their constructor, so only those in m_rows need a call.
    styleField(m_nameField);
    static_cast<SymbolTextButton*>(m_saveButton)->setColor(SidebarColors::accent());
    for (SymbolTextButton* button : {m_toggle, m_exportButton, m_importButton, m_importPresetsButton})
        button->setColor(SidebarColors::textSecondary());
    setTextColor(m_bar, QPalette::WindowText, SidebarColors::textMuted());
    for (PresetRowView* row : m_rows)
        row->recolor();
    m_saveField->update();
    m_divider->update();
    update();
}

} // namespace vantile
