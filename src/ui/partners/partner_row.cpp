/*
 * Builds the widgets for one partner in the partners list. The header shows the logo or initial,
 * the names, a payment preview, the company and end date, a status badge and four action buttons.
 * The details come from a factory handed to ExpandableRow. Every button and chip forwards to a
 * PartnerRowActions callback with copies of the partner and the actions. Records that could not be
 * read get a separate fixed-height row with the same header margins, a reason and only a delete
 * button.
 */
#include "partners/partner_row.h"

#include "base/formatting.h"
#include "kit/dialog_sheet.h"
#include "kit/expandable_row.h"
#include "kit/remote_picture.h"
#include "kit/section_chrome.h"
#include "kit/theme.h"
#include "rules/partner_status.h"
#include "services/firestore_service.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace partner_rules;

namespace partner_row {

namespace {

// Grey has no colour of its own and falls through to the muted text colour, as any other value
// would.
QColor toneColor(StatusTone tone)
{
    switch (tone) {
    case StatusTone::Green: return theme::kAccent;
    case StatusTone::Red: return theme::kError;
    case StatusTone::Grey: break;
    }
    return theme::kMutedText;
}

// The object name joins "row" and the label, giving names such as "rowPayer". The button is the
// connection's context, so the action is dropped when the button is destroyed.
QPushButton *rowButton(const QString &icon, const QString &label, const QColor &color, std::function<void()> action)
{
    auto *b = new QPushButton(theme::icon(icon, 15, Qt::white), label);
    b->setObjectName(QStringLiteral("row") + label);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(theme::font(12, QFont::DemiBold));
    b->setFixedSize(118, 26);
    b->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; text-align: left; "
                                    "padding-left: 10px; }")
                         .arg(color.name()));
    QObject::connect(b, &QPushButton::clicked, b, std::move(action));
    return b;
}

// The paid amount, the credit and a bar of what the plan has received.
QWidget *paymentPreview(const Partner &p)
{
    // Credit wins, so the preview is accent-coloured whenever there is credit. Without credit, any
    // non-zero remainder turns it red; for example, 100000 paid of 150000 leaves 50000 and gives
    // the error colour.
    const double paid = paidTotal(p), left = remaining(p), extra = credit(p);
    const QColor color = extra > 0 ? theme::kAccent : left != 0 ? theme::kError : theme::kAccent;
    auto *w = new QWidget;
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 2, 0, 0);
    col->setSpacing(3);
    QString first = QStringLiteral("<span style='color:%1'>Payé </span><span style='color:%2'>%3 FCFA</span>")
                        .arg(theme::hex(theme::kMutedText), color.name(), compactAmount(paid));
    if (extra > 0)
        first += QStringLiteral("<span style='color:%1'> · Crédit </span><span style='color:%2'>%3 FCFA</span>")
                     .arg(theme::hex(theme::kMutedText), theme::kAccent.name(), compactAmount(extra));
    auto *line = section::label(first, 12, QFont::Medium, theme::kText);
    // Rich text is needed for the two-colour spans. Only amounts and theme colours are inserted.
    line->setTextFormat(Qt::RichText); // built here from amounts only
    line->setObjectName(QStringLiteral("paymentPreview"));
    col->addWidget(line);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *bar = new QProgressBar;
    bar->setTextVisible(false);
    bar->setFixedSize(120, 4);
    bar->setRange(0, 1000);
    // The bar is in thousandths. For example, 75000 paid of 150000 gives 500. An overpayment is
    // clamped to 1000, and a zero plan amount shows 0 instead of dividing by zero.
    bar->setValue(p.amount > 0 ? int(std::clamp(paid / p.amount, 0.0, 1.0) * 1000) : 0);
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; } "
                                      "QProgressBar::chunk { background: %2; }")
                           .arg(theme::hex(theme::kBorder), color.name()));
    row->addWidget(bar);
    // A zero remainder reads "Payé"; any other amount is shown as what is left.
    row->addWidget(section::label(left != 0 ? compactAmount(left) + QStringLiteral(" restant") : QStringLiteral("Payé"),
                                  11, QFont::DemiBold, color));
    row->addStretch();
    col->addLayout(row);
    return w;
}

