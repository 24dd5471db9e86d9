// The distributions section: how every received partner payment is split,
// with the global figures, the consistency checks, the ring, the founders'
// split of the product share and a card per partner. Read-only; its logic
// is DistributionsModel.
#pragma once

#include "distributions/distributions_model.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QVBoxLayout;

class DistributionsPage : public QWidget {
    Q_OBJECT
public:
    // Starts the first load.
    explicit DistributionsPage(UiContext &ctx, QWidget *parent = nullptr);

    DistributionsModel &model() { return m_model; }

    // Writes the report, then offers to open it ("Rapport exporté"); a
    // failure is told in a notice.
    QCoro::Task<void> exportDistributionReport();
    // "Methode de calcul".
    void showMethodDialog();

private:
    void rebuild();
    QWidget *buildLoaded();
    QWidget *buildHeader();
    QWidget *buildOverview();
    QWidget *buildGrandSplit();
    QWidget *buildPartnerSection();
    void buildPartnerList();
    void buildMoreCards(int count);
    void applyFilter();
    // The partner cards built at once, then in each later step.
    static constexpr int kFirstCards = 40;
    static constexpr int kCardsPerStep = 150;

    UiContext &m_ctx;
    DistributionsModel m_model;
    QVBoxLayout *m_root;
    QPointer<QWidget> m_view;
    QPointer<QVBoxLayout> m_partnerList;
    QList<QWidget *> m_cards; // in calculation order, children of the list
    QPointer<QWidget> m_empty;
    QPointer<QLabel> m_count;
    QPointer<QLineEdit> m_search;
    bool m_faded = false;
};
