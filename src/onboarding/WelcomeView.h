#pragma once

#include "platform/qt/EventMonitors.h"
#include "platform/qt/Motion.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QGridLayout;
class QKeyEvent;

namespace vantile {

class AppState;
class DefaultsStore;
class PageDots;
class PrimaryActionButton;
class ShortcutStore;

// The four-page welcome tour, laid over the whole main window (which makes a
// fresh one for every showing, so it starts on the first page). It holds the
// keyboard while shown: Right and Return go on, Left goes back, Escape skips,
// and no other key reaches the panes below (monitors added before it, such
// as the window's pane moves, still see their keys first). Finishing the last
// page or skipping remembers "hasLaunchedBefore" and asks the window to
// dismiss the tour.
class WelcomeView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageCount = 4;
    static constexpr int kLastPage = kPageCount - 1;
    static constexpr double kGridSpacing = 40;
    // The pages cross-fade this long (not at all under reduce motion).
    static constexpr double kPageFadeSeconds = 0.3;

    // What the tour reads and writes.
    struct Stores {
        DefaultsStore& defaults;
        ShortcutStore& shortcuts;

        static Stores of(AppState& state);
    };

    explicit WelcomeView(Stores stores, QWidget* parent = nullptr);
    ~WelcomeView() override;

    int page() const { return m_page; }
    // The view of a page (parentless): 0 to 2 the introduction, layouts and
    // terminals; every other index the sidebars page.
    QWidget* pageContent(int page) const;
    // The page shown now, and the one fading out while a change runs.
    QWidget* currentPage() const { return m_current; }
    QWidget* leavingPage() const { return m_leaving; }

    // Right Arrow, Return, Continue, Get Started.
    void advance();
    // Left Arrow, Back: nothing on the first page.
    void goBack();
    // Escape, Skip: on any page.
    void skip();

    QAbstractButton* skipButton() const { return m_skip; }
    QAbstractButton* backButton() const { return m_back; }
    PrimaryActionButton* primaryButton() const { return m_primary; }
    PageDots* pageDots() const { return m_dots; }

    // Draws the backdrop: the window colour, the accent's glow from the top
    // centre and the faint 40-point grid, in one pass.
    static void paintBackdrop(QPainter& painter, const QSizeF& size);

signals:
    // Finished or skipped, once the key is stored.
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void handleKey(const QKeyEvent& event);
    void showPage(int page);
    void replacePage(bool animated);
    void fadeStep(double progress);
    void dropLeavingPage();
    void syncFooter();
    void finish();

    Stores m_stores;
    int m_page = 0;
    QWidget* m_pageArea = nullptr;
    QGridLayout* m_pageLayout = nullptr;
    QPointer<QWidget> m_current;
    QPointer<QWidget> m_leaving;
    Motion m_fade;
    QAbstractButton* m_skip = nullptr;
    QAbstractButton* m_back = nullptr;
    PrimaryActionButton* m_primary = nullptr;
    PageDots* m_dots = nullptr;
    EventMonitors::Token m_keys;
};

} // namespace vantile
