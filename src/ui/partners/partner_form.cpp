/*
 * Runs a four-step dialog for a partner: identity, project, people in charge and subscription.
 * build() makes one column of fields per step inside a DialogSheet and registers each text editor
 * in m_editors by its PartnerFormModel::Text index. Date buttons, founder choices, the referrer
 * toggle and the plan choice write straight into m_model. Back and Continue move m_model's step,
 * and showStep() shows only that step's column. When the click goes on to save, readTexts() first
 * copies the editors into m_model. run() awaits the sheet, shows any new login once, and returns
 * the saved partner id only when the sheet closed with result 1.
 */
#include "partners/partner_form.h"

#include "base/failure.h"
#include "base/formatting.h"
#include "kit/date_picker.h"
#include "kit/dialog_sheet.h"
#include "kit/first_password_sheet.h"
#include "kit/theme.h"
#include "rules/partner_status.h"
#include "services/r2_service.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// One title per step, indexed by step number.
const char *const kStepTitles[] = {"Identité", "Projet", "Responsables", "Abonnement"};

// Keeps only the calendar day of a DateTime, for the date picker.
QDate dayOf(const DateTime &t) { return QDate(t.year(), t.month(), t.day()); }
} // namespace

PartnerForm::PartnerForm(QWidget *parent, AuthService &auth, FirestoreService &firestore, const Clock &clock,
                         ImgBBService &images, std::optional<Partner> partner, QString enterpriseId,
                         QList<Employee> founders, bool existingEnterprise)
    : m_images(images), m_model(auth, firestore, clock, std::move(partner), std::move(enterpriseId),
                                std::move(founders), existingEnterprise)
{
    m_sheet = new DialogSheet(parent, QStringLiteral("Partenaire"), 620);
    m_sheet->setObjectName(QStringLiteral("partnerForm"));
    m_sheet->setSheetHeight(650);
    // The sheet is built completely before run() shows it.
    build();
}

