#include "partners/partners_page.h"

#include "base/failure.h"
#include "base/formatting.h"
#include "kit/date_picker.h"
#include "kit/dialog_sheet.h"
#include "kit/expandable_row.h"
#include "kit/lazy_row_list.h"
#include "kit/section_chrome.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "partners/partner_form.h"
#include "partners/partner_row.h"
#include "rules/partner_status.h"
#include "services/r2_service.h"
#include "documents/pdf_export_service.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QPropertyAnimation>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPalette>
#include <QPushButton>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>

using namespace partner_rules;

namespace {

const Clock &clockOf(UiContext &ctx) { return ctx.backends && ctx.backends->clock ? *ctx.backends->clock : Clock::system(); }

QLabel *textLabel(const QString &value, int px, QFont::Weight weight, const QColor &color)
{
    auto *l = new QLabel(value);
    l->setFont(theme::font(px, weight));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    return l;
}

QString rowKey(const Partner &p) { return p.id + u'_' + QString::number(p.updatedAt.millisecondsSinceEpoch()); }

// A figure of the statistics strip; under the mouse its green shadow
// deepens over 220 ms.
class StatCard : public QWidget {
public:
    StatCard(const QString &icon, const QString &label, const QString &value)
    {
        setObjectName(QStringLiteral("statCard"));
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(20, 16, 20, 16);
        col->setSpacing(6);
        auto *bar = new QWidget;
        bar->setFixedSize(28, 3);
        bar->setStyleSheet(QStringLiteral("background: #10B981;"));
        col->addWidget(bar);
        col->addWidget(new theme::IconLabel(icon, 22, theme::kAccent));
        col->addWidget(textLabel(label.toUpper(), 11, QFont::Bold, theme::kMutedText));
        auto *v = textLabel(value, 20, QFont::Bold, theme::kText);
        v->setObjectName(QStringLiteral("statValue"));
        col->addWidget(v);
        m_hover = new QVariantAnimation(this);
        m_hover->setDuration(220);
        m_hover->setStartValue(0.0);
        m_hover->setEndValue(1.0);
        connect(m_hover, &QVariantAnimation::valueChanged, this, [this](const QVariant &t) {
            if (!m_shadow) {
                m_shadow = new QGraphicsDropShadowEffect(this);
                m_shadow->setOffset(0, 4);
                setGraphicsEffect(m_shadow);
            }
            QColor c = theme::kAccent;
            c.setAlphaF(0.30 * t.toDouble());
            m_shadow->setColor(c);
            m_shadow->setBlurRadius(24 * t.toDouble());
        });
    }

protected:
    void enterEvent(QEnterEvent *) override { run(QAbstractAnimation::Forward); }
    void leaveEvent(QEvent *) override { run(QAbstractAnimation::Backward); }

private:
    void run(QAbstractAnimation::Direction direction)
    {
        m_hover->setDirection(direction);
        if (m_hover->state() != QAbstractAnimation::Running)
            m_hover->start();
    }
    QVariantAnimation *m_hover;
    QGraphicsDropShadowEffect *m_shadow = nullptr;
};

} // namespace

PartnersPage::PartnersPage(UiContext &ctx, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_model(*ctx.firestore, clockOf(ctx))
{
    setObjectName(QStringLiteral("section-partners"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#section-partners { background: white; }"));
    m_list = new LazyRowList;
    m_list->setObjectName(QStringLiteral("partnersList"));
    m_list->viewport()->setAutoFillBackground(true);
    m_list->viewport()->setPalette(QPalette(Qt::white));
    m_states = new section::States(m_list, QStringLiteral("partnersLoading"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_states);
    connect(m_states, &section::States::retryRequested, this, [this] { m_model.load(); });

    chooseDocument = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Ajouter un document"), QString(),
                                            QStringLiteral("Documents (*.pdf *.doc *.docx *.jpg *.jpeg *.png)"));
    };
    chooseImage = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Logo de l’entreprise"), QString(),
                                            QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.gif *.bmp)"));
    };

    connect(&m_model, &PartnersModel::changed, this, &PartnersPage::rebuild);
    m_model.load();
}

void PartnersPage::showError(const QString &text) { section::showError(this, text); }

