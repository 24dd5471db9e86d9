/*
 * Shows one of two widgets at rest and, while turning between them, hides both and paints pictures
 * of them under a perspective turn about the vertical axis. A QVariantAnimation drives the turn
 * from 0 (front) to 1 (back). The pointer entering starts a wait before it runs toward the back,
 * and leaving cancels the wait and runs it back. The faces are grabbed each time the animation
 * starts from rest, and onTurn brings back the live widget and emits rested when it stops at
 * either end.
 */
#include "partner_home/contract_flip_card.h"

#include "kit/motion.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPauseAnimation>
#include <QVariantAnimation>

#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
// Perspective entry of the turn matrix; a larger value distorts the turning face more.
constexpr double kPerspective = 0.001;
} // namespace

ContractFlipCard::ContractFlipCard(QWidget *front, QWidget *back, QWidget *parent)
    : QWidget(parent), m_front(front), m_back(back)
{
    setObjectName(QStringLiteral("contractFlipCard"));
    setCursor(Qt::PointingHandCursor);
    m_front->setParent(this);
    m_back->setParent(this);
    m_back->hide();

    m_flipTimer = new QPauseAnimation(kHoverWaitMs, this);
    connect(m_flipTimer, &QAbstractAnimation::finished, this, [this] {
        // A card already at its back (built turned) stays as it is.
        if (isVisible() && (turn() < 1 || m_controller->state() == QAbstractAnimation::Running))
            motion::run(m_controller, true);
    });
    m_controller = new QVariantAnimation(this);
    m_controller->setStartValue(0.0);
    m_controller->setEndValue(1.0);
    m_controller->setDuration(kTurnMs);
    connect(m_controller, &QVariantAnimation::valueChanged, this, &ContractFlipCard::onTurn);
    connect(m_controller, &QAbstractAnimation::stateChanged, this,
            [this](QAbstractAnimation::State now, QAbstractAnimation::State before) {
                // Faces are grabbed only when a run starts from rest, so a reversal mid-turn keeps
                // the pictures already taken.
                if (before == QAbstractAnimation::Stopped && now == QAbstractAnimation::Running)
                    grabFaces();
                // Stopping at either end hands the live widget back through onTurn.
                if (now == QAbstractAnimation::Stopped)
                    onTurn();
            });
}

ContractFlipCard::~ContractFlipCard()
{
    m_flipTimer->stop();
    m_controller->stop();
}

double ContractFlipCard::turn() const { return m_controller->currentValue().toDouble(); }
bool ContractFlipCard::waiting() const { return m_flipTimer->state() == QAbstractAnimation::Running; }
bool ContractFlipCard::showsBack() const
{
    // Same eased threshold as paintEvent: a turn of 0.5 eases to 0.5 and already counts as the
    // back.
    return QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(turn()) >= 0.5;
}

QTransform ContractFlipCard::faceTransform(QSizeF size, double angle)
{
    const double cx = size.width() / 2;
    const double cy = size.height() / 2;
    // About the vertical axis through the centre: x scales by cos, and the
    // depth (x sin) enters w through the perspective entry.
    const QTransform turn(std::cos(angle), 0, kPerspective * std::sin(angle), 0, 1, 0, 0, 0, 1);
    // QTransform composes left to right: the centre moves to the origin, the turn applies, then it
    // moves back; an angle of 0 gives the identity.
    return QTransform::fromTranslate(-cx, -cy) * turn * QTransform::fromTranslate(cx, cy);
}

QSize ContractFlipCard::sizeHint() const { return m_front->sizeHint().expandedTo(m_back->sizeHint()); }

QSize ContractFlipCard::minimumSizeHint() const
{
    return m_front->minimumSizeHint().expandedTo(m_back->minimumSizeHint());
}

int ContractFlipCard::heightForWidth(int width) const
{
    const auto heightOf = [width](QWidget *w) {
        return w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
    };
    return std::max(heightOf(m_front), heightOf(m_back));
}

void ContractFlipCard::setTurned(bool back)
{
    m_flipTimer->stop();
    m_controller->stop();
    m_controller->setDirection(QAbstractAnimation::Forward);
    // Jumping to the end or the start sets turn() to 1 or 0 without a run, so no faces are
    // grabbed; onTurn then shows the matching live widget.
    m_controller->setCurrentTime(back ? kTurnMs : 0);
    onTurn();
}

void ContractFlipCard::pointerEntered()
{
    m_flipTimer->stop();
    // Stopping and then starting restarts the wait from zero on each entry.
    m_flipTimer->start();
}

void ContractFlipCard::pointerLeft()
{
    m_flipTimer->stop();
    // A card still at the front has nothing to turn back.
    if (turn() > 0)
        motion::run(m_controller, false);
}

void ContractFlipCard::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    pointerEntered();
}

void ContractFlipCard::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    pointerLeft();
}

void ContractFlipCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_front->setGeometry(rect());
    m_back->setGeometry(rect());
}

void ContractFlipCard::grabFaces()
{
    m_front->setGeometry(rect());
    m_back->setGeometry(rect());
    // The children are sized to the card first, so each picture covers the whole card.
    m_frontPicture = m_front->grab();
    m_backPicture = m_back->grab();
}

void ContractFlipCard::onTurn()
{
    const bool running = m_controller->state() == QAbstractAnimation::Running;
    const double t = turn();
    // Both live widgets stay hidden while the animation runs or sits between the ends, which lets
    // paintEvent draw the pictures.
    const bool atRest = !running && (t <= 0 || t >= 1);
    m_front->setVisible(atRest && t <= 0);
    m_back->setVisible(atRest && t >= 1);
    update();
    // rested fires only when the resting side changes.
    if (atRest && m_restsOnBack != (t >= 1)) {
        m_restsOnBack = t >= 1;
        Q_EMIT rested(m_restsOnBack);
    }
}

void ContractFlipCard::paintEvent(QPaintEvent *)
{
    if (!m_front || m_front->isVisible() || m_back->isVisible())
        return;
    const double t = QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(turn());
    const bool back = t >= 0.5;
    const QPixmap &picture = back ? m_backPicture : m_frontPicture;
    if (picture.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    // The front turns from 0 to π/2 and the back from -π/2 to 0, so the back comes in edge-on
    // without mirroring; e.g. an eased 0.75 gives -π/4, about 71 % of the width.
    const double angle = back ? (t - 1) * kPi : t * kPi;
    p.setTransform(faceTransform(size(), angle));
    // The source rectangle is in device-independent pixels, so a high-DPI grab fills the card at
    // its logical size.
    p.drawPixmap(QRectF(QPointF(0, 0), QSizeF(size())), picture,
                 QRectF(QPointF(0, 0), picture.deviceIndependentSize()));
}
