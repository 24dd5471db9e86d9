// The partner form: a dialog sheet of four steps ("Identité", "Projet",
// "Responsables", "Abonnement") over PartnerFormModel. It ends with the
// stored partner's id after a successful save, or none when dismissed.
#pragma once

#include "partners/partner_form_model.h"
#include "services/r2_service.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>

class DialogSheet;
class QWidget;

class PartnerForm {
public:
    PartnerForm(QWidget *parent, AuthService &auth, FirestoreService &firestore, const Clock &clock,
                ImgBBService &images, std::optional<Partner> partner, QString enterpriseId, QList<Employee> founders,
                bool existingEnterprise);

    // The image chooser of "Choisir" (the page's, so that tests set it).
    std::function<QString()> chooseImage;

    // Shows the form and ends when it closes.
    QCoro::Task<std::optional<QString>> run();

private:
    void build();
    void showStep();
    void readTexts();

    ImgBBService &m_images;
    PartnerFormModel m_model;
    QPointer<DialogSheet> m_sheet;
    QList<QWidget *> m_contents;
    QList<class QLabel *> m_markers;
    class QPushButton *m_back = nullptr;
    class QPushButton *m_next = nullptr;
    std::array<QWidget *, PartnerFormModel::TextCount> m_editors{};
};
