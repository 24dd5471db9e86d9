/*
 * Shows the partners as a lazily built list of rows under a header that carries the report and add
 * buttons and one total per subscription plan. Every action, whether started from a row or from
 * the top bar, is a coroutine: it opens a dialog sheet, a chooser or a form, then awaits a call on
 * the model. rebuild draws everything from m_model. Between calls it keeps the partners it last
 * showed, their day and the count of unreadable records, so that rows that would look the same are
 * not built again. The coroutines that touch the page after a suspension first check a QPointer to
 * it, since the page can be destroyed while a dialog or a model call is pending.
 */
#include "partners/partners_page.h"

#include "base/failure.h"
#include "base/formatting.h"
#include "kit/busy_dialog.h"
#include "kit/date_picker.h"
#include "kit/dialog_sheet.h"
#include "kit/expandable_row.h"
#include "kit/lazy_row_list.h"
#include "kit/section_chrome.h"
#include "kit/section_flows.h"
#include "kit/stat_cards.h"
#include "kit/theme.h"
#include "partners/partner_form.h"
#include "partners/partner_row.h"
#include "rules/partner_status.h"
#include "documents/period_reports.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

using namespace partner_rules;

namespace {

// The key joins the id and the update time in milliseconds; for example, id "a" updated at 1000 ms
// gives "a_1000". Any update changes the key, so the open-row tracker sees a different row and the
// partner comes back closed.
QString rowKey(const Partner &p) { return p.id + u'_' + QString::number(p.updatedAt.millisecondsSinceEpoch()); }

// Where partners lists the same partner as shown (same id, nothing
// changed), looked for first at the place it had; -1 when it is not there.
int sameAt(const QList<Partner> &partners, const Partner &shown, qsizetype place)
{
    // Fast path: when nothing moved, the partner still sits at its old index and no scan is
    // needed.
    if (place < partners.size() && partners.at(place) == shown)
        return int(place);
    // Fallback scan over the whole list. The id test rejects most entries before the full
    // comparison, and the first equal entry wins.
    for (qsizetype i = 0; i < partners.size(); ++i) {
        const Partner &p = partners.at(i);
        if (p.id == shown.id && p == shown)
            return int(i);
    }
    return -1;
}

} // namespace

// The model is built from the context's store, clock and two upload services. The page owns it, so
// it lives exactly as long as the page.
PartnersPage::PartnersPage(UiContext &ctx, QWidget *parent)
    : ListSection({QStringLiteral("section-partners"), QStringLiteral("partnersList"),
                   QStringLiteral("partnersLoading"), QStringLiteral("Logo de l’entreprise")},
                  parent),
      m_ctx(ctx), m_model(*ctx.firestore, ctx.clock(), ctx.services->imgbb(), ctx.services->attachments())
{
    // Ties the section to the model; rebuild, overridden below, is where the model's contents are
    // drawn.
    follow(m_model);
}

