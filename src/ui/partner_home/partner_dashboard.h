// The partner home's dashboard: the hero band with the contract badge, the
// refresh button and the contract button; the configuration card with its
// ring, go-live date and journey; the progress message; and the contract
// card, whose faces follow the payments and the contract's duration. It
// shows figures worked out by the home's model and starts its actions.
#pragma once

#include "partner_home/partner_home_figures.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class ContractFlipCard;
class PartnerHomeModel;
class QLabel;
class QPushButton;
class QVariantAnimation;
class RefreshButton;

class PartnerDashboard : public QWidget {
    Q_OBJECT
public:
    // ringFrom: the value the configuration ring glides from.
    PartnerDashboard(PartnerHomeModel &model, const partnerhome::Figures &figures, double ringFrom = 0,
                     QWidget *parent = nullptr);
    ~PartnerDashboard() override;

    const partnerhome::Figures &figures() const { return m_figures; }
    ContractFlipCard *flipCard() const { return m_flipCard; }
    QPushButton *contractButton() const { return m_contractButton; }
    RefreshButton *refreshButton() const { return m_refresh; }
    double drawnProgress() const;

    // The flags of the model: the contract button and the refresh button.
    void applyFlags();

private:
    QWidget *buildHero();
    QWidget *buildConfigurationCard(double ringFrom);
    QWidget *buildJourney();
    QWidget *buildProgressMessage();
    QWidget *buildPaymentFace();
    QWidget *buildDurationFace();

    PartnerHomeModel &m_model;
    // The model goes with the main page's model, which a main page being
    // destroyed releases before its widgets: the release checks it is there.
    QPointer<PartnerHomeModel> m_holder;
    bool m_holding = false;    // holds the rings' clock
    QObject *m_seen = nullptr; // holds it while the dashboard can be seen
    partnerhome::Figures m_figures;
    QPushButton *m_contractButton = nullptr;
    QWidget *m_contractIcon = nullptr;
    QLabel *m_contractLabel = nullptr;
    RefreshButton *m_refresh = nullptr;
    ContractFlipCard *m_flipCard = nullptr;
    class ConfigurationRingView *m_ring = nullptr;
};

// The contract's state as a tinted square with a border and a glow, growing
// from 0.82 to full size over 900 ms when first shown.
class ContractBadgeView : public QWidget {
    Q_OBJECT
public:
    ContractBadgeView(partnerhome::ContractBadge kind, QWidget *parent = nullptr);
    partnerhome::ContractBadge kind() const { return m_kind; }
    QColor color() const;
    static constexpr int kGrowMs = 900;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    partnerhome::ContractBadge m_kind;
    double m_scale = 0.82;
};

// A square of the journey: green with a white check and a soft green glow
// once done, pale green with the step's icon while active (its turning
// border is a child view), white with a grey frame and a grey icon while
// pending. Built over the state it showed before, it changes its fill,
// frame, icon and glow to the new state's over 500 ms. The glow reaches past
// the square's cell: the journey draws it (JourneyView).
class JourneySquare : public QWidget {
    Q_OBJECT
public:
    static constexpr int kChangeMs = 500;
    JourneySquare(const QString &icon, partnerhome::StepState state, std::optional<partnerhome::StepState> before,
                  QWidget *parent = nullptr);

    partnerhome::StepState state() const { return m_to; }
    // The change from the state before (stopped when there was none).
    QVariantAnimation *change() const { return m_change; }
    // The fill drawn now.
    QColor fill() const;
    // The glow's strength now: 1 done, 0 otherwise, between while changing.
    double glow() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Look {
        QColor fill, frame, glyph;
        QString icon;
    };
    Look lookOf(partnerhome::StepState state) const;
    double progressOfChange() const;

    QString m_icon;
    partnerhome::StepState m_from;
    partnerhome::StepState m_to;
    QVariantAnimation *m_change = nullptr;
};

// The journey's row: three squares over their labels, joined by
// connectors. Its children are transparent, so it draws the done squares'
// glows behind them, with room kept above the squares for the glow.
class JourneyView : public QWidget {
    Q_OBJECT
public:
    explicit JourneyView(QWidget *parent = nullptr);
    // Redraws the glows while the square changes.
    void follow(JourneySquare *square);

protected:
    void paintEvent(QPaintEvent *event) override;
};
