// A figure of the employees page's statistics band: a short bar, the icon in
// a small white square, the label in upper case, the value large and an
// optional grey subtitle; under the mouse a shadow of its colour deepens
// over 220 ms.
// TODO: give way to the shared statistics cards of the kit once they land.
#pragma once

#include <QWidget>

class QGraphicsDropShadowEffect;
class QVariantAnimation;

class StaffStatCard : public QWidget {
public:
    StaffStatCard(const QString &icon, const QString &label, const QString &value, const QString &subtitle,
                  const QColor &color, QWidget *parent = nullptr);

protected:
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    void run(int direction);
    QColor m_color;
    QVariantAnimation *m_hover;
    QGraphicsDropShadowEffect *m_shadow = nullptr;
};
