// The website page's profile editor: the edits, the image uploads and the
// save (the enterprise document, then the worker's "/update-site", then the
// preview's reload).
#include "websites/website_page_model.h"

#include "base/failure.h"
#include "rules/enterprise_profile.h"

namespace {

// User-facing messages kept in m_profileMessage. kSaveFailed and kUpdateFailed are prefixes that
// saveWebsiteProfile completes with the caught error's text.
const QString kGalleryFull = QStringLiteral("La galerie est limitée à 6 images.");
const QString kTooLarge = QStringLiteral("Choisis une image de 5 Mo maximum.");
const QString kUploadFailed = QStringLiteral("Le téléversement de l’image a échoué.");
const QString kNoSiteId =
    QStringLiteral("Profil enregistré, mais aucun site Firebase n’est associé à cette entreprise.");
const QString kSaveFailed = QStringLiteral("Enregistrement impossible : ");
const QString kUpdateFailed = QStringLiteral("Profil enregistré, mais la mise à jour du site a échoué : ");

} // namespace

void WebsitePageModel::setSlogan(const QString &text)
{
    // Ignored once m_alive is false, and skipped when the value is unchanged, so retyping the same
    // slogan neither clears the saved state nor triggers an update.
    if (!*m_alive || text == m_profile.slogan)
        return;
    m_profile.slogan = text;
    // Clearing m_hasWebsiteProfile marks the editor as differing from the stored profile. Only a
    // successful saveWebsiteProfile sets it back.
    m_hasWebsiteProfile = false;
    update();
}

void WebsitePageModel::setDescription(const QString &text)
{
    if (!*m_alive || text == m_profile.description)
        return;
    m_profile.description = text;
    m_hasWebsiteProfile = false;
    update();
}

void WebsitePageModel::setProfileText(int index, const QString &text)
{
    // An index outside the list is ignored. The list is never grown here.
    if (!*m_alive || index < 0 || index >= m_profile.texts.size() || m_profile.texts.at(index) == text)
        return;
    m_profile.texts[index] = text;
    // The badge follows at once only when it said "Enregistré"; otherwise
    // the count follows at the next rebuild.
    if (m_hasWebsiteProfile) {
        m_hasWebsiteProfile = false;
        update();
    }
}

void WebsitePageModel::removeGalleryImage(int index)
{
    if (!*m_alive || index < 0 || index >= m_profile.galleryImageUrls.size())
        return;
    QStringList gallery = m_profile.galleryImageUrls;
    gallery.removeAt(index);
    m_profile.galleryImageUrls = gallery;
    m_hasWebsiteProfile = false;
    update();
}

QCoro::Task<void> WebsitePageModel::uploadWebsiteMedia(QString kind)
{
    // A second upload while one runs is dropped. The gallery limit is checked before any picker
    // opens, so at the limit no image is chosen and only the message shows.
    if (m_isUploadingMedia || !*m_alive)
        co_return;
    if (kind == QLatin1String("gallery") && m_profile.galleryImageUrls.size() >= WebsiteProfileFields::kGalleryLimit) {
        m_profileMessage = kGalleryFull;
        update();
        co_return;
    }
    // alive and ports are copied into the coroutine frame because the model may be destroyed
    // during a co_await. After each suspension only *alive tells whether members may still be
    // touched.
    Alive alive = m_alive;
    const ProfilePorts ports = m_profilePorts;
    m_isUploadingMedia = true;
    m_profileMessage.reset();
    update();
    try {
        std::optional<QByteArray> bytes;
        // With no chooseImage port, or when the choice yields nothing, bytes stays empty and the
        // upload ends quietly without a message.
        if (ports.chooseImage) {
            QCoro::Task<std::optional<QByteArray>> choosing = ports.chooseImage();
            bytes = co_await std::move(choosing);
        }
        if (bytes) {
            // The limit holds for the bytes that go to the image host.
            if (profile_rules::logoTooLarge(bytes->size()))
                throw Failure::exception(kTooLarge);
            std::optional<QString> address;
            if (ports.uploadImage) {
                QCoro::Task<std::optional<QString>> uploading = ports.uploadImage(*bytes);
                address = co_await std::move(uploading);
            }
            // An empty address counts as a failed upload, the same as no address.
            if (!address || address->isEmpty())
                throw Failure::exception(kUploadFailed);
            // The address is applied only if the model still exists. Any kind other than "logo" or
            // "hero" appends to the gallery.
            if (*alive) {
                if (kind == QLatin1String("logo")) {
                    m_profile.logoUrl = *address;
                } else if (kind == QLatin1String("hero")) {
                    m_profile.heroImageUrl = *address;
                } else {
                    QStringList gallery = m_profile.galleryImageUrls;
                    gallery.append(*address);
                    m_profile.galleryImageUrls = gallery;
                }
                m_hasWebsiteProfile = false;
            }
        }
    } catch (const std::exception &e) {
        if (*alive)
            m_profileMessage = errorText(e);
    }
    // On every path that finds the model alive, m_isUploadingMedia is reset, including after a
    // caught exception.
    if (!*alive)
        co_return;
    m_isUploadingMedia = false;
    update();
}

