// A card with two faces that turns to its back after the pointer has rested
// on it for 3 s and back to its front as soon as the pointer leaves. The
// turn (700 ms, ease-in-out cubic) is drawn by hand: each face's picture is
// turned about the card's vertical axis with a perspective of 0.001, the
// front shown for the first half of the turn and the back for the second.
// At rest the face itself is shown, live, with its buttons.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QTransform>
#include <QWidget>

class QPauseAnimation;
class QVariantAnimation;

class ContractFlipCard : public QWidget {
    Q_OBJECT
public:
    ContractFlipCard(QWidget *front, QWidget *back, QWidget *parent = nullptr);
    ~ContractFlipCard() override;

    static constexpr int kHoverWaitMs = 3000;
    static constexpr int kTurnMs = 700;

    QWidget *front() const { return m_front; }
    QWidget *back() const { return m_back; }
    // The turn, 0 (front) to 1 (back), before easing.
    double turn() const;
    bool waiting() const;
    // Which face the card shows now.
    bool showsBack() const;
    // The 3 s wait and the turn's clock (tests move them by hand).
    QPauseAnimation *hoverWait() const { return m_flipTimer; }
    QVariantAnimation *turnClock() const { return m_controller; }

    // The transform that draws a face of size turned by angle (radians)
    // about its vertical axis through its centre, with the perspective entry.
    static QTransform faceTransform(QSizeF size, double angle);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // Shows the back (or the front) at once, without the turn: a card built
    // anew in place of one that was turned.
    void setTurned(bool back);

    // What the pointer does, for the events and for tests.
    void pointerEntered();
    void pointerLeft();

Q_SIGNALS:
    // The card came to rest on a face (true: the back).
    void rested(bool back);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onTurn();
    void grabFaces();

    QPointer<QWidget> m_front;
    QPointer<QWidget> m_back;
    QPauseAnimation *m_flipTimer = nullptr;
    QVariantAnimation *m_controller = nullptr;
    bool m_restsOnBack = false;
    QPixmap m_frontPicture;
    QPixmap m_backPicture;
};