void PartnerForm::build()
{
    DialogSheet *sheet = m_sheet;
    const auto field = [&](PartnerFormModel::Text t, const QString &label, const QString &icon,
                           int lines = 1) -> QWidget * {
        QWidget *editor;
        if (lines > 1) {
            // A multi-line field gets a plain-text editor that is lines * 20 + 12 pixels high: 152
            // for 7 lines, 72 for 3.
            auto *e = new QPlainTextEdit(m_model.texts[t]);
            e->setFixedHeight(lines * 20 + 12);
            editor = e;
        } else {
            editor = new QLineEdit(m_model.texts[t]);
        }
        editor->setObjectName(QStringLiteral("formText%1").arg(int(t)));
        editor->setAccessibleName(label);
        // Registered by index so readTexts can find each editor; a Text built twice would keep
        // only the last one.
        m_editors[t] = editor;
        return new FieldBox(label, icon, editor);
    };
    // value points into m_model, so a picked date is written straight into the model.
    const auto dateField = [this, sheet](const QString &label, std::optional<DateTime> *value, const QString &name) {
        auto *b = new QPushButton;
        b->setObjectName(name);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; background: white; border: 1px solid %1; "
                                        "padding: 12px; color: %2; font-size: 14px; }")
                             .arg(theme::hex(theme::kBorder), theme::hex(theme::kText)));
        const auto show = [b, label, value] {
            // An unset date shows only the label; a set date shows "label : date".
            b->setText(*value ? label + QStringLiteral(" : ") + formatDateUnpadded(**value) : label);
        };
        show();
        const Clock &clock = m_model.clock();
        QObject::connect(b, &QPushButton::clicked, sheet, [sheet, value, show, label, &clock]() -> QCoro::Task<void> {
            // The sheet may close while the picker is open; the guard then turns null.
            QPointer<DialogSheet> guard(sheet);
            const DateTime now = clock.now();
            DatePickerOptions o;
            o.first = QDate(1990, 1, 1);
            // Dates run from 1 January 1990 to 3650 days after today; the picker opens on the
            // stored day, or on today if none is stored.
            o.last = dayOf(now).addDays(3650);
            o.initial = *value ? dayOf(**value) : dayOf(now);
            o.help = label;
            const auto picked = co_await pickDate(guard, o);
            // A cancelled pick or a closed sheet leaves the stored date unchanged.
            if (!guard || !picked)
                co_return;
            *value = DateTime::local(picked->year(), picked->month(), picked->day());
            show();
        });
        return b;
    };
    const auto column = [] {
        auto *w = new QWidget;
        auto *c = new QVBoxLayout(w);
        // Each column is indented 36 pixels under its step heading.
        c->setContentsMargins(36, 4, 0, 8);
        c->setSpacing(10);
        return std::pair{w, c};
    };
    const auto founderChoice = [this](const QString &name, std::optional<QString> *target) {
        auto *combo = new QComboBox;
        combo->setObjectName(name);
        for (const Employee &f : m_model.founders())
            combo->addItem(f.fullName, f.id);
        // A stored id that is not among the founders leaves the choice empty.
        combo->setCurrentIndex(*target ? combo->findData(**target) : -1);
        QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [combo, target](int i) {
            // Only a real selection is written, so clearing the choice keeps the previous id.
            if (i >= 0)
                *target = combo->itemData(i).toString();
        });
        return combo;
    };

    // Identité
    {
        auto [w, c] = column();
        c->addWidget(field(PartnerFormModel::Name, QStringLiteral("Nom du partenaire"), QStringLiteral("person")));
        c->addWidget(field(PartnerFormModel::Email, QStringLiteral("Email de connexion"), QStringLiteral("email")));
        c->addWidget(field(PartnerFormModel::Contact, QStringLiteral("Contact"), QStringLiteral("phone")));
        c->addWidget(field(PartnerFormModel::Company, QStringLiteral("Entreprise"), QStringLiteral("business")));
        auto *logoRow = new QHBoxLayout;
        logoRow->addWidget(field(PartnerFormModel::Logo, QStringLiteral("URL du logo (facultatif)"),
                                 QStringLiteral("image")),
                           1);
        auto *choose = new QPushButton(theme::icon(QStringLiteral("upload"), 18, Qt::white), QStringLiteral("Choisir"));
        choose->setObjectName(QStringLiteral("formChooseLogo"));
        styleButton(choose, DialogSheet::ButtonStyle::Filled);
        logoRow->addWidget(choose);
        c->addLayout(logoRow);
        QObject::connect(choose, &QPushButton::clicked, sheet,
                         [this, sheet, images = &m_images]() -> QCoro::Task<void> {
                             QPointer<DialogSheet> guard(sheet);
                             // With no chooseImage hook, or when the choice is cancelled, the
                             // click does nothing.
                             const QString file = chooseImage ? chooseImage() : QString();
                             if (file.isEmpty())
                                 co_return;
                             QFile f(file);
                             // An unreadable file is ignored without a message.
                             if (!f.open(QIODevice::ReadOnly))
                                 co_return;
                             const QByteArray bytes = f.readAll();
                             const auto address = co_await images->uploadImageFromBytes(bytes);
                             // The upload can outlast the sheet, so the guard is checked after it;
                             // a failed upload leaves the field as it was. The Logo field was
                             // built with one line, so its editor is a QLineEdit.
                             if (guard && address)
                                 static_cast<QLineEdit *>(m_editors[PartnerFormModel::Logo])->setText(*address);
                         });
        c->addWidget(dateField(QStringLiteral("Date de création de l’entreprise"), &m_model.companyCreatedAt,
                               QStringLiteral("formCompanyDate")));
        m_contents << w;
    }
    // Projet
    {
        auto [w, c] = column();
        c->addWidget(field(PartnerFormModel::Description, QStringLiteral("Description complète du projet"),
                           QStringLiteral("notes"), 7));
        c->addWidget(field(PartnerFormModel::Role, QStringLiteral("Rôle dans l’entreprise"), QStringLiteral("badge")));
        c->addWidget(field(PartnerFormModel::Sector, QStringLiteral("Secteur d’activité"), QStringLiteral("category")));
        c->addWidget(dateField(QStringLiteral("Date limite de finalisation"), &m_model.targetDate,
                               QStringLiteral("formTargetDate")));
        m_contents << w;
    }
    // Responsables
    {
        auto [w, c] = column();
        // The manager's choice writes into projectManagerId.
        c->addWidget(new FieldBox(QStringLiteral("Chargé du projet"), QStringLiteral("engineering"),
                                  founderChoice(QStringLiteral("formManager"), &m_model.projectManagerId)));
        auto *toggle = new QCheckBox(QStringLiteral("Apporteur fondateur"));
        toggle->setObjectName(QStringLiteral("formReferrerIsFounder"));
        toggle->setChecked(m_model.referrerIsFounder);
        c->addWidget(toggle);
        auto *founderBox =
            new FieldBox(QStringLiteral("Fondateur apporteur"), QStringLiteral("handshake"),
                         founderChoice(QStringLiteral("formReferrerFounder"), &m_model.referrerFounderId));
        c->addWidget(founderBox);
        auto *outside = new QWidget;
        auto *o = new QVBoxLayout(outside);
        o->setContentsMargins(0, 0, 0, 0);
        o->setSpacing(10);
        o->addWidget(field(PartnerFormModel::ReferrerName, QStringLiteral("Nom de l’apporteur"),
                           QStringLiteral("person_add")));
        o->addWidget(field(PartnerFormModel::ReferrerContact, QStringLiteral("Contact de l’apporteur"),
                           QStringLiteral("phone")));
        o->addWidget(field(PartnerFormModel::ReferrerDescription, QStringLiteral("Description de l’apporteur"),
                           QStringLiteral("notes"), 3));
        c->addWidget(outside);
        // Records the toggle in the model and shows either the founder choice or the fields for an
        // outside referrer.
        const auto sync = [this, founderBox, outside, toggle] {
            m_model.referrerIsFounder = toggle->isChecked();
            founderBox->setVisible(m_model.referrerIsFounder);
            outside->setVisible(!m_model.referrerIsFounder);
        };
        // Run once so the visible fields match the stored flag before any toggle.
        sync();
        QObject::connect(toggle, &QCheckBox::toggled, toggle, sync);
        m_contents << w;
    }
    // Abonnement
    {
        auto [w, c] = column();
        auto *plans = new QComboBox;
        plans->setObjectName(QStringLiteral("formPlan"));
        for (const auto &r : partner_rules::planRanges())
            plans->addItem(r.label, r.id);
        if (plans->findData(m_model.plan) < 0) // a plan stored by another writer stays until changed
            plans->addItem(m_model.plan, m_model.plan);
        // After the line above, the stored plan is always in the list.
        plans->setCurrentIndex(plans->findData(m_model.plan));
        c->addWidget(new FieldBox(QStringLiteral("Plan d’abonnement"), QStringLiteral("workspace_premium"), plans));
        c->addWidget(field(PartnerFormModel::Amount, QStringLiteral("Montant en FCFA"), QStringLiteral("payments")));
        auto *range = new QLabel(partner_rules::allowedRangeText(m_model.plan));
        range->setTextFormat(Qt::PlainText);
        range->setObjectName(QStringLiteral("formRange"));
        range->setFont(theme::font(12));
        range->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(theme::kMutedText)));
        c->addWidget(range);
        QObject::connect(plans, &QComboBox::currentIndexChanged, plans, [this, plans, range](int i) {
            // An index of -1 means no item is selected, and it is ignored.
            if (i < 0)
                return;
            m_model.plan = plans->itemData(i).toString();
            range->setText(partner_rules::allowedRangeText(m_model.plan));
        });
        m_contents << w;
    }

    // Titles, columns and markers all index by step, so kSteps must not exceed the four titles and
    // four columns built above.
    for (int i = 0; i < PartnerFormModel::kSteps; ++i) {
        // For example, "2   Projet".
        auto *head = new QLabel(QStringLiteral("%1   %2").arg(i + 1).arg(QString::fromUtf8(kStepTitles[i])));
        head->setTextFormat(Qt::PlainText);
        head->setObjectName(QStringLiteral("formStep%1").arg(i));
        head->setFont(theme::font(15, QFont::DemiBold));
        m_markers << head;
        sheet->body()->addWidget(head);
        sheet->body()->addWidget(m_contents[i]);
    }
    sheet->body()->addStretch();
    m_back = sheet->addButton(QStringLiteral("Retour"), DialogSheet::ButtonStyle::Text, -1);
    m_back->setObjectName(QStringLiteral("formBack"));
    m_next = sheet->addButton(QStringLiteral("Continuer"), DialogSheet::ButtonStyle::Filled, -1);
    m_next->setObjectName(QStringLiteral("formNext"));
    QObject::connect(m_back, &QPushButton::clicked, sheet, [this] {
        // Ignored while a save runs.
        if (m_model.saving())
            return;
        m_model.back();
        showStep();
    });
    QObject::connect(m_next, &QPushButton::clicked, sheet, [this, sheet]() -> QCoro::Task<void> {
        QPointer<DialogSheet> guard(sheet);
        if (m_model.saving())
            co_return;
        // When next() returns true it has moved to another step, which is then shown; otherwise
        // the click goes on to save.
        if (m_model.next()) {
            showStep();
            co_return;
        }
        // The editors' texts reach the model only here, right before saving.
        readTexts();
        // Next is disabled and the sheet cannot be dismissed while save runs; both are restored
        // when it ends.
        m_next->setEnabled(false);
        guard->setDismissible(false);
        bool saved = false;
        try {
            saved = co_await m_model.save();
        } catch (const std::exception &e) {
            if (guard) {
                // The error stays on screen for 5000 ms, and the form can be used again.
                theme::showSnackBar(guard, QStringLiteral("Impossible d’enregistrer le partenaire : ") + errorText(e),
                                    theme::Notice::Error, 5000);
                m_next->setEnabled(true);
                guard->setDismissible(true);
            }
            co_return;
        }
        // If the sheet closed during the save, nothing is left to update.
        if (!guard)
            co_return;
        guard->setDismissible(true);
        // Result 1 is what run() reads as a saved partner; an unsaved result keeps the sheet open
        // for another try.
        if (saved)
            guard->done(1);
        else
            m_next->setEnabled(true);
    });
    showStep();
}

