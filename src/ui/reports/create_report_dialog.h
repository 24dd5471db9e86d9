// The dialog that names a new period report and chooses its first and last
// days, computes its figures through the page's builder, stores it and hands
// the stored report back to the page. CreateReportForm holds its checks and
// its store call apart from the widgets.
#pragma once

#include "base/clock.h"
#include "kit/dialog_sheet.h"
#include "records/records.h"
#include "services/firestore_service.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class DateField;
class QLineEdit;

using ReportDataBuilder = std::function<ValueMap(const DateTime &start, const DateTime &end)>;

class CreateReportForm {
public:
    QString name;
    std::optional<DateTime> start;
    std::optional<DateTime> end;

    // A name (blanks count), both days, and an end day not before the start
    // day: calendar days are compared, so a start that kept its time of day
    // and an end on the same day pass.
    bool acceptable() const;
    // The report to store: the eleven catalogue keys, the figures of the
    // period, created and updated now.
    Report makeReport(const QString &enterpriseId, const ValueMap &data, const Clock &clock) const;
    // Computes, stores and gives the stored report with its new id. Raises
    // the builder's or the store's error.
    QCoro::Task<Report> create(FirestoreService &firestore, QString enterpriseId, ReportDataBuilder build,
                               const Clock &clock) const;
};

class CreateReportDialog : public DialogSheet {
    Q_OBJECT
public:
    CreateReportDialog(QWidget *parent, FirestoreService &firestore, QString enterpriseId, ReportDataBuilder build,
                       const Clock &clock, std::function<void(const Report &)> onReportCreated);

    QLineEdit *nameField() const { return m_name; }
    DateField *startField() const { return m_startField; }
    DateField *endField() const { return m_endField; }
    QPushButton *createButton() const { return m_create; }
    bool isCreating() const { return m_creating; }
    CreateReportForm form() const;

    // Sets a day as the picker would have returned it.
    void setStart(std::optional<DateTime> date);
    void setEnd(std::optional<DateTime> date);
    // The action of "Créer le rapport".
    QCoro::Task<void> createReport();

private:
    QCoro::Task<void> chooseDate(bool start);
    void setCreating(bool creating);

    FirestoreService &m_firestore;
    QString m_enterpriseId;
    ReportDataBuilder m_build;
    const Clock &m_clock;
    std::function<void(const Report &)> m_onCreated;
    QLineEdit *m_name;
    DateField *m_startField;
    DateField *m_endField;
    QPushButton *m_create;
    bool m_creating = false;
    QWidget *m_busy = nullptr;
};
