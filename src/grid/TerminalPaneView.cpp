#include "grid/TerminalPaneView.h"

#include "grid/LayoutPickerView.h"
#include "grid/PaneActionButton.h"
#include "grid/PaneSearch.h"
#include "input/TerminalCellMetrics.h"
#include "input/TerminalInputWidget.h"
#include "model/AppState.h"
#include "model/BindingKeySequence.h"
#include "model/ShortcutPrecedence.h"
#include "output/TerminalOutputView.h"
#include "output/TerminalRowHeight.h"
#include "output/ViewColors.h"
#include "platform/AccessibilityEnvironment.h"
#include "platform/qt/AlertPresenter.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/Clipboard.h"
#include "platform/qt/DefaultsStore.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/KeyboardModifiers.h"
#include "platform/qt/PlainText.h"
#include "sessions/PTYSessionManager.h"
#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"
#include "widgets/DotView.h"
#include "widgets/SymbolIcon.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace vantile {

namespace {

QRectF strokeRect(const QRect& card)
{
    // The border is centred one point inside the card's edge, so its full
    // width shows; the wider glow rings spill outward and are cut there.
    return QRectF(card).adjusted(1, 1, -1, -1);
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(std::clamp(opacity, 0.0, 1.0) * color.alphaF()));
    return color;
}

} // namespace

// The header row; a press anywhere outside its buttons focuses the pane.
class TerminalPaneView::Header final : public QWidget {
public:
    explicit Header(TerminalPaneView* pane)
        : QWidget(pane)
        , m_pane(pane)
    {
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_pane->reclaimKeyboard();
        if (event->button() == Qt::LeftButton && m_pane->m_callbacks.onFocus)
            m_pane->m_callbacks.onFocus();
        event->accept();
    }
    void paintEvent(QPaintEvent*) override
    {
        QColor fill;
        if (m_pane->looksFocused()) {
            const ThemePreset preset = m_pane->m_state->appearance().accentPreset();
            fill = toQColor(AppTheme::isLightMode() ? lightActiveTabBg(preset) : darkActiveTabBg(preset));
        } else {
            fill = toQColor(AppTheme::isLightMode() ? AppTheme::lightCardBackground : AppTheme::darkCardBackground);
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Rounded at the top (and at the bottom too when it is the whole card).
        const bool whole = !m_pane->body();
        QPainterPath path;
        const QRectF r(rect());
        const double radius = kCornerRadius;
        path.addRoundedRect(r, radius, radius);
        if (!whole) {
            QPainterPath lower;
            lower.addRect(r.adjusted(0, r.height() / 2, 0, 0));
            path = path.united(lower);
        }
        painter.fillPath(path, fill);
    }

private:
    TerminalPaneView* m_pane;
};

// The border and the two glow rings, drawn over everything in the pane.
class TerminalPaneView::Frame final : public QWidget {
public:
    explicit Frame(TerminalPaneView* pane)
        : QWidget(pane)
        , m_pane(pane)
    {
        setObjectName(QStringLiteral("paneFrame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The frame lies over the whole pane but draws only near its edge: a
        // repaint inside (a typed character, a cursor blink) strokes nothing.
        if (!event->region().intersects(m_pane->ringBand()))
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        QPainterPath path;
        path.addRoundedRect(strokeRect(m_pane->cardRect()), kCornerRadius, kCornerRadius);
        const auto stroke = [&](const QColor& color, double width) {
            if (color.alpha() == 0)
                return;
            QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            pen.setMiterLimit(10);
            painter.setPen(pen);
            painter.drawPath(path);
        };
        stroke(m_pane->borderColor(), m_pane->borderWidth());
        if (m_pane->looksFocused()) {
            stroke(withOpacity(toQColor(AppTheme::ansiCyan), m_pane->secondaryGlowOpacity()), 6);
            stroke(withOpacity(ViewColors::accent(), m_pane->glowOpacity()), 4);
        }
    }

private:
    TerminalPaneView* m_pane;
};

TerminalPaneView::TerminalPaneView(std::shared_ptr<AppState> state, QUuid paneID, QWidget* parent)
    : QWidget(parent)
    , m_state(std::move(state))
    , m_paneID(paneID)
    , m_geometry(std::make_shared<TerminalGridGeometryBox>())
    , m_sizeSync(
          m_geometry,
          TerminalSizeSync::fontCellSize(
              [this] {
                  return TerminalCellMetrics::font(
                      QString::fromStdString(m_state->terminalSettings().terminalFontName()),
                      m_state->terminalSizes().effectiveTerminalFontSize());
              },
              [](const QFont& font) { return terminalRowHeight(font); }),
          [this] {
              return TerminalSizeSync::GridSize{m_state->terminalSizes().currentTerminalCols(),
                                                m_state->terminalSizes().currentTerminalRows()};
          },
          [this] { return session(); })
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setMinimumSize(0, 0);
    m_callbacks = Callbacks{};
    setCallbacks({});
    m_sizeSync.setOnUpdate([this] {
        if (m_output)
            m_output->setTerminalSize(m_sizeSync.terminalCols(), m_sizeSync.terminalRows());
    });

    buildHeader();
    m_frame = new Frame(this);
    m_lastPane = pane();
    m_wasActive = isActive();
    m_isTerminalFocused = false;
    rebuildBody();
    m_shortcuts = commandShortcuts();
    if (m_wasActive)
        installShortcuts();
    refreshHeader();

    AppState* s = m_state.get();
    connect(&s->layouts(), &LayoutStore::panesChanged, this, &TerminalPaneView::refreshFromStore);
    connect(&s->layouts(), &LayoutStore::activePaneIDChanged, this, &TerminalPaneView::activeChanged);
    connect(&s->appearance(), &AppearanceStore::accentPresetChanged, this, [this] {
        refreshHeader();
        updateFrame();
    });
    // Another font gives other cells: the grid that fits the pane, and the
    // shell's window size with it, follow at once.
    const auto fontChanged = [this] {
        forceTerminalSizeSync();
        updateOutputFields();
    };
    connect(&s->terminalSettings(), &TerminalSettingsStore::terminalFontNameChanged, this, fontChanged);
    connect(&s->terminalSettings(), &TerminalSettingsStore::terminalFontSizeChanged, this, fontChanged);
    connect(&s->sessionManager(), &PTYSessionManager::effectiveFontSizeChanged, this, fontChanged);
    connect(&s->terminalSettings(), &TerminalSettingsStore::terminalOpacityChanged, this,
            &TerminalPaneView::updateOutputFields);
    connect(&s->shortcuts(), &ShortcutStore::shortcutConfigChanged, this, &TerminalPaneView::updateBridge);
    connect(&s->shortcuts(), &ShortcutStore::shortcutConfigChanged, this,
            [this] { setPaneShortcuts(commandShortcuts()); });
    connect(&s->sessionManager(), &PTYSessionManager::sessionsChanged, this, &TerminalPaneView::checkSessionIdentity);
    connect(&s->sessionManager(), &PTYSessionManager::terminalDimensionsApplied, this,
            &TerminalPaneView::forceTerminalSizeSync);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState appState) { setApplicationActive(appState == Qt::ApplicationActive); });
    // The terminal's background, light or dark.
    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, &TerminalPaneView::updateStripBackdrop);
}

