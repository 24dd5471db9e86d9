// The moving progress drawings of the partner home: the configuration ring,
// the elapsed-contract ring, the payment bar, the turning border of the
// active journey step and the glow of a done one. Each draws a value from 0 to 1 and the phase (0 to 1)
// of the home's repeating clock onto the size its view gives it, and tells
// whether a new drawing differs from the last.
//
// Angles are in radians, 0 pointing right and positive turning clockwise
// (-pi/2 is the top); Qt's own angles run counter-clockwise in degrees, so
// the drawing turns them over. QPainter has no blur: a glow is drawn into a
// small image of its own, blurred there and laid over the ring.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSizeF>

namespace progressdraw {

// (sin(2 pi phase) + 1) / 2 * scale.
double pulse(double phase, double scale);

// Blurs a premultiplied ARGB image in place, close to a Gaussian of sigma
// pixels (three box passes each way).
void blur(QImage &image, double sigma);

// An arc of the circle (centre, radius) from start over sweep, in the
// clockwise radians above, stroked with round caps.
void strokeArc(QPainter &p, QPointF centre, double radius, double start, double sweep, const QColor &color,
               double width);
// The same arc, blurred by sigma. The blurred arc is kept for the next
// drawing of the same arc, which may differ in opacity only.
void glowArc(QPainter &p, QPointF centre, double radius, double start, double sweep, const QColor &color, double width,
             double sigma);
// Where that glow draws.
QRect glowBounds(QPointF centre, double radius, double start, double sweep, double width, double sigma);

// How far past a ring's area its glow reaches (stroke 18, sigma 9, the
// circle 8 inside the area): the room its view keeps around the area.
constexpr int kRingGlowRoom = 30;

struct ConfigurationRing {
    double progress = 0;
    double phase = 0;
    bool contractFound = false;
    static constexpr double kGlowCap = 0.14 * 3.14159265358979323846;
    // The glow's length: the sweep, at most kGlowCap; it ends at the arc's end.
    double glowLength() const;
    void paint(QPainter &p, QSizeF size) const;
    bool shouldRepaint(const ConfigurationRing &old) const
    {
        return progress != old.progress || phase != old.phase || contractFound != old.contractFound;
    }
    // The clock moves only the glow, the highlight and the head's opacity,
    // by a step of the pulse: two drawings whose steps agree look alike.
    bool samePicture(const ConfigurationRing &old) const;
    // What the clock moves, in an area of size.
    QRect movingArea(QSizeF size) const;
};

struct DurationRing {
    double progress = 0;
    double phase = 0;
    // Always 0.14, also over a shorter sweep; it ends at the arc's end.
    static constexpr double kGlowLength = 0.14;
    void paint(QPainter &p, QSizeF size) const;
    bool shouldRepaint(const DurationRing &old) const { return progress != old.progress || phase != old.phase; }
    bool samePicture(const DurationRing &old) const;
    QRect movingArea(QSizeF size) const;
};

struct PaymentBar {
    double progress = 0;
    double phase = 0;
    // The fill's width and the shine's left edge and width for a bar of
    // width w (the shine is clipped to the fill).
    double fillWidth(double w) const;
    double shineWidth(double w) const;
    double shineLeft(double w) const;
    void paint(QPainter &p, QSizeF size) const;
    bool shouldRepaint(const PaymentBar &old) const { return progress != old.progress || phase != old.phase; }
};

// The soft glow around a done journey square: the square in the accent
// green, blurred, drawn behind it at strength (0 to 1) of its full opacity.
// It reaches kRoom pixels past each side of the square.
struct StepGlow {
    static constexpr int kRoom = 18;
    static constexpr double kSigma = 6;
    static constexpr double kOpacity = 0.7;
    double strength = 0;
    void paint(QPainter &p, const QRectF &square) const;
};

struct StepBorder {
    double phase = 0;
    void paint(QPainter &p, QSizeF size) const;
    bool shouldRepaint(const StepBorder &old) const { return phase != old.phase; }
};

} // namespace progressdraw
