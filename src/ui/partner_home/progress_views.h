// The widgets that show the progress drawings on the partner home, each
// redrawn at every step of the home's repeating clock while it is shown:
// the configuration ring (its value glides to a new progress over 1600 ms,
// with the percentage in its centre), the elapsed-contract ring, the payment
// bar and the active journey step's square.
#pragma once

#include "partner_home/progress_painters.h"

#include <QWidget>

class QLabel;
class QVariantAnimation;

// Follows a phase clock (a 0-to-1 animation that repeats).
class PhaseView : public QWidget {
    Q_OBJECT
public:
    PhaseView(QVariantAnimation *clock, QWidget *parent);
    double phase() const;

protected:
    QVariantAnimation *m_clock;
};

class ConfigurationRingView : public PhaseView {
    Q_OBJECT
public:
    // Starts from from and glides to progress.
    ConfigurationRingView(double progress, bool contractFound, QVariantAnimation *clock, double from = 0,
                          QWidget *parent = nullptr);
    double drawnValue() const { return m_drawn; }
    progressdraw::ConfigurationRing drawing() const;
    static constexpr int kFillMs = 1600;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_drawn = 0;
    bool m_contractFound;
    QLabel *m_percent;
    progressdraw::ConfigurationRing m_last;
};

class DurationRingView : public PhaseView {
    Q_OBJECT
public:
    DurationRingView(double progress, QVariantAnimation *clock, QWidget *parent = nullptr);
    progressdraw::DurationRing drawing() const { return {m_progress, phase()}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_progress;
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