TerminalPaneView::~TerminalPaneView()
{
    m_pulseTask.cancel();
    removeShortcuts();
    // The terminal goes while the pane's members it reports to still exist.
    delete m_body.data();
}

std::optional<PaneInfo> TerminalPaneView::pane() const
{
    for (const PaneInfo& p : m_state->layouts().paneList())
        if (p.id == m_paneID)
            return p;
    return std::nullopt;
}

bool TerminalPaneView::isActive() const
{
    return m_state->layouts().activePaneID() == m_paneID;
}

std::shared_ptr<PTYSession> TerminalPaneView::session() const
{
    const std::optional<PaneInfo> p = pane();
    if (!p || p->needsLayoutPicker)
        return nullptr;
    auto s = m_state->sessionManager().session(p->id, p->workingDirectory);
    if (s)
        s->paneTitle = p->title;
    return s;
}

void TerminalPaneView::setCallbacks(Callbacks callbacks)
{
    const QUuid id = m_paneID;
    const std::weak_ptr<AppState> weak = m_state;
    const auto onStore = [weak](auto op) {
        return [weak, op] {
            if (auto state = weak.lock())
                op(*state);
        };
    };
    if (!callbacks.onClose)
        callbacks.onClose = onStore([id](AppState& s) { s.layouts().closePane(id); });
    if (!callbacks.onRename)
        callbacks.onRename = onStore([id](AppState& s) {
            s.layouts().setRenameTargetPaneID(id);
            s.layouts().setShowRenameAlert(true);
        });
    if (!callbacks.onDuplicate)
        callbacks.onDuplicate = onStore([id](AppState& s) { s.layouts().newPane(id); });
    if (!callbacks.onCollapseToggle)
        callbacks.onCollapseToggle = onStore([id](AppState& s) { s.layouts().togglePaneCollapse(id); });
    if (!callbacks.onFocus)
        callbacks.onFocus = onStore([id](AppState& s) { s.layouts().setActivePaneID(id); });
    m_callbacks = std::move(callbacks);
}

void TerminalPaneView::setCollapseAlignment(Qt::Alignment alignment)
{
    m_collapseAlignment = alignment;
    relayout();
}

// header