// A new header is built on each rebuild, so the plan totals and the choice between the empty
// notice and the column heads follow the current list.
QWidget *PartnersPage::buildHeader()
{
    auto *header = new QWidget;
    auto *col = new QVBoxLayout(header);
    col->setContentsMargins(28, 24, 28, 0);
    col->setSpacing(22);

    auto *report = section::primaryButton(QStringLiteral("picture_as_pdf"), QStringLiteral("Rapport partenaires"));
    report->setObjectName(QStringLiteral("reportButton"));
    auto *add = section::primaryButton(QStringLiteral("add"), QStringLiteral("Ajouter un partenaire"));
    add->setObjectName(QStringLiteral("addPartnerButton"));
    connect(report, &QPushButton::clicked, this, [this] { showReportDialog(); });
    connect(add, &QPushButton::clicked, this, [this] { choosePartnerCreationMode(); });
    QWidget *bar = section::topBar(QStringLiteral("partnersTopBar"), QStringLiteral("BRIVANE DULMORA  /  PARTENAIRES"),
                                   QStringLiteral("Partenaires"), {report, add}, theme::kSlate400);
    col->addWidget(bar);

    auto *stats = new StatBand;
    // Each card names a plan key that is passed to planTotal over all partners. The result is
    // compacted and suffixed with " FCFA".
    const struct {
        const char *icon, *label, *plan;
    } cards[] = {{"looks_one", "Abonnement 1 an", "1_year"},
                 {"looks_two", "Abonnement 2 ans", "2_years"},
                 {"looks_3", "Abonnement 3 ans", "3_years"},
                 {"all_inclusive", "Abonnement à vie", "lifetime"}};
    for (const auto &c : cards)
        stats->addCard(QString::fromLatin1(c.icon), QString::fromUtf8(c.label),
                       compactAmount(planTotal(m_model.partners(), QString::fromLatin1(c.plan)))
                           + QStringLiteral(" FCFA"),
                       theme::kAccent);
    col->addWidget(stats);

    // The empty notice shows only when there are neither partners nor unreadable records.
    // Unreadable rows alone still get the column heads.
    if (m_model.partners().isEmpty() && m_model.unreadable().isEmpty()) {
        auto *empty = new QWidget;
        empty->setObjectName(QStringLiteral("partnersEmpty"));
        auto *e = new QVBoxLayout(empty);
        e->setContentsMargins(0, 48, 0, 48);
        e->addWidget(new theme::IconLabel(QStringLiteral("handshake"), 48, theme::kMutedText), 0, Qt::AlignCenter);
        e->addWidget(section::label(QStringLiteral("Aucun partenaire"), 18, QFont::Bold, theme::kText), 0,
                     Qt::AlignCenter);
        e->addWidget(section::label(QStringLiteral("Ajoutez votre premier partenaire pour commencer."), 13,
                                    QFont::Normal, theme::kMutedText),
                     0, Qt::AlignCenter);
        col->addWidget(empty);
    } else {
        col->addWidget(section::columnHeads(
            {{QStringLiteral("INFORMATIONS"), 3}, {QStringLiteral("PROJET"), 2}, {QStringLiteral("ACTIONS"), 0, 118}},
            16));
    }
    return header;
}

