/*
 * Builds the screens a pane shows before its shell has printed and after it has ended, out of
 * small widget factories and a few self-painting boxes. The factories return widgets that the
 * layout they are added to adopts, so the one explicit delete is that of the welcome screen's
 * whole content. Labels and boxes take their colours when built, while the restart button, the
 * dots and the backgrounds of the exit screen and banner look theirs up at each paint. That is why
 * the welcome screen stores a palette key and rebuilds itself when setContent() finds the key
 * changed.
 */
#include "output/ShellPlaceholders.h"

#include "model/QtColor.h"
#include "output/ShortDirectory.h"
#include "output/ViewColors.h"
#include "platform/AccessibilityEnvironment.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"
#include "widgets/ElidedLabel.h"
#include "widgets/SymbolIcon.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vantile {

namespace {

// The terminal background as the placeholders paint it: never translucent,
// so they read the same whatever the terminal's opacity.
QColor opaqueTerminalBackground()
{
    QColor color = toQColor(AppTheme::terminalBackground());
    color.setAlphaF(1);
    return color;
}

QColor colorOf(Color color, double opacity = 1.0)
{
    return toQColor(color, opacity);
}

QColor withOpacity(QColor color, double opacity)
{
    // Scales the alpha the colour already has instead of replacing it: 0.5 at an opacity of 0.4
    // becomes 0.2.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr)
{
    auto* label = new QLabel(parent);
    setPlainLabelText(label, text);
    label->setFont(font);
    // The colour is fixed in the label's own palette here, so a later theme change does not reach
    // it; the owner has to build a new label or set the palette again.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

ElidedLabel* makeElidedLabel(const QString& text, Qt::TextElideMode mode, const QFont& font, const QColor& color)
{
    auto* label = new ElidedLabel(text, mode);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QFont mono(double points, FontWeight weight = FontWeight::Regular)
{
    return Fonts::system(points, weight, FontDesign::Monospaced);
}

// A symbol in a frame of a fixed width, centred.
QWidget* framedSymbol(const SymbolIcon& symbol, double points, const QColor& color, int frameWidth)
{
    auto* view = new SymbolIconView(symbol, points, color);
    auto* frame = new QWidget;
    // The frame's width, not the symbol's, decides where the next item starts, so names line up in
    // a column beside icons of different widths.
    frame->setFixedWidth(frameWidth);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view, 0, Qt::AlignCenter);
    return frame;
}

// A rounded rectangle behind laid-out content, optionally outlined.
class RoundedBox : public QWidget {
public:
    RoundedBox(double radius, QColor fill, QColor stroke = {}, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_radius(radius)
        , m_fill(std::move(fill))
        , m_stroke(std::move(stroke))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half a point so that a 1 point outline, centred on the path, is not cut off at
        // the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // A default-constructed QColor is invalid, which is how callers that pass no stroke get no
        // outline.
        painter.setPen(m_stroke.isValid() ? QPen(m_stroke, 1) : Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawRoundedRect(box, m_radius, m_radius);
    }

private:
    double m_radius;
    QColor m_fill;
    QColor m_stroke;
};

// A key label on a small rounded card.
QWidget* keyBadge(const QString& key, double points, double textOpacity, int padX, int padY, double fillOpacity)
{
    auto* badge = new RoundedBox(3, colorOf(AppTheme::cardBackground(), fillOpacity));
    auto* layout = new QHBoxLayout(badge);
    layout->setContentsMargins(padX, padY, padX, padY);
    layout->addWidget(makeLabel(key, mono(points, FontWeight::Medium), colorOf(AppTheme::textMuted(), textOpacity)));
    // Keeps the card at the size of its label; the default policy would let the row stretch it.
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return badge;
}

QHBoxLayout* rowLayout(QWidget* row, int padX, int padY)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(padX, padY, padX, padY);
    layout->setSpacing(8);
    return layout;
}

QWidget* welcomeSectionLabel(const SymbolIcon& icon, const QString& label)
{
    const QColor accent = ViewColors::accent();
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 2);
    layout->setSpacing(6);
    layout->addWidget(new SymbolIconView(icon, 9, accent, FontWeight::Semibold));
    layout->addWidget(makeLabel(label.toUpper(), mono(9, FontWeight::Semibold), accent));
    layout->addStretch(1);
    return row;
}

QWidget* welcomeRow(const SymbolIcon& icon, const QString& label, const QString& detail)
{
    auto* row = new RoundedBox(5, colorOf(AppTheme::cardBackground(), 0.4), colorOf(AppTheme::border(), 0.2));
    auto* layout = rowLayout(row, 10, 5);
    layout->addWidget(framedSymbol(icon, 10, colorOf(AppTheme::textMuted()), 16));
    auto* name = makeLabel(label, Fonts::system(11, FontWeight::Medium), colorOf(AppTheme::textPrimary()));
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    layout->addWidget(name);
    // This gap and the detail both have stretch 1 and share the spare width, with the detail
    // pushed to the right of its share. Eliding in the middle keeps the start and the end of a
    // long path readable.
    layout->addStretch(1);
    layout->addWidget(makeElidedLabel(detail, Qt::ElideMiddle, mono(9), colorOf(AppTheme::textMuted(), 0.6)), 1,
                      Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

QWidget* commonCommandRow(const QString& command, const QString& description, const QString& shortcut)
{
    auto* row = new RoundedBox(4, colorOf(AppTheme::cardBackground(), 0.3));
    auto* layout = rowLayout(row, 10, 4);
    auto* dollar = makeLabel(QStringLiteral("$"), mono(10, FontWeight::Bold), withOpacity(ViewColors::accent(), 0.7));
    dollar->setFixedWidth(12);
    layout->addWidget(dollar);
    layout->addWidget(makeLabel(command, mono(11, FontWeight::Medium), colorOf(AppTheme::textPrimary())));
    layout->addStretch(1);
    layout->addWidget(
        makeElidedLabel(description, Qt::ElideRight, Fonts::system(9), colorOf(AppTheme::textMuted(), 0.7)), 1,
        Qt::AlignRight | Qt::AlignVCenter);
    // The {} that rebuild() passes for most commands is an empty string, and such a row gets no
    // badge.
    if (!shortcut.isEmpty())
        layout->addWidget(keyBadge(shortcut, 8, 0.5, 4, 2, 0.6));
    return row;
}

QWidget* shortcutHint(const SymbolIcon& icon, const QString& label, const QString& shortcut)
{
    auto* row = new QWidget;
    auto* layout = rowLayout(row, 10, 3);
    layout->addWidget(framedSymbol(icon, 10, colorOf(AppTheme::textMuted()), 16));
    layout->addWidget(makeLabel(label, Fonts::system(11, FontWeight::Medium), colorOf(AppTheme::textPrimary())));
    layout->addStretch(1);
    layout->addWidget(keyBadge(shortcut, 9, 0.6, 5, 2, 0.5));
    return row;
}

// A section: its label, then its rows, 40 pt in from both sides.
QWidget* section(const SymbolIcon& icon, const QString& label, const std::vector<QWidget*>& rows)
{
    auto* box = new QWidget;
    box->setAccessibleName(label);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(40, 0, 40, 0);
    layout->setSpacing(8);
    layout->addWidget(welcomeSectionLabel(icon, label));
    // Adding a row makes box its parent, so the caller hands over ownership and must not pass the
    // same widget to two sections.
    for (QWidget* row : rows)
        layout->addWidget(row);
    return box;
}

// The terminal symbol on a faint accent disc inside a thin accent ring.
class TerminalBadge : public QWidget {
public:
    TerminalBadge() { setFixedSize(72, 72); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QColor accent = ViewColors::accent();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(0, 0, 72, 72);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(accent, 0.08));
        painter.drawEllipse(box);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(withOpacity(accent, 0.15), 1.5));
        // The pen is 1.5 wide and centred on its path, so an inset of 0.75 brings the ring's outer
        // edge level with the disc's.
        painter.drawEllipse(box.adjusted(0.75, 0.75, -0.75, -0.75));
        // Centred in the badge: (72 - 28) / 2 = 22.
        SymbolIcon::named("terminal").paint(painter, QRectF(22, 22, 28, 28), accent, FontWeight::Semibold);
    }
};

// A flat colour behind laid-out content.
class Backdrop : public QWidget {
public:
    explicit Backdrop(QColor color)
        : m_color(std::move(color))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Source mode writes the colour over what is in the buffer instead of blending with it, so
        // nothing painted earlier shows through.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), m_color);
    }

private:
    QColor m_color;
};

QString paletteKey()
{
    return shellPlaceholderPaletteKey();
}

} // namespace