void TerminalPaneView::buildHeader()
{
    m_header = new Header(this);
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(0);

    auto* leading = new QHBoxLayout;
    leading->setSpacing(6);
    m_dot = new DotView(7, m_header);
    leading->addWidget(m_dot);
    m_title = new QLabel(m_header);
    m_title->setFont(Fonts::system(12, FontWeight::Medium));
    m_title->setWordWrap(false);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    leading->addWidget(m_title, 1);
    m_lockMark = new SymbolIconView(SymbolIcon::named("lock.fill"), 7, toQColor(AppTheme::ansiYellow),
                                    FontWeight::Regular, m_header);
    m_lockMark->setToolTip(plainToolTip(QStringLiteral("Scrolling locked — new output won't auto-scroll")));
    m_lockMark->hide();
    leading->addWidget(m_lockMark);
    row->addLayout(leading, 1);
    row->addSpacing(6);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    const auto add = [&](const QString& symbol, std::function<void()> action, const QString& help) {
        auto* button = new PaneActionButton(symbol, std::move(action), help, m_header);
        actions->addWidget(button);
        m_buttons.push_back(button);
    };
    add(
        QStringLiteral("plus.square"), [this] { m_callbacks.onDuplicate(); }, QStringLiteral("New terminal"));
    add(
        QStringLiteral("trash"), [this] { handleClose(); }, QStringLiteral("Close pane"));
    add(
        QStringLiteral("pencil"), [this] { m_callbacks.onRename(); }, QStringLiteral("Rename tab"));
    add(
        QStringLiteral("chevron.down"), [this] { m_callbacks.onCollapseToggle(); }, QStringLiteral("Collapse"));
    row->addLayout(actions);
}

QColor TerminalPaneView::runningDotColor() const
{
    const auto shown = m_shownSession.lock();
    const bool running = shown && shown->isRunning();
    return running ? ViewColors::accent() : toQColor(AppTheme::ansiRed);
}

void TerminalPaneView::refreshHeader()
{
    const std::optional<PaneInfo> p = pane();
    if (p)
        setPlainLabelText(m_title, QString::fromStdString(p->title));
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText,
                     toQColor(AppTheme::isLightMode() ? AppTheme::lightTextPrimary : AppTheme::darkTextPrimary));
    m_title->setPalette(palette);
    static_cast<DotView*>(m_dot)->setColor(runningDotColor());
    const bool collapsed = p && p->isCollapsed;
    PaneActionButton* collapse = m_buttons.back();
    collapse->setSystemName(collapsed ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
    collapse->setHelp(collapsed ? QStringLiteral("Expand") : QStringLiteral("Collapse"));
    m_lockMark->setVisible(m_isScrollLocked);
    m_header->update();
}

// body

QWidget* TerminalPaneView::header() const
{
    return m_header;
}

void TerminalPaneView::setPaneIndex(int index)
{
    m_paneIndex = index;
    if (m_output)
        m_output->setPaneContext(m_state->widgetData(), m_state->layouts(), m_state->appearance(), m_paneID,
                                 m_paneIndex);
}

TerminalOutputView* TerminalPaneView::outputView() const
{
    return m_output.data();
}

QWidget* TerminalPaneView::body() const
{
    return m_body.data();
}

LayoutPickerView* TerminalPaneView::layoutPicker() const
{
    return m_body ? m_body->findChild<LayoutPickerView*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void TerminalPaneView::rebuildBody()
{
    // The old terminal may be in the middle of delivering the very event that
    // led here (a restart from its context menu): it goes on the next turn.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
        m_body = nullptr;
        m_output = nullptr;
    }
    if (m_isScrollLocked)
        setScrollLocked(false);
    const std::optional<PaneInfo> p = pane();
    if (!p || p->isCollapsed) {
        relayout();
        return;
    }
    m_body = new QWidget(this);
    m_body->setAttribute(Qt::WA_NoSystemBackground);
    auto* layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!p->needsLayoutPicker) {
        std::shared_ptr<PTYSession> s = session();
        m_shownSession = s;
        m_output = new TerminalOutputView(s, inputBridge(), m_body);
        m_output->pinGeometry(true);
        layout->addWidget(m_output);
        connect(m_output, &TerminalOutputView::outputAreaSizeChanged, this,
                [this](QSizeF size) { m_sizeSync.scheduleTerminalResize(size); });
        connect(m_output, &TerminalOutputView::scrollLockChanged, this, &TerminalPaneView::setScrollLocked);
        // The output asks for the keyboard when a full-screen program starts.
        connect(m_output, &TerminalOutputView::focusRequested, this, [this] {
            m_isTerminalFocused = true;
            if (m_callbacks.onFocus)
                m_callbacks.onFocus();
            updateBridge();
        });
        if (s)
            connect(s.get(), &PTYSession::isRunningChanged, m_output, [this] { refreshHeader(); });
        updateOutputFields();
    } else {
        // No session while the pane waits: its shell starts once a layout is
        // chosen. Its Cancel closes the pane at once, without the question.
        layout->addWidget(new LayoutPickerView(
            m_state->layouts(), m_state->appearance(), [this] { m_callbacks.onClose(); }, m_body));
    }
    m_frame->raise();
    relayout();
    if (isVisible())
        m_body->show();
}

