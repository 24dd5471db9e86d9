/*
 * Paints a modal frameless spinner whose arc angle comes from an endless startLoop animation.
 * start() runs the spin and opens the dialog centred over the parent's window. Escape, close
 * events and reject() are all refused until finish() sets m_finished, so only finish() can close
 * it.
 */
#include "kit/busy_dialog.h"

#include "kit/theme.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

BusyDialog::BusyDialog(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("busyDialog"));
    setModal(true);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(96, 96);
    m_spin = startLoop(this, 0, 360, 1000, [this](qreal angle) {
        m_angle = angle;
        update();
    });
    // startLoop starts the animation, so it is stopped at once; the spinner turns only between
    // start() and finish().
    m_spin->stop();
}

QVariantAnimation *startLoop(QObject *owner, qreal from, qreal to, int ms, std::function<void(qreal)> onValue)
{
    auto *a = new QVariantAnimation(owner);
    a->setStartValue(from);
    a->setEndValue(to);
    a->setDuration(ms);
    a->setLoopCount(-1);
    QObject::connect(a, &QVariantAnimation::valueChanged, owner,
                     [onValue = std::move(onValue)](const QVariant &v) { onValue(v.toReal()); });
    a->start();
    return a;
}

void BusyDialog::start()
{
    m_finished = false;
    m_spin->start();
    open();
    if (parentWidget()) {
        const QWidget *w = parentWidget()->window();
        // Placed after open(), at the centre of the parent's top-level window mapped to screen
        // coordinates.
        move(w->mapToGlobal(QPoint((w->width() - width()) / 2, (w->height() - height()) / 2)));
    }
}

void BusyDialog::finish()
{
    m_finished = true;
    m_spin->stop();
    // m_finished is set first so the closing path is not refused.
    QDialog::done(QDialog::Accepted);
}

void BusyDialog::setMessage(const QString &message)
{
    m_message = message;
    // The 96 x 96 square widens to 220 x 120 when there is text; an empty message shrinks it back.
    setFixedSize(message.isEmpty() ? QSize(96, 96) : QSize(220, 120));
    update();
}

void BusyDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::white);
    p.setPen(QPen(theme::kBorder, 1));
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(QPen(theme::kAccent, 4, Qt::SolidLine, Qt::RoundCap));
    const QRectF circle =
        m_message.isEmpty() ? QRectF(rect()).adjusted(28, 28, -28, -28) : QRectF(width() / 2.0 - 20, 24, 40, 40);
    // drawArc takes sixteenths of a degree: a 270° arc whose start moves with the angle, so the
    // gap appears to turn.
    p.drawArc(circle, int(-m_angle * 16), 270 * 16);
    if (!m_message.isEmpty()) {
        p.setPen(theme::kText);
        p.setFont(theme::font(13));
        p.drawText(QRectF(8, 76, width() - 16, 32), Qt::AlignCenter, m_message);
    }
}

void BusyDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void BusyDialog::closeEvent(QCloseEvent *event)
{
    if (!m_finished)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void BusyDialog::reject()
{
    // Only finish() closes it.
    if (m_finished)
        QDialog::reject();
}
