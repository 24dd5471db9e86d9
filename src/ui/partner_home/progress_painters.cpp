/*
 * Draws the partner home's moving progress pictures with QPainter: two rings, a payment bar, a
 * journey step's turning border and a done step's glow. Each drawing struct's paint works from
 * progress clamped to 0..1 and the clock's phase. The rings get their geometry from Ring, their
 * solid arcs from strokeArc and their soft arcs from glowArc. glowArc renders the arc into an
 * offscreen image, blurs it with three box passes each way and keeps the result in a small cache.
 * samePicture and movingArea let a view skip a repaint or narrow it, because the clock only
 * changes pulse opacities.
 */
#include "partner_home/progress_painters.h"

#include "kit/theme.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace progressdraw {

namespace {

constexpr double kPi = 3.14159265358979323846;
// A reference to the theme's accent, not a copy of it.
const QColor &kGreen = theme::kAccent;

QColor withOpacity(QColor c, double opacity)
{
    // Alpha is clamped, so callers can add a pulse to a base opacity without checking the sum;
    // 0.72 + 0.12 gives 0.84, and a sum of 1.1 would give 1.
    c.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return c;
}

// A ring's circle in its area and its progress arc.
struct Ring {
    // Example: a 142 by 142 area gives centre (71, 71) and radius 71 - 8 = 63, which keeps the
    // circle 8 pixels inside the area's edge.
    QPointF centre;
    double radius;
    // Progress 0.5 gives sweep pi, so end = -pi/2 + pi = pi/2, the bottom of the circle.
    double sweep; // 0 when nothing is drawn past the track
    // The angle where the arc stops; the glows and the white head are placed relative to it.
    double end;
    Ring(QSizeF size, double progress)
        : centre(size.width() / 2, size.height() / 2), radius(std::min(size.width(), size.height()) / 2 - 8),
          sweep(std::clamp(progress, 0.0, 1.0) * 2 * kPi), end(-kPi / 2 + sweep)
    {
    }
};

double degrees(double radians) { return radians * 180.0 / kPi; }

QPainterPath arcPath(QPointF centre, double radius, double start, double sweep)
{
    // The square box of side 2 * radius around centre; arcMoveTo places the path's start on the
    // circle so that arcTo draws no line from the origin.
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path;
    // Clockwise radians to Qt's counter-clockwise degrees.
    path.arcMoveTo(box, -degrees(start));
    path.arcTo(box, -degrees(start), -degrees(sweep));
    return path;
}

// One box pass over count pixels (4 bytes each, step bytes apart), the
// pixels outside counting as transparent.
void boxPass(const uchar *src, uchar *dst, int count, int step, int r)
{
    // The window covers pixels i - r to i + r (width 2r + 1); sum holds its total per channel and
    // slides one pixel per step.
    const int width = 2 * r + 1;
    // Division by width is done as a multiply by 65536 / width and a shift. For r = 2, width 5
    // gives scale 13107, and five pixels of 255 give (1275 * 13107) >> 16 = 254.
    const int scale = (1 << 16) / width;
    int sum[4] = {0, 0, 0, 0};
    // Seeds the window for pixel 0 with pixels 0..r; the r pixels left of 0 add nothing, which is
    // how the edges fade toward transparent.
    for (int i = 0; i <= r && i < count; ++i)
        for (int c = 0; c < 4; ++c)
            sum[c] += src[i * step + c];
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < 4; ++c)
            dst[i * step + c] = uchar(std::min(255, (sum[c] * scale) >> 16));
        // After pixel i is written, the window moves to i + 1: pixel i + r + 1 enters and pixel i
        // - r leaves. The bounds checks keep pixels outside the range at zero.
        const int in = i + r + 1;
        const int out = i - r;
        if (in < count)
            for (int c = 0; c < 4; ++c)
                sum[c] += src[in * step + c];
        if (out >= 0)
            for (int c = 0; c < 4; ++c)
                sum[c] -= src[out * step + c];
    }
}