void PartnersPage::rebuild()
{
    // Stops here unless showOn returns true; otherwise the states widget carries the load state,
    // with this message for a failure.
    if (!m_model.loadState().showOn(*m_states, QStringLiteral("Impossible de charger les partenaires.")))
        return;
    m_list->setHeader(buildHeader());
    PartnerRowActions actions;
    // Each row callback holds only this QPointer, so a click that arrives after the page is
    // destroyed does nothing.
    QPointer<PartnersPage> self(this);
    actions.pay = [self](const Partner &p) {
        if (self)
            self->addPayment(p);
    };
    actions.contract = [self](const Partner &p) {
        if (self)
            self->downloadContract(p);
    };
    actions.edit = [self](const Partner &p) {
        if (self)
            self->openForm(p);
    };
    actions.remove = [self](const Partner &p) {
        if (self)
            self->deletePartner(p);
    };
    actions.changeStatus = [self](const Partner &p) {
        if (self)
            self->changeStatus(p);
    };
    actions.changeLogo = [self](const Partner &p) {
        if (self)
            self->changeLogo(p);
    };
    actions.addDocument = [self](const Partner &p) {
        if (self)
            self->addDocument(p);
    };
    actions.editDocument = [self](const Partner &p, const ValueMap &d) {
        if (self)
            self->editDocument(p, d);
    };
    actions.deleteDocument = [self](const Partner &p, const ValueMap &d) {
        if (self)
            self->deleteDocument(p, d);
    };
    actions.openDocument = [self](const Partner &, const ValueMap &d) {
        if (self)
            self->openDocument(d);
    };

    // The rows share the model's list; a row's status and end are worked
    // out when it is built, all against the same moment of this load.
    // Nothing is worked out per partner before that: the first paint
    // costs the rows in view, whatever the length of the list.
    const DateTime now = m_model.clock().now();
    // Today's local date decides whether rows from the previous rebuild may be kept, because
    // status and end dates are worked out against a moment.
    const DateTime::Fields today = now.toLocal().fields();
    const QDate day(today.year, today.month, today.day);
    const QList<Partner> partners = m_model.partners();
    // Stores the new list for the next rebuild and hands back the previous one, which keptAt
    // indexes.
    const QList<Partner> shown = std::exchange(m_shown, partners);
    // True only when the previous rebuild was on the same local day. On the first rebuild
    // m_shownDay is a null QDate, so no row is kept.
    const bool sameDay = std::exchange(m_shownDay, day) == day;
    // The records that do not read as partners come first, where they are
    // seen, and are built again at each load.
    const QList<UnreadablePartner> unreadable = m_model.unreadable();
    // Old row indices count the unreadable rows first, so the previous count is needed to turn an
    // old row index back into an index in shown.
    const int before = std::exchange(m_shownUnreadable, int(unreadable.size()));
    const int first = int(unreadable.size());
    const std::function<QString(const Partner &)> keyOf = &rowKey;
    // Drops the remembered open state of rows whose key no longer matches any current partner.
    m_open.keepOnly(partners, keyOf);
    // A row that would show the same stays as it is (open or closed).
    const LazyRowList::KeptAt keptAt = [&](int old) {
        const int place = old - before;
        if (!sameDay || place < 0 || place >= shown.size())
            return -1;
        const int at = sameAt(partners, shown.at(place), place);
        return at < 0 ? -1 : at + first;
    };
    const QString imagesFolder = m_ctx.imagesFolder();
    // The list asks for rows by index only as they are needed. Indices below first are unreadable
    // records; the rest map to partners[i - first].
    m_list->setRows(
        first + int(partners.size()), partner_row::kHeaderHeight + 1,
        [this, self, unreadable, first, partners, now, actions, imagesFolder](int i) -> QWidget * {
            if (i < first) {
                const UnreadablePartner record = unreadable.at(i);
                // The record is copied into the delete callback, so the callback does not depend
                // on the captured list.
                return partner_row::makeUnreadable(record, [self, record] {
                    if (self)
                        self->deleteUnreadable(record);
                });
            }
            const Partner &p = partners.at(i - first);
            ExpandableRow *row =
                partner_row::make(PartnerRowData{p, autoStatus(p, now), nextEnd(p), now, imagesFolder}, actions);
            // Registers the row under its key, so that opening or closing it is remembered across
            // rebuilds.
            m_open.follow(row, rowKey(p), this);
            return row;
        },
        keptAt);
    // The entrance animation plays only when the content view, not a loading or error state, is
    // shown.
    if (m_states->showContent())
        m_list->playEntrance(section::kRowEntrance, section::kRowRise);
}

