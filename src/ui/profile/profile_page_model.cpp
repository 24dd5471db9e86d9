/*
 * Holds the state behind the profile page and runs its actions as coroutines: account texts from
 * the auth service, the enterprise record from Firestore with editable copies of its name,
 * description, slogan and colours, plus load and refresh state. Loads go through loadUserData,
 * which start, reload and refresh wrap with different reporting. Account actions call the auth
 * service, branding saves call Firestore, logos go to the image host, and documents go through the
 * attachments service with a callback that edits the enterprise's document list. Results reach the
 * page through the notice, hideNotice and changed signals; coroutines check a QPointer to the
 * model after awaiting before touching members.
 */
#include "profile/profile_page_model.h"

#include "base/failure.h"
#include "documents/pdf_export_service.h"
#include "rules/enterprise_profile.h"
#include "services/attachments_service.h"
#include "services/document_entries.h"
#include "services/r2_service.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {
// Prefix shared by the failure notices of the account, branding and document actions.
QString errorLine(const std::exception &e) { return QStringLiteral("Erreur: ") + errorText(e); }

// The name the object is stored under: the document's name and the file's
// extension.
QString storedName(const QString &name, const QString &extension)
{
    // Example: "Statuts" with "pdf" gives "Statuts.pdf"; with an empty extension it stays
    // "Statuts".
    return extension.isEmpty() ? name : QString(name + u'.' + extension);
}
} // namespace

// The context is held by reference, so it must outlive the model.
ProfilePageModel::ProfilePageModel(UiContext &ctx, QObject *parent) : QObject(parent), m_ctx(ctx) {}

std::optional<AuthUser> ProfilePageModel::currentUser() const
{
    // Without an auth service there is no user, which canEditEnterprise then receives as nullopt.
    return m_ctx.auth ? m_ctx.auth->currentUser() : std::nullopt;
}

bool ProfilePageModel::canEditEnterprise() const
{
    // Uses the last loaded enterprise, which is empty before the first successful load.
    return profile_rules::canEditEnterprise(currentUser(), m_enterprise);
}

void ProfilePageModel::say(const QString &text, NoticeForm form, int durationMs)
{
    Q_EMIT notice(text, form, durationMs);
}

// ------------------------------------------------------------------ loading

QCoro::Task<void> ProfilePageModel::loadUserData()
{
    // The token from m_load.begin() marks this as the newest load; if another load begins during
    // the await, this one's results and failure are dropped.
    QPointer<ProfilePageModel> self(this);
    const quint64 mine = m_load.begin();
    // Name and email are read synchronously before the fetch, so they update even when the
    // enterprise fetch fails.
    if (const auto user = currentUser()) {
        m_displayName = user->displayName.value_or(QString());
        m_email = user->email.value_or(QString());
    }
    std::optional<EnterpriseData> enterprise;
    try {
        enterprise = co_await m_ctx.firestore->getEnterpriseData();
    } catch (const std::exception &e) {
        // The failure is recorded only for the newest load, then rethrown so each caller chooses
        // how to report it.
        if (self && m_load.current(mine))
            m_load.fail(errorText(e));
        throw;
    }
    if (!self || !m_load.current(mine))
        co_return;
    // A missing enterprise still counts as success: m_enterprise is cleared but the edited texts
    // and colours keep their previous values.
    m_enterprise = enterprise;
    m_load.succeed();
    if (enterprise) {
        m_enterpriseName = enterprise->name;
        m_description = enterprise->description.value_or(QString());
        m_slogan = enterprise->slogan.value_or(QString());
        m_colors = enterprise->brandingColors.value_or(QStringList());
    }
    Q_EMIT changed();
}

QCoro::Task<void> ProfilePageModel::start()
{
    QPointer<ProfilePageModel> self(this);
    // After a failed load, the state is restarted and announced before fetching, so observers see
    // it leave the failure before the retry finishes.
    if (m_load.failed()) {
        m_load.restart();
        Q_EMIT changed();
    }
    try {
        co_await loadUserData();
    } catch (const std::exception &) {
        // loadUserData keeps the reason of the newest load.
        if (self)
            Q_EMIT changed();
    }
}

