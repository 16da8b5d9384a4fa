#include "app/SettingsView.h"

#include "platform/qt/PlainText.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vantile {

SettingsView::SettingsView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingsView"));
    setMinimumSize(640, 460);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(this);
    setPlainLabelText(title, m_selectedTab);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 600;"));
    layout->addWidget(title);
    layout->addStretch(1);
}

} // namespace vantile