QString shellPlaceholderPaletteKey()
{
    // The accent is written with its alpha, the others as plain RGB. The string is only compared
    // for equality, and a colour that is to trigger a rebuild on its own has to be part of it.
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(AppTheme::isLightMode())
        .arg(ViewColors::accent().name(QColor::HexArgb))
        .arg(opaqueTerminalBackground().name())
        .arg(colorOf(AppTheme::textMuted()).name())
        .arg(colorOf(AppTheme::border()).name());
}

// AnimatedDots

AnimatedDots::AnimatedDots(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Three dots of 4 and two gaps of 3 make 18; the 2 more give 20, one spare point at each end,
// where a highlighted outer dot overhangs by 0.4.
QSize AnimatedDots::sizeHint() const
{
    // Room for a dot drawn at 1.2 times its size.
    return {kDotCount * 4 + (kDotCount - 1) * 3 + 2, 8};
}

// Starts without looking at reduce motion or at a task already under way; showEvent() tests both
// before it calls this.
void AnimatedDots::startAnimating()
{
    // The task calls into this widget, so its handle is a member and goes when the widget does.
    // The index runs 0, 1, 2, 0 and is not reset on hiding, so the dots resume where they stopped.
    m_dotTask = Clock::shared().scheduleRepeating(kStepInterval, [this] {
        m_activeIndex = (m_activeIndex + 1) % kDotCount;
        update();
    });
}

// Like dotScale(), depends only on the index and the reduce motion flag. With index 1 the dots get
// opacities 0.25, 1.0, 0.25 and scales 0.8, 1.2, 0.8.
double AnimatedDots::dotOpacity(int i) const
{
    if (m_reduceMotion)
        return 0.6;
    return i == m_activeIndex ? 1.0 : 0.25;
}

double AnimatedDots::dotScale(int i) const
{
    if (m_reduceMotion)
        return 1.0;
    return i == m_activeIndex ? 1.2 : 0.8;
}

void AnimatedDots::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Has to come before the test below, which decides on it. A changed setting takes effect the
    // next time the view is shown.
    m_reduceMotion = AccessibilityEnvironment::shared().reduceMotion();
    // The pending test keeps a show event that follows a direct startAnimating() from scheduling
    // again.
    if (!m_reduceMotion && !m_dotTask.isPending())
        startAnimating();
}