TerminalInputView TerminalPaneView::inputBridge()
{
    TerminalInputView bridge;
    bridge.session = m_shownSession.lock();
    bridge.paneID = m_paneID;
    bridge.isFocused = m_isTerminalFocused;
    bridge.onRequestFocus = [this] {
        reclaimKeyboard();
        m_callbacks.onFocus();
    };
    bridge.onCopyAllOutput = [this] { copyAllOutput(); };
    bridge.onAutoCopy = [this] { showCopiedToastBanner(); };
    bridge.onSelectionTornDown = [this] {
        ++m_outputRenderEpoch;
        if (m_output)
            m_output->setEpoch(m_outputRenderEpoch);
    };
    bridge.gridGeometry = m_geometry;
    bridge.contextMenuActions.restartShell = [this] { restartShell(); };
    bridge.contextMenuActions.isShellRunning = [this] {
        auto s = session();
        return s && s->isRunning();
    };
    bridge.contextMenuActions.addToNotes = [this] { addOutputToNotes(); };
    bridge.onMarkedTextChange = [this](const QString& text) { setMarkedText(text); };
    // A move whose combination a command before it holds is no move here.
    const ShortcutConfig& config = m_state->shortcuts().shortcutConfig();
    const ShortcutPrecedence precedence(config);
    bridge.moveUpShortcut = precedence.keyFor("Move Up") ? config.moveUp : ShortcutBinding{};
    bridge.moveDownShortcut = precedence.keyFor("Move Down") ? config.moveDown : ShortcutBinding{};
    const std::weak_ptr<AppState> weak = m_state;
    bridge.onPaneNavigation = [weak](PaneFocusDirection direction) {
        if (auto state = weak.lock())
            state->layouts().focusPane(direction);
    };
    bridge.defaults = &m_state->defaults();
    return bridge;
}

void TerminalPaneView::updateBridge()
{
    // The cursor is drawn focused only while the terminal holds the keyboard.
    if (m_output)
        m_output->setTerminalFocused(m_isTerminalFocused);
    // On the next turn: the change usually comes from one of the input
    // view's own callbacks (a click asking for focus), whose function object
    // must not be replaced while it runs.
    if (m_bridgeUpdatePending)
        return;
    m_bridgeUpdatePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_bridgeUpdatePending = false;
            if (m_output && m_output->inputView())
                inputBridge().updateWidget(*m_output->inputView());
        },
        Qt::QueuedConnection);
}

void TerminalPaneView::updateOutputFields()
{
    if (!m_output)
        return;
    m_output->setPaneContext(m_state->widgetData(), m_state->layouts(), m_state->appearance(), m_paneID, m_paneIndex);
    m_output->setCallbacks({.onRestartShell = [this] { restartShell(); },
                            .onSearchQueryChanged = [this](const QString& query) { searchQueryChanged(query); },
                            .onCloseSearch = [this] { closeSearch(); }});
    m_output->setEpoch(m_outputRenderEpoch);
    m_output->setTerminalSize(m_sizeSync.terminalCols(), m_sizeSync.terminalRows());
    m_output->setTerminalFont(QString::fromStdString(m_state->terminalSettings().terminalFontName()),
                              m_state->terminalSizes().effectiveTerminalFontSize());
    m_output->setTerminalOpacity(m_state->terminalSettings().terminalOpacity());
    updateStripBackdrop();
    m_output->setImeMarkedText(m_imeMarkedText);
    m_output->setTerminalFocused(m_isTerminalFocused);
    updateSearchView();
    if (m_output->showsCopiedToast() != m_showCopiedToast)
        m_output->setShowCopiedToast(m_showCopiedToast);
}

void TerminalPaneView::setMarkedText(const QString& text)
{
    m_imeMarkedText = text;
    if (m_output)
        m_output->setImeMarkedText(text);
}

void TerminalPaneView::setScrollLocked(bool locked)
{
    if (locked == m_isScrollLocked)
        return;
    m_isScrollLocked = locked;
    m_lockMark->setVisible(locked);
}

// geometry

QRect TerminalPaneView::cardRect() const
{
    const std::optional<PaneInfo> p = pane();
    if (!p || !p->isCollapsed)
        return rect();
    const int h = std::min(height(), m_header->sizeHint().height());
    int top = 0;
    if (m_collapseAlignment & Qt::AlignBottom)
        top = height() - h;
    else if (m_collapseAlignment & Qt::AlignVCenter)
        top = (height() - h) / 2;
    return QRect(0, top, width(), h);
}

