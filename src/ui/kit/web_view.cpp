#include "kit/web_view.h"

#include "kit/menu_look.h"
#include "kit/theme.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLabel>
#include <QLibrary>
#include <QOpenGLContext>
#include <QVBoxLayout>

// Qt's global share context, which Qt WebEngine reads when it starts and
// which Qt makes at start-up only when asked before the application exists.
QOpenGLContext *qt_gl_global_share_context();
void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace theme {

namespace {

using Factory = BvCreateWebView;

struct Module {
    Factory create = nullptr;
    QString error;
};

// Made once, before the module is loaded. The views draw in software and
// share no texture with the window, but the web engine (Qt 6.4) still reads
// the global share context when it starts: without one it ends the program
// (tst_first_web_view), and without a made one its scene graph finds "no
// suitable graphics backend". As Qt does at start-up when asked, the
// context is shared even when it cannot be made (no OpenGL, as on the
// offscreen platform). (The attribute Qt would set then, set now, only
// draws a warning: the application exists already.)
void prepareSharedGraphics()
{
    if (qt_gl_global_share_context())
        return;
    auto *context = new QOpenGLContext(QCoreApplication::instance());
    context->create();
    qt_gl_set_global_share_context(context);
}

Module &module()
{
    static Module loaded = [] {
        Module m;
        prepareSharedGraphics();
        // The build's own module, then one beside the program.
        const QStringList candidates{QStringLiteral(BV_WEBVIEW_MODULE),
                                     QDir(QCoreApplication::applicationDirPath())
                                         .filePath(QStringLiteral("bv_webview")),
                                     QDir(QCoreApplication::applicationDirPath())
                                         .filePath(QStringLiteral("../lib/brivane-vedureve/bv_webview"))};
        QStringList errors;
        for (const QString &path : candidates) {
            QLibrary library(path);
            if (library.load()) {
                m.create = reinterpret_cast<Factory>(library.resolve("bv_createWebView"));
                if (m.create)
                    return m;
            }
            errors << library.errorString();
        }
        m.error = errors.join(QStringLiteral("; "));
        qWarning().noquote() << QStringLiteral("The web view module cannot be loaded: ") + m.error;
        return m;
    }();
    return loaded;
}

bool g_loaded = false;

// The view when the module is missing: the message, and no loads.
class MissingWebView final : public webview::Controller {
public:
    MissingWebView()
    {
        auto *label = new QLabel(webViewMissingText(), this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(kError.name()));
        auto *column = new QVBoxLayout(this);
        column->addWidget(label);
    }
    bool load(const QUrl &) override { return false; }
    bool reload() override { return false; }
    QUrl url() const override { return {}; }
    void setZoomFactor(qreal) override {}
    qreal zoomFactor() const override { return 1.0; }
    void runScript(const QString &, std::function<void(const QVariant &)>) override {}
    void setDocumentScript(const QString &) override {}
};

} // namespace

QString webViewMissingText()
{
    return QStringLiteral("Le composant d'affichage des applications web est introuvable. "
                          "Réinstallez Brivane Vedureve.");
}

QString loadFailureText(const QString &engineDescription)
{
    // The engine names a network failure by its code ("net::ERR_…"); the
    // codes a user meets most, by what the user can do about them.
    struct Meaning {
        const char *code; // a whole code, or a family when it ends with '_'
        const char *text;
    };
    static const Meaning meanings[] = {
        {"ERR_NAME_NOT_RESOLVED", "serveur introuvable, vérifiez l'adresse"},
        {"ERR_NAME_RESOLUTION_FAILED", "serveur introuvable, vérifiez l'adresse"},
        {"ERR_INTERNET_DISCONNECTED", "pas de connexion à Internet"},
        {"ERR_CONNECTION_REFUSED", "le serveur a refusé la connexion"},
        {"ERR_CONNECTION_TIMED_OUT", "le serveur n'a pas répondu à temps"},
        {"ERR_TIMED_OUT", "le serveur n'a pas répondu à temps"},
        {"ERR_CONNECTION_RESET", "la connexion au serveur a été interrompue"},
        {"ERR_CONNECTION_CLOSED", "la connexion au serveur a été interrompue"},
        {"ERR_CONNECTION_ABORTED", "la connexion au serveur a été interrompue"},
        {"ERR_CONNECTION_FAILED", "la connexion au serveur a échoué"},
        {"ERR_ADDRESS_UNREACHABLE", "le serveur est injoignable"},
        {"ERR_NETWORK_CHANGED", "le réseau a changé pendant le chargement"},
        {"ERR_PROXY_CONNECTION_FAILED", "le serveur mandataire (proxy) est injoignable"},
        {"ERR_EMPTY_RESPONSE", "le serveur n'a renvoyé aucune réponse"},
        {"ERR_INVALID_RESPONSE", "la réponse du serveur est illisible"},
        {"ERR_TOO_MANY_REDIRECTS", "le site redirige sans fin"},
        {"ERR_UNSAFE_PORT", "le port de cette adresse n'est pas autorisé"},
        {"ERR_INVALID_URL", "adresse invalide"},
        {"ERR_FILE_NOT_FOUND", "page introuvable"},
        {"ERR_CERT_", "le certificat de sécurité du site n'est pas valide"},
        {"ERR_SSL_", "la connexion sécurisée au serveur a échoué"},
        {"ERR_BLOCKED_BY_", "la page a été bloquée"},
    };
    const QString description = engineDescription.trimmed();
    const QString code = description.startsWith(QLatin1String("net::")) ? description.mid(5) : QString();
    QString phrase = QStringLiteral("la page n'a pas pu être chargée");
    for (const Meaning &m : meanings) {
        const QLatin1String key(m.code);
        if (key.endsWith(u'_') ? code.startsWith(key) : code == key) {
            phrase = QString::fromUtf8(m.text);
            break;
        }
    }
    return description.isEmpty() ? phrase : phrase + QStringLiteral(" (") + description + u')';
}

bool webViewModuleLoaded() { return g_loaded; }

webview::Controller *makeWebView(const webview::Options &options, const webview::Handlers &handlers)
{
    g_loaded = true;
    const Module &m = module();
    if (!m.create)
        return new MissingWebView;
    webview::Options withLook = options;
    withLook.menuStyle = menuStyleSheet();
    return m.create(withLook, handlers);
}

} // namespace theme
