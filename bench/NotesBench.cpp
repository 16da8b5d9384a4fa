// The notes card's costs on the main thread: one typed key from the key to
// the counts shown (200 KB and 2 MB notes), building the preview of a
// 5000-line note, and one save of a 2 MB note with the defaults file written.
// Run offscreen: QT_QPA_PLATFORM=offscreen ./notes_bench
#include "model/WidgetDataStore.h"
#include "platform/qt/DefaultsStore.h"
#include "widgets/MarkdownPreviewView.h"
#include "widgets/NotesWidget.h"
#include "widgets/ShrinkingLabel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace vantile;

namespace {

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::string sampleNote(std::size_t bytes)
{
    const std::string line = "- [ ] a **task** with `code` and a [link](https://example.com) to follow up\n";
    std::string note;
    while (note.size() < bytes)
        note += line;
    return note;
}

void typedKey(std::size_t bytes, const QString& dir)
{
    DefaultsStore defaults(dir + QStringLiteral("/key%1.json").arg(bytes));
    WidgetDataStore data(defaults);
    data.setNoteContent(sampleNote(bytes));
    NotesWidget card(data, nullptr, [] {});
    card.resize(300, 400);
    card.show();
    QApplication::processEvents();
    auto* view = card.editor()->textView();
    constexpr int kKeys = 40;
    double total = 0;
    for (int i = 0; i < kKeys; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        const auto start = std::chrono::steady_clock::now();
        QApplication::sendEvent(view, &press);
        total += msSince(start);
        QApplication::sendEvent(view, &release);
    }
    std::printf("typed key, %zu KB note: %.2f ms per key (counts: %s)\n", bytes / 1024, total / kKeys,
                qPrintable(card.countsLabel()->text()));
}

// The rows past the first screens are added on later turns: the longest
// turn and the time to the whole note.
void previewComplete(MarkdownPreviewView& view, std::chrono::steady_clock::time_point start)
{
    double longest = 0;
    int turns = 0;
    while (!view.isComplete()) {
        const auto turn = std::chrono::steady_clock::now();
        QApplication::processEvents();
        longest = std::max(longest, msSince(turn));
        ++turns;
    }
    std::printf("  whole note built: %.1f ms after the start, over %d more turns of at most %.1f ms\n", msSince(start),
                turns, longest);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;

    typedKey(200 * 1024, dir.path());
    typedKey(2 * 1024 * 1024, dir.path());

    QString lines;
    const QStringList kinds = {"# Title", "## Part", "- item with **bold**", "> a *quote*", "plain `code` text", ""};
    for (int i = 0; i < 5000; ++i)
        lines += kinds[i % kinds.size()] + QStringLiteral(" %1\n").arg(i);
    lines.chop(1);
    const auto parseStart = std::chrono::steady_clock::now();
    std::size_t runs = 0;
    for (const QString& line : splitNoteLines(lines))
        runs += inlineRuns(line).size();
    std::printf("inline parse of 5000 lines alone: %.1f ms (%zu runs)\n", msSince(parseStart), runs);
    {
        // As the card shows it: at the card's width, up to its first paint.
        QWidget host;
        host.resize(154, 200);
        host.show();
        QApplication::processEvents();
        const auto previewStart = std::chrono::steady_clock::now();
        auto* preview = new MarkdownPreviewView(lines, &host);
        preview->resize(host.size());
        preview->show();
        preview->repaint();
        std::printf("preview of 5000 lines, built and painted: %.1f ms\n", msSince(previewStart));
        previewComplete(*preview, previewStart);
    }

    DefaultsStore defaults(dir.path() + QStringLiteral("/save.json"));
    WidgetDataStore data(defaults);
    data.setNoteContent(sampleNote(2 * 1024 * 1024));
    const auto saveStart = std::chrono::steady_clock::now();
    data.persistNoteNow();
    defaults.flush();
    std::printf("save of a 2 MB note (file written): %.1f ms\n", msSince(saveStart));
    return 0;
}
