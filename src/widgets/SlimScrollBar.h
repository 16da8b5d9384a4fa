#pragma once

#include "model/QtColor.h"
#include "theme/AppTheme.h"

#include <QScrollBar>
#include <QString>

namespace vantile {

// A slim vertical bar without arrows on a clear track, in the muted text
// colour of the appearance in force; call again when the appearance changes.
inline void styleSlimScrollBar(QScrollBar* bar)
{
    bar->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: 8px; background: transparent; margin: 2px; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 2px; min-height: 24px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(toQColor(AppTheme::textMuted(), 0.5).name(QColor::HexArgb)));
}

} // namespace vantile