QColor TerminalPaneView::borderColor() const
{
    return looksFocused() ? ViewColors::accent() : toQColor(AppTheme::border());
}

void TerminalPaneView::reclaimKeyboard()
{
    const bool lent = std::exchange(m_keyboardInNote, false);
    if (!m_isTerminalFocused && isActive() && !m_showSearch) {
        m_isTerminalFocused = true;
        updateBridge();
    }
    if (lent) {
        m_header->update();
        updateFrame();
    }
}

void TerminalPaneView::relayout()
{
    const QRect card = cardRect();
    const int headerHeight = std::min(card.height(), m_header->sizeHint().height());
    m_header->setGeometry(card.x(), card.y(), card.width(), headerHeight);
    if (m_body) {
        // The terminal stays clear of the band the border and glow cover, so
        // a glow step never repaints the output; the pane fills that band.
        const int inset = kRingBand;
        const QRect area(card.x() + inset, card.y() + headerHeight, std::max(0, card.width() - 2 * inset),
                         std::max(0, card.height() - headerHeight - inset));
        m_body->setGeometry(area);
        // The terminal's lower corners follow the card's rounded corners.
        const double radius = kCornerRadius - inset;
        QPainterPath path;
        path.addRoundedRect(QRectF(0, -radius, area.width(), area.height() + radius), radius, radius);
        m_body->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
    m_frame->setGeometry(rect());
    // The frame lies over the whole pane: unmasked, it would count as a
    // widget above every strip and figure, and each of their repaints would
    // go through the window and every widget beneath them instead of the
    // opaque widget alone.
    m_frame->setMask(frameArea());
    m_frame->raise();
    update();
}

QColor TerminalPaneView::bodyBackground() const
{
    // The body's own background: the terminal's, or the layout picker's.
    QColor background = toQColor(AppTheme::terminalBackground());
    if (const LayoutPickerView* picker = layoutPicker())
        background = picker->backgroundColor();
    else if (m_state->terminalSettings().terminalOpacity() < 0.99)
        background.setAlphaF(float(std::clamp(m_state->terminalSettings().terminalOpacity(), 0.0, 1.0)));
    return background;
}

void TerminalPaneView::updateStripBackdrop()
{
    // The strips lie on this pane's band; a translucent band lets the
    // window show through, and they stay see-through over it.
    if (m_output)
        m_output->setStripBackdrop(bodyBackground());
}

void TerminalPaneView::paintEvent(QPaintEvent* event)
{
    if (!m_body)
        return;
    const QColor background = bodyBackground();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card(cardRect());
    const double top = m_header->geometry().bottom() + 1;
    // Away from the rounded bottom corners the band is a plain rectangle: a
    // small repaint there (a key, a cursor blink) needs no path.
    const QRectF plain(card.left(), top, card.width(), card.bottom() + 1 - top - kCornerRadius);
    if (plain.contains(QRectF(event->rect()))) {
        painter.fillRect(event->rect(), background);
        return;
    }
    QPainterPath path;
    path.addRoundedRect(card, kCornerRadius, kCornerRadius);
    QPainterPath lower;
    lower.addRect(QRectF(card.left(), top, card.width(), card.bottom() + 1 - top));
    painter.fillPath(path.intersected(lower), background);
}

void TerminalPaneView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void TerminalPaneView::updateFrame()
{
    // Only the band the strokes cover: a glow step repaints a thin ring of
    // the terminal from its cached rows, never the whole output.
    m_frame->update(ringBand());
}

QRegion TerminalPaneView::ringBand() const
{
    const QRect card = cardRect();
    return QRegion(card).subtracted(QRegion(card.adjusted(kRingBand, kRingBand, -kRingBand, -kRingBand)));
}

QRegion TerminalPaneView::frameArea() const
{
    // The strokes' rounded corners reach further in than the band, up to
    // the corner's radius (and a pixel of antialiasing) from each side; the
    // glow's outer half spills past the card (a collapsed pane's lies over
    // the pane below its header).
    const QRect card = cardRect();
    const int corner = int(kCornerRadius) + 1;
    const int spill = 3;
    QRegion area = QRegion(card.adjusted(-spill, -spill, spill, spill) & rect())
                       .subtracted(QRegion(card.adjusted(kRingBand, kRingBand, -kRingBand, -kRingBand)));
    for (const QPoint& at : {card.topLeft(), QPoint(card.right() + 1 - corner, card.top()),
                             QPoint(card.left(), card.bottom() + 1 - corner),
                             QPoint(card.right() + 1 - corner, card.bottom() + 1 - corner)})
        area += QRect(at, QSize(corner, corner)) & card;
    return area;
}

// store changes

void TerminalPaneView::refreshFromStore()
{
    const std::optional<PaneInfo> now = pane();
    const std::optional<PaneInfo> before = m_lastPane;
    m_lastPane = now;
    if (!now)
        return; // closed: the grid takes this view away
    const bool bodyChanged = !before || before->isCollapsed != now->isCollapsed
        || before->needsLayoutPicker != now->needsLayoutPicker;
    if (bodyChanged)
        rebuildBody();
    else if (m_output)
        updateOutputFields(); // the effective font follows the pane count
    refreshHeader();
    updateFrame();
    if (bodyChanged && now->isCollapsed == false && before && before->needsLayoutPicker && !now->needsLayoutPicker)
        displayCurrentSession();
}

void TerminalPaneView::activeChanged()
{
    const bool active = isActive();
    if (active == m_wasActive)
        return;
    m_wasActive = active;
    m_keyboardInNote = false;
    if (active) {
        startGlowPulse();
        m_isTerminalFocused = true;
        installShortcuts();
    } else {
        stopGlowPulse();
        m_isTerminalFocused = false;
        removeShortcuts();
    }
    updateBridge();
    refreshHeader();
    updateFrame();
}

void TerminalPaneView::checkSessionIdentity()
{
    const std::optional<PaneInfo> p = pane();
    if (!p || p->needsLayoutPicker)
        return;
    const auto registered = m_state->sessionManager().registeredSession(m_paneID);
    const auto shown = m_shownSession.lock();
    if (!registered || registered == shown)
        return;
    if (shown == nullptr && m_shownSession.expired() && !m_output && !p->isCollapsed)
        return; // nothing shown yet: the first display takes it
    m_shownSession = registered;
    if (m_output)
        rebuildBody();
    displayCurrentSession();
    forceTerminalSizeSync();
    refreshHeader();
}

// showing

void TerminalPaneView::displayCurrentSession()
{
    if (!m_isShown)
        return;
    std::shared_ptr<PTYSession> s = session();
    if (!s)
        return;
    if (m_displayToken.holds(s.get())) {
        s->outputRoad().flushNow();
        s->outputRoad().reparseIfNeeded();
        return;
    }
    // The new hold first, so a session shown twice is never hidden between.
    m_displayToken = PTYSession::DisplayToken(s);
}

void TerminalPaneView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_isShown)
        return;
    m_isShown = true;
    displayCurrentSession();
    if (isActive()) {
        startGlowPulse();
        m_isTerminalFocused = true;
        updateBridge();
    }
}

