// The partner cards of the distributions page: a collapsible card per
// partner, and inside it a card per payment with its bar and its
// allocation lines.
#pragma once

#include "distributions/distributions_model.h"

#include <QWidget>

class QLabel;

// A line of a payment card: a dot of its colour, the label over the detail
// and the amount.
class AllocationLine : public QWidget {
    Q_OBJECT
public:
    explicit AllocationLine(const AllocationItem &item, QWidget *parent = nullptr);
};

// The split of one payment: its date and amount, whether it can be
// distributed, its bar, who receives what and where the rest goes.
class PaymentCard : public QWidget {
    Q_OBJECT
public:
    PaymentCard(const distribution::PaymentDistribution &payment, const DistributionsModel &model,
                QWidget *parent = nullptr);
    bool isValid() const { return m_valid; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_valid;
};

// A partner's card: closed at first, it shows the partner's name, the
// number of payments and their total; opened, one payment card each.
class PartnerCard : public QWidget {
    Q_OBJECT
public:
    PartnerCard(const distribution::PartnerDistribution &partner, const DistributionsModel &model,
                QWidget *parent = nullptr);

    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    QString name() const;
    QString subtitle() const;
    QList<PaymentCard *> paymentCards() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildBody();

    distribution::PartnerDistribution m_partner;
    const DistributionsModel &m_model;
    bool m_open = false;
    QWidget *m_body = nullptr;
    QWidget *m_head = nullptr;
};
