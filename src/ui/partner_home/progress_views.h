// The widgets that show the progress drawings on the partner home, each
// following the home's repeating clock while it is shown: the configuration
// ring (its value glides to a new progress over 1600 ms, with the
// percentage in its centre), the elapsed-contract ring, the payment bar and
// the active journey step's square. A step of the clock repaints what it
// moves: a ring's glow only, and only when it looks different.
#pragma once

#include "partner_home/progress_painters.h"

#include <QElapsedTimer>
#include <QWidget>

class QLabel;
class QVariantAnimation;

// Follows a phase clock (a 0-to-1 animation that repeats).
class PhaseView : public QWidget {
    Q_OBJECT
public:
    // The clock's steps come at the pace of its FrameClock (the bar and the
    // border move at every one).
    PhaseView(QVariantAnimation *clock, QWidget *parent);
    double phase() const;

protected:
    // A step of the clock; repaints the whole view unless overridden.
    virtual void clockStep();
    QVariantAnimation *m_clock;
};

// A ring's view: the ring's square area with room around it for its glow.
// The layout places slot(), a still widget of the area's size, and the view
// lies over it, room included, above its neighbours.
class RingView : public PhaseView {
    Q_OBJECT
public:
    RingView(int side, QVariantAnimation *clock, QWidget *parent);
    QWidget *slot() const { return m_slot; }
    // The ring's area in the view.
    QRect ringArea() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void follow();

private:
    QWidget *m_slot;
};

class ConfigurationRingView : public RingView {
    Q_OBJECT
public:
    // Starts from from and glides to progress.
    ConfigurationRingView(double progress, bool contractFound, QVariantAnimation *clock, double from = 0,
                          QWidget *parent = nullptr);
    double drawnValue() const { return m_drawn; }
    progressdraw::ConfigurationRing drawing() const;
    static constexpr int kFillMs = 1600;

protected:
    void clockStep() override;
    void paintEvent(QPaintEvent *event) override;

private:
    double m_drawn = 0;
    bool m_contractFound;
    QLabel *m_percent;
    progressdraw::ConfigurationRing m_last;
};

class DurationRingView : public RingView {
    Q_OBJECT
public:
    DurationRingView(double progress, QVariantAnimation *clock, QWidget *parent = nullptr);
    progressdraw::DurationRing drawing() const { return {m_progress, phase()}; }

protected:
    void clockStep() override;
    void paintEvent(QPaintEvent *event) override;

private:
    double m_progress;
    progressdraw::DurationRing m_last;
};

class PaymentBarView : public PhaseView {
    Q_OBJECT
public:
    PaymentBarView(double progress, QVariantAnimation *clock, QWidget *parent = nullptr);
    progressdraw::PaymentBar drawing() const { return {m_progress, phase()}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_progress;
};

class StepBorderView : public PhaseView {
    Q_OBJECT
public:
    StepBorderView(QVariantAnimation *clock, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
