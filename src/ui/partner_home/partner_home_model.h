// The partner home's logic, kept with the main page for the main page's
// life: the request text and the flags of its actions (a new frame after a
// load builds new views over the same state), the two clocks its views
// follow (the entrance fade and the repeating phase of the rings), and the
// five actions: the configuration request and the contract message on the
// support chat, the call to the team, the stored contract's download, and
// the refresh. It writes nothing to the database.
#pragma once

#include "partner_home/partner_home_figures.h"
#include "kit/home_data.h"
#include "kit/ui_context.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>

class FrameClock;
class QVariantAnimation;

class PartnerHomeModel : public QObject {
    Q_OBJECT
public:
    // The one kept with main (made on first use, a child of main).
    static PartnerHomeModel &of(UiContext &ctx, HomeData &main);
    PartnerHomeModel(UiContext &ctx, HomeData &main);
    ~PartnerHomeModel() override;

    HomeData &main() const { return m_main; }

    // Loading while the main page's load runs (its LoadState), then the
    // pending state without a partner record, else the dashboard.
    enum class View { Loading, Pending, Dashboard };
    View view() const;
    // The figures now (the main page's clock).
    partnerhome::Figures figures() const;

    // State of the actions.
    QString requestText() const { return m_requestText; }
    void setRequestText(const QString &text) { m_requestText = text; }
    bool requestSent() const { return m_requestSent; }
    bool requestSending() const { return m_requestSending; }
    bool contractOpening() const { return m_contractOpening; }
    bool refreshing() const { return m_refreshing; }

    // The clocks: the entrance (0 to 1 over 700 ms, once, from the main
    // page's start) and the rings' phase (0 to 1 every 1900 ms, running
    // while at least one dashboard holds it, one that can be seen; paused
    // otherwise, and going on from there).
    static constexpr int kEntranceMs = 700;
    static constexpr int kShimmerMs = 1900;
    QVariantAnimation *entrance() const { return m_entrance; }
    QVariantAnimation *shimmer() const { return m_shimmer; }
    // What steps it: a frame of the drawings every kShimmerFrameMs.
    FrameClock *shimmerClock() const { return m_shimmerClock; }
    static constexpr int kShimmerFrameMs = 33;
    double entranceValue() const;
    double shimmerPhase() const;
    void holdShimmer();
    void releaseShimmer();

    // What the dashboard showed last, so that one built anew (the go-live
    // instant, a reload) starts from it: the contract card's face, and the
    // journey's step states (a step that changes state fades to its new
    // look). A new home page starts with the card's front.
    bool contractCardTurned() const { return m_cardTurned; }
    void setContractCardTurned(bool back) { m_cardTurned = back; }
    QList<int> shownSteps() const { return m_shownSteps; }
    void setShownSteps(const QList<int> &states) { m_shownSteps = states; }

    // What the pending state and the contact card show.
    QString enterpriseNameText() const; // trimmed, or "Entreprise non renseignée"
    QString userEmailText() const;      // or "Adresse e-mail non renseignée"
    QString supportPhoneText() const;   // the number's display form
    QString requestMessage() const;     // the prefilled request, the text as typed (trimmed)
    QString contractContactMessage() const;
    QUrl requestUrl() const;
    QUrl contractChatUrl() const;
    QUrl callUrl() const;
    // The downloaded contract's file name: the document's name (or the
    // fallback) after its last "/" or "\", cleaned, ending in ".pdf".
    static QString contractFileName(const ValueMap &document, const QString &company);

    // The actions; each reports through the flags and notice().
    QCoro::Task<void> sendConfigurationRequest();
    void callConfigurationTeam();
    void openContractWhatsApp();
    QCoro::Task<void> openPartnerContract();
    QCoro::Task<void> refreshPartnerData();

    static QString shortRequestText()
    {
        return QStringLiteral("Décrivez votre activité et vos besoins en quelques phrases.");
    }
    static QString whatsAppFailedText() { return QStringLiteral("WhatsApp n’a pas pu être ouvert."); }
    static QString phoneFailedText() { return QStringLiteral("Impossible d’ouvrir l’application téléphone."); }
    static QString contractFailedPrefix() { return QStringLiteral("Impossible de télécharger le contrat : "); }
    static QString contractRefusedText() { return QStringLiteral("Le contrat archivé ne peut pas être téléchargé."); }
    static QString noDownloadsText()
    {
        return QStringLiteral("Le dossier Downloads est introuvable sur cet appareil.");
    }
    static QString noContractUrlText()
    {
        return QStringLiteral("Aucun contrat archivé n’est disponible dans les documents du partenaire.");
    }
    static QString refreshedText() { return QStringLiteral("Données actualisées avec succès"); }
    static QString refreshFailedPrefix() { return QStringLiteral("Erreur lors de l'actualisation: "); }
    static constexpr int kMinimumRequestLength = 20;

    enum class NoticeKind { Success, Error, Info };

Q_SIGNALS:
    // A flag changed: the views follow.
    void changed();
    // What an action tells the user (the page shows it in the window).
    void notice(const QString &text, PartnerHomeModel::NoticeKind kind);

private:
    bool openAddress(const QUrl &url);
    bool supportPhoneMissing();
    // Writes the contract at address into path; raises Failure with the
    // refusal's text when it cannot be fetched (a file already there stays).
    QCoro::Task<void> fetchContract(QString address, QString path);
    void setFlag(bool &flag, bool value);

    UiContext &m_ctx;
    HomeData &m_main;
    QString m_requestText;
    bool m_requestSent = false;
    bool m_requestSending = false;
    bool m_contractOpening = false;
    bool m_refreshing = false;
    QVariantAnimation *m_entrance = nullptr;
    QVariantAnimation *m_shimmer = nullptr;
    FrameClock *m_shimmerClock = nullptr;
    int m_shimmerHolders = 0;
    bool m_cardTurned = false;
    QList<int> m_shownSteps;
};