void AnimatedDots::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // showEvent() relies on the task no longer being pending after this; otherwise the dots would
    // stand still when shown again.
    m_dotTask.cancel();
}

void AnimatedDots::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor muted = ViewColors::textMuted();
    const double total = kDotCount * 4 + (kDotCount - 1) * 3;
    const double left = (width() - total) / 2;
    for (int i = 0; i < kDotCount; ++i) {
        // At the hinted width of 20, left is (20 - 18) / 2 = 1 and the centres fall at 3, 10 and
        // 17: each step is a dot of 4 plus a gap of 3, and the 2 is the unscaled radius.
        const QPointF centre(left + i * 7 + 2, height() / 2.0);
        const double radius = 2 * dotScale(i);
        painter.setBrush(withOpacity(muted, dotOpacity(i)));
        painter.drawEllipse(centre, radius, radius);
    }
}

// RestartShellButton

RestartShellButton::RestartShellButton(Form form, std::function<void()> onRestart, QWidget* parent)
    : QAbstractButton(parent)
    , m_form(form)
{
    setText(QStringLiteral("Restart Shell"));
    setAccessibleName(text());
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    usePointingHandCursor(this);
    // The callback moves into the connection and lives as long as that does. Calling an empty
    // std::function would throw, so a button without an action does nothing on a click.
    connect(this, &QAbstractButton::clicked, this, [onRestart = std::move(onRestart)] {
        if (onRestart)
            onRestart();
    });
}

// The values follow the field order of Metrics: for Large a gap of 6, symbol 11, text 12, padding
// 16 by 8, corner radius 6 and outline opacity 0.35. sizeHint(), textFont() and paintEvent() all
// read them from here, which keeps the measured and the painted layout in step.
RestartShellButton::Metrics RestartShellButton::metrics() const
{
    if (m_form == Form::Large)
        return {6, 11, 12, 16, 8, 6, 0.35};
    return {5, 9, 10, 10, 4, 5, 0.3};
}

QFont RestartShellButton::textFont() const
{
    return Fonts::system(metrics().text, FontWeight::Medium);
}

