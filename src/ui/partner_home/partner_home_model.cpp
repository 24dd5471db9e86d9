/*
 * Holds the partner home's state and actions for one main page, shared by every dashboard built
 * for it. It is created on first use as a direct child of the page data's keeper object and later
 * found there again, so its animations and flags outlive any single dashboard. It reads the loaded
 * records from HomeData and the time from the UI context to choose the view and to compute the
 * figures. A one-shot entrance animation and a looping shimmer, whose frame clock is paused and
 * resumed by counted holders, drive the drawings. The actions report through notice(), and the
 * flags that stop them from running twice emit changed() whenever they move.
 */
#include "partner_home/partner_home_model.h"

#include "kit/frame_clock.h"

#include "base/failure.h"
#include "base/file_writer.h"
#include "base/support_chat.h"
#include "documents/pdf_export_service.h"
#include "kit/file_notices.h"
#include "kit/link_opener.h"
#include "services/attachments_service.h"
#include "services/document_entries.h"
#include "services/r2_service.h"
#include "services/web_file.h"

#include <QCoroTimer>
#include <QDebug>
#include <QDir>
#include <QPointer>
#include <QVariantAnimation>

#include <chrono>

namespace {

QString trimmedOr(const QString &text, const QString &fallback)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? fallback : t;
}

} // namespace

// Only direct children of the keeper are searched. The constructor parents each new model to that
// keeper, so later calls find it, and the keeper owns and destroys it.
PartnerHomeModel &PartnerHomeModel::of(UiContext &ctx, HomeData &main)
{
    if (auto *kept = main.keeper()->findChild<PartnerHomeModel *>(QString(), Qt::FindDirectChildrenOnly))
        return *kept;
    return *new PartnerHomeModel(ctx, main);
}

PartnerHomeModel::PartnerHomeModel(UiContext &ctx, HomeData &main) : QObject(main.keeper()), m_ctx(ctx), m_main(main)
{
    // The entrance starts as soon as the model exists, so it plays once per main page rather than
    // once per dashboard.
    m_entrance = new QVariantAnimation(this);
    m_entrance->setStartValue(0.0);
    m_entrance->setEndValue(1.0);
    m_entrance->setDuration(kEntranceMs);
    m_entrance->setEasingCurve(QEasingCurve::OutCubic);
    m_entrance->start();

    m_shimmer = new QVariantAnimation(this);
    m_shimmer->setStartValue(0.0);
    m_shimmer->setEndValue(1.0);
    m_shimmer->setDuration(kShimmerMs);
    // A loop count of -1 repeats the shimmer without end; the frame clock decides when it
    // advances.
    m_shimmer->setLoopCount(-1);
    // All the drawings that follow it change in one step, drawn in one
    // frame.
    m_shimmerClock = new FrameClock(m_shimmer, kShimmerFrameMs, this);
}

PartnerHomeModel::~PartnerHomeModel() = default;

PartnerHomeModel::View PartnerHomeModel::view() const
{
    // Loading is checked first, so a reload shows the loading view even when a partner is already
    // known.
    if (m_main.loadState().loading())
        return View::Loading;
    if (m_main.partnerMode() && !m_main.partner())
        return View::Pending;
    return View::Dashboard;
}

partnerhome::Figures PartnerHomeModel::figures() const
{
    // The figures are computed afresh on each call from the clock's current time, so two calls can
    // give different figures.
    return partnerhome::compute(m_main.partner(), m_main.enterprise(), m_main.displayName(), m_ctx.clock().now());
}

double PartnerHomeModel::entranceValue() const
{
    // Once the entrance stops running it reads 1, so a dashboard built later draws fully entered
    // from the start.
    return m_entrance->state() == QAbstractAnimation::Running ? m_entrance->currentValue().toDouble() : 1.0;
}

double PartnerHomeModel::shimmerPhase() const { return m_shimmer->currentValue().toDouble(); }

void PartnerHomeModel::holdShimmer()
{
    // Holders are counted: only the first hold resumes the clock, and later holds only add to the
    // count.
    if (++m_shimmerHolders != 1)
        return;
    // It goes on from where it stood when last released.
    m_shimmerClock->resume();
}

void PartnerHomeModel::releaseShimmer()
{
    // An unmatched release cannot push the count below zero, and only the release that brings it
    // to zero pauses the clock.
    if (m_shimmerHolders > 0 && --m_shimmerHolders == 0)
        m_shimmerClock->pause();
}

