// The applications administration page (section "configs"): the black top
// bar with "Ajouter une application", four counters, the error banner, the
// enterprise search and one card per enterprise, which opens on its
// applications with their open, edit, block and delete actions. Its logic
// lives in ApplicationConfigAdminModel.
#pragma once

#include "applications/application_config_admin_model.h"
#include "kit/ui_context.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QVBoxLayout;
class StatCard;
namespace section {
class States;
}

class ApplicationConfigAdminPage : public QWidget {
    Q_OBJECT
public:
    using OpenApplication = std::function<void(const ApplicationConfig &)>;
    ApplicationConfigAdminPage(UiContext &ctx, OpenApplication onOpenApplication, QWidget *parent = nullptr);
    ApplicationConfigAdminModel &model() { return m_model; }

    // enterpriseId empty: the enterprise is chosen in the dialog.
    QCoro::Task<void> showCreateDialog(QString enterpriseId = {});
    QCoro::Task<void> editApplication(ApplicationConfig application);
    QCoro::Task<void> toggleBlocked(ApplicationConfig application);
    QCoro::Task<void> deleteApplication(QString applicationId);

private:
    void rebuild();
    void rebuildList();
    QWidget *buildContent();
    QWidget *buildCard(const EnterpriseData &enterprise);
    QWidget *buildRow(const ApplicationConfig &application);
    void notify(const QString &text);

    UiContext &m_ctx;
    OpenApplication m_onOpen;
    ApplicationConfigAdminModel m_model;
    section::States *m_states = nullptr;
    QList<StatCard *> m_stats;
    QLabel *m_banner = nullptr;
    QLineEdit *m_search = nullptr;
    QVBoxLayout *m_listBox = nullptr;
    QWidget *m_list = nullptr;
};