void ProfilePageModel::reload()
{
    // Fire-and-forget: the QPointer is a parameter, so it is copied into the coroutine frame and
    // the failure path can tell whether the model still exists; failures are logged and shown as a
    // plain notice.
    [](QPointer<ProfilePageModel> self) -> QCoro::Task<void> {
        try {
            co_await self->loadUserData();
        } catch (const std::exception &e) {
            qWarning().noquote() << QStringLiteral("Profile reload failed: ") + errorText(e);
            if (self)
                self->say(refreshFailurePrefix() + errorText(e), NoticeForm::PlainFailure);
        }
    }(this);
}

QCoro::Task<void> ProfilePageModel::refresh()
{
    // A refresh already running makes further calls return at once.
    if (m_refreshing)
        co_return;
    QPointer<ProfilePageModel> self(this);
    m_refreshing = true;
    Q_EMIT changed();
    try {
        co_await loadUserData();
        if (self)
            say(QStringLiteral("Données actualisées avec succès"), NoticeForm::PlainSuccess);
    } catch (const std::exception &e) {
        if (self)
            say(refreshFailurePrefix() + errorText(e), NoticeForm::PlainFailure);
    }
    // When the model is gone, no member is touched, including the flag.
    if (!self)
        co_return;
    m_refreshing = false;
    Q_EMIT changed();
}

// ------------------------------------------------------------------ account

QCoro::Task<void> ProfilePageModel::savePersonalInfo(QString name)
{
    // The typed name is kept even when empty and rejected.
    m_displayName = name;
    if (name.isEmpty()) {
        say(QStringLiteral("Veuillez entrer votre nom"), NoticeForm::LedgerFailure);
        co_return;
    }
    QPointer<ProfilePageModel> self(this);
    try {
        co_await m_ctx.auth->updateProfile(name);
        if (self)
            say(QStringLiteral("Informations personnelles mises à jour avec succès"), NoticeForm::LedgerSuccess);
    } catch (const std::exception &e) {
        if (self)
            say(errorLine(e), NoticeForm::LedgerFailure);
    }
}

QCoro::Task<void> ProfilePageModel::changePassword(QString current, QString next, QString confirmation)
{
    // Checked in order: any empty field first, then the mismatch; "a", "b", "c" passes the first
    // check and stops at the second.
    if (current.isEmpty() || next.isEmpty() || confirmation.isEmpty()) {
        say(QStringLiteral("Veuillez remplir tous les champs"), NoticeForm::LedgerFailure);
        co_return;
    }
    if (next != confirmation) {
        say(QStringLiteral("Les mots de passe ne correspondent pas"), NoticeForm::LedgerFailure);
        co_return;
    }
    QPointer<ProfilePageModel> self(this);
    try {
        co_await m_ctx.auth->changePassword(current, next);
        if (self)
            say(QStringLiteral("Mot de passe changé avec succès"), NoticeForm::LedgerSuccess);
    } catch (const std::exception &e) {
        if (self)
            say(errorLine(e), NoticeForm::LedgerFailure);
    }
}

QCoro::Task<bool> ProfilePageModel::deleteAccount()
{
    // Only users allowed to edit the enterprise may delete; true only when the auth call
    // completes, false with a notice when it throws.
    if (!canEditEnterprise())
        co_return false;
    QPointer<ProfilePageModel> self(this);
    try {
        co_await m_ctx.auth->deleteAccount();
        co_return true;
    } catch (const std::exception &e) {
        if (self)
            say(errorLine(e), NoticeForm::LedgerFailure);
    }
    co_return false;
}

// ------------------------------------------------------- identity, branding

