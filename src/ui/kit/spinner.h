// A small turning arc that shows work in progress (a button's request, a
// page's first load). It turns only while shown.
#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

class Spinner : public QWidget {
public:
    explicit Spinner(QWidget *parent = nullptr, int size = 22, const QColor &color = Qt::white, qreal stroke = 2.5);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *m_turn;
    QColor m_color;
    qreal m_stroke;
};