QString PartnerHomeModel::enterpriseNameText() const
{
    return trimmedOr(m_main.enterprise() ? m_main.enterprise()->name : QString(),
                     QStringLiteral("Entreprise non renseignée"));
}

QString PartnerHomeModel::userEmailText() const
{
    // Without an authentication service there is no user, and the fallback wording is shown.
    const auto user = m_ctx.auth ? m_ctx.auth->currentUser() : std::nullopt;
    return user && user->email ? *user->email : QStringLiteral("Adresse e-mail non renseignée");
}

QString PartnerHomeModel::supportPhoneText() const
{
    // Without services the phone text is empty.
    if (!m_ctx.services)
        return QString();
    const InstallationSettings &s = m_ctx.settings();
    return supportchat::displayForm(s.supportPhone, s.supportPhoneDisplay);
}

// Missing user fields read "Non renseigné". The user's own text is trimmed, and
// sendConfigurationRequest checks its length before it builds this message.
QString PartnerHomeModel::requestMessage() const
{
    const auto user = m_ctx.auth ? m_ctx.auth->currentUser() : std::nullopt;
    const QString none = QStringLiteral("Non renseigné");
    const QString userName = trimmedOr(user && user->displayName ? *user->displayName : QString(), none);
    const QString email = user && user->email ? *user->email : none;
    const QString enterprise = trimmedOr(m_main.enterprise() ? m_main.enterprise()->name : QString(),
                                         QStringLiteral("Entreprise non renseignée"));
    return QStringLiteral("Bonjour l’équipe Brivane Vedureve,\n\nJe souhaite demander la configuration de mon espace "
                          "de gestion pour mon entreprise.\n\nInformations du compte :\n- Nom : ")
           + userName + QStringLiteral("\n- E-mail : ") + email
           + QStringLiteral("\n\nInformations de l’entreprise :\n- Entreprise : ") + enterprise
           + QStringLiteral("\n\nDescription de mon activité et de mes besoins :\n") + m_requestText.trimmed()
           + QStringLiteral("\n\nMerci de me répondre dans cette conversation afin de préciser le fonctionnement de "
                            "mon entreprise, les éléments à gérer, les difficultés actuelles et la configuration la "
                            "plus adaptée.");
}

QString PartnerHomeModel::contractContactMessage() const
{
    // Only the three texts: a whole record copied out of value_or() trips
    // GCC 12's -Wmaybe-uninitialized on its optional links.
    const std::optional<Partner> &partner = m_main.partner();
    const QString name = partner ? partner->name : QString();
    const QString company = partner ? partner->company : QString();
    const QString email = partner ? partner->email : QString();
    return QStringLiteral("Bonjour, je suis ") + name + QStringLiteral(" de ") + company
           + QStringLiteral(". Mon email est ") + email
           + QStringLiteral(". Je souhaite vérifier l’état de mon contrat partenaire, la date de mise en service et "
                            "les prochaines étapes.");
}

QUrl PartnerHomeModel::requestUrl() const
{
    const InstallationSettings &s = m_ctx.settings();
    return supportchat::chatUrl(s.supportChatBaseUrl, s.supportPhone, requestMessage(), true);
}

QUrl PartnerHomeModel::contractChatUrl() const
{
    const InstallationSettings &s = m_ctx.settings();
    return supportchat::chatUrl(s.supportChatBaseUrl, s.supportPhone, contractContactMessage(), false);
}

QUrl PartnerHomeModel::callUrl() const { return supportchat::callUrl(m_ctx.settings().supportPhone); }