ProfilePageModel::BrandingDraft ProfilePageModel::brandingDraft() const
{
    // Texts and colours come from the editable copies; creation date and logo address come from
    // the loaded record when there is one.
    BrandingDraft draft;
    draft.name = m_enterpriseName;
    draft.slogan = m_slogan;
    draft.description = m_description;
    if (m_enterprise) {
        draft.createdAt = m_enterprise->createdAt;
        draft.logoUrl = m_enterprise->logoUrl;
    }
    draft.colors = m_colors;
    return draft;
}

QCoro::Task<void> ProfilePageModel::saveEnterpriseInfo(BrandingDraft draft)
{
    // The draft is applied and announced before the permission and name checks, so the page shows
    // it even when it is not saved.
    m_enterpriseName = draft.name;
    m_description = draft.description;
    m_slogan = draft.slogan;
    m_colors = draft.colors;
    Q_EMIT changed();
    if (!canEditEnterprise())
        co_return;
    if (draft.name.isEmpty()) {
        say(QStringLiteral("Veuillez entrer le nom de l'entreprise"), NoticeForm::LedgerFailure);
        co_return;
    }
    QPointer<ProfilePageModel> self(this);
    try {
        // Empty texts and an empty list are written too: a cleared field
        // must not come back from the store at the next load.
        co_await m_ctx.firestore->updateEnterpriseInfo(draft.name, draft.description, draft.slogan, draft.logoUrl,
                                                       draft.colors, draft.createdAt);
        if (!self)
            co_return;
        say(QStringLiteral("Informations entreprise mises à jour avec succès"), NoticeForm::LedgerSuccess);
        // Reloads to show what the store now holds.
        reload();
    } catch (const std::exception &e) {
        if (self)
            say(errorLine(e), NoticeForm::LedgerFailure);
    }
}

QCoro::Task<std::optional<QString>> ProfilePageModel::uploadLogo(QString imagePath, std::function<bool()> stillWanted)
{
    // stillWanted lets the caller abandon the upload: once it returns false, the result is dropped
    // with no notice.
    if (!canEditEnterprise())
        co_return std::nullopt;
    if (imagePath.isEmpty()) {
        say(QStringLiteral("Aucune image sélectionnée"), NoticeForm::LedgerFailure);
        co_return std::nullopt;
    }
    QPointer<ProfilePageModel> self(this);
    // Reporting exits below hide this progress notice before showing their own.
    say(QStringLiteral("Téléchargement du logo en cours..."), NoticeForm::Progress, kProgressNoticeMs);
    try {
        // The size is known before reading: an oversized file is never read.
        const QFileInfo info(imagePath);
        if (!info.isFile())
            throw Failure(QStringLiteral("Fichier introuvable : ") + info.fileName());
        if (profile_rules::logoTooLarge(info.size())) {
            Q_EMIT hideNotice();
            say(QStringLiteral("L'image est trop grande (max 5MB)"), NoticeForm::LedgerFailure);
            co_return std::nullopt;
        }
        QFile file(imagePath);
        if (!file.open(QIODevice::ReadOnly))
            throw Failure(file.errorString());
        // At most one byte over the limit is read, so a file that grew after the size check is
        // still caught without reading it all.
        const QByteArray bytes = file.read(profile_rules::kMaxLogoBytes + 1);
        file.close();
        if (profile_rules::logoTooLarge(bytes.size())) {
            Q_EMIT hideNotice();
            say(QStringLiteral("L'image est trop grande (max 5MB)"), NoticeForm::LedgerFailure);
            co_return std::nullopt;
        }
        ImgBBService &images = m_ctx.services->imgbb();
        const ImgBBService::Upload upload = co_await images.upload(bytes);
        // Dropped silently when the model is gone or the caller no longer wants the logo.
        if (!self || (stillWanted && !stillWanted()))
            co_return std::nullopt;
        Q_EMIT hideNotice();
        if (!upload.address) {
            // A full disk is said: nothing else the user can do about it.
            const QString failed = QStringLiteral("Échec du téléchargement du logo");
            // A refusal text from the host is appended: "Échec du téléchargement du logo.
            // <refusal>".
            say(upload.refusal.isEmpty() ? failed : failed + QStringLiteral(". ") + upload.refusal,
                NoticeForm::LedgerFailure);
            co_return std::nullopt;
        }
        say(QStringLiteral("Logo uploadé avec succès"), NoticeForm::LedgerSuccess);
        co_return upload.address;
    } catch (const std::exception &e) {
        if (!self || (stillWanted && !stillWanted()))
            co_return std::nullopt;
        Q_EMIT hideNotice();
        const QString text = errorText(e);
        // Any error text containing "network" becomes the connection message instead of the raw
        // error.
        say(text.contains(QLatin1String("network")) ? QStringLiteral("Erreur de connexion. Vérifiez votre internet.")
                                                    : QString(QStringLiteral("Erreur: ") + text),
            NoticeForm::LedgerFailure);
    }
    co_return std::nullopt;
}