QCoro::Task<void> WebsitePageModel::saveWebsiteProfile()
{
    // Requires an enterprise id. A save already running makes this call a no-op.
    if (m_isSavingProfile || m_enterpriseId.isEmpty() || !*m_alive)
        co_return;
    Alive alive = m_alive;
    WebsiteFieldsService *store = &m_fields;
    std::shared_ptr<PartnerWebsiteWorkerService> worker = m_worker;
    const ProfilePorts ports = m_profilePorts;
    // The values are snapshotted so the save works from the state at the moment of the click, even
    // if the model changes or goes away while it is suspended.
    const QString enterpriseId = m_enterpriseId;
    const bool hasSite = m_hasPublishedSite;
    const std::optional<QString> siteId = m_savedSiteId;
    // The save stores what the editor holds now; an upload ending later
    // changes only the editor.
    const WebsiteProfileFields fields = m_profile;

    m_isSavingProfile = true;
    m_profileSaveStep = 0;
    // Decided up front so the progress display knows from the start whether a preview reload step
    // may follow.
    m_saveIncludesPreview = ports.previewShownWithWebView && ports.previewShownWithWebView();
    m_profileMessage.reset();
    update();

    const DateTime savedAt = m_clock.now();

    // stored records whether the enterprise document was written. The catch uses it to choose
    // between kUpdateFailed and kSaveFailed.
    bool stored = false;
    std::optional<QString> failure;
    try {
        co_await store->saveProfile(enterpriseId, fields, savedAt);
        stored = true;
        // Without a published site, the save ends after the document is stored. With one, a
        // missing site id fails the save after the document is already written.
        if (hasSite) {
            if (!siteId)
                throw Failure::state(kNoSiteId);
            if (*alive) {
                m_profileSaveStep = 1;
                update();
            }
            co_await worker->updatePublishedSite(enterpriseId);
            // The preview condition is checked again here because the web view may have been shown
            // or hidden while the worker ran.
            if (*alive && ports.previewShownWithWebView && ports.previewShownWithWebView() && ports.reloadPreview) {
                m_saveIncludesPreview = true;
                m_profileSaveStep = 2;
                update();
                QCoro::Task<void> reloading = ports.reloadPreview();
                co_await std::move(reloading);
            }
        }
    } catch (const std::exception &e) {
        failure = (stored ? kUpdateFailed : kSaveFailed) + errorText(e);
    }
    if (!*alive)
        co_return;
    m_isSavingProfile = false;
    // m_hasWebsiteProfile becomes true only when every step succeeded. profileSaved is emitted in
    // that case only.
    m_hasWebsiteProfile = !failure;
    m_profileMessage = failure;
    update();
    if (!failure)
        Q_EMIT profileSaved();
}
