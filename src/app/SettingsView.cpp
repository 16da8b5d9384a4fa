#include "app/SettingsView.h"

#include "platform/qt/Fonts.h"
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
    // A font, not a style sheet: a styled label drops the sheet's palette
    // and drew its title black on the dark sheet.
    title->setFont(Fonts::system(17, FontWeight::Semibold));
    layout->addWidget(title);
    layout->addStretch(1);
}

} // namespace vantile
