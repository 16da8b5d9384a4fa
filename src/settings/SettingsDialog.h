#pragma once

#include "settings/SettingsView.h"

#include <QDialog>

namespace vantile {

// A window around a new SettingsView: the non-modal window of the
// "Settings…" menu item, or the window-modal sheet over the main window. The
// view's close button, Escape and the window's own close all reject it, so a
// host learns of every way of closing from `finished`. It deletes itself once
// closed: the next opening starts afresh.
class SettingsDialog final : public QDialog {
    Q_OBJECT
public:
    SettingsDialog(SettingsView::Stores stores, Qt::WindowModality modality, QWidget* parent = nullptr);
    SettingsView* view() const { return m_view; }

private:
    SettingsView* m_view = nullptr;
};

} // namespace vantile