// The three box widths whose passes come closest to a Gaussian of sigma.
void boxesFor(double sigma, int radii[3])
{
    // The ideal width of each of three equal boxes whose variance matches the Gaussian's is
    // sqrt(12 * sigma^2 / 3 + 1).
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    // Widths must be odd so that each box centres on its pixel: lower is the odd width at or below
    // the ideal, and upper is the next odd width.
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    // m is how many of the three passes use the lower width, so that the summed variance comes
    // closest to sigma^2. For sigma 2: the ideal is sqrt(17), about 4.12, so lower is 3 and upper
    // is 5; m = round(-24 / -16) = 2, giving radii 1, 1 and 2. Sigma 9 gives widths 17 and 19 with
    // m = 2, so radii 8, 8 and 9.
    const double m = std::round((12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4));
    for (int i = 0; i < 3; ++i)
        radii[i] = ((i < m ? lower : upper) - 1) / 2;
}

} // namespace

// Phase 0 gives scale / 2, phase 0.25 the full scale and phase 0.75 zero: one breath per clock
// cycle.
double pulse(double phase, double scale) { return (std::sin(2 * kPi * phase) + 1) / 2 * scale; }

// Each non-zero radius runs a horizontal pass from the image into scratch and a vertical pass
// back, so the result always ends up in the image.
void blur(QImage &image, double sigma)
{
    if (sigma <= 0 || image.isNull())
        return;
    // Averaging raw channels needs premultiplied alpha, so that colour and transparency blend
    // together; other formats are converted first.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int radii[3];
    boxesFor(sigma, radii);
    const int w = image.width();
    const int h = image.height();
    const qsizetype line = image.bytesPerLine();
    // Scratch uses the image's own row stride, so the same offsets address both buffers.
    std::vector<uchar> scratch(size_t(line) * size_t(h));
    uchar *bits = image.bits();
    for (int r : radii) {
        // A radius of 0 is a one-pixel box that would only copy the image, so it is skipped.
        if (r <= 0)
            continue;
        for (int y = 0; y < h; ++y)
            boxPass(bits + y * line, scratch.data() + y * line, w, 4, r);
        // The vertical pass walks down a column: its step is the stride in bytes, so neighbouring
        // pixels are one row apart.
        for (int x = 0; x < w; ++x)
            boxPass(scratch.data() + x * 4, bits + x * 4, h, int(line), r);
    }
}

void strokeArc(QPainter &p, QPointF centre, double radius, double start, double sweep, const QColor &color,
               double width)
{
    // Round caps extend each end by half the width, so a very short sweep, such as a ring's head,
    // still shows as a rounded dash.
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(arcPath(centre, radius, start, sweep));
}

QRect glowBounds(QPointF centre, double radius, double start, double sweep, double width, double sigma)
{
    // Half the stroke, plus three sigmas of blur, plus one pixel. For width 18 and sigma 9 this is
    // 9 + 27 + 1 = 37 pixels past the arc's box; with the circle 8 inside the ring's area, the
    // glow reaches 29 past the area, within kRingGlowRoom.
    const double margin = width / 2 + 3 * sigma + 1;
    return arcPath(centre, radius, start, sweep)
        .controlPointRect()
        .adjusted(-margin, -margin, margin, margin)
        .toAlignedRect();
}

