// The partners section: a top bar with the report and the way to add a
// partner, the contracted total of each plan, and one row per partner that
// opens on its details. Every action asks through a dialog sheet, writes
// through the model and reloads; a failure is shown, never a success.
#pragma once

#include "kit/list_section.h"
#include "kit/section_flows.h"
#include "partners/partners_model.h"
#include "kit/ui_context.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class PartnersPage : public ListSection {
    Q_OBJECT
public:
    PartnersPage(UiContext &ctx, QWidget *parent = nullptr);

    PartnersModel &model() { return m_model; }

    // The actions, as the rows and the top bar start them.
    QCoro::Task<void> addPayment(Partner partner);
    QCoro::Task<void> changeStatus(Partner partner);
    QCoro::Task<void> addDocument(Partner partner);
    QCoro::Task<void> changeLogo(Partner partner);
    QCoro::Task<void> editDocument(Partner partner, ValueMap document);
    QCoro::Task<void> deleteDocument(Partner partner, ValueMap document);
    QCoro::Task<void> openDocument(ValueMap document);
    QCoro::Task<void> deletePartner(Partner partner);
    // Deletes a stored record that does not read as a partner, once asked.
    QCoro::Task<void> deleteUnreadable(UnreadablePartner record);
    QCoro::Task<void> openForm(std::optional<Partner> partner, bool existingEnterprise = false);
    QCoro::Task<void> choosePartnerCreationMode();
    QCoro::Task<void> openExistingPartner();
    QCoro::Task<void> downloadContract(Partner partner);
    QCoro::Task<void> showReportDialog();

private:
    void rebuild() override;
    QWidget *buildHeader();
    // Asks, naming who, then deletes the stored record id.
    QCoro::Task<void> deleteRecord(QString id, QString who);

    UiContext &m_ctx;
    PartnersModel m_model;
    // Open rows, by partner id and update time: a changed partner comes
    // back closed.
    section::OpenRows m_open;
    // The partners the rows were last set from, and the day their statuses
    // were worked out for: a built row whose partner is listed again
    // unchanged on the same day is kept.
    QList<Partner> m_shown;
    QDate m_shownDay;
    // How many rows of unreadable records came before them.
    int m_shownUnreadable = 0;
};
