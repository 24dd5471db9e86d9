/*
 * Widgets that paint the progressdraw pictures and follow a shared phase clock. PhaseView passes
 * each clock value to clockStep, which repaints the whole widget unless overridden. The ring views
 * override it: they compare the next drawing with m_last, the one last painted, and repaint only
 * the glow's area when the two differ. A ring view stays out of its layout. The layout places a
 * plain slot widget, and the view watches that slot's events, copies its geometry widened by
 * kRingGlowRoom and stays above its neighbours so that the glow can spill over them.
 */
#include "partner_home/progress_views.h"

#include "kit/theme.h"
#include "partner_home/partner_home_figures.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The value in a ring's centre over its caption; the value's label.
QLabel *centreLabels(QWidget *ring, const QString &name, int px, const QString &caption)
{
    // The layout margins equal the glow room, so the labels centre in the ring's area rather than
    // in the larger view.
    auto *column = new QVBoxLayout(ring);
    const int room = progressdraw::kRingGlowRoom;
    column->setContentsMargins(room, room, room, room);
    column->setSpacing(0);
    // The stretches above and below keep the value and caption together in the vertical middle.
    column->addStretch();
    auto *value = new QLabel(ring);
    value->setObjectName(name);
    value->setTextFormat(Qt::PlainText);
    value->setAlignment(Qt::AlignCenter);
    value->setFont(theme::font(px, QFont::Black));
    value->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(theme::kAccent800)));
    auto *under = new QLabel(caption, ring);
    under->setTextFormat(Qt::PlainText);
    under->setAlignment(Qt::AlignCenter);
    // The caption size follows the value's size: 10 for the 30-pixel duration value, 9 for the
    // 26-pixel configuration value.
    under->setFont(theme::font(px > 26 ? 10 : 9, QFont::Bold));
    under->setStyleSheet(QStringLiteral("color: %1; letter-spacing: 1px;").arg(theme::hex(theme::kMutedText)));
    column->addWidget(value);
    column->addWidget(under);
    column->addStretch();
    return value;
}

} // namespace

PhaseView::PhaseView(QVariantAnimation *clock, QWidget *parent) : QWidget(parent), m_clock(clock)
{
    // Follows each step of the clock, stopping with the widget.
    connect(clock, &QVariantAnimation::valueChanged, this, [this] { clockStep(); });
}

void PhaseView::clockStep() { update(); }

// Without a clock the phase stays 0.
double PhaseView::phase() const { return m_clock ? m_clock->currentValue().toDouble() : 0.0; }

// The slot is created in parent, not in the view, so the layout can own it. The view is side plus
// room on both sides, e.g. 142 + 60 = 202.
RingView::RingView(int side, QVariantAnimation *clock, QWidget *parent)
    : PhaseView(clock, parent), m_slot(new QWidget(parent))
{
    const int room = progressdraw::kRingGlowRoom;
    setFixedSize(side + 2 * room, side + 2 * room);
    // Clicks on the glow pass through to the widgets underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_slot->setFixedSize(side, side);
    m_slot->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_slot->installEventFilter(this);
    // The view goes where its slot goes, and with it.
    connect(m_slot, &QObject::destroyed, this, &QObject::deleteLater);
}

QRect RingView::ringArea() const
{
    // Example: a 142 slot gives the area (30, 30, 142, 142) in the 202-pixel view.
    return m_slot->rect().translated(progressdraw::kRingGlowRoom, progressdraw::kRingGlowRoom);
}

bool RingView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_slot) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange: follow(); break;
        default: break;
        }
    }
    // Returning false lets the slot handle its own events as well.
    return false;
}

void RingView::follow()
{
    // When the slot is moved to another parent, the view moves with it.
    if (parentWidget() != m_slot->parentWidget())
        setParent(m_slot->parentWidget());
    const int room = progressdraw::kRingGlowRoom;
    setGeometry(m_slot->geometry().adjusted(-room, -room, room, room));
    // Over the neighbours made after it, so that its glow shows on them.
    raise();
    // isHidden reflects the slot's own hidden flag, so the view also follows it before the slot's
    // ancestors are shown.
    setVisible(!m_slot->isHidden());
}

ConfigurationRingView::ConfigurationRingView(double progress, bool contractFound, QVariantAnimation *clock, double from,
                                             QWidget *parent)
    : RingView(142, clock, parent), m_drawn(from), m_contractFound(contractFound)
{
    setObjectName(QStringLiteral("configurationRing"));
    m_percent = centreLabels(this, QStringLiteral("configurationPercent"), 26, QStringLiteral("CONFIGURATION"));
    // The label starts at from, matching the ring's first frame.
    m_percent->setText(partnerhome::percentText(m_drawn));

    auto *fill = new QVariantAnimation(this);
    fill->setStartValue(from);
    fill->setEndValue(progress);
    fill->setDuration(kFillMs);
    fill->setEasingCurve(QEasingCurve::OutCubic);
    // Each fill step changes the arc itself, so the whole view is repainted, not only the moving
    // area.
    connect(fill, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_drawn = v.toDouble();
        m_percent->setText(partnerhome::percentText(m_drawn));
        update();
    });
    // The animation deletes itself when the fill ends.
    fill->start(QAbstractAnimation::DeleteWhenStopped);
}

progressdraw::ConfigurationRing ConfigurationRingView::drawing() const { return {m_drawn, phase(), m_contractFound}; }

void ConfigurationRingView::clockStep()
{
    const progressdraw::ConfigurationRing next = drawing();
    // Skipped when the pulse level has not changed since the last paint.
    if (next.samePicture(m_last))
        return;
    const QRect area = ringArea();
    // Both the new and the last area are repainted, so that pixels the glow has left are redrawn
    // as well.
    update(next.movingArea(area.size()).translated(area.topLeft())
           | m_last.movingArea(area.size()).translated(area.topLeft()));
}

void ConfigurationRingView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect area = ringArea();
    p.translate(area.topLeft());
    // m_last is recorded at paint time, so clockStep compares against what is on screen.
    m_last = drawing();
    m_last.paint(p, area.size());
}

DurationRingView::DurationRingView(double progress, QVariantAnimation *clock, QWidget *parent)
    : RingView(174, clock, parent), m_progress(progress)
{
    setObjectName(QStringLiteral("durationRing"));
    centreLabels(this, QStringLiteral("elapsedPercent"), 30, QStringLiteral("ÉCOULÉ"))
        ->setText(partnerhome::percentText(progress));
}

void DurationRingView::clockStep()
{
    const progressdraw::DurationRing next = drawing();
    if (next.samePicture(m_last))
        return;
    const QRect area = ringArea();
    // Progress is fixed at construction, so the moving area is the same at every step.
    update(next.movingArea(area.size()).translated(area.topLeft()));
}

void DurationRingView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect area = ringArea();
    p.translate(area.topLeft());
    m_last = drawing();
    m_last.paint(p, area.size());
}

PaymentBarView::PaymentBarView(double progress, QVariantAnimation *clock, QWidget *parent)
    : PhaseView(clock, parent), m_progress(progress)
{
    setObjectName(QStringLiteral("paymentBar"));
    // The bar is 12 pixels high and takes whatever width its layout offers.
    setFixedHeight(12);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PaymentBarView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    drawing().paint(p, size());
}

StepBorderView::StepBorderView(QVariantAnimation *clock, QWidget *parent) : PhaseView(clock, parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StepBorderView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    progressdraw::StepBorder{phase()}.paint(p, size());
}
