/*
 * Keeps a sidebar card in step with the store's recent commands by rebuilding the whole list, with
 * one page for the rows and one for the empty state. Rows act only through the lambdas given to
 * them; a deletion goes to the store, whose change signal leads to recordsChanged() and on to
 * rebuild() when the visible ids differ. Because that can happen inside a row's own click, old
 * content is hidden and deleted later. The clear question waits inside confirmClear(), so a
 * generation counter and a guarded pointer tell it on return whether its card still stands.
 */
#include "widgets/RecentCommandsWidget.h"

#include "model/QtColor.h"
#include "model/WidgetDataStore.h"
#include "platform/qt/AlertPresenter.h"
#include "platform/qt/Clipboard.h"
#include "platform/qt/Clock.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "theme/AppTheme.h"
#include "widgets/RecentCommandRow.h"
#include "widgets/SlimScrollBar.h"
#include "widgets/SymbolIcon.h"
#include "widgets/TileSymbolButton.h"
#include "widgets/WidgetColors.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace vantile {

namespace {

// Besides being shown, this is what clearViewState() compares a window title with to find the open
// question, so both places must use the same text.
const QString kClearTitle = QStringLiteral("Clear all recent commands?");

// The line between two rows.
class RowDivider final : public QWidget {
public:
    explicit RowDivider(QWidget* parent)
        : QWidget(parent)
    {
        // dividerCount() finds the dividers by this name, as the class has no meta-object of its
        // own to search for.
        setObjectName(QStringLiteral("divider"));
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), toQColor(AppTheme::border(), 0.3));
        // Painted over the first fill, not in place of it: both are see-through, so the line
        // blends the two colours.
        painter.fillRect(rect(), toQColor(AppTheme::textMuted(), 0.25));
    }
};

QLabel* centredLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFont(font);
    setPlainLabelText(label, text);
    setTextColor(label, color);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

int RecentCommandsWidget::listHeight(int visibleRowCount)
{
    const int rows = std::max(visibleRowCount, 0);
    // Five rows give 5 × 32 + 4 × 13 = 212, one row gives 32 with no gap, and zero or a negative
    // count gives 0.
    return rows * RecentCommandRow::kHeight + std::max(rows - 1, 0) * kRowPitch;
}

