// A page test's world over the embedded store with its access rules on:
// local accounts, the checked database (behind a decorator whose refusals
// and delays the test chooses), the services and the page context. The
// operator enterprise "op" is owned by boss@op.test; partners are linked
// enterprises with logins of role "partner".
#pragma once

#include "backends/embedded/local_accounts.h"
#include "backends/embedded/policed_database.h"
#include "services/application_config_service.h"
#include "services/auth_service.h"
#include "kit/ui_context.h"
#include "support/database_decorator.h"
#include "support/test_backends.h"

#include <QApplication>
#include <QLabel>
#include <QStringList>

#include <memory>

// The members are built in a fixed order: the accounts before the policed database that checks
// callers through them, the decorator over the policed database, and the backends pointed at the
// decorator, so each service call meets the test's refusals and delays before the access rules.
struct PolicedWorld {
    static inline const QString kOperator = QStringLiteral("op");

    TestBackends t;
    std::unique_ptr<LocalAccounts> accounts;
    std::unique_ptr<PolicedDatabase> policed;
    std::unique_ptr<DatabaseDecorator> db;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<ApplicationConfigService> apps;
    UiContext ctx;
    QString bossUid;

    PolicedWorld()
    {
        // Local accounts on the test store, keeping their outbox in the test's folder and taking
        // time from the test clock.
        accounts = std::make_unique<LocalAccounts>(*t.store, t.dir.filePath(QStringLiteral("outbox")), t.clock);
        accounts->setHashCost(LocalAccounts::HashCost::Fast);
        // The rules sit on the raw database and learn the operator enterprise's id here.
        policed = std::make_unique<PolicedDatabase>(*t.database, *accounts, kOperator);
        db = std::make_unique<DatabaseDecorator>(*policed);
        // These are set before the services are made from t.backends.
        t.backends.accounts = accounts.get();
        t.backends.database = db.get();
        t.backends.settings.operatorEnterpriseId = kOperator;
        auth = std::make_unique<AuthService>(t.backends);
        apps = std::make_unique<ApplicationConfigService>(t.backends);
        ctx.services = &t.pages;
        ctx.auth = auth.get();
        ctx.firestore = &auth->firestore();
        ctx.applicationConfig = apps.get();
        // The operator's owner is created but not signed in; signInOperator() does that.
        bossUid = login(QStringLiteral("boss@op.test"));
        t.put(QStringLiteral("Entreprises"), kOperator,
              ValueMap{{"userId", bossUid}, {"name", "Brivane"}, {"employees", ValueList{}}});
    }
    // The decorator is quieted before the members are destroyed.
    ~PolicedWorld()
    {
        if (db)
            db->quietBeforeTeardown();
    }
    // ctx holds pointers to this object's services, so a copy would point at the original's.
    PolicedWorld(const PolicedWorld &) = delete;
    PolicedWorld &operator=(const PolicedWorld &) = delete;

    QString login(const QString &email)
    {
        return await(accounts->createUserApart(email, QStringLiteral("secret-") + email));
    }
    void signIn(const QString &email)
    {
        // A signed-in user is signed out first, so the new sign-in replaces it.
        if (accounts->currentUser())
            await(auth->signOut());
        await(auth->signInWithEmailAndPassword(email, QStringLiteral("secret-") + email));
    }
    void signInOperator() { signIn(QStringLiteral("boss@op.test")); }

    // An enterprise with its owner's login; with partnerId, a partner
    // record of the operator links it and the owner is a partner account
    // (as it is with partnerAccount, without a record).
    QString enterprise(const QString &id, const QString &name, const QString &sector = {},
                       const QString &partnerId = {}, bool partnerAccount = false)
    {
        const QString email = id + QStringLiteral("@owner.test");
        const QString uid = login(email);
        t.put(QStringLiteral("Entreprises"), id,
              ValueMap{{"userId", uid}, {"name", name}, {"sector", sector}, {"employees", ValueList{}}});
        ValueMap profile{{"email", email}, {"entrepriseId", id}};
        // Either a partner record or partnerAccount makes the owner's profile a partner's.
        if (!partnerId.isEmpty() || partnerAccount)
            profile.insert(QStringLiteral("role"), QStringLiteral("partner"));
        if (!partnerId.isEmpty()) {
            // The partner record belongs to the operator and names the linked enterprise and its
            // owner's uid; its name is the enterprise's with " (contact)" after it.
            t.put(QStringLiteral("Partenaires"), partnerId,
                  ValueMap{{"enterpriseId", kOperator},
                           {"name", QString(name + QStringLiteral(" (contact)"))},
                           {"company", name},
                           {"partnerEnterpriseId", id},
                           {"partnerUid", uid},
                           {"createdAt", t.clock.now().toIso8601()}});
        }
        // The owner's profile is keyed by its uid.
        t.put(QStringLiteral("Utilisateurs"), uid, profile);
        return email;
    }

    void application(const QString &id, const QString &enterpriseId, const QString &name, bool blocked = false,
                     const QString &icon = QStringLiteral("web_rounded"))
    {
        t.put(QStringLiteral("EnterpriseApplications"), id,
              ValueMap{{"enterpriseId", enterpriseId},
                       {"name", name},
                       {"description", "Outil"},
                       {"url", QString("https://" + id + ".test")},
                       {"iconName", icon},
                       {"isBlocked", blocked},
                       {"createdAt", t.clock.now().toIso8601()},
                       {"updatedAt", t.clock.now().toIso8601()}});
    }

    // Refuses every operation on collection while on.
    void refuse(const QString &collection, bool on)
    {
        if (!on) {
            // Switching off replaces the whole predicate, which also drops a refusal set earlier
            // for any other collection.
            db->refusalFor = [](const QString &) { return std::optional<Failure>(); };
            return;
        }
        // Only one collection is refused at a time; the collection is captured by value, and each
        // of its operations fails with a database failure "unavailable".
        db->refusalFor = [collection](const QString &c) {
            return c == collection ? std::optional<Failure>(Failure::database("unavailable", "store offline"))
                                   : std::optional<Failure>();
        };
    }
};

// The texts of the notices every window shows.
inline QStringList snackTexts()
{
    // Labels named snackBar under every top-level widget; their visibility is not checked.
    QStringList out;
    for (QWidget *top : QApplication::topLevelWidgets())
        for (QLabel *l : top->findChildren<QLabel *>(QStringLiteral("snackBar")))
            out << l->text();
    return out;
}