// Example: a stored name "dossier/contrat" keeps "contrat", which is cleaned and gets ".pdf"
// added. With no separator, lastIndexOf gives -1 and the whole name is kept. A ".PDF" ending is
// kept as it is because the check ignores case.
QString PartnerHomeModel::contractFileName(const ValueMap &document, const QString &company)
{
    const Value stored = document_entries::nameOf(document);
    const std::optional<QString> text = stored.textIf();
    // A stored name is data: only its last part names the file, so that it
    // lands in the Downloads folder itself, and it always opens as a PDF.
    QString name;
    if (text && !text->isEmpty()) {
        const qsizetype cut = std::max(text->lastIndexOf(u'/'), text->lastIndexOf(u'\\'));
        name = PdfExportService::cleanFileName(text->mid(cut + 1));
    } else {
        // Without a stored name the file is named after the fixed prefix and the company, cleaned
        // the same way.
        name = PdfExportService::cleanFileName(QStringLiteral("brivane-") + company + QStringLiteral(".pdf"));
    }
    if (!name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        name += QStringLiteral(".pdf");
    return name;
}

// Besides the answer, it posts the error notice itself, so callers only need to return when it
// gives true.
bool PartnerHomeModel::supportPhoneMissing()
{
    if (supportPhoneConfigured(m_ctx))
        return false;
    Q_EMIT notice(supportPhoneMissingText(), NoticeKind::Error);
    return true;
}

// False when no opener is set; otherwise it gives whatever the opener answers.
bool PartnerHomeModel::openAddress(const QUrl &url) { return m_ctx.openExternal && m_ctx.openExternal(url); }

void PartnerHomeModel::setFlag(bool &flag, bool value)
{
    // An unchanged value emits nothing, so views are not redrawn for nothing.
    if (flag == value)
        return;
    flag = value;
    Q_EMIT changed();
}

// The checks run cheapest first: already sending, text too short, support phone missing. The
// address is built before the pause so that it carries the text as it stood when the button was
// pressed.
QCoro::Task<void> PartnerHomeModel::sendConfigurationRequest()
{
    if (m_requestSending)
        co_return;
    if (m_requestText.trimmed().size() < kMinimumRequestLength) {
        Q_EMIT notice(shortRequestText(), NoticeKind::Error);
        co_return;
    }
    if (supportPhoneMissing())
        co_return;
    QPointer<PartnerHomeModel> self(this);
    const QUrl url = requestUrl();
    setFlag(m_requestSending, true);
    // One turn of the loop, so that the button shows that WhatsApp opens.
    const std::chrono::milliseconds pause(30);
    // The model can be destroyed with its keeper while the coroutine sleeps; the guarded pointer
    // is checked before any member is touched again.
    co_await QCoro::sleepFor(pause);
    if (!self)
        co_return;
    bool opened = false;
    try {
        opened = openAddress(url);
    } catch (const std::exception &e) {
        // An exception from the opener is logged and then treated as a failure to open, so the
        // user still gets the error notice.
        qDebug().noquote() << QStringLiteral("Opening the configuration request failed: ") + errorText(e);
    }
    if (opened)
        m_requestSent = true;
    else
        Q_EMIT notice(whatsAppFailedText(), NoticeKind::Error);
    // The flag is set directly and a single changed() covers both the sending flag and a newly set
    // sent flag.
    m_requestSending = false;
    Q_EMIT changed();
}

void PartnerHomeModel::callConfigurationTeam()
{
    if (supportPhoneMissing())
        return;
    // The error notice is posted only when the system refuses the call address.
    if (!openAddress(callUrl()))
        Q_EMIT notice(phoneFailedText(), NoticeKind::Error);
}

void PartnerHomeModel::openContractWhatsApp()
{
    // Nothing happens without a partner record.
    if (!m_main.partner() || supportPhoneMissing())
        return;
    // An address the system cannot open is left without a word.
    openAddress(contractChatUrl());
}

QCoro::Task<void> PartnerHomeModel::fetchContract(QString address, QString path)
{
    // Stored documents go through the object store, plain web addresses are streamed into a file,
    // and any other kind is refused.
    const LinkOpener::Target target = LinkOpener::classify(address, m_ctx.settings().documentsDomain());
    if (target.kind == LinkOpener::Kind::StoredDocument) {
        // Through the store, by the object's key: a stored address expires
        // on the cloud and names no web place on the embedded store.
        const QString key = R2Service::getObjectKeyFromUrl(target.address);
        R2Service &files = m_ctx.services->r2();
        std::optional<QString> failed;
        bool outOfRoom = false;
        try {
            // Each failure is recorded inside its handler and thrown afterwards, outside the
            // handlers.
            co_await files.download(key, path);
        } catch (const Failure &f) {
            failed = f.text();
            outOfRoom = f.code() == QLatin1String(diskfull::kCode);
        } catch (const std::exception &e) {
            failed = errorText(e);
        }
        // Whenever the out-of-room flag is set, the failure text was recorded in the same handler,
        // so dereferencing it is defined.
        if (outOfRoom)
            throw Failure(PdfExportService::writeFailureText(path, 0, true, *failed));
        if (failed) {
            qDebug().noquote() << QStringLiteral("Error downloading file from R2: ") + *failed;
            throw Failure(contractRefusedText());
        }
        co_return;
    }
    if (target.kind != LinkOpener::Kind::Web)
        throw Failure(contractRefusedText());
    FileWriter file(path);
    if (!file.open())
        throw Failure(PdfExportService::writeFailureText(file, 0));
    const QUrl url = target.url;
    QIODevice *sink = file.device();
    const WebFileAnswer response = co_await webfile::fetchInto(url, sink);
    // A write failure is checked before the answer's status, so it is reported as a write problem
    // even when the server also refused.
    if (response.sinkFailed)
        throw Failure(PdfExportService::writeFailureText(file, 0));
    if (!response.succeeded()) {
        // The answer is refused before anything is committed, and the writer is cancelled rather
        // than committed.
        file.cancel();
        qDebug().noquote() << QStringLiteral("Contract download refused: status ") + QString::number(response.status)
                                  + QStringLiteral(" from ") + webfile::redactedAddress(target.url);
        throw Failure(contractRefusedText());
    }
    // The file counts as written only once the commit succeeds, and a failed commit is reported as
    // a write failure.
    if (!file.commit())
        throw Failure(PdfExportService::writeFailureText(file, 0));
}

QCoro::Task<void> PartnerHomeModel::openPartnerContract()
{
    // auto copies the optional record, so the partner stays valid across the awaits below even if
    // a reload replaces the page's record.
    const auto partner = m_main.partner();
    if (!partner || m_contractOpening)
        co_return;
    const auto document = partnerhome::contractDocument(*partner);
    if (!document)
        co_return;
    QPointer<PartnerHomeModel> self(this);
    setFlag(m_contractOpening, true);
    QString path;
    QString failure;
    // The name is worked out before the try block because the success notice below also shows it.
    const QString name = contractFileName(*document, partner->company);
    try {
        const QString address = AttachmentsService::urlOf(*document).trimmed();
        if (address.isEmpty())
            throw Failure(noContractUrlText());
        const QString folder = PdfExportService::existingDownloadsFolder();
        if (folder.isEmpty())
            throw Failure(noDownloadsText());
        path = QDir(folder).filePath(name);
        // Every failure inside this block, from a missing address or Downloads folder to a failed
        // fetch, ends up as one notice text.
        co_await fetchContract(address, path);
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        Q_EMIT notice(contractFailedPrefix() + failure, NoticeKind::Error);
        // The opening flag is cleared on this path as well, so the button becomes usable again
        // after an error.
        setFlag(m_contractOpening, false);
        co_return;
    }
    bool opened = true;
    try {
        // The download already succeeded at this point, so a viewer that fails to open only
        // changes which notice is posted.
        co_await PdfExportService::open(path);
    } catch (const std::exception &) {
        opened = false;
    }
    if (!self)
        co_return;
    // Downloaded: when no viewer opens it, say where it is rather than that
    // the download failed.
    if (opened)
        Q_EMIT notice(name + QStringLiteral(" téléchargé depuis les documents du partenaire."), NoticeKind::Success);
    else
        Q_EMIT notice(section::notOpenedText(path), NoticeKind::Info);
    setFlag(m_contractOpening, false);
}

QCoro::Task<void> PartnerHomeModel::refreshPartnerData()
{
    if (m_refreshing)
        co_return;
    QPointer<PartnerHomeModel> self(this);
    HomeData *main = &m_main;
    setFlag(m_refreshing, true);
    // The flag stays set for the whole reload, so a second press returns at once.
    const LoadOutcome outcome = co_await main->load();
    // The model can be gone once the load finishes; nothing is emitted then.
    if (!self)
        co_return;
    // A reload that found no enterprise for the account tells nothing: the
    // page is no longer shown, as the start-up gate takes the window back
    // to the sign-in.
    if (outcome.succeeded)
        Q_EMIT notice(refreshedText(), NoticeKind::Success);
    else if (!outcome.noEnterprise)
        Q_EMIT notice(refreshFailedPrefix() + outcome.error, NoticeKind::Error);
    setFlag(m_refreshing, false);
}
