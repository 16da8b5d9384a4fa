#pragma once

#include "platform/qt/Fonts.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <string_view>

class QPainter;

namespace vantile {

// A named symbol ("sidebar.left", "xmark.circle.fill", …) drawn the same on
// every machine: a glyph of the Material Design Icons font that the set-up
// script installs, or a small painter of our own where the font has nothing
// close. An unknown name, and a glyph whose font could not be loaded, draw a
// neutral placeholder (a dashed ring), never a missing-glyph box.
//
// In the source a name is always asked for as a string literal passed to
// named(), so a test can find every name used and check it is registered.
class SymbolIcon {
public:
    enum class Source { Font, Painter, Placeholder };

    static SymbolIcon named(const char* name) { return named(std::string_view(name)); }
    static SymbolIcon named(std::string_view name);
    static SymbolIcon named(const QString& name);

    const QString& name() const { return m_name; }
    bool isRegistered() const { return m_entry >= 0; }
    // Where the drawing comes from now (Font falls back to Placeholder while
    // the font is missing).
    Source source() const;

    // Draws into the square of `points` side centred in `box`, turned by
    // `rotationDegrees` about its centre.
    void paint(QPainter& painter, const QRectF& box, const QColor& color, FontWeight weight = FontWeight::Regular,
               double rotationDegrees = 0) const;
    // A square image of `points` side (at the device pixel ratio given).
    QPixmap pixmap(double points, const QColor& color, FontWeight weight = FontWeight::Regular,
                   double rotationDegrees = 0, double devicePixelRatio = 1) const;
    QIcon icon(double points, const QColor& color, FontWeight weight = FontWeight::Regular) const;

    // Every registered name, sorted.
    static QStringList registeredNames();
    // The registered names drawn by our own painters rather than the font.
    static QStringList paintedNames();

    // The icon font: loaded from its installed path on first use. Loading
    // another path (tests: a missing one) replaces it; false when it failed.
    static QString defaultFontPath();
    static bool loadFont(const QString& path);
    static bool isFontAvailable();
    // The codepoint a font-drawn name uses, 0 for the others.
    char32_t codepoint() const;
    // The font family the glyphs come from ("" while none is loaded).
    static QString fontFamily();

private:
    SymbolIcon(QString name, int entry)
        : m_name(std::move(name))
        , m_entry(entry)
    {
    }

    QString m_name;
    int m_entry = -1;
};

// A symbol as a widget: fixed size of the symbol's square, accessible name =
// the symbol name (screen readers and tests read it).
class SymbolIconView : public QWidget {
    Q_OBJECT
public:
    SymbolIconView(const SymbolIcon& symbol, double points, const QColor& color,
                   FontWeight weight = FontWeight::Regular, QWidget* parent = nullptr);

    const SymbolIcon& symbol() const { return m_symbol; }
    void setSymbol(const SymbolIcon& symbol);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    void setRotation(double degrees);
    void setOpacity(double opacity);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SymbolIcon m_symbol;
    double m_points;
    QColor m_color;
    FontWeight m_weight;
    double m_rotation = 0;
    double m_opacity = 1;
};

} // namespace vantile
