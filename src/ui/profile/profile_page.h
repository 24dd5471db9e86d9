// The enterprise profile page of the section "profil", in both modes: the
// enterprise card, its branding and official documents on the left; the
// account's personal information, security and danger zone on the right.
// Its logic is ProfilePageModel; the page shows its state and notices.
#pragma once

#include "profile/profile_page_model.h"

#include <QPointer>
#include <QWidget>

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class RefreshButton;
class QHBoxLayout;

class ProfilePage : public QWidget {
    Q_OBJECT
public:
    explicit ProfilePage(UiContext &ctx, QWidget *parent = nullptr);
    ProfilePageModel &model() { return m_model; }

    // The dialogs, opened without blocking; each gives the dialog it opened
    // (none when refused).
    QDialog *showBrandingDialog();
    QDialog *showPersonalInfoDialog();
    QDialog *showChangePasswordDialog();
    QDialog *showDeleteAccountDialog();
    QDialog *showDocumentsDialog();
    QDialog *updateDocument(const ValueMap &record);
    QDialog *deleteDocument(const ValueMap &record);
    void viewDocument(const QString &url);

private:
    void rebuild();
    void showModelNotice(const QString &text, ProfilePageModel::NoticeForm form, int durationMs);
    QWidget *buildTopBar();
    QWidget *buildEnterpriseCard();
    QWidget *buildBrandingSection();
    QWidget *buildDocumentsSection();
    QWidget *buildPersonalInfoSection();
    QWidget *buildSecuritySection();
    QWidget *buildDangerZone();
    QWidget *buildLoadFailure();

    UiContext &m_ctx;
    ProfilePageModel m_model;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_skeleton = nullptr;
    QWidget *m_failure = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<QWidget> m_body;
    RefreshButton *m_refresh = nullptr;
    QHBoxLayout *m_topActions = nullptr;
    QPointer<QWidget> m_editButton;
};