// --------------------------------------------------------- official documents

QCoro::Task<bool> ProfilePageModel::addDocument(QString name, QString description, QString filePath)
{
    // Refused silently without permission, a name, a file or a loaded enterprise.
    if (!canEditEnterprise() || name.isEmpty() || filePath.isEmpty() || !m_enterprise)
        co_return false;
    QPointer<ProfilePageModel> self(this);
    const QString enterpriseId = m_enterprise->id;
    const QString extension = profile_rules::documentExtension(filePath);
    FirestoreService *firestore = m_ctx.firestore;
    const Clock *clock = &m_ctx.clock();
    // Runs once the service has a URL: it builds a new official-document record stamped with the
    // clock's time and appends it to the enterprise's list; everything it needs is captured by
    // value.
    const AttachmentsService::Write write = [=](QString url) {
        const ValueMap record = document_entries::officialDocument(clock->now(), name, description, url, extension);
        const std::function<RecordList(RecordList)> change = [record](RecordList documents) {
            documents.append(record);
            return documents;
        };
        return firestore->modifyEnterpriseDocuments(enterpriseId, change);
    };
    const QString stored = storedName(name, extension);
    std::optional<QString> url;
    QString failure;
    AttachmentsService &attachments = m_ctx.services->attachments();
    try {
        // A missing URL means the upload did not produce one; a thrown error is kept and reported
        // after the self check.
        url = co_await attachments.add(enterpriseId, filePath, stored, write);
    } catch (const std::exception &e) {
        failure = errorLine(e);
    }
    // Checked before any notice, so a destroyed model is never touched.
    if (!self)
        co_return false;
    if (!failure.isEmpty()) {
        say(failure, NoticeForm::Plain);
        co_return false;
    }
    if (!url) {
        say(QStringLiteral("Erreur lors de l'upload du document"), NoticeForm::Plain, kFixedNoticeMs);
        co_return false;
    }
    reload();
    co_return true;
}

QCoro::Task<bool> ProfilePageModel::updateDocument(ValueMap record, QString name, QString description,
                                                   QString newFilePath)
{
    if (!canEditEnterprise() || name.isEmpty() || !m_enterprise)
        co_return false;
    QPointer<ProfilePageModel> self(this);
    const QString enterpriseId = m_enterprise->id;
    // The old URL identifies which record in the list is replaced.
    const QString oldUrl = AttachmentsService::urlOf(record);
    // Empty without a new file, so the record keeps its extension and storedName gives the bare
    // name.
    const QString newExtension = newFilePath.isEmpty() ? QString() : profile_rules::documentExtension(newFilePath);
    FirestoreService *firestore = m_ctx.firestore;
    const Clock *clock = &m_ctx.clock();
    // The record keeps its creation; a new file brings its extension.
    const AttachmentsService::Write write = [=](QString url) {
        const ValueMap updated =
            document_entries::editedOfficialDocument(record, name, description, url, newExtension, clock->now());
        const std::function<RecordList(RecordList)> change = [oldUrl, updated](RecordList documents) {
            document_entries::replaceOfficialDocument(documents, oldUrl, updated);
            return documents;
        };
        return firestore->modifyEnterpriseDocuments(enterpriseId, change);
    };
    const QString stored = storedName(name, newExtension);
    bool replacementFailed = false;
    QString failure;
    AttachmentsService &attachments = m_ctx.services->attachments();
    try {
        if (!newFilePath.isEmpty()) {
            const AttachmentsService::Replacement outcome =
                co_await attachments.replace(enterpriseId, oldUrl, newFilePath, stored, write);
            // Only NotUploaded triggers the fallback below; other outcomes mean the service
            // already ran the write.
            replacementFailed = outcome == AttachmentsService::Replacement::NotUploaded;
        }
        // Without a new file, or when it could not be sent, the name and
        // description are saved with the old file.
        if (newFilePath.isEmpty() || replacementFailed)
            co_await write(oldUrl);
    } catch (const std::exception &e) {
        failure = errorLine(e);
    }
    if (!self)
        co_return false;
    if (!failure.isEmpty()) {
        say(failure, NoticeForm::Plain);
        co_return false;
    }
    // Still reported as success: the new name and description were saved against the old file.
    if (replacementFailed)
        say(QStringLiteral("Le nouveau fichier n'a pas pu être envoyé : l'ancien fichier est conservé."),
            NoticeForm::Plain, kFixedNoticeMs);
    reload();
    co_return true;
}