// The logo square, or the initial when there is none or it fails.
QWidget *logo(const Partner &p, const QString &imagesFolder)
{
    auto *picture = new RemotePicture(imagesFolder);
    picture->setFixedSize(40, 40);
    picture->setBackground(theme::kAccent50);
    const QString letter = section::initial(p.name);
    // The placeholder paints the name's initial in the square and is used when no picture is
    // shown.
    picture->setPlaceholder([letter](QPainter &painter, const QRectF &r, RemotePicture::State) {
        painter.setPen(theme::kAccent);
        painter.setFont(theme::font(18, QFont::Bold));
        painter.drawText(r, Qt::AlignCenter, letter);
    });
    // A partner without a logo passes an empty address.
    picture->setAddress(p.logoUrl.value_or(QString()));
    return picture;
}

// The three columns stretch 3 to 2, and the action buttons keep their fixed width.
QWidget *header(const PartnerRowData &d, const PartnerRowActions &a)
{
    const Partner &p = d.partner;
    auto *w = new QWidget;
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(20, 10, 8, 10);
    row->setSpacing(16);

    auto *identity = new QHBoxLayout;
    identity->setSpacing(12);
    identity->addWidget(logo(p, d.imagesFolder), 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(section::label(p.name, 15, QFont::DemiBold, theme::kText));
    names->addWidget(section::label(p.contact, 13, QFont::Medium, theme::kAccent));
    names->addWidget(paymentPreview(p));
    names->addStretch();
    identity->addLayout(names, 1);
    row->addLayout(identity, 3);

    auto *project = new QVBoxLayout;
    project->setSpacing(3);
    project->addWidget(section::label(p.company, 14, QFont::DemiBold, theme::kText));
    project->addWidget(section::label(p.sector.isEmpty() ? QStringLiteral("Secteur non renseigné") : p.sector, 12,
                                      QFont::Normal, theme::kMutedText));
    // A lifetime plan never shows an end date. Otherwise a missing end means the subscription has
    // not started.
    const QString endLine = p.plan == QLatin1String("lifetime") ? QStringLiteral("À vie")
                            : !d.end                            ? QStringLiteral("Fin : non démarré")
                                                                : QStringLiteral("Fin : ") + dateText(d.end);
    project->addWidget(section::label(endLine, 12, QFont::Medium, theme::kMutedText));
    const QColor tone = toneColor(statusTone(d.status));
    auto *badge = new QPushButton(statusLabel(d.status));
    badge->setObjectName(QStringLiteral("statusBadge"));
    badge->setCursor(Qt::PointingHandCursor);
    badge->setFont(theme::font(11, QFont::Bold));
    badge->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; padding: 4px 10px; }")
                             .arg(tone.name(), theme::hexAlpha(tone, 26)));
    // Both the badge and the details' "tune" tool call changeStatus with the same partner copy.
    QObject::connect(badge, &QPushButton::clicked, badge, [a, p] { a.changeStatus(p); });
    project->addWidget(badge, 0, Qt::AlignLeft);
    project->addStretch();
    row->addLayout(project, 2);

    auto *actions = new QVBoxLayout;
    actions->setSpacing(4);
    // Each lambda holds copies of a and p, so the buttons stay usable after header returns.
    actions->addWidget(rowButton(QStringLiteral("payments"), QStringLiteral("Payer"), theme::kAccent,
                                 [a, p] { a.pay(p); }));
    actions->addWidget(rowButton(QStringLiteral("description"), QStringLiteral("Contrat"), theme::kAccent,
                                 [a, p] { a.contract(p); }));
    actions->addWidget(rowButton(QStringLiteral("edit"), QStringLiteral("Modifier"), theme::kAccent,
                                 [a, p] { a.edit(p); }));
    actions->addWidget(rowButton(QStringLiteral("delete"), QStringLiteral("Supprimer"), theme::kError,
                                 [a, p] { a.remove(p); }));
    row->addLayout(actions);
    return w;
}