// The partner is taken by value, so the coroutine keeps its own copy across the awaits.
QCoro::Task<void> PartnersPage::addPayment(Partner partner)
{
    QPointer<PartnersPage> self(this);
    QPointer<DialogSheet> sheet = new DialogSheet(this, QStringLiteral("Enregistrer un paiement manuel"), 480);
    sheet->setObjectName(QStringLiteral("paymentDialog"));
    QLineEdit *amount = sheet->addField(QStringLiteral("Montant"), QStringLiteral("payments"));
    amount->setObjectName(QStringLiteral("paymentAmount"));
    QPlainTextEdit *description = sheet->addTextArea(QStringLiteral("Motif / description"), QStringLiteral("notes"), 3);
    description->setObjectName(QStringLiteral("paymentDescription"));
    QStringList names, ids;
    for (const Employee &f : m_model.founders()) {
        names << f.fullName;
        ids << f.id;
    }
    QComboBox *founder = sheet->addChoice(QStringLiteral("Fondateur bénéficiaire"), names, ids);
    founder->setObjectName(QStringLiteral("paymentFounder"));
    // No founder is preselected. Until one is picked, currentData() is empty and the payment input
    // carries an empty id.
    founder->setCurrentIndex(-1);
    founder->setPlaceholderText(QStringLiteral("Choisir un fondateur"));
    // The date sits in a shared_ptr shared by the label, the picker and the input lambdas, so a
    // date picked later is the one saved.
    auto date = std::make_shared<DateTime>(m_model.clock().now());
    auto *dateButton = new QPushButton;
    dateButton->setObjectName(QStringLiteral("paymentDate"));
    dateButton->setCursor(Qt::PointingHandCursor);
    dateButton->setStyleSheet(
        QStringLiteral(
            "QPushButton { text-align: left; background: white; border: 1px solid %1; padding: 10px 12px; color: %2; }")
            .arg(theme::hex(theme::kBorder), theme::hex(theme::kText)));
    dateButton->setIcon(theme::icon(QStringLiteral("calendar_today"), 18));
    const auto showDate = [dateButton, date] {
        dateButton->setText(formatDate(*date) + QStringLiteral("\nDate du paiement"));
    };
    showDate();
    sheet->body()->addWidget(dateButton);
    const Clock &clock = m_model.clock();
    // The connection's context is the sheet, so clicks stop being handled once the sheet is
    // destroyed. The clock is captured by reference and belongs to the model.
    connect(dateButton, &QPushButton::clicked, sheet, [sheet, date, showDate, &clock]() -> QCoro::Task<void> {
        QPointer<DialogSheet> guard(sheet);
        DatePickerOptions o;
        const DateTime now = clock.now();
        // One year ahead: 365 × 86400 × 1000 = 31,536,000,000 ms, which exceeds a 32-bit int; the
        // qint64 cast keeps the product in 64 bits.
        const DateTime last = now.addMilliseconds(qint64(365) * 86400 * 1000);
        o.first = QDate(2000, 1, 1);
        o.last = QDate(last.year(), last.month(), last.day());
        o.initial = QDate(date->year(), date->month(), date->day());
        o.help = QStringLiteral("Date du paiement");
        const auto picked = co_await pickDate(guard, o);
        // The sheet may have closed while the picker was open, so nothing is written unless the
        // guard still holds.
        if (!guard || !picked)
            co_return;
        *date = *DateTime::local(picked->year(), picked->month(), picked->day());
        showDate();
    });
    // Annuler returns code 2. Enregistrer gets -1 and is driven by saveOnPress instead.
    sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Text, 2);
    QPushButton *save = sheet->addButton(QStringLiteral("Enregistrer"), DialogSheet::ButtonStyle::Filled, -1);
    save->setObjectName(QStringLiteral("paymentSave"));
    // Reads the widgets at the moment it is called. The same snapshot feeds both the acceptability
    // check and the save.
    const auto input = [amount, description, founder, date] {
        return PartnersModel::PaymentInput{amount->text(), description->toPlainText(),
                                           founder->currentData().toString(), *date};
    };
    // Only the id is captured by the save lambda, not the whole partner.
    const QString id = partner.id;
    // An unacceptable entry leaves the dialog open with what was entered.
    section::saveOnPress(
        sheet, save,
        [self, input, id]() -> QCoro::Task<void> {
            if (self) {
                const auto payment = input();
                // The copied input is handed to the model; the model's own result decides whether
                // the dialog closes.
                co_await self->m_model.addPayment(id, payment);
            }
        },
        [self, input] { return self && self->m_model.paymentAcceptable(input()); });
    // Waits until the sheet ends. The sheet is deleted only if it still exists.
    co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
}