// The store is kept by reference and must outlive the card. Negative limits become 0, which the
// casts to size_t further down rely on.
RecentCommandsWidget::RecentCommandsWidget(WidgetDataStore& widgetData, std::function<void()> onDismiss,
                                           int maxDisplayCount, int visibleRowCount, QWidget* parent)
    : SidebarWidgetCard(WidgetType::recentCommands, std::move(onDismiss), parent)
    , m_widgetData(widgetData)
    , m_maxDisplayCount(std::max(maxDisplayCount, 0))
    , m_visibleRowCount(std::max(visibleRowCount, 0))
{
    setObjectName(QStringLiteral("RecentCommandsWidget"));
    setHeader(nullptr, QStringLiteral("Recent Commands"));
    setHeaderSpacing(6);
    setRowSpacing(8);
    m_clearAll = new TileSymbolButton(SymbolIcon::named("trash"), TileSymbolButton::Look{9, FontWeight::Medium, 18, 9},
                                      QStringLiteral("Clear all recent commands"),
                                      {.fill = TileSymbolButton::borderFill(0.3)}, TileSymbolButton::Focus::tab, this);
    m_clearAll->setObjectName(QStringLiteral("clearAllButton"));
    connect(m_clearAll, &QAbstractButton::clicked, this, &RecentCommandsWidget::confirmClear);
    addHeaderItem(m_clearAll);
    setDismissLook(CardDismissButton::Look::Circle, QStringLiteral("Hide recent commands"),
                   QStringLiteral("Dismiss recent commands"));

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("body"));
    // The shown page alone sets the height: the empty state keeps its own,
    // not the list's, so its lines stay together wherever the card stands.
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    m_empty = makeEmptyState();
    m_empty->setParent(body);
    m_body->addWidget(m_empty);
    m_scroll = new QScrollArea(body);
    m_scroll->setObjectName(QStringLiteral("commandList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidgetResizable(true);
    // The area keeps this height whatever the number of records: fewer rows leave space below
    // them, more rows scroll.
    m_scroll->setFixedHeight(listHeight(m_visibleRowCount));
    m_scroll->viewport()->setAutoFillBackground(false);
    styleSlimScrollBar(m_scroll->verticalScrollBar());
    m_body->addWidget(m_scroll);
    rows()->addWidget(body);

    connect(&m_widgetData, &WidgetDataStore::recentCommandsChanged, this, &RecentCommandsWidget::recordsChanged);
    // Fills the card for the first time and sets m_shownIds, against which recordsChanged()
    // compares later.
    rebuild();
}

RecentCommandsWidget::~RecentCommandsWidget() = default;

QWidget* RecentCommandsWidget::makeEmptyState()
{
    // Made without a parent; both callers put it under the body before it enters the layout.
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("emptyState"));
    auto* column = new QVBoxLayout(empty);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(8);
    const QColor muted = toQColor(AppTheme::textMuted());
    auto* symbol = new SymbolIconView(SymbolIcon::named("terminal"), 20, muted, FontWeight::Regular, empty);
    symbol->setOpacity(0.5);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    column->addWidget(centredLabel(QStringLiteral("No commands yet"), Fonts::system(11), muted, empty));
    column->addWidget(centredLabel(QStringLiteral("Commands will appear here as you type in the terminal."),
                                   Fonts::system(9), toQColor(AppTheme::textMuted(), 0.7), empty));
    return empty;
}

std::vector<QUuid> RecentCommandsWidget::shownIds() const
{
    const auto& records = m_widgetData.recentCommands();
    std::vector<QUuid> ids;
    // m_maxDisplayCount is never negative here; cast to size_t, a negative value would turn into a
    // huge limit.
    for (std::size_t i = 0; i < records.size() && i < std::size_t(m_maxDisplayCount); ++i)
        ids.push_back(records[i].id);
    return ids;
}

// Compares only the ids that are on show. With a limit of 3, removing the fifth record leaves the
// first three ids as they were, and the list is not rebuilt.
void RecentCommandsWidget::recordsChanged()
{
    // A change of the count has started the card afresh already (the column
    // does that first), with these very records.
    if (shownIds() != m_shownIds)
        rebuild();
}

void RecentCommandsWidget::rebuild()
{
    const auto& records = m_widgetData.recentCommands();
    m_shownIds = shownIds();
    m_clearAll->setVisible(!records.empty());
    if (records.empty()) {
        m_scroll->hide();
        m_empty->show();
        if (m_listContent) {
            m_listContent->hide();
            m_listContent->deleteLater();
            // With the pointer cleared, commandRows() and dividerCount() report nothing while the
            // old content waits to be deleted.
            m_listContent = nullptr;
        }
        return;
    }

    // A row may be the one whose click brought us here: the old list goes
    // once control is back in the event loop.
    if (QWidget* old = m_scroll->takeWidget()) {
        // takeWidget() hands the ownership over, so the old list has to be deleted here.
        old->hide();
        old->deleteLater();
    }
    m_listContent = new QWidget;
    m_listContent->setObjectName(QStringLiteral("listContent"));
    auto* column = new QVBoxLayout(m_listContent);
    column->setContentsMargins(0, 0, 0, 0);
    // 6 above a divider, 1 for its line and 6 below make the 13 of kRowPitch. Change one and
    // listHeight() no longer fits the rows.
    column->setSpacing(6);

    const Clock::WallTimePoint now = Clock::shared().wallNow();
    const std::size_t shown = std::min(records.size(), std::size_t(m_maxDisplayCount));
    for (std::size_t index = 0; index < shown; ++index) {
        const CommandRecord& record = records[index];
        // Text and id are copied for the lambdas, because `record` refers into the store, whose
        // list may have changed by the time a button is clicked.
        const QString command = QString::fromStdString(record.command);
        const QUuid id = record.id;
        auto* row = new RecentCommandRow(
            record, now, [command] { Clipboard::setText(command); },
            [this, id] { m_widgetData.removeRecentCommand(id); }, m_listContent);
        column->addWidget(row);
        // None after the last row: 4 rows have 3 dividers, as listHeight() counts them.
        if (index + 1 < shown)
            column->addWidget(new RowDivider(m_listContent));
    }
    // Takes the height left over when there are few rows, so they stay at the top at their own
    // size.
    column->addStretch(1);
    // setWidget() takes ownership and switches the content's background fill on, so switching it
    // off has to come after this call.
    m_scroll->setWidget(m_listContent);
    // The card shows through: only the card paints a background.
    m_listContent->setAutoFillBackground(false);
    m_empty->hide();
    m_scroll->show();
}