// The width is fixed so that section can read it before layout. A width above 300, such as 520,
// makes the item span two grid columns. Long values are capped at three lines.
QWidget *infoItem(const QString &icon, const QString &label, const QString &value, int width = 220)
{
    auto *w = new QWidget;
    w->setFixedWidth(width);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new theme::IconLabel(icon, 18, theme::kAccent), 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(1);
    col->addWidget(section::label(label, 11, QFont::Medium, theme::kMutedText));
    auto *v = section::label(value, 13, QFont::DemiBold, theme::kText);
    v->setWordWrap(true);
    v->setMaximumHeight(v->fontMetrics().lineSpacing() * 3 + 2);
    col->addWidget(v);
    row->addLayout(col, 1);
    return w;
}

// Items fill a four-column grid, and an item that would overflow starts a new row. For five items
// of 220 followed by one of 520, the first four fill row 0, the fifth starts row 1 and the wide
// one takes columns 1 and 2.
QWidget *section(const QString &title, const QList<QWidget *> &items)
{
    auto *w = new QWidget;
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(section::label(title, 11, QFont::Bold, theme::kMutedText));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(12);
    int r = 0, c = 0;
    for (QWidget *item : items) {
        const int span = item->width() > 300 ? 2 : 1;
        if (c + span > 4) {
            ++r;
            c = 0;
        }
        grid->addWidget(item, r, c, 1, span, Qt::AlignLeft | Qt::AlignTop);
        c += span;
    }
    col->addLayout(grid);
    return w;
}

// The fixed width of 520 makes section give the history two columns.
QWidget *paymentHistory(const RecordList &payments)
{
    auto *w = new QWidget;
    w->setFixedWidth(520);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 4, 0, 0);
    col->setSpacing(6);
    col->addWidget(section::label(QStringLiteral("HISTORIQUE DES PAIEMENTS"), 11, QFont::Bold, theme::kMutedText));
    if (payments.isEmpty())
        col->addWidget(section::label(QStringLiteral("Aucun paiement enregistré"), 12, QFont::Normal,
                                      theme::kMutedText));
    // The list is walked from its last stored entry to its first.
    for (qsizetype i = payments.size() - 1; i >= 0; --i) {
        const ValueMap &pay = payments[i];
        auto *line = new QHBoxLayout;
        line->addWidget(new theme::IconLabel(QStringLiteral("payments"), 18, theme::kAccent));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        const Value description = pay.value(QStringLiteral("description"));
        // A payment without a description or receiver shows a default label instead of an empty
        // line.
        texts->addWidget(section::label(description.isNull() ? QStringLiteral("Paiement") : description.textForm(), 13,
                                        QFont::DemiBold, theme::kText));
        const Value receiver = pay.value(QStringLiteral("receiverFounderName"));
        texts->addWidget(
            section::label(paymentDateText(pay.value(QStringLiteral("paymentDate"))) + QStringLiteral(" · ")
                               + (receiver.isNull() ? QStringLiteral("Fondateur non renseigné") : receiver.textForm()),
                           11, QFont::Normal, theme::kMutedText));
        line->addLayout(texts, 1);
        line->addWidget(section::label(compactAmount(paymentAmount(pay)) + QStringLiteral(" FCFA"), 13, QFont::Bold,
                                       theme::kAccent));
        col->addLayout(line);
    }
    return w;
}

