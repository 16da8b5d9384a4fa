/*
 * Paints a dark sheet with a centred title and one button, whose click runs finish(): that records
 * the launch in the defaults, then tells the shared AppState to dismiss the welcome.
 */
#include "app/WelcomeView.h"

#include "model/AppState.h"
#include "platform/qt/DefaultsStore.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantile {

WelcomeView::WelcomeView(std::shared_ptr<AppState> state, QWidget* parent)
    : QWidget(parent)
    , m_state(std::move(state))
{
    setObjectName(QStringLiteral("WelcomeView"));
    auto* layout = new QVBoxLayout(this);
    // This stretch and the equal one after the button share the spare height, which keeps title
    // and button vertically centred.
    layout->addStretch(1);
    auto* title = new QLabel(this);
    setPlainLabelText(title, QStringLiteral("Welcome to Vantile"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: white; font-size: 28px; font-weight: 700;"));
    layout->addWidget(title);
    m_finish = new QPushButton(QStringLiteral("Get Started"), this);
    m_finish->setObjectName(QStringLiteral("finishButton"));
    usePointingHandCursor(m_finish);
    connect(m_finish, &QPushButton::clicked, this, &WelcomeView::finish);
    layout->addWidget(m_finish, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void WelcomeView::finish()
{
    m_state->defaults().setValue(QStringLiteral("hasLaunchedBefore"), true);
    m_state->dismissWelcome();
}

void WelcomeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Alpha 235 of 255 covers about 92 percent, so what lies beneath still shows faintly.
    painter.fillRect(rect(), QColor(17, 18, 20, 235));
}

} // namespace vantile
