// The green buttons at the left of the top bars: the assistant button
// ("Brivane AI", enterprise mode) and the support button ("Assistance",
// partner mode). A small white box holds the brand mark or an icon, then a
// title, a subtitle and a trailing icon, on a horizontal green gradient.
//
// The assistant's button follows a repeating highlight: a light band sweeps
// across it once per cycle, a soft green glow around it pulses with the
// band, and its sparkle tilts slightly.
#pragma once

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QPointer>

#include <array>

class QPainter;
class QVariantAnimation;

namespace theme {

// Draws a Material icon by name, centred in box.
void drawIcon(QPainter &p, const QString &name, const QRectF &box, const QColor &color);
// The brand mark: a green tile with a white "B" and a small spark.
void drawBrandMark(QPainter &p, const QRectF &r);

class GradientButton : public QAbstractButton {
    Q_OBJECT
public:
    // An empty boxIcon shows the brand mark in the white box.
    GradientButton(const QString &boxIcon, const QString &title, const QString &subtitle, const QString &trailingIcon,
                   QWidget *parent = nullptr);

    // Sweep, glow and sparkle follow highlight's value (from -1 to 1) for as
    // long as this button lives.
    void followHighlight(QVariantAnimation *highlight);
    // The highlight's position, -1 to 1; none for a still button.
    void setPhase(qreal phase);
    bool followsHighlight() const { return m_animated; }
    qreal phase() const { return m_phase; }

    // The pace of the highlight's clock (FrameClock): a frame every 50 ms,
    // the band moving five pixels of its soft 150.
    static constexpr int kFrameMs = 50;
    // Room kept around the button for the glow.
    static constexpr int kGlowMargin = 4;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::array<int, 3> lookAt(qreal phase) const;

    QString m_boxIcon;
    QString m_title;
    QString m_subtitle;
    QString m_trailing;
    bool m_animated = false;
    qreal m_phase = -1;
    std::array<int, 3> m_drawnLook{};
};

} // namespace theme
