/*
 * Shows a check box with a caption and keeps the box in step with one stored setting. A click
 * travels through toggled() into the store, and a change made elsewhere comes back through the
 * store's changed() signal to refresh(), which updates the box silently. Reads go to the store,
 * not to the box.
 */
#include "input/OptionAsMetaToggle.h"

#include "input/TerminalInputWidget.h"
#include "platform/qt/DefaultsStore.h"
#include "theme/AppTheme.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vantile {

namespace {

QString key()
{
    return QString::fromLatin1(TerminalInputWidget::kOptionAsMetaKey);
}

} // namespace

OptionAsMetaToggle::OptionAsMetaToggle(DefaultsStore& defaults, QWidget* parent)
    : QWidget(parent)
    , m_defaults(defaults)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    m_checkBox = new QCheckBox(QString::fromLatin1(kTitle), this);
    // Only the box and its title take the click; the caption wraps in the
    // row's whole width.
    layout->addWidget(m_checkBox, 0, Qt::AlignLeft);

    m_caption = new QLabel(QString::fromLatin1(kCaption), this);
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setWordWrap(true);
    QFont font = m_caption->font();
    font.setPixelSize(9);
    m_caption->setFont(font);
    const Color muted = AppTheme::textMuted();
    QPalette palette = m_caption->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgbF(muted.red, muted.green, muted.blue, muted.alpha));
    m_caption->setPalette(palette);
    layout->addWidget(m_caption);

    // Loads the state before the writing connection exists, so merely showing the row stores
    // nothing and an absent key stays absent.
    refresh();
    connect(m_checkBox, &QCheckBox::toggled, this, [this](bool on) { m_defaults.setValue(key(), on); });
    connect(&m_defaults, &DefaultsStore::changed, this, [this](const QString& changed) {
        if (changed == key())
            refresh();
    });
}

bool OptionAsMetaToggle::optionAsMeta() const
{
    return TerminalInputWidget::isOptionAsMeta(m_defaults);
}

void OptionAsMetaToggle::setOptionAsMeta(bool on)
{
    // Goes through the box, so toggled() does the storing. Asking for the state the box already
    // has emits nothing and writes nothing.
    m_checkBox->setChecked(on);
}

void OptionAsMetaToggle::refresh()
{
    // Without the blocker, setChecked() would emit toggled() and write the value just read back
    // into the store.
    const QSignalBlocker blocker(m_checkBox);
    m_checkBox->setChecked(optionAsMeta());
}

} // namespace vantile