// A document: its icon, name and description; pressing it opens it.
class DocumentChip : public QFrame {
public:
    // The opener captures copies of the actions, partner and document, so a later click does not
    // depend on the caller's objects.
    DocumentChip(const Partner &p, const ValueMap &doc, const PartnerRowActions &a)
        : m_open([a, p, doc] { a.openDocument(p, doc); })
    {
        setObjectName(QStringLiteral("documentChip"));
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(QStringLiteral("QFrame#documentChip { background: %1; border: 1px solid %2; }")
                          .arg(theme::hex(theme::kBackground), theme::hex(theme::kBorder)));
        // A document without a url still shows but does not open when pressed.
        m_hasUrl = !doc.value(QStringLiteral("url")).textForm().isEmpty();
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 8, 6, 8);
        const Value ext = doc.value(QStringLiteral("extension"));
        // An extension that is not text gives documentIcon an empty string.
        row->addWidget(new theme::IconLabel(section::documentIcon(ext.isText() ? ext.toText() : QString()), 22,
                                            theme::kAccent));
        auto *col = new QVBoxLayout;
        col->setSpacing(1);
        const Value name = doc.value(QStringLiteral("name"));
        auto *n = section::label(name.isNull() ? QStringLiteral("Document") : name.textForm(), 13, QFont::DemiBold,
                                 theme::kText);
        n->setMaximumWidth(220);
        col->addWidget(n);
        const QString description = doc.value(QStringLiteral("description")).textForm().trimmed();
        auto *d = section::label(description.isEmpty() ? QStringLiteral("Aucune description") : description, 11,
                                 QFont::Normal, theme::kMutedText);
        d->setWordWrap(true);
        d->setMaximumWidth(220);
        d->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The fixed two-line height keeps chips the same height whether or not a description
        // wraps.
        d->setFixedHeight(d->fontMetrics().lineSpacing() * 2);
        col->addWidget(d);
        row->addLayout(col);
        auto *edit = new QToolButton;
        edit->setObjectName(QStringLiteral("documentEdit"));
        edit->setIcon(theme::icon(QStringLiteral("edit"), 16, theme::kAccent));
        edit->setToolTip(QStringLiteral("Modifier"));
        edit->setAutoRaise(true);
        QObject::connect(edit, &QToolButton::clicked, edit, [a, p, doc] { a.editDocument(p, doc); });
        auto *bin = new QToolButton;
        bin->setObjectName(QStringLiteral("documentDelete"));
        bin->setIcon(theme::icon(QStringLiteral("delete"), 16, theme::kError));
        bin->setToolTip(QStringLiteral("Supprimer"));
        bin->setAutoRaise(true);
        QObject::connect(bin, &QToolButton::clicked, bin, [a, p, doc] { a.deleteDocument(p, doc); });
        row->addWidget(edit);
        row->addWidget(bin);
    }

protected:
    // Opening happens on release of the left button, and only for documents with a url. The edit
    // and delete buttons take their own clicks.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && m_hasUrl)
            m_open();
    }

private:
    std::function<void()> m_open;
    bool m_hasUrl = false;
};

QToolButton *compactAction(const QString &name, const QString &icon, const QString &tip, std::function<void()> action)
{
    auto *b = new QToolButton;
    b->setObjectName(name);
    b->setIcon(theme::icon(icon, 18, theme::kAccent));
    b->setToolTip(tip);
    b->setFixedSize(34, 34);
    b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; }").arg(theme::hex(theme::kAccent50)));
    QObject::connect(b, &QToolButton::clicked, b, std::move(action));
    return b;
}

