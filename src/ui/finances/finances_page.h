// The expenses section: a top bar with the period selector, the expense
// report and the way to add an expense; three figures over the chosen
// period; one row per expense of the period, newest first, which opens on
// its details, its split between founders and its receipts. Every write
// goes through the model and reloads; a failure is shown, never a success.
#pragma once

#include "finances/finances_model.h"
#include "kit/ui_context.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class LazyRowList;
class PageLoadingShimmer;
class QComboBox;
class QStackedLayout;
namespace section {
class States;
}

class FinancesPage : public QWidget {
    Q_OBJECT
public:
    FinancesPage(UiContext &ctx, QWidget *parent = nullptr);

    FinancesModel &model() { return m_model; }
    LazyRowList *list() const { return m_list; }
    QComboBox *periodSelector() const { return m_period; }

    // The file chooser of receipts; tests put their own.
    std::function<QString()> chooseDocument;

    // The actions, as the rows and the top bar start them.
    QCoro::Task<void> openForm(std::optional<Expense> expense);
    QCoro::Task<void> pickRange();
    QCoro::Task<void> confirmDelete(Expense expense);
    QCoro::Task<void> editDocument(Expense expense, ValueMap document);
    QCoro::Task<void> deleteDocument(Expense expense, ValueMap document);
    QCoro::Task<void> openDocumentUrl(QString url);
    QCoro::Task<void> showExpenseReportDialog();
    QCoro::Task<void> exportExpenseReport(QDate start, QDate end);

private:
    void rebuild();
    QWidget *buildHeader(const QList<Expense> &shown);
    void periodChosen(int index);

    UiContext &m_ctx;
    FinancesModel m_model;
    QStackedLayout *m_stack = nullptr;
    PageLoadingShimmer *m_shimmer = nullptr;
    section::States *m_states = nullptr;
    LazyRowList *m_list = nullptr;
    QComboBox *m_period = nullptr;
    // Rows by key (id and last change): those open, and those that have
    // played their entrance.
    QSet<QString> m_open;
    QSet<QString> m_entered;
};