// The combo pairs display labels with status keys. It starts on the partner's current status, or
// on no selection (-1) when that key is not in the list.
QCoro::Task<void> PartnersPage::changeStatus(Partner partner)
{
    QPointer<PartnersPage> self(this);
    QPointer<DialogSheet> sheet = new DialogSheet(this, QStringLiteral("Gérer le statut"), 420);
    sheet->setObjectName(QStringLiteral("statusDialog"));
    QStringList labels;
    for (const QString &k : statusKeys())
        labels << statusLabel(k);
    QComboBox *choice = sheet->addChoice(QStringLiteral("Statut manuel"), labels, statusKeys());
    choice->setObjectName(QStringLiteral("statusChoice"));
    choice->setCurrentIndex(int(statusKeys().indexOf(m_model.status(partner))));
    sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Text, 2);
    sheet->addButton(QStringLiteral("Enregistrer"), DialogSheet::ButtonStyle::Filled, 1)
        ->setObjectName(QStringLiteral("statusSave"));
    // Result 1 is Enregistrer; any other result, a dismissal included, writes nothing.
    const int result = co_await sheet->run();
    if (!sheet || !self)
        co_return;
    // The key is read before deleteLater, while the combo inside the sheet still exists.
    const QString key = choice->currentData().toString();
    sheet->deleteLater();
    // A cancelled sheet or an empty selection leaves the status unchanged.
    if (result != 1 || key.isEmpty())
        co_return;
    // The model's task runs through attempt rather than being awaited directly.
    QCoro::Task<void> work = m_model.setManualStatus(partner.id, key);
    co_await attempt(std::move(work));
}

QCoro::Task<void> PartnersPage::addDocument(Partner partner)
{
    QPointer<PartnersPage> self(this);
    // chooseDocument is an optional hook. When it is unset or the user cancels, the path is empty
    // and nothing happens.
    const QString file = chooseDocument ? chooseDocument() : QString();
    if (file.isEmpty())
        co_return;
    QCoro::Task<void> work = m_model.addDocument(partner.id, file);
    co_await attempt(std::move(work));
}

QCoro::Task<void> PartnersPage::changeLogo(Partner partner)
{
    QPointer<PartnersPage> self(this);
    // No bytes means no image was chosen, and the logo stays as it is.
    const std::optional<QByteArray> bytes = section::chosenImage(this, chooseImage);
    if (!bytes)
        co_return;
    QCoro::Task<void> work = m_model.changeLogo(partner.id, *bytes);
    co_await attempt(std::move(work));
}

// These delegates return the shared helpers' tasks directly rather than being coroutines
// themselves. 460 is the sheet width passed to the edit helper.
QCoro::Task<void> PartnersPage::editDocument(Partner partner, ValueMap document)
{
    return editHeldDocument(m_model, partner.id, std::move(document), 460);
}

QCoro::Task<void> PartnersPage::deleteDocument(Partner partner, ValueMap document)
{
    return deleteHeldDocument(m_model, partner.id, std::move(document));
}

QCoro::Task<void> PartnersPage::openDocument(ValueMap document)
{
    return openHeldDocument(m_ctx.services->r2(), m_ctx.openExternal, std::move(document));
}

// Both kinds of deletion share deleteRecord and differ only in the name shown in the question.
QCoro::Task<void> PartnersPage::deletePartner(Partner partner) { return deleteRecord(partner.id, partner.name); }

QCoro::Task<void> PartnersPage::deleteUnreadable(UnreadablePartner record)
{
    // A record without a name is called "cette fiche illisible" in the question.
    const QString who = record.name.isEmpty() ? QStringLiteral("cette fiche illisible") : record.name;
    return deleteRecord(record.id, who);
}

QCoro::Task<void> PartnersPage::deleteRecord(QString id, QString who)
{
    QPointer<PartnersPage> self(this);
    const QString title = QStringLiteral("Supprimer ce partenaire ?");
    const QString question = QStringLiteral("Cette action supprimera définitivement ") + who
                             + QStringLiteral(" et ses documents, paiements et informations associées.");
    const QString dialogName = QStringLiteral("deletePartnerDialog");
    // Deletion needs an explicit confirmation, and the page must still exist after the wait.
    if (!co_await section::confirmDeletion(this, title, question, dialogName) || !self)
        co_return;
    QCoro::Task<void> work = m_model.deletePartner(id);
    co_await attempt(std::move(work));
}

