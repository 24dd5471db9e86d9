// The logic of the enterprise profile page: the signed-in account (name,
// password, deletion) and the enterprise of that account (identity,
// branding, official documents), which only its owner changes. The page
// shows this state and the notices the operations announce.
#pragma once

#include "kit/load_state.h"
#include "records/enterprise_data.h"
#include "kit/ui_context.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

class ProfilePageModel : public QObject {
    Q_OBJECT
public:
    // How a notice looks: the page's own dark notice with a green or red
    // marker, a plain notice on green or red, a plain dark notice (the
    // documents' failures) or a dark notice with a turning indicator that
    // stays until hidden or 30 seconds have passed.
    enum class NoticeForm { LedgerSuccess, LedgerFailure, PlainSuccess, PlainFailure, Plain, Progress };

    explicit ProfilePageModel(UiContext &ctx, QObject *parent = nullptr);
    // Where the logo may be read from (PageServices::imagesFolder).
    QString imagesFolder() const { return m_ctx.imagesFolder(); }

    // ---- state
    // True until a load succeeds.
    bool loading() const { return !m_load.ready(); }
    // The failure of the first load, when it failed; the page offers a retry.
    QString loadError() const { return m_load.error(); }
    bool refreshing() const { return m_refreshing; }
    const std::optional<EnterpriseData> &enterprise() const { return m_enterprise; }
    std::optional<AuthUser> currentUser() const;
    bool canEditEnterprise() const;

    // The page's editors, filled by each load.
    QString displayName() const { return m_displayName; }
    QString email() const { return m_email; }
    QString enterpriseName() const { return m_enterpriseName; }
    QString description() const { return m_description; }
    QString slogan() const { return m_slogan; }
    QStringList brandingColors() const { return m_colors; }

    // ---- loading
    // The first load (and its retry): a failure is kept in loadError.
    QCoro::Task<void> start();
    // Reads the account and the enterprise into the state when it is the
    // newest load; raises the lookup's failure.
    QCoro::Task<void> loadUserData();
    // The reload after a save, not awaited by the save; a failure keeps
    // what is shown and says so.
    void reload();
    // The top bar's refresh: one at a time, its outcome as a notice.
    QCoro::Task<void> refresh();

    // ---- account
    QCoro::Task<void> savePersonalInfo(QString name);
    QCoro::Task<void> changePassword(QString current, QString next, QString confirmation);
    // True when the account is gone; a refusal is announced.
    QCoro::Task<bool> deleteAccount();

    // ---- identity and branding
    struct BrandingDraft {
        QString name;
        QString slogan;
        QString description;
        std::optional<DateTime> createdAt;
        std::optional<QString> logoUrl;
        QStringList colors;
    };
    // The working state of a new branding dialog.
    BrandingDraft brandingDraft() const;
    // Writes the identity: empty texts and an empty colour list are stored
    // as such, so that clearing a field and saving clears it.
    QCoro::Task<void> saveEnterpriseInfo(BrandingDraft draft);
    // Uploads the chosen image (an empty path: none was chosen) and gives
    // its address, or none with a notice saying why. stillWanted, when
    // given, is asked once the upload has ended: false (the dialog that
    // asked has closed, and its notices with it) gives none and says
    // nothing, as nothing will use the address.
    QCoro::Task<std::optional<QString>> uploadLogo(QString imagePath, std::function<bool()> stillWanted = {});

    // ---- official documents
    // Each gives true when its dialog may close: the change is stored and
    // the page reloads. Failures are announced and the dialog stays.
    QCoro::Task<bool> addDocument(QString name, QString description, QString filePath);
    QCoro::Task<bool> updateDocument(ValueMap record, QString name, QString description, QString newFilePath);
    QCoro::Task<bool> deleteDocument(ValueMap record);
    // Writes the stored file into the user's private viewing folder under a
    // plain name and opens that copy; open to every viewer.
    QCoro::Task<void> viewDocument(QString url);

    // Where viewed documents are copied: the user's private viewing folder
    // (PdfExportService::viewingFolder) unless a test sets its own. The copy opens through
    // PdfExportService::open (the desktop's default application).
    void setViewFolder(QString folder) { m_viewFolder = std::move(folder); }

    static QString refreshFailurePrefix() { return QStringLiteral("Erreur lors de l'actualisation: "); }

    static constexpr int kFixedNoticeMs = 4000;
    static constexpr int kProgressNoticeMs = 30000;

Q_SIGNALS:
    void changed();
    void notice(const QString &text, ProfilePageModel::NoticeForm form, int durationMs);
    void hideNotice();

private:
    void say(const QString &text, NoticeForm form, int durationMs = 0);

    UiContext &m_ctx;
    section::LoadState m_load;
    bool m_refreshing = false;
    std::optional<EnterpriseData> m_enterprise;
    QString m_displayName;
    QString m_email;
    QString m_enterpriseName;
    QString m_description;
    QString m_slogan;
    QStringList m_colors;
    QString m_viewFolder;
};