QCoro::Task<void> PartnersPage::attempt(QCoro::Task<void> work)
{
    co_await section::attempt(QPointer<QWidget>(this), std::move(work));
}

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
                                   QStringLiteral("Partenaires"), {report, add}, QColor(0x94, 0xA3, 0xB8));
    col->addWidget(bar);

    auto *stats = new QWidget;
    stats->setObjectName(QStringLiteral("partnersStats"));
    stats->setAttribute(Qt::WA_StyledBackground);
    stats->setStyleSheet(QStringLiteral("QWidget#partnersStats { background: white; border: 1px solid #E2E8F0; }"));
    auto *statsRow = new QHBoxLayout(stats);
    statsRow->setContentsMargins(0, 0, 0, 0);
    statsRow->setSpacing(0);
    const struct {
        const char *icon, *label, *plan;
    } cards[] = {{"looks_one", "Abonnement 1 an", "1_year"},
                 {"looks_two", "Abonnement 2 ans", "2_years"},
                 {"looks_3", "Abonnement 3 ans", "3_years"},
                 {"all_inclusive", "Abonnement à vie", "lifetime"}};
    bool first = true;
    for (const auto &c : cards) {
        if (!first) {
            auto *line = new QWidget;
            line->setFixedWidth(1);
            line->setStyleSheet(QStringLiteral("background: #E2E8F0;"));
            statsRow->addWidget(line);
        }
        first = false;
        statsRow->addWidget(new StatCard(QString::fromLatin1(c.icon), QString::fromUtf8(c.label),
                                     compactAmount(planTotal(m_model.partners(), QString::fromLatin1(c.plan))) + QStringLiteral(" FCFA")),
                            1);
    }
    col->addWidget(stats);

    if (m_model.partners().isEmpty()) {
        auto *empty = new QWidget;
        empty->setObjectName(QStringLiteral("partnersEmpty"));
        auto *e = new QVBoxLayout(empty);
        e->setContentsMargins(0, 48, 0, 48);
        e->addWidget(new theme::IconLabel(QStringLiteral("handshake"), 48, theme::kMutedText), 0, Qt::AlignCenter);
        e->addWidget(textLabel(QStringLiteral("Aucun partenaire"), 18, QFont::Bold, theme::kText), 0, Qt::AlignCenter);
        e->addWidget(textLabel(QStringLiteral("Ajoutez votre premier partenaire pour commencer."), 13, QFont::Normal, theme::kMutedText), 0, Qt::AlignCenter);
        col->addWidget(empty);
    } else {
        auto *heads = new QWidget;
        auto *h = new QHBoxLayout(heads);
        h->setContentsMargins(20, 8, 48, 8);
        h->setSpacing(16);
        h->addWidget(textLabel(QStringLiteral("INFORMATIONS"), 11, QFont::Bold, theme::kMutedText), 3);
        h->addWidget(textLabel(QStringLiteral("PROJET"), 11, QFont::Bold, theme::kMutedText), 2);
        auto *actions = textLabel(QStringLiteral("ACTIONS"), 11, QFont::Bold, theme::kMutedText);
        actions->setFixedWidth(118);
        h->addWidget(actions);
        col->addWidget(heads);
        auto *line = new QWidget;
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: #E2E8F0;"));
        col->addWidget(line);
    }
    return header;
}