// creating is true only for a brand-new account. Edits, and additions made from an existing
// enterprise, skip the contract offer at the end.
QCoro::Task<void> PartnersPage::openForm(std::optional<Partner> partner, bool existingEnterprise)
{
    QPointer<PartnersPage> self(this);
    const bool creating = !partner && !existingEnterprise;
    // The form is owned by the coroutine frame and destroyed when this coroutine ends.
    auto form = std::make_unique<PartnerForm>(this, *m_ctx.auth, *m_ctx.firestore, m_model.clock(), m_model.images(),
                                              partner, m_model.enterpriseId(), m_model.founders(), existingEnterprise);
    form->chooseImage = chooseImage;
    // run yields the saved partner's id, or nothing when the form was cancelled.
    const std::optional<QString> saved = co_await form->run();
    if (!self || !saved)
        co_return;
    // Reloads the model so the new partner can be looked up by the id the form returned.
    co_await m_model.load();
    if (!self || !creating)
        co_return;
    // The contract offered is the partner just created, found by its id.
    const auto created = m_model.partner(*saved);
    if (!created)
        co_return;
    QPointer<DialogSheet> sheet = new DialogSheet(this, QStringLiteral("Partenaire créé"), 460);
    sheet->setObjectName(QStringLiteral("createdDialog"));
    sheet->addText(
        QStringLiteral("Le partenaire et son contrat sont prêts. Vous pouvez télécharger le contrat maintenant."));
    sheet->addButton(QStringLiteral("Plus tard"), DialogSheet::ButtonStyle::Text, 2);
    sheet
        ->addButton(QStringLiteral("Télécharger le contrat"), DialogSheet::ButtonStyle::Filled, 1,
                    QStringLiteral("download"))
        ->setObjectName(QStringLiteral("downloadContract"));
    // Result 1 is "Télécharger le contrat"; "Plus tard" (2) and a dismissal end here.
    const int result = co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
    if (self && result == 1)
        co_await self->downloadContract(*created);
}

QCoro::Task<void> PartnersPage::choosePartnerCreationMode()
{
    QPointer<PartnersPage> self(this);
    QPointer<DialogSheet> sheet = new DialogSheet(this, QStringLiteral("Ajouter un partenaire"), 480);
    sheet->setObjectName(QStringLiteral("creationModeDialog"));
    sheet->addText(
        QStringLiteral("Choisissez si le partenaire possède déjà un compte et une entreprise dans Brivane Vedureve."));
    sheet->addButton(QStringLiteral("Entreprise existante"), DialogSheet::ButtonStyle::Text, 2)
        ->setObjectName(QStringLiteral("modeExisting"));
    sheet->addButton(QStringLiteral("Nouveau compte"), DialogSheet::ButtonStyle::Filled, 1)
        ->setObjectName(QStringLiteral("modeNew"));
    const int result = co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
    // A dismissed sheet does nothing. Result 1 opens a blank form; any other result goes to the
    // list of existing companies.
    if (!self || result == DialogSheet::kDismissed)
        co_return;
    if (result == 1)
        co_await self->openForm(std::nullopt);
    else
        co_await self->openExistingPartner();
}