QSize RestartShellButton::sizeHint() const
{
    const Metrics m = metrics();
    const QFontMetricsF fm(textFont());
    // For Large the fixed part is 2 * 16 + 11 + 6 = 49 points. The sum is rounded up at the end,
    // since rounding down could clip the last letter.
    const double width = m.padX * 2 + m.symbol + m.spacing + fm.horizontalAdvance(text());
    const double height = m.padY * 2 + std::max(fm.height(), m.symbol);
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void RestartShellButton::paintEvent(QPaintEvent*)
{
    const Metrics m = metrics();
    const QColor accent = ViewColors::accent();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = ViewColors::cardBackground();
    fill.setAlphaF(1);
    // The pressed shade moves towards the middle of the scale: a light card gets slightly darker,
    // a dark one clearly lighter. Lightness runs from 0 to 255, and exactly 128 counts as dark.
    if (isDown())
        fill = fill.lightness() > 128 ? fill.darker(106) : fill.lighter(130);
    painter.setBrush(fill);
    painter.setPen(QPen(withOpacity(accent, m.outline), 1));
    painter.drawRoundedRect(box, m.radius, m.radius);

    const QFont font = textFont();
    const QFontMetricsF fm(font);
    const double contentWidth = m.symbol + m.spacing + fm.horizontalAdvance(text());
    // Centred from the actual width, so symbol and label stay together in the middle if the button
    // is wider than its hint; at the hinted width x comes to about padX.
    double x = (width() - contentWidth) / 2;
    SymbolIcon::named("arrow.clockwise")
        .paint(painter, QRectF(x, (height() - m.symbol) / 2, m.symbol, m.symbol), accent, FontWeight::Medium);
    x += m.symbol + m.spacing;
    painter.setFont(font);
    painter.setPen(accent);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ShellStartingPlaceholder

ShellStartingPlaceholder::ShellStartingPlaceholder(QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the content follow the viewport's size, which its backdrop needs in order to cover the
    // whole view.
    setWidgetResizable(true);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Starting shell"));
    // Builds once with empty content, so that dots() and the palette key are set before the first
    // setContent().
    rebuild();
}

void ShellStartingPlaceholder::setContent(const ShellStartingContent& content)
{
    // Returning early keeps the running dots and the scroll position when a caller passes the same
    // content again. The comparison covers the whole folder list, so a change past the fifth
    // folder rebuilds too.
    if (content == m_content && m_paletteKey == paletteKey())
        return;
    m_content = content;
    rebuild();
}

// Builds a whole new widget tree instead of editing the old one and swaps it in at the end. A
// pointer into the old tree, such as one obtained from dots(), dangles afterwards.
void ShellStartingPlaceholder::rebuild()
{
    m_paletteKey = paletteKey();

    // The content is at least as tall as the viewport, so it paints all of it.
    auto* content = new Backdrop(opaqueTerminalBackground());
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(20);
    column->addWidget(new TerminalBadge, 0, Qt::AlignHCenter);
    column->addSpacing(20);

    auto* status = new QWidget;
    status->setAccessibleName(QStringLiteral("Status"));
    auto* statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(4);
    statusRow->addWidget(makeLabel(QStringLiteral("Starting"), Fonts::system(14, FontWeight::Medium),
                                   colorOf(AppTheme::textSecondary())));
    statusRow->addWidget(makeLabel(QStringLiteral("/") + m_content.shellName, mono(14, FontWeight::Semibold),
                                   colorOf(AppTheme::textPrimary())));
    // Replaces the pointer to the old dots, which stay alive until the swap at the end.
    m_dots = new AnimatedDots;
    statusRow->addWidget(m_dots, 0, Qt::AlignVCenter);
    column->addWidget(status, 0, Qt::AlignHCenter);

    // An empty directory leaves out the row and its gap of 8; the 32 points after the block stay.
    if (!m_content.shortDirectory.isEmpty()) {
        column->addSpacing(8);
        auto* directory = new QWidget;
        directory->setAccessibleName(QStringLiteral("Directory"));
        auto* row = new QHBoxLayout(directory);
        row->setContentsMargins(40, 0, 40, 0);
        row->setSpacing(6);
        const QColor muted = colorOf(AppTheme::textMuted());
        // Equal stretches on both sides hold the folder symbol and the path together in the
        // middle.
        row->addStretch(1);
        row->addWidget(new SymbolIconView(SymbolIcon::named("folder"), 9, muted));
        auto* path = makeElidedLabel(m_content.shortDirectory, Qt::ElideMiddle, mono(10), muted);
        path->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        path->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        path->setMinimumWidth(0);
        row->addWidget(path, 0);
        row->addStretch(1);
        column->addWidget(directory);
    }
    column->addSpacing(32);

    if (!m_content.folders.empty()) {
        std::vector<QWidget*> rows;
        // std::min needs both arguments in one type, hence the explicit size_t for the int limit.
        // Seven folders give 5 rows and two give 2; with none, the section and the spacing after
        // it are left out.
        const auto count = std::min<std::size_t>(m_content.folders.size(), kMaxQuickFolders);
        for (std::size_t i = 0; i < count; ++i) {
            const QuickActionFolder& folder = m_content.folders[i];
            rows.push_back(welcomeRow(SymbolIcon::named(folder.iconName()), QString::fromStdString(folder.label),
                                      shortDirectory(QString::fromStdString(folder.path))));
        }
        column->addWidget(section(SymbolIcon::named("folder"), QStringLiteral("Quick Access"), rows));
        column->addSpacing(24);
    }

    column->addWidget(section(
        SymbolIcon::named("terminal"), QStringLiteral("Common Commands"),
        {commonCommandRow(QStringLiteral("ls"), QStringLiteral("List directory contents"), {}),
         commonCommandRow(QStringLiteral("cd ~/Desktop"), QStringLiteral("Go to Desktop"), {}),
         commonCommandRow(QStringLiteral("pwd"), QStringLiteral("Print working directory"), {}),
         commonCommandRow(QStringLiteral("clear"), QStringLiteral("Clear the terminal"), QStringLiteral("Cmd+K")),
         commonCommandRow(QStringLiteral("cat <file>"), QStringLiteral("View file contents"), {})}));
    column->addSpacing(24);
    column->addWidget(section(
        SymbolIcon::named("keyboard"), QStringLiteral("Shortcuts"),
        {shortcutHint(SymbolIcon::named("command"), QStringLiteral("New Tab"), QStringLiteral("Cmd+T")),
         shortcutHint(SymbolIcon::named("rectangle.split.3x1"), QStringLiteral("Split Pane"), QStringLiteral("Cmd+D")),
         shortcutHint(SymbolIcon::named("magnifyingglass"), QStringLiteral("Find"), QStringLiteral("Cmd+F"))}));
    column->addSpacing(20);
    // Takes up spare height, so in a tall pane the content stays at the top and the rows are not
    // pulled apart.
    column->addStretch(1);

    // The old content (and its dots, whose task ends with them) goes.
    delete takeWidget();
    // On the first build takeWidget() returns null and the delete does nothing. The new content is
    // handed over last because QScrollArea wants its layout in place by then; the scroll area owns
    // it from here on.
    setWidget(content);
}

// ShellNotRunningPlaceholder

ShellNotRunningPlaceholder::ShellNotRunningPlaceholder(std::function<void()> onRestart, QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Shell exited"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(16);
    // This stretch and the one at the end share the spare height equally, which centres the group
    // vertically.
    column->addStretch(1);
    column->addWidget(new SymbolIconView(SymbolIcon::named("exclamationmark.triangle"), 36,
                                         colorOf(AppTheme::ansiYellow), FontWeight::Light),
                      0, Qt::AlignHCenter);
    column->addWidget(makeLabel(QStringLiteral("Shell exited"), Fonts::system(16, FontWeight::Semibold),
                                colorOf(AppTheme::textPrimary())),
                      0, Qt::AlignHCenter);
    auto* message = makeLabel(QStringLiteral("The shell process has ended. Restart it to continue."), Fonts::system(12),
                              colorOf(AppTheme::textSecondary()));
    message->setAlignment(Qt::AlignCenter);
    // Without wrapping, the full width of the sentence would be the label's minimum and would hold
    // a narrow pane open.
    message->setWordWrap(true);
    column->addWidget(message);
    // The column adopts the button; m_button only points to it for restartButton().
    m_button = new RestartShellButton(RestartShellButton::Form::Large, std::move(onRestart));
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void ShellNotRunningPlaceholder::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Looked up at each paint, so a new terminal background shows at the next repaint, while the
    // symbol and labels keep the colours they were built with.
    painter.fillRect(rect(), opaqueTerminalBackground());
}

// ShellExitedBanner

ShellExitedBanner::ShellExitedBanner(std::function<void()> onRestart, QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Shell exited"));
    auto* row = new QHBoxLayout(this);
    // The top line takes the first point.
    row->setContentsMargins(12, 7, 12, 6);
    row->setSpacing(10);
    row->addWidget(
        new SymbolIconView(SymbolIcon::named("exclamationmark.triangle.fill"), 10, colorOf(AppTheme::ansiRed)));
    row->addWidget(makeLabel(QStringLiteral("Shell exited"), Fonts::system(11, FontWeight::Medium),
                             colorOf(AppTheme::textPrimary())));
    row->addStretch(1);
    m_button = new RestartShellButton(RestartShellButton::Form::Small, std::move(onRestart));
    m_button->setToolTip(kRestartToolTip);
    row->addWidget(m_button);
}

void ShellExitedBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), colorOf(AppTheme::cardBackground(), 0.95));
    // Painted after the card, which would otherwise tint the line.
    painter.fillRect(QRect(0, 0, width(), 1), colorOf(AppTheme::border()));
}

} // namespace vantile
