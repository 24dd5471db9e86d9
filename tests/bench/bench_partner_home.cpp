// One frame of the partner home's moving drawings, as the repeating clock
// redraws them: the configuration ring and the elapsed-contract ring with
// their blurred glows, the payment bar across a 900-wide card and the
// active step's border, at a new phase each frame, on a screen of ratio 1
// and 2. Aim: under 4 ms a frame.
#include "base/heap_settings.h"
#include "partner_home/progress_painters.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

// The frame over an image standing for the window's backing store.
double frameMs(double ratio, int frames)
{
    QImage target(QSize(int(960 * ratio), int(420 * ratio)), QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(ratio);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < frames; ++i) {
        const double phase = double(i % 114) / 114; // 1900 ms at 60 frames a second
        target.fill(Qt::white);
        QPainter p(&target);
        progressdraw::ConfigurationRing{0.62, phase, true}.paint(p, QSizeF(142, 142));
        p.translate(180, 0);
        progressdraw::DurationRing{0.35, phase}.paint(p, QSizeF(174, 174));
        p.translate(-180, 200);
        progressdraw::PaymentBar{0.4, phase}.paint(p, QSizeF(900, 12));
        p.translate(0, 40);
        progressdraw::StepBorder{phase}.paint(p, QSizeF(42, 42));
    }
    return double(clock.nsecsElapsed()) / 1e6 / frames;
}

} // namespace

int main(int argc, char *argv[])
{
    heap::keepFreedMemory();
    QGuiApplication app(argc, argv);
    frameMs(1, 20); // warm up
    bool ok = true;
    for (const double ratio : {1.0, 2.0}) {
        const double ms = frameMs(ratio, 300);
        std::printf("frame at ratio %.0f: %.3f ms (aim: under 4 ms)\n", ratio, ms);
        ok = ok && ms < 4.0;
    }
    return ok ? 0 : 1;
}
