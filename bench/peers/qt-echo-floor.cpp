// The least a Qt program can do to echo a key: what any terminal built on Qt
// pays before its own work. A shell on a pseudo-terminal read on the main
// thread (no reader thread, no hand-off), and one line of text: printable
// characters, BackSpace and CR/LF, erase to the line's end, every other
// escape sequence skipped. Two forms:
//   qt-echo-floor           a bare QWindow painting its QBackingStore at once
//                           when the shell writes (no widgets, no update pass)
//   qt-echo-floor --widget  one QWidget asking for an update, as a widget
//                           program does
// The window's title is "qt-echo-floor". Built and run by
// bench/window-latency.sh:
//   c++ -O2 -std=c++20 -fPIC qt-echo-floor.cpp $(pkg-config --cflags --libs Qt6Widgets) -lutil
#include <QApplication>
#include <QBackingStore>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>

#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

constexpr int kLineHeight = 40;

// The shell and the one line it shows.
class Line {
public:
    explicit Line(QObject* owner, std::function<void()> changed)
    {
        const pid_t pid = forkpty(&m_fd, nullptr, nullptr, nullptr);
        if (pid < 0) {
            std::perror("qt-echo-floor: forkpty");
            std::exit(1);
        }
        if (pid == 0) {
            execlp("bash", "bash", "-i", static_cast<char*>(nullptr));
            _exit(127);
        }
        auto* notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, owner);
        QObject::connect(notifier, &QSocketNotifier::activated, owner, [this, changed = std::move(changed)] {
            char bytes[4096];
            const ssize_t count = ::read(m_fd, bytes, sizeof bytes);
            if (count <= 0) {
                QCoreApplication::quit();
                return;
            }
            feed(bytes, std::size_t(count));
            changed();
        });
    }

    void send(const QKeyEvent& event) const
    {
        const QByteArray bytes = event.key() == Qt::Key_Backspace ? QByteArray("\x7f") : event.text().toUtf8();
        if (!bytes.isEmpty() && ::write(m_fd, bytes.constData(), std::size_t(bytes.size())) < 0)
            std::perror("qt-echo-floor: write");
    }

    void paint(QPainter& painter, const QRect& rect) const
    {
        painter.fillRect(rect, Qt::white);
        painter.setFont(m_font);
        painter.setPen(Qt::black);
        painter.drawText(10, 25, m_text);
    }

private:
    void feed(const char* bytes, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned char c = static_cast<unsigned char>(bytes[i]);
            if (c == '\b') {
                m_cursor = std::max<qsizetype>(0, m_cursor - 1);
            } else if (c == '\r') {
                m_cursor = 0;
            } else if (c == '\n') {
                m_cursor = 0;
                m_text.clear();
            } else if (c == 0x1b) {
                // Skipped to its final byte; ESC [ K erases to the end.
                if (i + 1 < count && bytes[i + 1] == '[') {
                    for (i += 2; i < count && !(bytes[i] >= '@' && bytes[i] <= '~'); ++i) {
                    }
                    if (i < count && bytes[i] == 'K')
                        m_text.truncate(m_cursor);
                } else {
                    ++i;
                }
            } else if (c >= 0x20) {
                if (m_cursor < m_text.size())
                    m_text[m_cursor] = QChar(c);
                else
                    m_text += QChar(c);
                ++m_cursor;
            }
        }
    }

    int m_fd = -1;
    QString m_text;
    qsizetype m_cursor = 0;
    QFont m_font{QStringLiteral("Monospace"), 11};
};

// The bare route: paint and push the picture as soon as the shell writes.
class BareWindow : public QWindow {
public:
    BareWindow()
        : m_line(this, [this] { paint(QRect(0, 0, width(), kLineHeight)); })
    {
        setTitle(QStringLiteral("qt-echo-floor"));
    }

protected:
    void exposeEvent(QExposeEvent*) override { paint(QRect(QPoint(), size())); }
    void resizeEvent(QResizeEvent*) override { m_store.resize(size()); }
    void keyPressEvent(QKeyEvent* event) override { m_line.send(*event); }

private:
    void paint(const QRect& rect)
    {
        if (!isExposed())
            return;
        m_store.beginPaint(rect);
        {
            QPainter painter(m_store.paintDevice());
            m_line.paint(painter, rect);
        }
        m_store.endPaint();
        m_store.flush(rect);
    }

    QBackingStore m_store{this};
    Line m_line;
};

// The widget route: Qt's update pass paints the line.
class LineWidget : public QWidget {
public:
    LineWidget()
        : m_line(this, [this] { update(0, 0, width(), kLineHeight); })
    {
        setWindowTitle(QStringLiteral("qt-echo-floor"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        m_line.paint(painter, event->rect());
    }
    void keyPressEvent(QKeyEvent* event) override { m_line.send(*event); }

private:
    Line m_line;
};

} // namespace

int main(int argc, char** argv)
{
    const bool widget = argc > 1 && std::strcmp(argv[1], "--widget") == 0;
    QApplication app(argc, argv);
    if (widget) {
        LineWidget window;
        window.resize(1000, 700);
        window.show();
        return app.exec();
    }
    BareWindow window;
    window.resize(1000, 700);
    window.show();
    return app.exec();
}