QCoro::Task<bool> ProfilePageModel::deleteDocument(ValueMap record)
{
    if (!canEditEnterprise() || !m_enterprise)
        co_return false;
    QPointer<ProfilePageModel> self(this);
    const QString enterpriseId = m_enterprise->id;
    // The URL is both the file to remove and the key that finds the record in the list.
    const QString url = AttachmentsService::urlOf(record);
    FirestoreService *firestore = m_ctx.firestore;
    // Removes the record whose URL matches from the enterprise's document list.
    const AttachmentsService::Unlink unlink = [firestore, enterpriseId, url] {
        const std::function<RecordList(RecordList)> change = [url](RecordList documents) {
            document_entries::removeOfficialDocument(documents, url);
            return documents;
        };
        return firestore->modifyEnterpriseDocuments(enterpriseId, change);
    };
    AttachmentsService &attachments = m_ctx.services->attachments();
    try {
        // A failed removal of the file is not reported.
        co_await attachments.remove(url, unlink);
    } catch (const std::exception &e) {
        if (self)
            say(errorLine(e), NoticeForm::Plain);
        co_return false;
    }
    // Not reached on failure, which already returned false after its notice.
    if (!self)
        co_return false;
    reload();
    co_return true;
}

QCoro::Task<void> ProfilePageModel::viewDocument(QString url)
{
    QPointer<ProfilePageModel> self(this);
    R2Service &files = m_ctx.services->r2();
    try {
        // The stored address may have run out: the document is reached again
        // through its key, with the store's own credentials.
        const std::optional<QString> openable = co_await files.openableAddress(url);
        if (!self)
            co_return;
        if (!openable) {
            say(QStringLiteral("Erreur lors du téléchargement du fichier"), NoticeForm::Plain, kFixedNoticeMs);
            co_return;
        }
        // The key taken from the URL names the local copy, which is fetched into m_viewFolder
        // before opening.
        const QString key = R2Service::getObjectKeyFromUrl(url);
        const QString name = profile_rules::localCopyName(key);
        const std::optional<QString> file = co_await PdfExportService::fetchViewingCopy(files, key, name, m_viewFolder);
        if (!self)
            co_return;
        if (!file) {
            say(QStringLiteral("Erreur lors du téléchargement du fichier"), NoticeForm::Plain, kFixedNoticeMs);
            co_return;
        }
        // Separate handler so a failure to open the fetched copy gets its own message rather than
        // the raw error.
        try {
            co_await PdfExportService::open(*file);
        } catch (const std::exception &) {
            if (self)
                say(QStringLiteral("Erreur lors de l'ouverture du fichier"), NoticeForm::Plain, kFixedNoticeMs);
        }
    } catch (const std::exception &e) {
        if (self)
            say(errorLine(e), NoticeForm::Plain);
    }
}
