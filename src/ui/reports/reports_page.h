// The page of the stored period reports: its black top bar with "Nouveau
// rapport", the statistics band, the search field with its three chips, and
// one row per report with "Exporter" and "Supprimer". Its logic lives in
// ReportsModel.
#pragma once

#include "reports/reports_model.h"
#include "kit/ui_context.h"

#include <QCoroTask>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class StatCard;
namespace section {
class States;
}

class ReportsPage : public QWidget {
    Q_OBJECT
public:
    explicit ReportsPage(UiContext &ctx, QWidget *parent = nullptr);
    ReportsModel &model() { return m_model; }

    // Opens the create dialog (not awaited by the button).
    void showCreateReportDialog();
    // Writes the report's PDF and tells the outcome in a dialog; never
    // raises.
    QCoro::Task<void> exportReportPdf(Report report);
    QCoro::Task<void> deleteReport(Report report);

private:
    void rebuild();
    void rebuildList();
    QWidget *buildContent();
    QWidget *buildRow(const Report &report, int position);

    UiContext &m_ctx;
    ReportsModel m_model;
    section::States *m_states;
    QWidget *m_holder;
    QWidget *m_content = nullptr;
    QList<StatCard *> m_stats;
    QLineEdit *m_search = nullptr;
    QList<QPushButton *> m_chips;
    QVBoxLayout *m_listBox = nullptr;
    QWidget *m_list = nullptr;
};
