/*
 * Builds the small shared widgets of the website page and styles them with theme fonts and
 * plain-text stylesheets. ProgressShape moves m_value from m_from toward m_target through a
 * motion::animation callback. When it is indeterminate, it instead runs an endless phase
 * animation, which a SeenWatch pauses while the widget is out of sight. CompactProgressCard feeds
 * its detail text through a FadingLabel and its optional value into a bar-kind ProgressShape,
 * where no value means indeterminate. HoverLift turns a hover value into margins and a shadow, and
 * WidthSwitch rebuilds its whole layout whenever a resize crosses its width threshold.
 */
#include "websites/website_parts.h"

#include "kit/motion.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "kit/plain_tip.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVariantAnimation>

namespace websiteparts {

QLabel *text(const QString &value, int px, QFont::Weight weight, const QColor &color, bool wrap)
{
    auto *l = new QLabel(value);
    l->setTextFormat(Qt::PlainText);
    l->setFont(theme::font(px, weight));
    // HexArgb keeps the colour's alpha in the stylesheet, so translucent colours stay translucent.
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    l->setWordWrap(wrap);
    return l;
}

QColor translucent(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

// ---- ProgressShape

ProgressShape::ProgressShape(Kind kind, int ms, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_fill(theme::kAccent), m_track(theme::kBorder)
{
    // t runs from 0 to 1 over the duration. For example, going from 0.2 to 0.6, t = 0.5 shows 0.4.
    m_anim = motion::animation(this, ms, [this](double t) {
        m_value = m_from + (m_target - m_from) * t;
        update();
    });
    if (kind == Kind::Ring) {
        setFixedSize(58, 58);
    } else {
        setFixedHeight(4);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

QSize ProgressShape::sizeHint() const { return m_kind == Kind::Ring ? QSize(58, 58) : QSize(100, height()); }

void ProgressShape::setTarget(double target)
{
    // The target is clamped first, so a value such as 1.3 animates to a full bar.
    target = std::clamp(target, 0.0, 1.0);
    // Adding 1 avoids qFuzzyCompare's failure near zero. When the same target is already being
    // animated, the running animation is left to finish.
    if (qFuzzyCompare(target + 1, m_target + 1) && m_anim->state() != QAbstractAnimation::Stopped)
        return;
    // Same target and already displayed, so there is nothing to animate.
    if (qFuzzyCompare(target + 1, m_target + 1) && qFuzzyCompare(m_value + 1, target + 1))
        return;
    // The new run starts from the value shown now, so retargeting mid-animation continues smoothly
    // instead of jumping back.
    m_anim->stop();
    m_from = m_value;
    m_target = target;
    m_anim->start();
}

void ProgressShape::setColors(const QColor &fill, const QColor &track)
{
    m_fill = fill;
    m_track = track;
    update();
}

void ProgressShape::setIndeterminate(bool indeterminate)
{
    if (indeterminate == m_indeterminate)
        return;
    m_indeterminate = indeterminate;
    if (indeterminate && !m_loop) {
        // Created lazily, once. Each sweep takes 1200 ms and a loop count of -1 repeats without
        // end. Later toggles reuse this animation through runLoop.
        m_loop = new QVariantAnimation(this);
        m_loop->setStartValue(0.0);
        m_loop->setEndValue(1.0);
        m_loop->setDuration(1200);
        m_loop->setLoopCount(-1);
        connect(m_loop, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_phase = v.toDouble();
            update();
        });
        // A bar out of sight (the publishing card between runs) wakes
        // nobody.
        m_loopSeen = new motion::SeenWatch(this, [this](bool) { runLoop(); });
    }
    runLoop();
    update();
}

void ProgressShape::runLoop()
{
    // Decides the loop's state from two facts: no longer indeterminate means stop; unseen pauses a
    // running loop and otherwise waits; seen resumes a paused loop or starts a stopped one.
    if (!m_loop || !m_loopSeen)
        return;
    if (!m_indeterminate)
        m_loop->stop();
    else if (!m_loopSeen->seen() && m_loop->state() == QAbstractAnimation::Running)
        m_loop->pause();
    else if (!m_loopSeen->seen())
        return;
    else if (m_loop->state() == QAbstractAnimation::Paused)
        m_loop->resume();
    else if (m_loop->state() == QAbstractAnimation::Stopped)
        m_loop->start();
}

void ProgressShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_kind == Kind::Bar) {
        const QRectF r = rect();
        p.setPen(Qt::NoPen);
        p.setBrush(m_track);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setBrush(m_fill);
        if (m_indeterminate) {
            // The segment is 30% of the width and slides from just off the left edge to just off
            // the right. With a width of 100, w is 30, phase 0 puts x at -30 and phase 1 puts x at
            // 100. The clip keeps it inside the track.
            const double w = r.width() * 0.3;
            const double x = -w + (r.width() + w) * m_phase;
            p.setClipRect(r);
            p.drawRoundedRect(QRectF(x, 0, w, r.height()), r.height() / 2, r.height() / 2);
        } else if (m_value > 0) {
            p.drawRoundedRect(QRectF(0, 0, r.width() * m_value, r.height()), r.height() / 2, r.height() / 2);
        }
        return;
    }
    // The 2 px inset keeps the 4 px pen fully inside the 58 px widget.
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    QPen track(m_track, 4);
    p.setPen(track);
    p.drawEllipse(r);
    if (m_value > 0) {
        QPen fill(m_fill, 4, Qt::SolidLine, Qt::RoundCap);
        p.setPen(fill);
        // Qt arc angles are in sixteenths of a degree. The arc starts at 12 o'clock (90*16) and a
        // negative span runs clockwise. A value of 0.25 gives -1440, a quarter turn.
        p.drawArc(r, 90 * 16, -int(std::lround(360 * 16 * m_value)));
    }
    p.setPen(Qt::white);
    p.setFont(theme::font(14, QFont::Black));
    // The text rows are placed at fixed offsets that fit the 58 px ring.
    p.drawText(QRectF(0, 12, width(), 20), Qt::AlignHCenter | Qt::AlignVCenter, websiteview::percentText(m_value));
    p.setPen(theme::kSlate300);
    p.setFont(theme::font(7, QFont::Bold));
    p.drawText(QRectF(0, 31, width(), 12), Qt::AlignHCenter | Qt::AlignVCenter, m_caption);
}

// ---- StatusChip

StatusChip::StatusChip(bool onLight, QWidget *parent) : QWidget(parent), m_onLight(onLight)
{
    setObjectName(QStringLiteral("statusChip"));
    setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 5, 11, 5);
    row->setSpacing(6);
    m_icon = new QLabel(this);
    m_text = websiteparts::text(QString(), 10, QFont::Black, Qt::white);
    m_text->setParent(this);
    QFont f = m_text->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    m_text->setFont(f);
    row->addWidget(m_icon);
    row->addWidget(m_text);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void StatusChip::set(const QString &value, bool active)
{
    using websiteview::Tone;
    QColor fg;
    QColor tint;
    // On a light background the chip is always deep green. On dark, active is green and inactive
    // is slate with a border-coloured text. The verified icon shows when active or on light, and
    // the bolt otherwise.
    if (m_onLight) {
        fg = websiteview::color(Tone::DeepGreen);
        tint = fg;
    } else if (active) {
        fg = websiteview::color(Tone::LightGreen);
        tint = websiteview::color(Tone::Green);
    } else {
        fg = theme::kBorder;
        tint = websiteview::color(Tone::Slate);
    }
    m_icon->setPixmap(
        theme::icon(active || m_onLight ? QStringLiteral("verified") : QStringLiteral("bolt"), 14, fg).pixmap(14, 14));
    m_text->setText(value);
    m_text->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(fg.name()));
    QColor fill = tint;
    // The fill is fainter on light backgrounds (8% against 22%), while the border alpha is the
    // same for both.
    fill.setAlphaF(m_onLight ? 0.08 : 0.22);
    QColor border = tint;
    border.setAlphaF(0.45);
    setStyleSheet(QStringLiteral("QWidget#statusChip { background: %1; border: 1px solid %2; border-radius: 13px; }")
                      .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
}

QString StatusChip::text() const { return m_text->text(); }

// ---- FadingLabel

FadingLabel::FadingLabel(int ms, QWidget *parent) : QLabel(parent), m_ms(ms) { setTextFormat(Qt::PlainText); }

void FadingLabel::setTextFaded(const QString &value)
{
    if (value == text())
        return;
    // The first text, or any text set while hidden, appears at once without a fade.
    const bool first = text().isEmpty();
    setText(value);
    if (first || !isVisible())
        return;
    // Each fade installs a new effect. setGraphicsEffect deletes the previous one, so a fade
    // overtaken by a newer one finds its guard null and stops touching it.
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0);
    setGraphicsEffect(effect);
    QPointer<QGraphicsOpacityEffect> guard(effect);
    QVariantAnimation *fade = motion::animation(this, m_ms, [this, guard](double t) {
        if (!guard)
            return;
        guard->setOpacity(t);
        // At the end of the fade the effect is removed, so the finished label draws without an
        // opacity effect.
        if (t >= 1)
            setGraphicsEffect(nullptr);
    });
    // DeleteWhenStopped frees the animation once the fade completes.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// ---- CompactProgressCard

CompactProgressCard::CompactProgressCard(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("compactProgress"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#compactProgress { background: %1; border: 1px solid %2; }")
                      .arg(theme::hex(theme::kBackground), theme::hex(theme::kBorder)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *square = new QWidget(this);
    square->setFixedSize(30, 30);
    square->setObjectName(QStringLiteral("compactSquare"));
    square->setAttribute(Qt::WA_StyledBackground);
    square->setStyleSheet(
        QStringLiteral("QWidget#compactSquare { background: %1; }").arg(theme::hexAlpha(theme::kAccent, 28)));
    auto *squareRow = new QHBoxLayout(square);
    squareRow->setContentsMargins(7, 7, 7, 7);
    squareRow->addWidget(new Spinner(square, 16, theme::kAccent, 2));
    row->addWidget(square);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_title = text(QString(), 13, QFont::Bold, theme::kText);
    m_detail = new FadingLabel(websiteview::kCompactFadeMs, this);
    m_detail->setFont(theme::font(12));
    m_detail->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(theme::hex(theme::kMutedText)));
    m_detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);
    m_step = text(QString(), 12, QFont::Bold, theme::kAccent);
    row->addWidget(m_step);
    column->addLayout(row);
    m_bar = new ProgressShape(ProgressShape::Kind::Bar, websiteview::kCompactBarMs, this);
    m_bar->setFixedHeight(2);
    column->addWidget(m_bar);
}

void CompactProgressCard::set(const QString &detail, const QString &title, const QString &stepLabel,
                              std::optional<double> value)
{
    m_title->setText(title);
    m_detail->setTextFaded(detail);
    // The full detail becomes the tooltip only when the text is cut. The floor of 40 px avoids
    // eliding against a zero width before the first layout.
    const QString elided = m_detail->fontMetrics().elidedText(detail, Qt::ElideRight, std::max(40, m_detail->width()));
    m_detail->setToolTip(elided != detail ? theme::plainTip(detail) : QString());
    m_step->setText(stepLabel);
    m_step->setVisible(!stepLabel.isEmpty());
    // No value makes the bar indeterminate. A value turns that off and animates to it.
    m_bar->setIndeterminate(!value);
    if (value)
        m_bar->setTarget(*value);
}

// ---- HoverLift

HoverLift::HoverLift(QWidget *child, bool shadow, QWidget *parent) : QWidget(parent), m_child(child)
{
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 2, 0, 0);
    box->addWidget(child);
    if (shadow) {
        m_shadow = new QGraphicsDropShadowEffect(this);
        m_shadow->setBlurRadius(16);
        m_shadow->setOffset(0, 7);
        m_shadow->setColor(Qt::transparent);
        m_shadow->setEnabled(false);
        child->setGraphicsEffect(m_shadow);
    }
    new motion::Hover(this, websiteview::kHoverMs, [this](double v) { apply(v); });
}

void HoverLift::apply(double v)
{
    m_value = v;
    // v runs from 0 to 1 and the lift from 0 to 2 px. Top plus bottom margins always total 2, so
    // the height stays the same. For example, v = 0.5 gives 1 px at top and 1 px at bottom.
    const int up = int(std::lround(2 * v));
    layout()->setContentsMargins(0, 2 - up, 0, up);
    if (m_shadow) {
        m_shadow->setEnabled(v > 0);
        // The shadow's alpha reaches about 20 of 255 at full hover. It is disabled at 0 so no
        // effect is drawn at rest.
        m_shadow->setColor(translucent(theme::kText, int(std::lround(0.08 * 255 * v))));
    }
}

// ---- WidthSwitch

WidthSwitch::WidthSwitch(int threshold, std::function<void(QWidget *, bool)> arrange, QWidget *parent)
    : QWidget(parent), m_threshold(threshold), m_arrange(std::move(arrange))
{
    // The narrow arrangement is built at once, before any resize arrives.
    rearrange(false);
}

void WidthSwitch::rearrange(bool wide)
{
    // m_arranged makes the first call arrange even though m_wide already starts false.
    if (m_arranged && wide == m_wide)
        return;
    m_arranged = true;
    m_wide = wide;
    // A widget accepts only one layout, so the old one is deleted first. Its child widgets stay
    // parented to the box for arrange to place again.
    delete layout();
    m_arrange(this, wide);
}

void WidthSwitch::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The threshold is inclusive: a width exactly equal to it counts as wide.
    rearrange(event->size().width() >= m_threshold);
}

} // namespace websiteparts
