// The square refresh button of the top bars. It calls its action when
// pressed; while its owner reports a refresh in progress it looks dimmed,
// turns its icon and ignores presses.
#pragma once

#include <QAbstractButton>

#include <functional>

class QVariantAnimation;

class RefreshButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit RefreshButton(QWidget *parent = nullptr);
    // A button created busy shows the busy look but does not turn until its
    // busy flag has gone off and on again.
    RefreshButton(std::function<void()> action, bool busy, const QString &tooltip, qreal size,
                  QWidget *parent = nullptr);
    ~RefreshButton() override;

    void setAction(std::function<void()> action) { m_action = std::move(action); }

    // Turning starts when the flag goes from off to on and stops, with the
    // icon upright again, when it goes back off.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    // Side of the square, in logical pixels.
    void setSize(qreal size);
    qreal buttonSize() const { return m_size; }

    // The icon's turn, from 0 (upright) to 1 (a full turn), and whether it
    // is turning now.
    qreal turn() const { return m_turn; }
    bool isTurning() const;

    QSize sizeHint() const override;

    static constexpr int kTurnMs = 1200;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void init();
    void applyLook();

    std::function<void()> m_action;
    bool m_busy = false;
    bool m_turning = false; // the owner asked for turning (busy after idle)
    bool m_hovered = false;
    qreal m_size = 48;
    qreal m_turn = 0;
    QVariantAnimation *m_controller = nullptr;
};
