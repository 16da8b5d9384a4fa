#include "settings/SettingsDialog.h"

#include <QVBoxLayout>

namespace vantile {

SettingsDialog::SettingsDialog(SettingsView::Stores stores, Qt::WindowModality modality, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Settings"));
    setWindowModality(modality);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new SettingsView(stores, this);
    layout->addWidget(m_view);
    // Opens at the card's own size and grows from there with its content.
    resize(minimumSizeHint());
    connect(m_view, &SettingsView::dismissRequested, this, &QDialog::reject);
}

} // namespace vantile
