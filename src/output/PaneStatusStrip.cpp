#include "output/PaneStatusStrip.h"

#include "emulation/AppTheme.h"
#include "model/SystemStats.h"
#include "output/ShortDirectory.h"
#include "output/TerminalStatsChip.h"
#include "output/ViewColors.h"
#include "platform/qt/DotView.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/SymbolIcon.h"
#include "platform/qt/WidgetColors.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

namespace vantile {

namespace {

constexpr double kFolderPoints = 7;
constexpr int kFolderSpacing = 4;

QColor faint(QColor color)
{
    color.setAlphaF(color.alphaF() * 0.5f);
    return color;
}

QLabel* textLabel(QWidget* parent, const QFont& font)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

QLabel* separatorLabel(QWidget* parent)
{
    QLabel* label = textLabel(parent, Fonts::system(9));
    label->setText(QStringLiteral("\u00B7"));
    return label;
}

// A card-coloured strip with a line along its top edge.
void paintStrip(QWidget* strip, double opacity)
{
    QPainter painter(strip);
    QColor card = ViewColors::cardBackground();
    card.setAlphaF(card.alphaF() * float(opacity));
    painter.fillRect(strip->rect(), card);
    painter.fillRect(QRect(0, 0, strip->width(), 1), toQColor(AppTheme::border()));
}

} // namespace

// MARK: shell strip

ShellStrip::ShellStrip(QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Shell"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 3 + 1, 10, 3);
    layout->setSpacing(6);
    m_dot = new DotView(4, this);
    layout->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_name = textLabel(this, Fonts::system(8, FontWeight::Regular, FontDesign::Monospaced));
    layout->addWidget(m_name, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    refreshColors();
}

void ShellStrip::setShellName(const QString& name)
{
    if (name == m_name->text())
        return;
    setPlainLabelText(m_name, name);
    m_name->setToolTip(plainToolTip(QStringLiteral("Shell: /") + name));
}

QString ShellStrip::shellName() const
{
    return m_name->text();
}

void ShellStrip::refreshColors()
{
    m_dot->setColor(ViewColors::accent());
    setTextColor(m_name, ViewColors::textMuted());
    update();
}

void ShellStrip::paintEvent(QPaintEvent*)
{
    paintStrip(this, 0.5);
}

// MARK: status strip

PaneStatusStrip::PaneStatusStrip(QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Pane status"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4 + 1, 10, 4);
    layout->setSpacing(8);

    m_dot = new DotView(5, this);
    // The dot carries a tooltip, so it takes the hover.
    m_dot->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    layout->addWidget(m_dot, 0, Qt::AlignVCenter);

    m_session = textLabel(this, Fonts::system(9, FontWeight::Medium));
    layout->addWidget(m_session, 0, Qt::AlignVCenter);

    m_directorySeparator = separatorLabel(this);
    layout->addWidget(m_directorySeparator, 0, Qt::AlignVCenter);
    m_directory = new QWidget(this);
    m_directory->setFont(Fonts::system(8, FontWeight::Regular, FontDesign::Monospaced));
    auto* directoryLayout = new QHBoxLayout(m_directory);
    directoryLayout->setContentsMargins(0, 0, 0, 0);
    directoryLayout->setSpacing(kFolderSpacing);
    m_folder = new SymbolIconView(SymbolIcon::named("folder"), kFolderPoints, QColor(), FontWeight::Regular,
                                  m_directory);
    directoryLayout->addWidget(m_folder, 0, Qt::AlignVCenter);
    m_directoryText = textLabel(m_directory, m_directory->font());
    directoryLayout->addWidget(m_directoryText, 0, Qt::AlignVCenter);
    m_directory->setMaximumWidth(int(kDirectoryWidth));
    layout->addWidget(m_directory, 0, Qt::AlignVCenter);

    m_paneSeparator = separatorLabel(this);
    layout->addWidget(m_paneSeparator, 0, Qt::AlignVCenter);
    m_pane = textLabel(this, Fonts::system(9));
    layout->addWidget(m_pane, 0, Qt::AlignVCenter);
    m_size = textLabel(this, Fonts::system(9, FontWeight::Medium, FontDesign::Monospaced));
    layout->addWidget(m_size, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    m_stats = new TerminalStatsChip(SharedSystemStats::shared(), this);
    m_stats->addTo(layout);

    setRunning(false);
    setDirectory(QString());
    setPaneNumbers(0, 1);
    setTerminalSize(80, 24);
    refreshColors();
}

void PaneStatusStrip::setRunning(bool isRunning)
{
    m_isRunning = isRunning;
    m_dot->setColor(isRunning ? ViewColors::accent() : toQColor(AppTheme::ansiRed));
    m_dot->setToolTip(isRunning ? QStringLiteral("Session running") : QStringLiteral("Session stopped"));
}

void PaneStatusStrip::setSessionName(const QString& name)
{
    if (name == m_session->text())
        return;
    setPlainLabelText(m_session, name);
    m_session->setToolTip(plainToolTip(QStringLiteral("Session: ") + name));
}

void PaneStatusStrip::setDirectory(const QString& directory)
{
    m_directoryPath = directory;
    const QString shown = shortDirectory(directory);
    const bool hasDirectory = !shown.isEmpty();
    m_directorySeparator->setVisible(hasDirectory);
    m_directory->setVisible(hasDirectory);
    const double textWidth = kDirectoryWidth - m_folder->sizeHint().width() - kFolderSpacing;
    setPlainLabelText(m_directoryText, elideMiddle(shown, m_directoryText->font(), textWidth));
    m_directory->setToolTip(plainToolTip(directory));
}

void PaneStatusStrip::setPaneNumbers(int index, int count)
{
    const QString text = QStringLiteral("Pane %1 of %2").arg(index + 1).arg(count);
    m_pane->setText(text);
    m_pane->setToolTip(text);
}

void PaneStatusStrip::setTerminalSize(std::uint16_t cols, std::uint16_t rows)
{
    m_size->setText(QStringLiteral("%1\u00D7%2").arg(cols).arg(rows));
}

void PaneStatusStrip::refreshColors()
{
    setRunning(m_isRunning);
    const QColor secondary = toQColor(AppTheme::textSecondary());
    const QColor muted = ViewColors::textMuted();
    setTextColor(m_session, secondary);
    setTextColor(m_directorySeparator, faint(muted));
    setTextColor(m_paneSeparator, faint(muted));
    setTextColor(m_directoryText, muted);
    m_folder->setColor(muted);
    setTextColor(m_pane, muted);
    setTextColor(m_size, secondary);
    m_stats->refreshColors();
    update();
}

void PaneStatusStrip::paintEvent(QPaintEvent*)
{
    paintStrip(this, 0.8);
}

} // namespace vantile
