#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vantile {

// "Rename Tab": one field and two buttons. The text is taken exactly as
// typed, an empty one included.
class RenameDialog final : public QDialog {
    Q_OBJECT
public:
    explicit RenameDialog(QWidget* parent = nullptr);
    QLineEdit* field() const { return m_field; }
    QPushButton* renameButton() const { return m_rename; }
    QPushButton* cancelButton() const { return m_cancel; }
    QString titleText() const;
    QString messageText() const;

private:
    QLabel* m_title;
    QLabel* m_message;
    QLineEdit* m_field;
    QPushButton* m_rename;
    QPushButton* m_cancel;
};

} // namespace vantile