void glowArc(QPainter &p, QPointF centre, double radius, double start, double sweep, const QColor &color, double width,
             double sigma)
{
    const QRect whole = glowBounds(centre, radius, start, sweep, width, sigma);
    // A wide blur has no detail to lose: it is drawn at no more than one
    // pixel a point (a quarter of the work on a screen of ratio 2), then
    // scaled smoothly.
    const double deviceRatio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // Example on a screen of ratio 2: the sigma-9 glow is rendered at ratio 1, while the sigma-2
    // glow is rendered at ratio 2 with a blur of 4 image pixels.
    const double ratio = sigma >= 4 ? std::min(deviceRatio, 1.0) : deviceRatio;
    // A blur is linear: the arc blurred at full opacity and drawn at the
    // colour's opacity is the arc of that colour blurred. The rings' glows
    // change only their opacity with the clock, so the blurred arcs of the
    // last drawings are kept (two rings, two glows on one).
    struct Made {
        // The centre is stored relative to the glow's box, so the same arc drawn elsewhere reuses
        // its image; sigma * ratio keeps renders for different screen ratios apart.
        std::array<double, 7> key;
        // The colour without its alpha, so drawings that differ only in opacity share one entry.
        QRgb rgb;
        QImage image;
    };
    // Shared by all callers for the program's lifetime, and trimmed to six entries below.
    static std::vector<Made> made;
    const std::array<double, 7>
        key{centre.x() - whole.left(), centre.y() - whole.top(), radius, start, sweep, width, sigma * ratio};
    const QRgb rgb = color.rgb();
    auto found = std::find_if(made.begin(), made.end(), [&](const Made &m) { return m.key == key && m.rgb == rgb; });
    if (found == made.end()) {
        const QPainterPath path = arcPath(centre, radius, start, sweep);
        // The glow's box in device pixels, rounded up; for example, 75 points at ratio 1.5 give
        // 113 pixels.
        QImage glow(QSize(int(std::ceil(whole.width() * ratio)), int(std::ceil(whole.height() * ratio))),
                    QImage::Format_ARGB32_Premultiplied);
        // A new QImage's pixels are uninitialised, so the image is cleared before the arc is
        // drawn.
        glow.fill(Qt::transparent);
        {
            // The painter is scoped to end before blur reads the pixels.
            QPainter g(&glow);
            g.setRenderHint(QPainter::Antialiasing);
            // Points are first moved so that the box's corner is at 0, 0, then scaled to image
            // pixels.
            g.scale(ratio, ratio);
            g.translate(-whole.topLeft());
            g.setPen(QPen(QColor(rgb), width, Qt::SolidLine, Qt::RoundCap));
            g.drawPath(path);
        }
        // The blur runs in image pixels, so sigma is multiplied by the ratio.
        blur(glow, sigma * ratio);
        // With this ratio, drawImage treats the image as whole's size in points.
        glow.setDevicePixelRatio(ratio);
        // Evicts the oldest entry first once six are held.
        if (made.size() >= 6)
            made.erase(made.begin());
        made.push_back({key, rgb, glow});
        found = made.end() - 1;
    }
    p.save();
    // The cached image is at full opacity; the colour's alpha comes back in as painter opacity,
    // multiplied into any opacity already set.
    p.setOpacity(p.opacity() * color.alphaF());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(whole), found->image);
    p.restore();
}

// Example: progress 0.05 gives a sweep of 0.1 pi (about 0.31 rad), below kGlowCap (about 0.44), so
// the glow covers the whole arc; from progress 0.07 upward the glow stays 0.44 long.
double ConfigurationRing::glowLength() const { return std::min(std::clamp(progress, 0.0, 1.0) * 2 * kPi, kGlowCap); }