QCoro::Task<void> PartnersPage::openExistingPartner()
{
    QPointer<PartnersPage> self(this);
    // Without an enterprise id, the existing-company flow does not start.
    if (m_model.enterpriseId().isEmpty())
        co_return;
    // The companies are read from every enterprise, which takes seconds on
    // the cloud: the busy sign shows meanwhile.
    QCoro::Task<QList<AvailablePartnerCompany>> listing = m_model.availableCompanies();
    QCoro::Task<QList<AvailablePartnerCompany>> shown = BusyDialog::during(this, std::move(listing));
    const QList<AvailablePartnerCompany> companies = co_await std::move(shown);
    if (!self)
        co_return;
    if (companies.isEmpty()) {
        theme::showSnackBar(this, QStringLiteral("Aucune entreprise existante disponible comme partenaire."),
                            theme::Notice::Info, 4000);
        co_return;
    }
    QPointer<DialogSheet> sheet = new DialogSheet(this, QStringLiteral("Sélectionner une entreprise existante"), 560);
    sheet->setObjectName(QStringLiteral("existingDialog"));
    // Each company button ends the sheet with 10 + its index, which keeps company results apart
    // from Annuler's 2. Example: the third company, i = 2, returns 12.
    for (int i = 0; i < companies.size(); ++i) {
        const AvailablePartnerCompany &c = companies[i];
        QString second = c.email.isEmpty() ? QStringLiteral("E-mail non renseigné") : c.email;
        if (!c.sector.isEmpty())
            second += QStringLiteral(" · ") + c.sector;
        auto *line = new QPushButton(theme::icon(QStringLiteral("business"), 22), c.name + u'\n' + second);
        line->setObjectName(QStringLiteral("company_") + c.id);
        line->setStyleSheet(QStringLiteral("QPushButton { text-align: left; background: white; border: none; "
                                           "border-bottom: 1px solid %1; padding: 10px; color: %2; } "
                                           "QPushButton:hover { background: %3; }")
                                .arg(theme::hex(theme::kBorder), theme::hex(theme::kText),
                                     theme::hex(theme::kAccent50)));
        connect(line, &QPushButton::clicked, sheet, [sheet, i] { sheet->done(10 + i); });
        sheet->body()->addWidget(line);
    }
    sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Text, 2);
    const int result = co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
    // Only results from 10 up to 10 + count - 1 name a company; anything else ends the flow.
    if (!self || result < 10 || result - 10 >= companies.size())
        co_return;
    // The chosen company becomes a partner draft. openForm is called with existingEnterprise set,
    // so creating is false and no contract is offered.
    const Partner chosen = self->m_model.prepareExisting(companies[result - 10]);
    co_await self->openForm(chosen, true);
}

QCoro::Task<void> PartnersPage::downloadContract(Partner partner)
{
    QPointer<PartnersPage> self(this);
    // Without a loaded enterprise, no contract is generated.
    if (!m_model.enterprise())
        co_return;
    QString path;
    // Any std::exception from generating the contract becomes an error notice for five seconds,
    // shown only if the page still exists.
    try {
        path = co_await m_model.downloadContract(partner);
    } catch (const std::exception &e) {
        if (self)
            theme::showSnackBar(self, QStringLiteral("Impossible de générer le contrat : ") + errorText(e),
                                theme::Notice::Error, 5000);
        co_return;
    }
    if (!self)
        co_return;
    // On success only the file name is shown, followed by a download notice, and the saved file is
    // opened.
    theme::showSnackBar(this, QFileInfo(path).fileName() + QStringLiteral(" téléchargé dans Downloads."),
                        theme::Notice::Success);
    const QPointer<QWidget> page(this);
    co_await section::openSavedFile(page, path);
}

QCoro::Task<void> PartnersPage::showReportDialog()
{
    QPointer<PartnersPage> self(this);
    // Throwing Failure when the page is gone passes the closure back through exportPeriodReport's
    // own error handling.
    const std::function<QCoro::Task<QString>(QDate, QDate)> exportReport = [self](QDate start,
                                                                                  QDate end) -> QCoro::Task<QString> {
        if (!self)
            throw Failure(QStringLiteral("la page a été fermée."));
        co_return co_await self->m_model.exportReport(start, end);
    };
    const QPointer<QWidget> page(this);
    const Clock &clock = m_model.clock();
    // The period choice, the export and the notices are all handled by exportPeriodReport; this
    // page supplies only the export call.
    co_await section::exportPeriodReport(page, clock, exportReport, reports::kPartnersNotice);
}