QWidget *details(const PartnerRowData &d, const PartnerRowActions &a)
{
    const Partner &p = d.partner;
    const QString none = QStringLiteral("Non renseigné");
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("partnerDetails"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(76, 8, 24, 20);
    col->setSpacing(22);

    // The founder flag takes precedence over any stored introducer name. An absent or empty name
    // reads "Non renseigné".
    const QString referrer = p.referrerIsFounder
                                 ? QStringLiteral("Fondateur")
                                 : (p.referrerName && !p.referrerName->isEmpty() ? *p.referrerName : none);
    col->addWidget(section(QStringLiteral("IDENTITÉ DU PARTENAIRE"),
                           {infoItem(QStringLiteral("person"), QStringLiteral("Nom complet"), p.name),
                            infoItem(QStringLiteral("phone"), QStringLiteral("Contact"), p.contact),
                            infoItem(QStringLiteral("badge"), QStringLiteral("Rôle du partenaire"),
                                     p.role.isEmpty() ? none : p.role),
                            infoItem(QStringLiteral("handshake"), QStringLiteral("Apporteur"), referrer)}));

    // A known end date comes first. A lifetime plan without one shows how long it has run from
    // subscriptionStartDate to d.now.
    QString nextEnd;
    if (d.end)
        nextEnd = dateText(d.end);
    else if (p.plan == QLatin1String("lifetime"))
        nextEnd = lifetimeDuration(p.subscriptionStartDate, d.now);
    else
        nextEnd = QStringLiteral("Non démarré");
    col->addWidget(section(
        QStringLiteral("ENTREPRISE & PROJET REPRÉSENTÉ"),
        {infoItem(QStringLiteral("business"), QStringLiteral("Entreprise"), p.company),
         infoItem(QStringLiteral("category"), QStringLiteral("Secteur"), p.sector.isEmpty() ? none : p.sector),
         infoItem(QStringLiteral("event"), QStringLiteral("Date création entreprise"), dateText(p.companyCreatedAt)),
         infoItem(QStringLiteral("event_available"), QStringLiteral("Fin prochaine période"), nextEnd),
         infoItem(QStringLiteral("workspace_premium"), QStringLiteral("Plan actuel"),
                  p.plan + QStringLiteral(" · ") + compactAmount(p.amount) + QStringLiteral(" FCFA")),
         infoItem(QStringLiteral("notes"), QStringLiteral("Description du projet"),
                  p.projectDescription.isEmpty() ? QStringLiteral("Description non renseignée") : p.projectDescription,
                  520)}));

    // With credit, the four amount items fill the first grid row and the 520-wide history moves to
    // the next row. Without credit, the history fits beside the three amounts.
    QList<QWidget *> payments{infoItem(QStringLiteral("payments"), QStringLiteral("Montant payé"),
                                       compactAmount(paidTotal(p)) + QStringLiteral(" FCFA")),
                              infoItem(QStringLiteral("pending"), QStringLiteral("Restant à payer"),
                                       compactAmount(remaining(p)) + QStringLiteral(" FCFA")),
                              infoItem(QStringLiteral("sell"), QStringLiteral("Montant du plan"),
                                       compactAmount(p.amount) + QStringLiteral(" FCFA"))};
    if (credit(p) > 0)
        payments << infoItem(QStringLiteral("savings"), QStringLiteral("Crédit partenaire"),
                             compactAmount(credit(p)) + QStringLiteral(" FCFA"));
    payments << paymentHistory(p.payments);
    col->addWidget(section(QStringLiteral("PAIEMENTS"), payments));

    auto *docs = new QWidget;
    auto *docsCol = new QVBoxLayout(docs);
    docsCol->setContentsMargins(0, 0, 0, 0);
    docsCol->setSpacing(10);
    docsCol->addWidget(section::label(QStringLiteral("DOCUMENTS"), 11, QFont::Bold, theme::kMutedText));
    if (p.documents.isEmpty()) {
        docsCol->addWidget(section::label(QStringLiteral("Aucun document enregistré"), 12, QFont::Normal,
                                          theme::kMutedText));
    } else {
        auto *grid = new QGridLayout;
        grid->setSpacing(10);
        // Documents are laid out three per row; for example, a fifth document goes to row 1,
        // column 1.
        for (int i = 0; i < p.documents.size(); ++i)
            grid->addWidget(new DocumentChip(p, p.documents[i], a), i / 3, i % 3, Qt::AlignLeft);
        docsCol->addLayout(grid);
    }
    // The tools are added under the documents whether or not there are any.
    auto *tools = new QHBoxLayout;
    tools->setSpacing(8);
    tools->addWidget(compactAction(QStringLiteral("actionLogo"), QStringLiteral("photo_camera"),
                                   QStringLiteral("Logo de l’entreprise"), [a, p] { a.changeLogo(p); }));
    tools->addWidget(compactAction(QStringLiteral("actionDocument"), QStringLiteral("folder"),
                                   QStringLiteral("Ajouter un document"), [a, p] { a.addDocument(p); }));
    tools->addWidget(compactAction(QStringLiteral("actionStatus"), QStringLiteral("tune"),
                                   QStringLiteral("Gérer le statut"), [a, p] { a.changeStatus(p); }));
    tools->addStretch();
    docsCol->addLayout(tools);
    col->addWidget(docs);
    return w;
}

} // namespace