void ConfigurationRing::paint(QPainter &p, QSizeF size) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const Ring r(size, progress);
    // The gray track is the full circle, starting at the top.
    strokeArc(p, r.centre, r.radius, -kPi / 2, 2 * kPi, theme::kGray200, 12);
    if (r.sweep > 0) {
        // The arc is green when a contract was found; otherwise it is slate, with no glow and no
        // head.
        strokeArc(p, r.centre, r.radius, -kPi / 2, r.sweep, contractFound ? kGreen : theme::kSlate300, 12);
        if (contractFound) {
            // Every pulsing part adds the same swing, from 0 to 0.12, to its base opacity.
            const double swing = pulse(phase, 0.12);
            const double glow = glowLength();
            // A wide, faint glow (width 18, sigma 9) under a narrow, bright one (width 8, sigma
            // 2), both ending at the arc's end.
            glowArc(p, r.centre, r.radius, r.end - glow, glow, withOpacity(kGreen, 0.28 + swing), 18, 9);
            glowArc(p, r.centre, r.radius, r.end - glow, glow, withOpacity(theme::kAccent300, 0.68 + swing), 8, 2);
            // The white head spans 0.07 rad, centred on the arc's end.
            strokeArc(p, r.centre, r.radius, r.end - 0.035, 0.07, withOpacity(Qt::white, 0.72 + swing), 3);
        }
    }
    p.restore();
}

namespace {

// The pulse's step at phase, in the 255 steps of a colour's opacity.
int pulseLevel(double phase, double scale) { return int(std::lround(pulse(phase, scale) * 255)); }

} // namespace

// True when a repaint would give the same pixels: progress and flag are equal, and either nothing
// pulses or both phases land on the same pulse level. With scale 0.12 the levels run only from 0
// to 31, so most clock steps repaint nothing.
bool ConfigurationRing::samePicture(const ConfigurationRing &old) const
{
    if (progress != old.progress || contractFound != old.contractFound)
        return false;
    const bool moving = contractFound && std::clamp(progress, 0.0, 1.0) > 0;
    return !moving || pulseLevel(phase, 0.12) == pulseLevel(old.phase, 0.12);
}

// Only the glows and the head change with the clock; the area is the wide glow's bounds. It is
// empty when there is no contract or no sweep.
QRect ConfigurationRing::movingArea(QSizeF size) const
{
    const Ring r(size, progress);
    if (!contractFound || r.sweep <= 0)
        return {};
    const double glow = glowLength();
    return glowBounds(r.centre, r.radius, r.end - glow, glow, 18, 9);
}

// The same test as the configuration ring's, with scale 0.15 (levels 0 to 38); at progress 0
// nothing pulses.
bool DurationRing::samePicture(const DurationRing &old) const
{
    if (progress != old.progress)
        return false;
    return std::clamp(progress, 0.0, 1.0) <= 0 || pulseLevel(phase, 0.15) == pulseLevel(old.phase, 0.15);
}

// The bounds of the glow with width 17 and sigma 7, whose margin is 8.5 + 21 + 1 = 30.5 pixels.
QRect DurationRing::movingArea(QSizeF size) const
{
    const Ring r(size, progress);
    if (r.sweep <= 0)
        return {};
    return glowBounds(r.centre, r.radius, r.end - kGlowLength, kGlowLength, 17, 7);
}

void DurationRing::paint(QPainter &p, QSizeF size) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const Ring r(size, progress);
    // The track is a full circle in the light accent colour, 11 wide, like the arc.
    strokeArc(p, r.centre, r.radius, -kPi / 2, 2 * kPi, theme::kAccent100, 11);
    if (r.sweep > 0) {
        const double swing = pulse(phase, 0.15);
        strokeArc(p, r.centre, r.radius, -kPi / 2, r.sweep, kGreen, 11);
        // Always 0.14 long, also over a shorter sweep.
        glowArc(p, r.centre, r.radius, r.end - kGlowLength, kGlowLength, withOpacity(kGreen, 0.35 + swing), 17, 7);
        // The white head spans 0.1 rad, centred on the arc's end.
        strokeArc(p, r.centre, r.radius, r.end - 0.05, 0.1, withOpacity(Qt::white, 0.7 + swing), 3);
    }
    p.restore();
}