std::vector<RecentCommandRow*> RecentCommandsWidget::commandRows() const
{
    std::vector<RecentCommandRow*> found;
    if (m_listContent)
        for (auto* row : m_listContent->findChildren<RecentCommandRow*>(Qt::FindDirectChildrenOnly))
            found.push_back(row);
    return found;
}

int RecentCommandsWidget::dividerCount() const
{
    return m_listContent
        ? int(m_listContent->findChildren<QWidget*>(QStringLiteral("divider"), Qt::FindDirectChildrenOnly).size())
        : 0;
}

void RecentCommandsWidget::confirmClear()
{
    // One question at a time: the event loop runs while it is open, so this can be called again.
    if (m_confirming)
        return;
    AlertRequest request;
    request.title = kClearTitle;
    request.message = QStringLiteral(
        "This removes every command from the list. It does not affect your shell history.");
    request.style = AlertRequest::Style::Warning;
    request.buttons = {{QStringLiteral("Clear All"), AlertButton::Role::Destructive},
                       {QStringLiteral("Cancel"), AlertButton::Role::Cancel}};
    m_confirming = true;
    // If the question opens at generation 4 and clearViewState() makes it 5, the numbers differ on
    // return and even "Clear All" is ignored.
    const int generation = m_generation;
    const QPointer<RecentCommandsWidget> self(this);
    const AlertAnswer answer = AlertPresenter::current().present(request);
    // The card may have been deleted while the question was open, so no member may be touched
    // before this test.
    if (!self)
        return;
    m_confirming = false;
    // The card started afresh while it asked: the question is gone.
    if (generation != m_generation)
        return;
    // 0 is the place of "Clear All" in request.buttons; reordering the buttons means changing this
    // too.
    if (answer.button == 0)
        m_widgetData.clearRecentCommands();
}

void RecentCommandsWidget::clearViewState()
{
    // Raised before the box is closed, so confirmClear() is sure to see a new number when it
    // resumes.
    ++m_generation;
    // The question runs its own event loop: close it and let it return
    // (unanswered) before the card starts over.
    if (m_confirming)
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            box && box->windowTitle() == kClearTitle)
            box->reject();
    rebuild();
}

void RecentCommandsWidget::refreshColors()
{
    // The labels took their colours when they were made.
    auto* oldEmpty = m_empty;
    m_empty = makeEmptyState();
    m_empty->setParent(m_body->parentWidget());
    // Index 0 keeps the empty state ahead of the scroll area. Which of the two shows is settled by
    // rebuild() at the end, which also makes the rows again in the new colours.
    m_body->insertWidget(0, m_empty);
    m_body->removeWidget(oldEmpty);
    oldEmpty->deleteLater();
    styleSlimScrollBar(m_scroll->verticalScrollBar());
    rebuild();
}

} // namespace vantile
