// What the pages of a run share: the services, and the page stack of the
// one window (pages pushed above the main page and closed again). The shell
// fills it (shell/connect_services); tests build their own over temporary
// backends. A page reaches the data only through these services, never a
// backend.
#pragma once

#include "services/application_config_service.h"
#include "services/auth_service.h"
#include "services/firestore_service.h"
#include "services/page_services.h"

#include <QUrl>

#include <functional>

class QWidget;

struct UiContext {
    AuthService *auth = nullptr;
    FirestoreService *firestore = nullptr;
    ApplicationConfigService *applicationConfig = nullptr;
    // The pages' other services (the image host, the message board, the
    // website page's, the viewer's storage), the settings and the clock.
    PageServices *services = nullptr;

    // The run's clock (a fixed one in tests), else the system's.
    const Clock &clock() const { return services ? services->clock() : Clock::system(); }
    // The folder the pictures may be read from besides the web (the
    // embedded image host's, for RemotePicture and the documents' logos);
    // empty on the cloud or without services.
    QString imagesFolder() const { return services ? services->imagesFolder() : QString(); }
    // The installation settings; empty ones without services.
    const InstallationSettings &settings() const
    {
        static const InstallationSettings none;
        return services ? services->settings() : none;
    }

    // Shows page above the main page; the page closes itself with popPage.
    std::function<void(QWidget *page)> pushPage;
    std::function<void()> popPage;
    // Closes every page above the start-up gate; with recheck the gate runs
    // its checks again and builds a new main page (or the sign-in page).
    std::function<void(bool recheck)> returnToGate;
    // Opens an address in an external application; false when it cannot.
    std::function<bool(const QUrl &)> openExternal;
    // Builds the assistant page, pushed by the frame's assistant button and
    // by the search results that lead to it.
    std::function<QWidget *()> makeAssistantPage;
    // Builds the viewer of a configured application; it reports through
    // onLoading whether a page of the application is loading.
    std::function<QWidget *(const ApplicationConfig &, std::function<void(bool)> onLoading)> makeApplicationViewer;
};

// The support buttons' notice when the installation names no support
// number (the chat address would lead to nobody).
inline bool supportPhoneConfigured(const UiContext &ctx) { return !ctx.settings().supportPhone.trimmed().isEmpty(); }
inline QString supportPhoneMissingText()
{
    return QStringLiteral(
        "Aucun numéro d'assistance n'est configuré sur cette installation : contactez votre administrateur.");
}