// Example: w = 200 at progress 0.5 gives a fill of 100.
double PaymentBar::fillWidth(double w) const { return w * std::clamp(progress, 0.0, 1.0); }
// For that fill, 0.42 * 100 = 42; a short fill still gets a 28-pixel shine.
double PaymentBar::shineWidth(double w) const { return std::max(28.0, 0.42 * fillWidth(w)); }
double PaymentBar::shineLeft(double w) const
{
    const double shine = shineWidth(w);
    // The shine moves from fully left of the bar at phase 0 to the fill's right end at phase 1;
    // for the example, phase 0.5 gives -42 + 0.5 * 142 = 29.
    return -shine + phase * (fillWidth(w) + shine);
}

void PaymentBar::paint(QPainter &p, QSizeF size) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::kBorder);
    // The track is the whole bar, with 2-pixel corners.
    p.drawRoundedRect(QRectF(QPointF(0, 0), size), 2, 2);
    const double fill = fillWidth(size.width());
    // At progress 0 only the track is drawn.
    if (fill > 0) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(0, 0, fill, size.height()), 2, 2);
        p.fillPath(shape, kGreen);
        // The clip keeps the shine inside the fill, off the empty track.
        p.setClipPath(shape);
        const double left = shineLeft(size.width());
        const double width = shineWidth(size.width());
        // The gradient is transparent at both ends and brightest in the middle, so the shine has
        // no hard edges.
        QLinearGradient shine(left, 0, left + width, 0);
        shine.setColorAt(0, withOpacity(kGreen, 0));
        shine.setColorAt(0.5, withOpacity(theme::kAccent100, 0.7));
        shine.setColorAt(1, withOpacity(kGreen, 0));
        p.fillRect(QRectF(left, 0, width, size.height()), shine);
    }
    p.restore();
}

void StepGlow::paint(QPainter &p, const QRectF &square) const
{
    // Nothing is drawn at zero strength or for an empty square.
    if (strength <= 0 || square.isEmpty())
        return;
    // The same blurred square every time: made once per square size, at one
    // pixel a point (a wide blur has no detail to lose), then scaled.
    static QImage made;
    // Keyed on the integer size only: squares of one size share the image wherever they are, and a
    // new size rebuilds it.
    static QSize madeFor;
    const QSize size = square.size().toSize();
    if (made.isNull() || madeFor != size) {
        // kRoom (18 on each side) is 3 * kSigma, which leaves room for the blur to fade out.
        made = QImage(size + QSize(2 * kRoom, 2 * kRoom), QImage::Format_ARGB32_Premultiplied);
        made.fill(Qt::transparent);
        {
            QPainter g(&made);
            g.fillRect(QRect(QPoint(kRoom, kRoom), size), withOpacity(kGreen, kOpacity));
        }
        blur(made, kSigma);
        madeFor = size;
    }
    p.save();
    // Strength above 1 is held at 1.
    p.setOpacity(p.opacity() * std::min(strength, 1.0));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(square.adjusted(-kRoom, -kRoom, kRoom, kRoom), made);
    p.restore();
}

void StepBorder::paint(QPainter &p, QSizeF size) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(size.width() / 2, size.height() / 2);
    // A clockwise sweep from the right, turned clockwise by the phase; Qt's
    // conical gradient runs counter-clockwise, so the stops go in reverse.
    QConicalGradient sweep(centre, -phase * 360.0);
    const QColor dark(0x06, 0x4E, 0x3B);
    const QColor &light = theme::kAccent100;
    // Dark at both ends and light half way round, so the colours meet without a jump where the
    // gradient wraps.
    const std::pair<double, QColor> stops[] = {{0, dark}, {0.28, kGreen}, {0.5, light}, {0.72, kGreen}, {1, dark}};
    for (const auto &[at, color] : stops)
        sweep.setColorAt(1 - at, color);
    QPen pen(QBrush(sweep), 2.5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The rectangle is inset by half the 2.5 pen width, so the stroke stays inside the widget.
    p.drawRect(QRectF(QPointF(0, 0), size).adjusted(1.25, 1.25, -1.25, -1.25));
    p.restore();
}

} // namespace progressdraw