void TerminalPaneView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous() || !m_isShown)
        return;
    m_isShown = false;
    stopGlowPulse();
    // The last view of the session to go schedules the deferred discard.
    m_displayToken.reset();
}

// actions

void TerminalPaneView::handleClose()
{
    const auto s = session();
    if (!s || !s->isRunning()) {
        m_callbacks.onClose();
        return;
    }
    DefaultsStore& defaults = m_state->defaults();
    if (defaults.boolValue(QString::fromLatin1(kSuppressCloseAlertKey)).value_or(false)) {
        m_callbacks.onClose();
        return;
    }
    AlertRequest request;
    request.style = AlertRequest::Style::Warning;
    request.title = QStringLiteral("Close this terminal pane?");
    request.message = QStringLiteral("Closing this pane will terminate the running shell session.");
    request.buttons = {{QStringLiteral("Close"), AlertButton::Role::Destructive},
                       {QStringLiteral("Cancel"), AlertButton::Role::Cancel}};
    request.suppressionText = QStringLiteral("Do not ask again for this session");
    const AlertAnswer answer = AlertPresenter::current().present(request);
    if (answer.suppressed)
        defaults.setValue(QString::fromLatin1(kSuppressCloseAlertKey), true);
    if (answer.button == 0)
        m_callbacks.onClose();
}

void TerminalPaneView::restartShell()
{
    m_state->sessionManager().restartSession(m_paneID);
    // The manager's change notice usually did this already; the session
    // ignores a size it already has.
    if (auto s = m_state->sessionManager().registeredSession(m_paneID); s && s != m_shownSession.lock()) {
        m_shownSession = s;
        rebuildBody();
    }
    displayCurrentSession();
    forceTerminalSizeSync();
    m_isTerminalFocused = isActive();
    updateBridge();
    refreshHeader();
}

void TerminalPaneView::forceTerminalSizeSync()
{
    m_sizeSync.forceTerminalSizeSync();
}

// glow

void TerminalPaneView::startGlowPulse()
{
    if (AccessibilityEnvironment::shared().reduceMotion())
        return;
    m_pulseWanted = true;
    m_pulseTask.cancel();
    if (m_applicationActive)
        schedulePulse();
    m_secondaryGlowOpacity = kSecondaryGlowHigh;
    updateFrame();
}

