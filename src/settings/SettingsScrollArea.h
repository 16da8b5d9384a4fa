#pragma once

#include "settings/FormWheelRouter.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace vantile {

// A tab's vertical scroll area filling the tab, with the window's own
// background showing through. The wheel anywhere over it scrolls it.
inline QScrollArea* addSettingsScrollArea(QWidget* tab)
{
    auto* outer = new QVBoxLayout(tab);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(tab);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    new FormWheelRouter(scroll);
    outer->addWidget(scroll);
    return scroll;
}

} // namespace vantile