void PartnerForm::readTexts()
{
    for (int t = 0; t < PartnerFormModel::TextCount; ++t) {
        // Each editor is read by its type: a line edit's text, or a plain-text edit's plain text.
        if (auto *line = qobject_cast<QLineEdit *>(m_editors[t]))
            m_model.texts[t] = line->text();
        else if (auto *area = qobject_cast<QPlainTextEdit *>(m_editors[t]))
            m_model.texts[t] = area->toPlainText();
    }
}

void PartnerForm::showStep()
{
    const int step = m_model.step();
    for (int i = 0; i < m_contents.size(); ++i) {
        m_contents[i]->setVisible(i == step);
        // The current and earlier step headings take the accent colour; later ones are slate.
        m_markers[i]->setStyleSheet(i <= step ? QStringLiteral("color: %1;").arg(theme::hex(theme::kAccent))
                                              : QStringLiteral("color: %1;").arg(theme::hex(theme::kSlate400)));
    }
    // Back is hidden on the first step, and the last step's button reads "Enregistrer".
    m_back->setVisible(step > 0);
    m_next->setText(step == PartnerFormModel::kSteps - 1 ? QStringLiteral("Enregistrer") : QStringLiteral("Continuer"));
}

QCoro::Task<std::optional<QString>> PartnerForm::run()
{
    QPointer<DialogSheet> sheet = m_sheet;
    // The owner is taken before the await, because the sheet may be gone afterwards.
    QPointer<QWidget> owner(sheet->parentWidget());
    const int result = co_await sheet->run();
    // The sheet may already have been deleted while it ran.
    if (sheet)
        sheet->deleteLater();
    // A login made is shown once, also after the partner write failed.
    if (const auto login = m_model.takeNewLogin(); login && owner) {
        // The password sheet opens on the dialog's former parent, since the dialog itself is being
        // deleted.
        QWidget *where = owner;
        co_await kit::showFirstPassword(where, login->email, login->password);
    }
    // Any result other than 1 returns no id, even after a login was shown.
    if (result != 1)
        co_return std::nullopt;
    co_return m_model.savedPartnerId();
}
