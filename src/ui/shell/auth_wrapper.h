// The start-up gate: each time the signed-in account changes it decides
// which screen fills the window: the demo-mode screen, the sign-in page,
// the loading skeleton, or the main page in enterprise or partner mode.
#pragma once

#include "kit/ui_context.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <utility>

class HomePage;

class AuthWrapperModel : public QObject {
    Q_OBJECT
public:
    enum class Screen { Demo, Login, Loading, Home, PartnerHome };

    // With connected false the gate shows the demo-mode screen and nothing
    // else; ctx may then be null.
    AuthWrapperModel(UiContext *ctx, bool connected, QObject *parent = nullptr);

    Screen screen() const { return m_screen; }
    // The message for the sign-in page; empty for none. A message is a
    // refusal: the page signs the account out.
    QString loginMessage() const { return m_loginMessage; }
    // A notice for the sign-in page that signs nobody out (a remembered
    // session that could not be checked); empty for none.
    QString loginNotice() const { return m_loginNotice; }

    // A notice to show once over the home screen just decided, taken by
    // whoever shows it; empty for none: a company of the account's own
    // opened while a founder's place named for its address stays closed.
    QString takeHomeNotice() { return std::exchange(m_homeNotice, QString()); }
    // Puts back a notice taken for a home that went before it showed.
    void keepHomeNotice(const QString &notice) { m_homeNotice = notice; }

    // While a sign-up creates its enterprise the gate waits, so that it
    // does not refuse a brand-new account.
    void setSignUpInProgress(bool inProgress);

    // The time the enterprise check may take.
    void setCheckTimeLimit(std::chrono::milliseconds limit) { m_limit = limit; }

    // Runs the checks again; only the newest run changes the screen.
    QCoro::Task<void> decide();

    static QString refusedMessage()
    {
        return QStringLiteral("Impossible de vérifier votre entreprise. Connexion refusée.");
    }
    static QString noEnterpriseMessage()
    {
        return QStringLiteral("Vous ne travaillez dans aucune entreprise utilisant Brivane Vedureve.");
    }
    static QString closedPlaceTitle() { return QStringLiteral("Place de fondateur fermée"); }
    static QString closedPlaceMessage()
    {
        return QStringLiteral("Votre compte gère sa propre entreprise, qui s’ouvre comme d’habitude. La place de "
                              "fondateur préparée pour cette adresse e-mail dans une autre entreprise reste fermée, "
                              "même avec le bon code\u00A0: un compte qui gère sa propre entreprise ne peut pas en "
                              "rejoindre une autre. Pour y entrer, demandez au gérant de vous nommer fondateur avec "
                              "une autre adresse e-mail.");
    }

Q_SIGNALS:
    void screenChanged();

private:
    void show(Screen screen, const QString &message = QString(), const QString &notice = QString());

    UiContext *m_ctx;
    bool m_connected;
    bool m_signUpInProgress = false;
    std::chrono::milliseconds m_limit{5000};
    quint64 m_generation = 0;
    Screen m_screen = Screen::Loading;
    QString m_loginMessage;
    QString m_loginNotice;
    QString m_homeNotice;
};

// The gate's view: it holds the screen the model asks for.
class AuthWrapper : public QWidget {
    Q_OBJECT
public:
    AuthWrapper(UiContext *ctx, bool connected, QWidget *parent = nullptr);
    AuthWrapperModel &model() { return m_model; }
    QWidget *currentScreen() const { return m_current; }

private:
    void rebuild();
    // Shows the model's home notice, if any, over home.
    void showHomeNotice(HomePage *home);
    void openNoticeWhenDrawn(QPointer<HomePage> home, const QString &notice);
    // Puts next in place of the screen shown.
    void putInPlace(QWidget *next, AuthWrapperModel::Screen screen);

    UiContext *m_ctx;
    AuthWrapperModel m_model;
    QPointer<QWidget> m_current;
    std::optional<AuthWrapperModel::Screen> m_shown;
    // The sign-in page behind the loading skeleton while the gate checks
    // the account that signed in from it.
    QPointer<QWidget> m_parkedLogin;
};

// The only screen of a run whose cloud project could not be connected.
class DemoModeScreen : public QWidget {
    Q_OBJECT
public:
    explicit DemoModeScreen(UiContext *ctx, QWidget *parent = nullptr);
};
