#pragma once

// A calendar card on a private defaults file, a manual clock set to a local
// date and time, and a time zone and locale chosen per test.
#include "model/WidgetDataStore.h"
#include "platform/qt/Clock.h"
#include "platform/qt/DefaultsStore.h"
#include "widgets/CalendarWidget.h"
#include "widgets/DayCellView.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

namespace vantile::test {

// TZ for the life of the object.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_previous = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_previous)
            ::setenv("TZ", m_previous->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> m_previous;
};

class CalendarFixture : public ::testing::Test {
protected:
    CalendarFixture()
        : m_scope(m_clock)
        , m_defaults(m_dir.filePath(QStringLiteral("defaults.json")))
        , m_data(m_defaults)
    {
    }
    ~CalendarFixture() override { QLocale::setDefault(m_locale); }

    // The wall clock at a UTC instant ("2026-03-15T12:00:00Z").
    void setWallTime(const char* isoUtc)
    {
        const qint64 ms = QDateTime::fromString(QString::fromLatin1(isoUtc), Qt::ISODate).toMSecsSinceEpoch();
        m_clock.setWallTime(Clock::WallTimePoint(std::chrono::milliseconds(ms)));
    }

    CalendarWidget& makeCalendar()
    {
        m_calendar = std::make_unique<CalendarWidget>(m_data, [] {});
        m_calendar->resize(260, 320);
        m_calendar->show();
        return *m_calendar;
    }

    // A click in the middle of a day's circle.
    static void clickDay(DayCellView* cell)
    {
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(cell->width() / 2, DayCellView::kCircle / 2));
    }

    // A click and a move through the window system, as the pointer makes
    // them: the event goes to the window under it, so an open popup sees it
    // first. `at` is in `widget`'s coordinates, its middle by default.
    static void clickThroughWindow(QWidget* widget, std::optional<QPoint> at = std::nullopt)
    {
        QWidget* window = widget->window();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          widget->mapTo(window, at.value_or(widget->rect().center())));
        QApplication::processEvents();
    }
    static void movePointer(QWidget* widget, std::optional<QPoint> at = std::nullopt)
    {
        QTest::mouseMove(widget, at.value_or(widget->rect().center()));
        QApplication::processEvents();
    }

    ManualClock m_clock;
    ScopedClock m_scope;
    QLocale m_locale;
    QTemporaryDir m_dir;
    DefaultsStore m_defaults;
    WidgetDataStore m_data;
    std::unique_ptr<CalendarWidget> m_calendar;
};

} // namespace vantile::test
