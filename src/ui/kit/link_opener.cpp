/*
 * Sorts a tapped link into ignored, web, stored document or refused, then acts on it. Web
 * addresses go to the desktop browser, or to a test's opener when one is set. Stored documents are
 * fetched into a folder through PdfExportService and opened. A failure comes back as a notice from
 * the Texts passed in, and openFrom shows it in a snack bar.
 */
#include "kit/link_opener.h"

#include "documents/pdf_export_service.h"
#include "kit/theme.h"
#include "services/r2_service.h"

#include <QDesktopServices>
#include <QDir>

namespace {

LinkOpener::BrowserOpener &browserOverride()
{
    static LinkOpener::BrowserOpener opener;
    return opener;
}

QString &temporaryFolderOverride()
{
    static QString folder;
    return folder;
}

const QString kEmbeddedScheme = QStringLiteral("bvstore");

} // namespace

const LinkOpener::Texts LinkOpener::kDashboardTexts{QStringLiteral("Erreur lors de l’ouverture du fichier."),
                                                    QStringLiteral("Impossible d’ouvrir ce document.")};
const LinkOpener::Texts LinkOpener::kPageTexts{QStringLiteral("Erreur lors de l’ouverture du fichier."),
                                               QStringLiteral("Impossible d’ouvrir ce lien.")};

void LinkOpener::overrideBrowser(BrowserOpener opener) { browserOverride() = std::move(opener); }
void LinkOpener::overrideTemporaryFolder(const QString &folder) { temporaryFolderOverride() = folder; }

LinkOpener::Target LinkOpener::classify(const QString &href, const QString &documentsDomain)
{
    Target target;
    target.address = href.trimmed();
    if (target.address.isEmpty())
        return target;
    if (target.address.startsWith(QLatin1String("www.")))
        target.address.prepend(QStringLiteral("https://"));
    // With StrictMode a malformed address becomes invalid instead of being corrected, and it is
    // then ignored.
    target.url = QUrl(target.address, QUrl::StrictMode);
    if (!target.url.isValid() || target.url.scheme().isEmpty())
        return target;
    const QString scheme = target.url.scheme().toLower();
    const QString host = target.url.host().toLower();
    const QString domain = documentsDomain.trimmed().toLower();
    // The domain is matched as a substring of the host, so a host containing it anywhere counts.
    // An empty domain leaves only the embedded scheme.
    if (scheme == kEmbeddedScheme
        || (!domain.isEmpty() && !host.isEmpty() && host.contains(domain)
            && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))) {
        target.kind = Kind::StoredDocument;
    } else if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !host.isEmpty()) {
        target.kind = Kind::Web;
    } else {
        target.kind = Kind::Refused;
    }
    return target;
}

QCoro::Task<QString> LinkOpener::open(R2Service &files, QString href, QString documentsDomain, Texts texts)
{
    const Target target = classify(href, documentsDomain);
    switch (target.kind) {
    case Kind::Ignored: co_return QString();
    case Kind::Refused: co_return texts.cannotOpen;
    case Kind::Web: {
        // A false result, meaning the browser could not be launched, is reported with cannotOpen.
        const bool opened = browserOverride() ? browserOverride()(target.url) : QDesktopServices::openUrl(target.url);
        co_return opened ? QString() : texts.cannotOpen;
    }
    case Kind::StoredDocument: break;
    }
    try {
        // Any std::exception from the key, the fetch or the opening is reported as a file error.
        const QString key = R2Service::getObjectKeyFromUrl(target.address);
        // The local file takes the key's last part, which must be a plain
        // name: never a way out of the temporary folder.
        const QString name = key.section(u'/', -1);
        // Example: key "a/b/report.pdf" gives "report.pdf", while a key ending in '/' gives an
        // empty name and is refused.
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'\\'))
            co_return texts.fileError;
        // Unless a test has set one, the folder passed is empty.
        const QString folder = temporaryFolderOverride();
        const std::optional<QString> file = co_await PdfExportService::fetchViewingCopy(files, key, name, folder);
        if (!file)
            co_return texts.fileError;
        co_await PdfExportService::open(*file);
    } catch (const std::exception &) {
        co_return texts.fileError;
    }
    co_return QString();
}

QCoro::Task<void> LinkOpener::openFrom(QPointer<QWidget> anchor, R2Service &files, QString href,
                                       QString documentsDomain, Texts texts)
{
    const QString notice = co_await open(files, std::move(href), std::move(documentsDomain), std::move(texts));
    // The page may close while the download is awaited; a notice for a page that is gone is
    // dropped.
    if (!notice.isEmpty() && anchor)
        theme::showSnackBar(anchor, notice, theme::Notice::Error, 4000);
}
