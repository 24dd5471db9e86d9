// A veil of one colour over a widget's area that thins out as what it
// covers fades in. Under it everything paints opaquely as usual, so that
// nothing of the screen before shows through (the main frame's entrance);
// over an opaque widget with that colour behind it, it shows what an
// opacity effect on the widget would show without drawing the widget into
// an image of its own at every step (the dashboard's entrance).
// Whole (cover 1), it hides everything under it, which is then not painted
// at all. It tells the start-up probe how much it covers.
#pragma once

#include <QColor>
#include <QWidget>

class FadeVeil : public QWidget {
public:
    // Covers parent entirely, whatever its size, until it is hidden.
    FadeVeil(const QColor &colour, QWidget *parent);
    ~FadeVeil() override;
    void setCover(qreal cover);
    qreal cover() const { return m_cover; }

protected:
    void paintEvent(QPaintEvent *) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QColor m_colour;
    qreal m_cover = 1;
};
