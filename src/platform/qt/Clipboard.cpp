/*
 * Gives access to Qt's clipboard and primary selection through free functions that share one
 * static State. Each of them goes through clipboard(), which connects the change signal on first
 * use, so changes before that are not counted. setText() and clear() raise the count themselves
 * and silence the signal handler meanwhile.
 */
#include "platform/qt/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>

namespace vantile::Clipboard {

namespace {

struct State {
    long count = 0;
    // Our own write raises the count once, not again for the change Qt
    // reports while it happens.
    bool writing = false;
    bool connected = false;
    // The primary selection where the platform keeps none.
    std::optional<QString> ownSelection;
};

State& state()
{
    static State shared;
    return shared;
}

QClipboard* clipboard()
{
    State& s = state();
    QClipboard* board = QGuiApplication::clipboard();
    // Connected once only, as a second connection would count each change twice. Without a board
    // the flag stays false and the next call tries again.
    if (!s.connected && board) {
        s.connected = true;
        QObject::connect(board, &QClipboard::dataChanged, board, [] {
            if (!state().writing)
                ++state().count;
        });
    }
    return board;
}

} // namespace

long changeCount()
{
    clipboard();
    return state().count;
}

std::optional<QString> text()
{
    QClipboard* board = clipboard();
    const QMimeData* data = board ? board->mimeData(QClipboard::Clipboard) : nullptr;
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

bool hasText()
{
    return text().has_value();
}

void setText(const QString& text)
{
    QClipboard* board = clipboard();
    if (!board)
        return;
    State& s = state();
    // Silences the handler for signals sent during setMimeData, so one write takes the count from
    // 4 to 5, not 6.
    s.writing = true;
    auto* data = new QMimeData;
    data->setText(text);
    // The clipboard takes ownership of data, so it is not deleted here.
    board->setMimeData(data, QClipboard::Clipboard);
    s.writing = false;
    ++s.count;
}

void clear()
{
    QClipboard* board = clipboard();
    if (!board)
        return;
    State& s = state();
    s.writing = true;
    board->clear(QClipboard::Clipboard);
    s.writing = false;
    ++s.count;
}

std::optional<QString> selectionText()
{
    QClipboard* board = clipboard();
    // Holds no value until setSelectionText() is first called; after that even an empty text is
    // returned as a value.
    if (!board || !board->supportsSelection())
        return state().ownSelection;
    const QMimeData* data = board->mimeData(QClipboard::Selection);
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

void setSelectionText(const QString& text)
{
    QClipboard* board = clipboard();
    if (!board || !board->supportsSelection()) {
        state().ownSelection = text;
        return;
    }
    auto* data = new QMimeData;
    data->setText(text);
    board->setMimeData(data, QClipboard::Selection);
}

} // namespace vantile::Clipboard
