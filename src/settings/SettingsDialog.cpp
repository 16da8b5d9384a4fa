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
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    m_view = new SettingsView(stores, this);
    layout->addWidget(m_view);
    connect(m_view, &SettingsView::dismissRequested, this, &QDialog::reject);
}

} // namespace vantile
