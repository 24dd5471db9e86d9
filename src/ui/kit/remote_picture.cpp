/*
 * Shows a picture fetched by address through the states Empty, Loading, Loaded and Failed.
 * setAddress trims the address, bumps a generation counter, then either takes a decoded image from
 * a cache shared by every instance or starts the load coroutine. load fetches the bytes through
 * PictureSource, decodes them off the window's thread and applies the result only if the widget
 * still exists and no newer address has been set. setState starts or stops the spinner, repaints
 * and emits stateChanged; paintEvent draws the image, the turning ring or the placeholder inside a
 * rounded clip.
 */
#include "kit/remote_picture.h"

#include "documents/stored_picture.h"
#include "kit/theme.h"
#include "services/picture_source.h"

#include <QCache>
#include <QDebug>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>

namespace {

// Decoded pictures by address, weighed in kilobytes (about 48 MB in all).
QCache<QString, QImage> &cache()
{
    // The limit is 48 × 1024 cost units and weightOf counts kilobytes; QCache owns the inserted
    // images and drops the least recently used when the total passes the limit.
    static QCache<QString, QImage> pictures(48 * 1024);
    return pictures;
}

// A 200 × 200 image at 4 bytes a pixel is 160000 bytes, weighing 156; qMax gives the smallest
// images a weight of 1.
int weightOf(const QImage &image) { return qMax(1, int(image.sizeInBytes() / 1024)); }

} // namespace

RemotePicture::RemotePicture(const QString &imagesFolder, QWidget *parent)
    : QWidget(parent), m_imagesFolder(imagesFolder)
{
    // The spinner's angle goes from 0 to 360 degrees each second until stopped; qOverload picks
    // the update overload with no arguments.
    m_spin = new QVariantAnimation(this);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(1000);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void RemotePicture::clearCache() { cache().clear(); }

void RemotePicture::setAddress(const QString &address)
{
    const QString trimmed = address.trimmed();
    // Setting the current address again does nothing while loading, loaded or failed; in the Empty
    // state it goes through, so a first empty address still emits stateChanged(Empty).
    if (trimmed == m_address && m_state != State::Empty)
        return;
    m_address = trimmed;
    // A running load captured the old generation, so its result will be dropped.
    ++m_generation;
    m_image = QImage();
    if (m_address.isEmpty()) {
        setState(State::Empty);
        return;
    }
    // A cached picture shows at once, with no Loading state and no spinner.
    if (const QImage *cached = cache().object(m_address)) {
        m_image = *cached;
        setState(State::Loaded);
        return;
    }
    setState(State::Loading);
    // The task is not awaited: it runs until its first suspension and finishes on its own.
    load(m_address);
}

QCoro::Task<void> RemotePicture::load(QString address)
{
    // The widget may be deleted while the coroutine waits; the QPointer becomes null then, and
    // members are read only after checking it.
    QPointer<RemotePicture> self(this);
    const quint64 generation = m_generation;
    const QString folder = m_imagesFolder;
    QImage image;
    try {
        const PictureBytes picture = co_await PictureSource::fetch(address, folder);
        // Decoded off the window's thread, no larger than a page shows it.
        if (picture.outcome == PictureBytes::Outcome::Loaded && self && generation == self->m_generation)
            image = co_await storedpicture::decodeInBackground(picture.bytes, storedpicture::kScreenBound);
    } catch (const std::exception &e) {
        // The image stays null, so a still-current load ends Failed below.
        qWarning().noquote() << "Picture not loaded:" << e.what();
    }
    // A deleted widget or a newer address makes this result stale: nothing is shown or cached.
    if (!self || generation != m_generation)
        co_return;
    // Null when the fetch did not load, the decoding failed, an exception was thrown, or decoding
    // was skipped because the address changed meanwhile.
    if (image.isNull()) {
        setState(State::Failed);
        co_return;
    }
    cache().insert(address, new QImage(image), weightOf(image));
    m_image = image;
    setState(State::Loaded);
}

// The signal is emitted even when the state does not change.
void RemotePicture::setState(State state)
{
    m_state = state;
    if (state == State::Loading)
        m_spin->start();
    else
        m_spin->stop();
    update();
    Q_EMIT stateChanged(state);
}

void RemotePicture::setFit(Fit fit)
{
    m_fit = fit;
    update();
}

void RemotePicture::setCornerRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void RemotePicture::setBackground(const QColor &color)
{
    m_background = color;
    update();
}

void RemotePicture::setPlaceholder(Placeholder placeholder)
{
    m_placeholder = std::move(placeholder);
    update();
}

void RemotePicture::setPlaceholderWhileLoading(bool on)
{
    m_placeholderWhileLoading = on;
    update();
}

void RemotePicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    QPainterPath clip;
    clip.addRoundedRect(box, m_radius, m_radius);
    // The rounded clip covers the background, the image and the placeholders alike; a radius of 0
    // gives a square.
    p.setClipPath(clip);
    if (m_background.isValid())
        p.fillRect(box, m_background);

    switch (m_state) {
    case State::Loaded: {
        // A 400 × 200 image in a 100 × 100 box: Cover scales it to 200 × 100, centred, its sides
        // clipped; Contain to 100 × 50, with bands above and below.
        const QSizeF size =
            QSizeF(m_image.size())
                .scaled(box.size(), m_fit == Fit::Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
        QRectF target(QPointF(), size);
        target.moveCenter(box.center());
        p.drawImage(target, m_image);
        return;
    }
    case State::Loading: {
        if (m_placeholderWhileLoading && m_placeholder) {
            m_placeholder(p, box, m_state);
            return;
        }
        p.fillRect(box, theme::kSlate100);
        // The ring takes 40% of the shorter side, at most 28: a 50-pixel box gives 20, a 100-pixel
        // box 28.
        const qreal side = qMin<qreal>(qMin(box.width(), box.height()) * 0.4, 28);
        QRectF ring(0, 0, side, side);
        ring.moveCenter(box.center());
        p.setPen(QPen(theme::kAccent, qMax<qreal>(2, side / 10), Qt::SolidLine, Qt::RoundCap));
        // drawArc counts sixteenths of a degree; the negated spinner angle turns the 270-degree
        // arc clockwise, leaving a gap that shows the motion.
        p.drawArc(ring, int(-m_spin->currentValue().toDouble() * 16), 270 * 16);
        return;
    }
    case State::Empty:
    case State::Failed:
        // The placeholder receives the state, so it can draw Empty and Failed differently.
        if (m_placeholder) {
            m_placeholder(p, box, m_state);
            return;
        }
        p.fillRect(box, theme::kSlate100);
        // The icon takes 45% of the shorter side, at most 32 pixels.
        p.setFont(theme::iconFont(int(qMin<qreal>(qMin(box.width(), box.height()) * 0.45, 32))));
        p.setPen(theme::kMutedText);
        p.drawText(box, Qt::AlignCenter,
                   theme::iconText(m_state == State::Failed ? QStringLiteral("broken_image")
                                                            : QStringLiteral("image")));
        return;
    }
}
