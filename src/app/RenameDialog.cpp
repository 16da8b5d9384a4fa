/*
 * Builds a small window-modal form whose buttons end in the standard accept and reject results of
 * QDialog. The dialog changes no tab itself: the code that opens it reads the text from the field
 * after acceptance. The widgets are children of the dialog and are deleted with it.
 */
#include "app/RenameDialog.h"

#include "platform/qt/PlainText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantile {

RenameDialog::RenameDialog(QWidget* parent)
    : QDialog(parent)
    , m_title(new QLabel(this))
    , m_message(new QLabel(this))
    , m_field(new QLineEdit(this))
    , m_rename(new QPushButton(QStringLiteral("Rename"), this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("RenameDialog"));
    setWindowTitle(QStringLiteral("Rename Tab"));
    // Blocks input to the parent window and its ancestors only; unrelated windows stay usable.
    setWindowModality(Qt::WindowModal);
    setPlainLabelText(m_title, QStringLiteral("Rename Tab"));
    m_title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 14px;"));
    setPlainLabelText(m_message, QStringLiteral("Enter a new name for this tab."));
    m_field->setPlaceholderText(QStringLiteral("Tab name"));
    m_field->setMinimumWidth(260);
    // Return in the text field presses "Rename". Cancel has autoDefault off, so it does not take
    // over as the default button when it gets the focus.
    m_rename->setDefault(true);
    m_rename->setAutoDefault(true);
    m_cancel->setAutoDefault(false);
    connect(m_rename, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(8);
    layout->addWidget(m_title);
    layout->addWidget(m_message);
    layout->addWidget(m_field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_rename);
    layout->addLayout(buttons);
}

QString RenameDialog::titleText() const
{
    return m_title->text();
}

QString RenameDialog::messageText() const
{
    return m_message->text();
}

} // namespace vantile