void TerminalPaneView::schedulePulse()
{
    m_pulseStepsLeft = kGlowPulseSteps;
    m_pulseTask = Clock::shared().scheduleRepeating(kGlowStep, [this] {
        m_glowOpacity = m_glowOpacity == kGlowLow ? kGlowHigh : kGlowLow;
        m_secondaryGlowOpacity = m_secondaryGlowOpacity == kSecondaryGlowLow ? kSecondaryGlowHigh : kSecondaryGlowLow;
        if (--m_pulseStepsLeft <= 0)
            m_pulseTask.cancel();
        updateFrame();
    });
}

void TerminalPaneView::setApplicationActive(bool isActive)
{
    if (isActive == m_applicationActive)
        return;
    m_applicationActive = isActive;
    if (!m_pulseWanted)
        return;
    if (isActive) {
        schedulePulse();
        return;
    }
    m_pulseTask.cancel();
    m_glowOpacity = kGlowLow;
    m_secondaryGlowOpacity = kSecondaryGlowHigh;
    updateFrame();
}

void TerminalPaneView::stopGlowPulse()
{
    m_pulseWanted = false;
    m_pulseTask.cancel();
    m_glowOpacity = kGlowLow;
    m_secondaryGlowOpacity = kSecondaryGlowLow;
    updateFrame();
}

// pane shortcuts

void TerminalPaneView::setPaneShortcuts(std::vector<PaneShortcut> shortcuts)
{
    removeShortcuts();
    m_shortcuts = std::move(shortcuts);
    if (isActive())
        installShortcuts();
}

void TerminalPaneView::installShortcuts()
{
    removeShortcuts();
    for (const PaneShortcut& shortcut : m_shortcuts) {
        auto* action = new QAction(plainActionText(shortcut.name), this);
        action->setShortcut(shortcut.key);
        action->setShortcutContext(Qt::WindowShortcut);
        const auto run = shortcut.run;
        connect(action, &QAction::triggered, this, [run] {
            if (run)
                run();
        });
        addAction(action);
        m_shortcutActions.push_back(action);
    }
}

void TerminalPaneView::removeShortcuts()
{
    for (QAction* action : m_shortcutActions) {
        removeAction(action);
        delete action;
    }
    m_shortcutActions.clear();
}

std::vector<TerminalPaneView::PaneShortcut> TerminalPaneView::commandShortcuts()
{
    // Each only with the key no menu item before it holds (Qt would run
    // neither); a clear binding no single key types gives no clear shortcut.
    const ShortcutPrecedence precedence(m_state->shortcuts().shortcutConfig());
    std::vector<PaneShortcut> shortcuts;
    const auto add = [&](const char* label, const QString& name, std::function<void()> run) {
        if (const auto key = precedence.keyFor(label))
            shortcuts.push_back({name, *key, std::move(run)});
    };
    add("Clear Terminal", QStringLiteral("Clear"), [this] { clearTerminal(); });
    add(ShortcutPrecedence::kFind, QStringLiteral("Find"), [this] { openSearch(); });
    add(ShortcutPrecedence::kPreviousPrompt, QStringLiteral("Previous Prompt"), [this] { navigateToPrompt(-1); });
    add(ShortcutPrecedence::kNextPrompt, QStringLiteral("Next Prompt"), [this] { navigateToPrompt(1); });
    return shortcuts;
}

// search

std::shared_ptr<PTYSession> TerminalPaneView::shownSession() const
{
    // Never a new session: commands act on the shell the pane has.
    if (auto shown = m_shownSession.lock())
        return shown;
    return m_state->sessionManager().registeredSession(m_paneID);
}

void TerminalPaneView::updateSearchView()
{
    if (m_output)
        m_output->setSearch(m_showSearch, m_searchQuery, m_searchMatchIndices, m_searchRegionMatchIndices);
}

void TerminalPaneView::openSearch()
{
    m_showSearch = true;
    m_isTerminalFocused = false;
    updateSearchView();
    updateBridge();
    // The field takes the keyboard on the next turn, once it is shown; a
    // second press while open only brings the keyboard back to it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_showSearch)
                return;
            m_isSearchFieldFocused = true;
            if (m_output)
                m_output->focusFindField();
        },
        Qt::QueuedConnection);
}

void TerminalPaneView::closeSearch()
{
    m_showSearch = false;
    m_searchQuery.clear();
    m_searchDebounceTask.cancel();
    m_isSearchFieldFocused = false;
    m_isTerminalFocused = isActive();
    updateSearchView();
    updateBridge();
}

void TerminalPaneView::searchQueryChanged(const QString& query)
{
    m_searchQuery = query;
    refreshSearchMatches();
}

