// The applications page's state and actions, apart from its widgets: the
// enterprises the signed-in user serves (for the operator's people every
// enterprise linked to a partner record, for anyone else its own), their
// applications read one enterprise after the other, the search, the open
// cards, the counters, and the writes of the create and edit dialogs, the
// block toggle and the deletion. Every failure lands in the banner text.
#pragma once

#include "base/clock.h"
#include "kit/load_state.h"
#include "records/enterprise_data.h"
#include "services/application_config_service.h"
#include "services/firestore_service.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>

#include <optional>

class ApplicationConfigAdminModel : public QObject {
    Q_OBJECT
public:
    ApplicationConfigAdminModel(FirestoreService &firestore, ApplicationConfigService &applications,
                                QString operatorEnterpriseId, const Clock &clock, QObject *parent = nullptr);

    static inline const QString kInvalidCreate =
        QStringLiteral("Choisis une entreprise valide, un nom et une URL pour l'application.");
    static inline const QString kInvalidEdit =
        QStringLiteral("Le nom et l'URL de l'application ne peuvent pas être vides.");
    // Why the edit dialog does not save: a name or an address left blank.
    static std::optional<QString> editFault(const QString &name, const QString &url);

    // Loading until the enterprises are read or could not be (the banner
    // then says why); each load shows loading again.
    bool loading() const { return m_load.loading(); }
    // The banner's text: the error's own text, no French lead-in.
    std::optional<QString> error() const { return m_error; }
    void setError(const std::optional<QString> &error);

    const QList<EnterpriseData> &enterprises() const { return m_enterprises; }
    const QList<ApplicationConfig> &applications() const { return m_applications; }
    QList<ApplicationConfig> applicationsOf(const QString &enterpriseId) const;

    // The enterprises, then their applications one enterprise after the
    // other; only the newest load changes what is shown. Never raises.
    QCoro::Task<void> load();
    // The applications of one enterprise again; a failed read leaves it
    // without applications and puts the text in the banner. Never raises.
    QCoro::Task<void> loadApplications(QString enterpriseId);

    // Most applications first, then by lower-cased name (character codes).
    QList<EnterpriseData> sortByApplicationCount(QList<EnterpriseData> enterprises) const;

    void setQuery(const QString &query);
    QString query() const { return m_query; }
    // The page's cards: the query (trimmed, lower-cased) found in
    // "name id sector", in the sorted order.
    QList<EnterpriseData> shownEnterprises() const;
    // The create dialog's list: the query found in the name, the id or the
    // sector, each alone, in the sorted order.
    QList<EnterpriseData> offeredEnterprises(const QString &query) const;
    // The enterprise a create dialog starts on: the given one, else the
    // first loaded, else none.
    QString initialEnterpriseId(const QString &given) const;

    struct Counts {
        qsizetype enterprises = 0;
        qsizetype applications = 0;
        qsizetype active = 0;
        qsizetype blocked = 0;
    };
    Counts counts() const;

    bool isExpanded(const QString &enterpriseId) const { return m_expanded.contains(enterpriseId); }
    void toggle(const QString &enterpriseId);
    // True when the enterprise has at least one active application.
    bool hasActive(const QString &enterpriseId) const;

    static QString countLine(qsizetype count);
    static QString sectorText(const QString &sector);

    // The three fields of the create dialog, kept from one opening to the
    // next and emptied by a successful create.
    struct Draft {
        QString name;
        QString description;
        QString url;
    };
    Draft &draft() { return m_draft; }

    // true once written (the banner cleared, the enterprise read again);
    // false with the reason in the banner.
    QCoro::Task<bool> create(QString targetEnterpriseId, QString iconName);
    // A name or address left blank: false, nothing written, no banner. The
    // row shows the new values at once; a refused write puts the stored
    // ones back.
    QCoro::Task<bool> edit(ApplicationConfig application, QString name, QString description, QString url,
                           QString iconName);
    // The notice to show, or none after a failure (in the banner).
    QCoro::Task<std::optional<QString>> toggleBlocked(ApplicationConfig application);
    QCoro::Task<void> remove(QString applicationId);

    // The icon picker: the names whose name or display name holds the
    // query (trimmed, lower-cased), in catalogue order; its columns for a
    // width.
    static QStringList matchingIcons(const QString &query);
    static int iconColumns(int width) { return width >= 420 ? 5 : 4; }

Q_SIGNALS:
    void changed();

private:
    bool isOperator(const QString &enterpriseId) const;
    // The enterprises could not be read: the page leaves its spinner and
    // the banner says why.
    void loadFailed(const QString &error);

    FirestoreService &m_firestore;
    ApplicationConfigService &m_service;
    QString m_operatorId;
    const Clock &m_clock;
    section::LoadState m_load{section::LoadState::LaterFailure::ShowFailure};
    std::optional<QString> m_error;
    QList<EnterpriseData> m_enterprises;
    QList<ApplicationConfig> m_applications;
    QSet<QString> m_expanded;
    QString m_query;
    Draft m_draft;
};
