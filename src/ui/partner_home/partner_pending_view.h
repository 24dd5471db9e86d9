// The partner home before the operator has linked a partner record: the
// configuration request (the team's contacts, the request field and the
// button that hands the request to the support chat), or, once a request
// was handed over, its confirmation; and the loading skeleton shown while
// the main page loads.
#pragma once

#include <QWidget>

class PartnerHomeModel;
class QPlainTextEdit;
class QPushButton;
class QLabel;
class QVariantAnimation;

class PartnerPendingView : public QWidget {
    Q_OBJECT
public:
    explicit PartnerPendingView(PartnerHomeModel &model, QWidget *parent = nullptr);
    // The model's flags: the request button's state, the confirmation.
    void applyFlags();

    QPlainTextEdit *requestField() const { return m_field; }
    QPushButton *requestButton() const { return m_send; }
    QPushButton *callButton() const { return m_call; }
    bool showsConfirmation() const;

    static QString confirmationText();

private:
    void buildForm();

    PartnerHomeModel &m_model;
    QWidget *m_form = nullptr;
    QWidget *m_confirmation = nullptr;
    QPlainTextEdit *m_field = nullptr;
    QPushButton *m_send = nullptr;
    QPushButton *m_call = nullptr;
    QWidget *m_sendSpinner = nullptr;
    QLabel *m_sendIcon = nullptr;
    QLabel *m_sendLabel = nullptr;
};

// Four placeholders in the dashboard's places under a highlight that sweeps
// across them every 1450 ms.
class PartnerSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit PartnerSkeleton(QWidget *parent = nullptr);
    static constexpr int kSweepMs = 1450;
    double sweep() const { return m_sweep; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *m_animation;
    double m_sweep = 0;
};