namespace {

// A line as high as a closed row, its content where a closed row's header
// lies at rest, ending with the same thin line.
class UnreadableRow : public QWidget {
public:
    // The content is reparented and placed by hand in resizeEvent, with no layout. The extra pixel
    // of height holds the bottom line.
    explicit UnreadableRow(QWidget *content) : m_content(content)
    {
        content->setParent(this);
        setFixedHeight(kHeaderHeight + 1);
    }
    // The list lays its rows out by their hints.
    QSize sizeHint() const override { return QSize(600, kHeaderHeight + 1); }
    // Reporting the same size as the hint keeps the list from shrinking the row below a closed
    // row's height.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // The margins come from ExpandableRow, so the content lines up with a closed partner row's
        // header. The top margin is used for both top and bottom.
        const QMargins m = ExpandableRow::restHeaderMargins(width(), kHeaderHeight);
        m_content->setGeometry(m.left(), m.top(), width() - m.left() - m.right(), kHeaderHeight - 2 * m.top());
    }
    // The thin line is painted on the last pixel row, which is the one added to kHeaderHeight.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, height() - 1, width(), 1), theme::kBorder);
    }

private:
    QWidget *m_content;
};

} // namespace

QWidget *makeUnreadable(const UnreadablePartner &record, std::function<void()> remove)
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    // These margins, spacing and the 3-to-2 stretch match header, so unreadable rows align with
    // readable ones.
    row->setContentsMargins(20, 10, 8, 10);
    row->setSpacing(16);

    auto *identity = new QHBoxLayout;
    identity->setSpacing(12);
    auto *mark = new theme::IconLabel(QStringLiteral("report_problem"), 28, theme::kError);
    mark->setFixedSize(40, 40);
    identity->addWidget(mark, 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(section::label(record.name.isEmpty() ? QStringLiteral("Nom illisible") : record.name, 15,
                                    QFont::DemiBold, theme::kText));
    // An empty contact falls back to the e-mail.
    names->addWidget(section::label(record.contact.isEmpty() ? record.email : record.contact, 13, QFont::Medium,
                                    theme::kAccent));
    // Each wrong key is quoted and the keys are joined with commas. An empty list gives a general
    // sentence instead.
    QStringList keys;
    for (const QString &key : record.wrongKeys)
        keys << QStringLiteral("« ") + key + QStringLiteral(" »");
    auto *what =
        section::label(QStringLiteral("Fiche illisible : ")
                           + (keys.isEmpty()
                                  ? QStringLiteral("une valeur enregistrée n’a pas le type attendu.")
                                  : keys.join(QStringLiteral(", ")) + QStringLiteral(" n’a pas le type attendu.")),
                       12, QFont::DemiBold, theme::kError);
    what->setObjectName(QStringLiteral("unreadableReason"));
    what->setWordWrap(true);
    names->addWidget(what);
    names->addStretch();
    identity->addLayout(names, 1);
    row->addLayout(identity, 3);

    auto *project = new QVBoxLayout;
    project->setSpacing(3);
    project->addWidget(section::label(record.company, 14, QFont::DemiBold, theme::kText));
    auto *advice = section::label(QStringLiteral("Elle ne compte dans aucun total et ne peut pas être modifiée. "
                                                 "Supprimez la fiche, puis ajoutez le partenaire à nouveau."),
                                  12, QFont::Normal, theme::kMutedText);
    advice->setWordWrap(true);
    project->addWidget(advice);
    project->addStretch();
    row->addLayout(project, 2);

    auto *actions = new QVBoxLayout;
    // Delete is the only action offered, because the record cannot be edited.
    actions->addWidget(rowButton(QStringLiteral("delete"), QStringLiteral("Supprimer"), theme::kError,
                                 std::move(remove)));
    actions->addStretch();
    row->addLayout(actions);
    auto *w = new UnreadableRow(content);
    w->setObjectName(QStringLiteral("unreadablePartnerRow"));
    return w;
}

ExpandableRow *make(const PartnerRowData &data, const PartnerRowActions &actions)
{
    // data and actions are captured by copy, so the details factory can run after make returns.
    auto *row =
        new ExpandableRow(header(data, actions), kHeaderHeight, [data, actions] { return details(data, actions); });
    row->setObjectName(QStringLiteral("partnerRow"));
    return row;
}

} // namespace partner_row