void TerminalPaneView::refreshSearchMatches()
{
    m_searchDebounceTask.cancel();
    if (m_searchQuery.isEmpty()) {
        m_searchMatchIndices.clear();
        m_searchRegionMatchIndices.clear();
        updateSearchView();
        return;
    }
    updateSearchView();
    const QString query = m_searchQuery;
    m_searchDebounceTask = Clock::shared().schedule(kSearchDebounce, [this, query] {
        const auto s = shownSession();
        m_searchMatchIndices = s ? matchIndices(query, s->lines(), s->rawLines()) : std::unordered_set<int>();
        // The rows a program redraws in place (top) have not scrolled into
        // the lines yet: they are searched as they show now.
        std::vector<std::string> regionRows;
        if (s)
            for (const StyledText& row : s->inlineRegion().inlineRegionLines())
                regionRows.push_back(row.text());
        m_searchRegionMatchIndices = matchIndices(query, regionRows);
        updateSearchView();
    });
}

void TerminalPaneView::navigateToPrompt(int direction)
{
    const auto s = shownSession();
    if (!s || !m_output)
        return;
    const std::optional<long long> target = promptNavigationTarget(
        s->outputRoad().promptMarkers(), s->outputRoad().lineIDs().size(), m_output->promptNavTarget(), direction);
    ++m_promptNavRequest;
    m_output->requestPromptJump(target);
}

// pane commands

void TerminalPaneView::clearTerminal()
{
    const auto s = shownSession();
    if (!s)
        return;
    s->outputRoad().clearAllScrollback();
    if (m_output)
        m_output->setPromptNavTarget(std::nullopt);
    // Only a shell idle at its prompt gets the form feed that redraws it; a
    // full-screen, in-place or running program gets no keystroke.
    if (!s->isAlternateScreen() && !s->inlineRegion().isProgramRedrawingInPlace()
        && s->shell().shellIsForegroundProcess())
        s->writeInput("\f", true);
}

QString TerminalPaneView::terminalOutputText() const
{
    const auto s = shownSession();
    if (!s)
        return {};
    QStringList lines;
    if (s->isAlternateScreen() && !s->altScreen().screenBufferLines().empty()) {
        for (const StyledText& line : s->altScreen().screenBufferLines())
            lines.append(QString::fromStdString(line.text()));
        return lines.join(QLatin1Char('\n'));
    }
    for (const StyledText& line : s->lines())
        lines.append(QString::fromStdString(line.text()));
    // The rows redrawn in place as shown, or the live line as shown, not its
    // raw bytes: a coloured prompt carries escape sequences no clipboard or
    // note should get.
    if (!s->inlineRegion().inlineRegionLines().empty()) {
        for (const StyledText& row : s->inlineRegion().inlineRegionLines()) {
            QString text = QString::fromStdString(row.text());
            while (text.endsWith(QLatin1Char(' ')))
                text.chop(1); // the cursor's cell, the padding of the row
            lines.append(text);
        }
    } else if (!s->rawCurrentLine().empty() && !s->currentLine().text().empty())
        lines.append(QString::fromStdString(s->currentLine().text()));
    return lines.join(QLatin1Char('\n'));
}

void TerminalPaneView::copyAllOutput()
{
    const QString text = terminalOutputText();
    if (text.isEmpty())
        return;
    Clipboard::setText(text);
}

void TerminalPaneView::showCopiedToastBanner()
{
    m_showCopiedToast = true;
    if (m_output)
        m_output->setShowCopiedToast(true);
    m_toastDismissTask = Clock::shared().schedule(kCopiedToastDuration, [this] {
        m_showCopiedToast = false;
        if (m_output)
            m_output->setShowCopiedToast(false);
    });
}

void TerminalPaneView::addOutputToNotes()
{
    // The selection when there is one, else everything the pane shows.
    std::optional<QString> selection;
    if (m_output && m_output->inputView())
        selection = m_output->inputView()->selectionForCopy();
    const QString text = selection ? *selection : terminalOutputText();
    if (text.isEmpty())
        return;
    const QString trimmed = text.trimmed();
    if (!m_state->widgetData().setNoteContent(m_state->widgetData().noteContent() + "\n> " + trimmed.toStdString()
                                              + "\n")) {
        AlertRequest request;
        request.style = AlertRequest::Style::Warning;
        request.title = QStringLiteral("The Note Is Full");
        request.message = QStringLiteral("The note holds up to %1 of text, and this output would take it past that. "
                                         "Select less output, or make room in the note.")
                              .arg(WidgetDataStore::maxNoteSizeText());
        request.buttons = {{QStringLiteral("OK"), AlertButton::Role::Cancel}};
        AlertPresenter::current().present(request);
        return;
    }
    m_state->widgetData().setShowNotes(true);
    // The note takes the keyboard, so it must be in sight; the terminal then
    // draws its cursor unfocused and stops asking for the keyboard until it
    // or its header is clicked, and the card drops its focus look: the next
    // keys are the note's, as the note shows.
    m_state->sidebars().setShowRightSidebar(true);
    m_isTerminalFocused = false;
    m_keyboardInNote = true;
    updateBridge();
    m_header->update();
    updateFrame();
    m_state->widgetData().raiseNotesFocusTrigger();
}

} // namespace vantile