void PartnersPage::rebuild()
{
    switch (m_model.state()) {
    case PartnersModel::State::Loading:
        m_states->showLoading();
        return;
    case PartnersModel::State::Failed:
        m_states->showFailed(QStringLiteral("Impossible de charger les partenaires.\n") + m_model.loadError());
        return;
    case PartnersModel::State::Ready:
        break;
    }
    m_list->setHeader(buildHeader());
    PartnerRowActions actions;
    QPointer<PartnersPage> self(this);
    actions.pay = [self](const Partner &p) { if (self) self->addPayment(p); };
    actions.contract = [self](const Partner &p) { if (self) self->downloadContract(p); };
    actions.edit = [self](const Partner &p) { if (self) self->openForm(p); };
    actions.remove = [self](const Partner &p) { if (self) self->deletePartner(p); };
    actions.changeStatus = [self](const Partner &p) { if (self) self->changeStatus(p); };
    actions.changeLogo = [self](const Partner &p) { if (self) self->changeLogo(p); };
    actions.addDocument = [self](const Partner &p) { if (self) self->addDocument(p); };
    actions.editDocument = [self](const Partner &p, const ValueMap &d) { if (self) self->editDocument(p, d); };
    actions.deleteDocument = [self](const Partner &p, const ValueMap &d) { if (self) self->deleteDocument(p, d); };
    actions.openDocument = [self](const Partner &, const ValueMap &d) { if (self) self->openDocument(d); };

    // Statuses, ends and amounts are worked out once per load, not per
    // built row.
    const DateTime now = m_model.clock().now();
    const QList<Partner> partners = m_model.partners();
    QList<PartnerRowData> rows;
    rows.reserve(partners.size());
    for (const Partner &p : partners)
        rows.append(PartnerRowData{p, autoStatus(p, now), nextEnd(p), now});
    QSet<QString> keys;
    for (const Partner &p : partners)
        keys.insert(rowKey(p));
    m_open.intersect(keys);
    m_list->setRows(int(rows.size()), partner_row::kHeaderHeight + 1, [this, rows, actions, self](int i) -> QWidget * {
        ExpandableRow *row = partner_row::make(rows[i], actions);
        const QString key = rowKey(rows[i].partner);
        if (m_open.contains(key))
            row->setExpanded(true, false);
        connect(row, &ExpandableRow::expandedChanged, this, [this, key](bool open) {
            if (open)
                m_open.insert(key);
            else
                m_open.remove(key);
        });
        return row;
    });
    m_states->showContent();
}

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
    founder->setCurrentIndex(-1);
    founder->setPlaceholderText(QStringLiteral("Choisir un fondateur"));
    auto date = std::make_shared<DateTime>(m_model.clock().now());
    auto *dateButton = new QPushButton;
    dateButton->setObjectName(QStringLiteral("paymentDate"));
    dateButton->setCursor(Qt::PointingHandCursor);
    dateButton->setStyleSheet(QStringLiteral("QPushButton { text-align: left; background: white; border: 1px solid #E2E8F0; padding: 10px 12px; color: #0F172A; }"));
    dateButton->setIcon(theme::icon(QStringLiteral("calendar_today"), 18));
    const auto showDate = [dateButton, date] {
        dateButton->setText(formatDate(*date) + QStringLiteral("\nDate du paiement"));
    };
    showDate();
    sheet->body()->addWidget(dateButton);
    const Clock &clock = m_model.clock();
    connect(dateButton, &QPushButton::clicked, sheet, [sheet, date, showDate, &clock]() -> QCoro::Task<void> {
        QPointer<DialogSheet> guard(sheet);
        DatePickerOptions o;
        const DateTime now = clock.now();
        const DateTime last = now.addMilliseconds(qint64(365) * 86400 * 1000);
        o.first = QDate(2000, 1, 1);
        o.last = QDate(last.year(), last.month(), last.day());
        o.initial = QDate(date->year(), date->month(), date->day());
        o.help = QStringLiteral("Date du paiement");
        const auto picked = co_await pickDate(guard, o);
        if (!guard || !picked)
            co_return;
        *date = *DateTime::local(picked->year(), picked->month(), picked->day());
        showDate();
    });
    sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Text, 2);
    QPushButton *save = sheet->addButton(QStringLiteral("Enregistrer"), DialogSheet::ButtonStyle::Filled, -1);
    save->setObjectName(QStringLiteral("paymentSave"));
    auto busy = std::make_shared<bool>(false);
    connect(save, &QPushButton::clicked, sheet, [self, sheet, amount, description, founder, date, partner, busy]() -> QCoro::Task<void> {
        QPointer<DialogSheet> guard(sheet);
        if (!self || *busy)
            co_return;
        const PartnersModel::PaymentInput input{amount->text(), description->toPlainText(),
                                                founder->currentData().toString(), *date};
        if (!self->m_model.paymentAcceptable(input))
            co_return; // stays open with what was entered
        *busy = true;
        try {
            co_await self->m_model.addPayment(partner.id, input);
        } catch (const std::exception &e) {
            if (self)
                self->showError(errorText(e));
            if (guard)
                *busy = false;
            co_return;
        }
        if (guard)
            guard->done(1);
    });
    co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
}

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
    sheet->addButton(QStringLiteral("Enregistrer"), DialogSheet::ButtonStyle::Filled, 1)->setObjectName(QStringLiteral("statusSave"));
    const int result = co_await sheet->run();
    if (!sheet || !self)
        co_return;
    const QString key = choice->currentData().toString();
    sheet->deleteLater();
    if (result != 1 || key.isEmpty())
        co_return;
    QCoro::Task<void> work = m_model.setManualStatus(partner.id, key);
    co_await attempt(std::move(work));
}

QCoro::Task<void> PartnersPage::addDocument(Partner partner)
{
    QPointer<PartnersPage> self(this);
    const QString file = chooseDocument ? chooseDocument() : QString();
    if (file.isEmpty())
        co_return;
    QCoro::Task<void> work = m_model.addDocument(partner.id, file);
    co_await attempt(std::move(work));
}

QCoro::Task<void> PartnersPage::changeLogo(Partner partner)
{
    QPointer<PartnersPage> self(this);
    const QString file = chooseImage ? chooseImage() : QString();
    if (file.isEmpty())
        co_return;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        showError(QStringLiteral("impossible de lire l’image choisie."));
        co_return;
    }
    const QByteArray bytes = f.readAll();
    QCoro::Task<void> work = m_model.changeLogo(partner.id, bytes);
    co_await attempt(std::move(work));
}

QCoro::Task<void> PartnersPage::editDocument(Partner partner, ValueMap document)
{
    QPointer<PartnersPage> self(this);
    QPointer<DialogSheet> sheet = new DialogSheet(this, QStringLiteral("Modifier le document"), 460);
    sheet->setObjectName(QStringLiteral("documentDialog"));
    const Value name = document.value(QStringLiteral("name"));
    QLineEdit *nameEdit = sheet->addField(QStringLiteral("Nom du document"), QStringLiteral("description"),
                                          name.isNull() ? QStringLiteral("Document") : name.textForm());
    nameEdit->setObjectName(QStringLiteral("documentName"));
    QLineEdit *descriptionEdit = sheet->addField(QStringLiteral("Description"), QStringLiteral("notes"),
                                                 document.value(QStringLiteral("description")).textForm());
    descriptionEdit->setObjectName(QStringLiteral("documentDescription"));
    sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Text, 2);
    QPushButton *save = sheet->addButton(QStringLiteral("Enregistrer"), DialogSheet::ButtonStyle::Filled, -1);
    save->setObjectName(QStringLiteral("documentSave"));
    const QString documentId = document.value(QStringLiteral("id")).textForm();
    auto busy = std::make_shared<bool>(false);
    connect(save, &QPushButton::clicked, sheet, [self, sheet, nameEdit, descriptionEdit, partner, documentId, busy]() -> QCoro::Task<void> {
        QPointer<DialogSheet> guard(sheet);
        if (!self || *busy)
            co_return;
        *busy = true;
        try {
            co_await self->m_model.editDocument(partner.id, documentId, nameEdit->text(), descriptionEdit->text());
        } catch (const std::exception &e) {
            if (self)
                self->showError(errorText(e));
            if (guard)
                *busy = false;
            co_return;
        }
        if (guard)
            guard->done(1);
    });
    co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
}

QCoro::Task<void> PartnersPage::deleteDocument(Partner partner, ValueMap document)
{
    QPointer<PartnersPage> self(this);
    const QString name = document.value(QStringLiteral("name")).textForm();
    if (!co_await section::confirmDeletion(this, QStringLiteral("Supprimer le document"),
                                  QStringLiteral("Voulez-vous vraiment supprimer \"") + name + QStringLiteral("\" ?"),
                                  QStringLiteral("deleteDocumentDialog"))
        || !self)
        co_return;
    try {
        const bool fileRemoved = co_await m_model.deleteDocument(partner.id, document);
        if (self && !fileRemoved)
            self->showError(QStringLiteral("le fichier du document n’a pas pu être supprimé du stockage."));
    } catch (const std::exception &e) {
        if (self)
            self->showError(errorText(e));
    }
}

QCoro::Task<void> PartnersPage::openDocument(ValueMap document)
{
    co_await section::openDocument(QPointer<QWidget>(this), m_ctx.openExternal, document.value(QStringLiteral("url")).textForm());
}

QCoro::Task<void> PartnersPage::deletePartner(Partner partner)
{
    QPointer<PartnersPage> self(this);
    if (!co_await section::confirmDeletion(this, QStringLiteral("Supprimer ce partenaire ?"),
                                  QStringLiteral("Cette action supprimera définitivement ") + partner.name
                                      + QStringLiteral(" et ses documents, paiements et informations associées."),
                                  QStringLiteral("deletePartnerDialog"))
        || !self)
        co_return;
    QCoro::Task<void> work = m_model.deletePartner(partner.id);
    co_await attempt(std::move(work));
}

QCoro::Task<void> PartnersPage::openForm(std::optional<Partner> partner, bool existingEnterprise)
{
    QPointer<PartnersPage> self(this);
    const bool creating = !partner && !existingEnterprise;
    auto form = std::make_unique<PartnerForm>(this, *m_ctx.auth, *m_ctx.firestore, m_model.clock(), partner,
                                        m_model.enterpriseId(), m_model.founders(), existingEnterprise);
    form->chooseImage = chooseImage;
    const std::optional<QString> saved = co_await form->run();
    if (!self || !saved)
        co_return;
    co_await m_model.load();
    if (!self || !creating)
        co_return;
    // The contract offered is the partner just created, found by its id.
    const auto created = m_model.partner(*saved);
    if (!created)
        co_return;
    QPointer<DialogSheet> sheet = new DialogSheet(this, QStringLiteral("Partenaire créé"), 460);
    sheet->setObjectName(QStringLiteral("createdDialog"));
    sheet->addText(QStringLiteral("Le partenaire et son contrat sont prêts. Vous pouvez télécharger le contrat maintenant."));
    sheet->addButton(QStringLiteral("Plus tard"), DialogSheet::ButtonStyle::Text, 2);
    sheet->addButton(QStringLiteral("Télécharger le contrat"), DialogSheet::ButtonStyle::Filled, 1, QStringLiteral("download"))
        ->setObjectName(QStringLiteral("downloadContract"));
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
    sheet->addText(QStringLiteral("Choisissez si le partenaire possède déjà un compte et une entreprise dans Brivane Vedureve."));
    sheet->addButton(QStringLiteral("Entreprise existante"), DialogSheet::ButtonStyle::Text, 2)->setObjectName(QStringLiteral("modeExisting"));
    sheet->addButton(QStringLiteral("Nouveau compte"), DialogSheet::ButtonStyle::Filled, 1)->setObjectName(QStringLiteral("modeNew"));
    const int result = co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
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
    if (m_model.enterpriseId().isEmpty())
        co_return;
    const QList<AvailablePartnerCompany> companies = co_await m_model.availableCompanies();
    if (!self)
        co_return;
    if (companies.isEmpty()) {
        theme::showSnackBar(this, QStringLiteral("Aucune entreprise existante disponible comme partenaire."), theme::Notice::Info, 4000);
        co_return;
    }
    QPointer<DialogSheet> sheet = new DialogSheet(this, QStringLiteral("Sélectionner une entreprise existante"), 560);
    sheet->setObjectName(QStringLiteral("existingDialog"));
    for (int i = 0; i < companies.size(); ++i) {
        const AvailablePartnerCompany &c = companies[i];
        QString second = c.email.isEmpty() ? QStringLiteral("E-mail non renseigné") : c.email;
        if (!c.sector.isEmpty())
            second += QStringLiteral(" · ") + c.sector;
        auto *line = new QPushButton(theme::icon(QStringLiteral("business"), 22), c.name + u'\n' + second);
        line->setObjectName(QStringLiteral("company_") + c.id);
        line->setStyleSheet(QStringLiteral("QPushButton { text-align: left; background: white; border: none; "
                                           "border-bottom: 1px solid #E2E8F0; padding: 10px; color: #0F172A; } "
                                           "QPushButton:hover { background: #ECFDF5; }"));
        connect(line, &QPushButton::clicked, sheet, [sheet, i] { sheet->done(10 + i); });
        sheet->body()->addWidget(line);
    }
    sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Text, 2);
    const int result = co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
    if (!self || result < 10 || result - 10 >= companies.size())
        co_return;
    co_await self->openForm(self->m_model.prepareExisting(companies[result - 10]), true);
}

QCoro::Task<void> PartnersPage::downloadContract(Partner partner)
{
    QPointer<PartnersPage> self(this);
    if (!m_model.enterprise())
        co_return;
    try {
        const QString fileName = co_await m_model.downloadContract(partner);
        if (self)
            theme::showSnackBar(self, fileName + QStringLiteral(" téléchargé dans Downloads."), theme::Notice::Success);
    } catch (const std::exception &e) {
        if (self)
            theme::showSnackBar(self, QStringLiteral("Impossible de générer le contrat : ") + errorText(e), theme::Notice::Error, 5000);
    }
}

namespace {
// Opens a saved file again from a notice's action; a refusal is shown.
QCoro::Task<void> openQuietly(QPointer<PartnersPage> page, QString path)
{
    try {
        co_await PdfExportService::open(path);
    } catch (const std::exception &e) {
        if (page)
            theme::showSnackBar(page, QStringLiteral("Erreur: ") + errorText(e), theme::Notice::Error, 5000);
    }
}
} // namespace

QCoro::Task<void> PartnersPage::showReportDialog()
{
    QPointer<PartnersPage> self(this);
    const auto period = co_await pickReportPeriod(this, m_model.clock());
    if (!period || !self)
        co_return;
    try {
        const QString path = co_await m_model.exportReport(period->start, period->end);
        if (!self)
            co_return;
        theme::showSnackBar(self, QStringLiteral("Rapport partenaires exporté avec succès."), theme::Notice::Info, 4000,
                            theme::SnackAction{QStringLiteral("OUVRIR"), [self, path] { openQuietly(self, path); }});
        co_await PdfExportService::open(path);
    } catch (const std::exception &e) {
        if (self)
            theme::showSnackBar(self, QStringLiteral("Impossible de générer le rapport : ") + errorText(e), theme::Notice::Error, 5000);
    }
}
