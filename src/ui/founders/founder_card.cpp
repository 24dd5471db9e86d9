/*
 * Builds one founder's card for the founders list. header() makes the closed line as a ColumnLine:
 * an identity column, a role column, then a trailing box holding the stacked action buttons and,
 * when the card cannot open, a lock. When canExpand is set, make() wraps that line in an
 * ExpandableRow whose details view comes from details() over the same inputs and actions.
 * ColumnLine places its three columns through a ColumnLayout, and align() gives every line the
 * widest wanted widths so the list's columns line up. The gaps are tied to the page's width.
 * Lambdas hold copies of FounderCardActions and FounderCardInputs, not references to the caller's
 * structs.
 */
#include "founders/founder_card.h"

#include "base/formatting.h"
#include "kit/elided_label.h"
#include "kit/expandable_row.h"
#include "kit/person_details.h"
#include "kit/plain_tip.h"
#include "kit/section_chrome.h"
#include "kit/remote_picture.h"
#include "kit/theme.h"
#include "rules/founder_balances.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace founder_card {

namespace {

// Aliases for the theme colours used by the pending access mark and the edit chip, the Word tile,
// and every locked control.
const QColor &kOrange = theme::kWarning;
const QColor &kBlue = theme::kInfo;
const QColor &kGrey = theme::kSlate400;

// A 120 x 28 px button (kActionsWidth wide) for the header's action column. When enabled is false,
// the icon, label and colour are replaced by the lock, the locked label and grey, and the cursor
// becomes the forbidden one. The action is then never connected, so a locked button stays inert
// even if something enables it later.
QPushButton *actionButton(const QString &name, const QString &icon, const QString &label, const QColor &color,
                          bool enabled, std::function<void()> action)
{
    const QColor c = enabled ? color : kGrey;
    auto *b = new QPushButton(theme::icon(enabled ? icon : QStringLiteral("lock"), 15, Qt::white),
                              enabled ? label : QStringLiteral("Bloqué"));
    b->setObjectName(name);
    b->setEnabled(enabled);
    b->setCursor(enabled ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    b->setFont(theme::font(12, QFont::DemiBold));
    b->setFixedSize(kActionsWidth, 28);
    b->setStyleSheet(
        QStringLiteral(
            "QPushButton { color: white; background: %1; border: none; text-align: left; padding-left: 10px; }")
            .arg(c.name()));
    // The button is the connection's context, so the copied action is released together with the
    // button.
    if (enabled)
        QObject::connect(b, &QPushButton::clicked, b, std::move(action));
    return b;
}

QWidget *header(const FounderCardInputs &in, const FounderCardActions &a)
{
    const Employee &f = in.founder;
    // Contact presses reach openAddress only when the caller set it. Calling an empty
    // std::function would throw std::bad_function_call.
    const auto open = [a](const QString &address) {
        if (a.openAddress)
            a.openAddress(address);
    };
    auto *identity = new QWidget;
    identity->setLayout(person::identity(person::avatar(in.imagesFolder, f.profilePhoto.value_or(QString()), in.initial,
                                                        theme::kAccent700, true),
                                         f.fullName, QStringLiteral("founderName"), f.contact, open));
    identity->layout()->setContentsMargins(0, 0, 0, 0);

    auto *roleBox = new QWidget;
    auto *role = new QVBoxLayout(roleBox);
    role->setContentsMargins(0, 0, 0, 0);
    role->setSpacing(6);
    // A missing or empty position adds no label, so the share badge becomes the first item of the
    // role box.
    if (f.position && !f.position->isEmpty()) {
        auto *p = new ElidedLabel(*f.position, 14, QFont::Medium, theme::kText);
        p->setObjectName(QStringLiteral("position"));
        role->addWidget(p);
    }
    auto *share = new ElidedLabel(founders::shareText(f.sharePercentage), 12, QFont::DemiBold, theme::kAccent);
    share->setObjectName(QStringLiteral("shareBadge"));
    share->setStyleSheet(QStringLiteral("color: %1; background: %2; padding: 3px 8px;")
                             .arg(theme::hex(theme::kAccent), theme::hex(theme::kAccent50)));
    role->addWidget(share, 0, Qt::AlignLeft);
    // An empty access mark adds nothing. Otherwise its tooltip joins the mark and accessTip on two
    // lines.
    if (!in.accessMark.isEmpty()) {
        // Cut with an ellipsis where the column is narrow; the tooltip says
        // it whole, with what it means.
        const QColor color = in.accessWaits ? kOrange : theme::kMutedText;
        auto *mark = new ElidedLabel(in.accessMark, 11, QFont::DemiBold, color);
        mark->setObjectName(QStringLiteral("accessMark"));
        mark->setToolTip(theme::plainTip(in.accessMark + QStringLiteral("\n") + in.accessTip));
        role->addWidget(mark);
    }
    // The stretch keeps the role texts at the top when the line is taller than they are.
    role->addStretch();

    // The actions, 16 px, then the lock, or the chevron that the row draws
    // past the line's end.
    auto *w = new ColumnLine(QMargins(20, 10, in.canExpand ? 0 : 8, 10), identity, roleBox,
                             kActionsWidth + 16 + (in.canExpand ? 0 : kLockWidth));
    QHBoxLayout *row = w->trailing();
    auto *actions = new QVBoxLayout;
    actions->setSpacing(8);
    // The pay button is only added when payments apply. Edit and delete are always there, each
    // locked unless canManage.
    if (in.paymentsApplicable)
        actions->addWidget(actionButton(QStringLiteral("payButton"), QStringLiteral("payments"),
                                        QStringLiteral("Payer"), theme::kAccent, in.canManage, a.pay));
    actions->addWidget(actionButton(QStringLiteral("editButton"), QStringLiteral("edit"), QStringLiteral("Modifier"),
                                    theme::kAccent, in.canManage, a.edit));
    actions->addWidget(actionButton(QStringLiteral("deleteButton"), QStringLiteral("delete"),
                                    QStringLiteral("Supprimer"), theme::kError, in.canManage, a.remove));
    actions->addStretch();
    row->addLayout(actions);
    row->addSpacing(16);
    // The lock stands where the chevron would be. Its 20 px plus the 8 px spacing after it make
    // kLockWidth.
    if (!in.canExpand) {
        auto *lock = new theme::IconLabel(QStringLiteral("lock"), 20, kGrey);
        lock->setObjectName(QStringLiteral("detailsLocked"));
        lock->setToolTip(QStringLiteral("Détails bloqués"));
        row->addWidget(lock, 0, Qt::AlignVCenter);
        row->addSpacing(8);
    }
    return w;
}

// One figure of the payment summary: a small muted label over the amount, shortened by
// compactAmount and followed by the currency. The object name lets the value be found by name.
QWidget *summaryItem(const QString &label, double value, const QColor &color, const QString &name)
{
    auto *w = new QWidget;
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(section::label(label, 11, QFont::Medium, theme::kMutedText));
    auto *v = section::label(compactAmount(value) + QStringLiteral(" F CFA"), 16, QFont::Bold, color);
    v->setObjectName(name);
    col->addWidget(v);
    return w;
}

// The tile of a document's kind, by its stored extension.
std::pair<QString, QColor> kindOf(const ValueMap &doc)
{
    // The extension is lowercased and one leading dot is dropped, so ".PDF" and "pdf" give the
    // same tile. A missing or non-text extension, or any unlisted one, gives the generic file tile
    // in the accent colour.
    const Value v = doc.value(QStringLiteral("extension"));
    QString e = v.isText() ? v.toText().toLower() : QString();
    if (e.startsWith(u'.'))
        e.remove(0, 1);
    if (e == QLatin1String("pdf"))
        return {QStringLiteral("picture_as_pdf"), theme::kError};
    if (e == QLatin1String("doc") || e == QLatin1String("docx"))
        return {QStringLiteral("description"), kBlue};
    if (e == QLatin1String("jpg") || e == QLatin1String("jpeg") || e == QLatin1String("png"))
        return {QStringLiteral("image"), theme::kAccent};
    return {QStringLiteral("insert_drive_file"), theme::kAccent};
}

// A flat button tinted with its own colour at 10% opacity. The background is written as ARGB hex
// so the alpha reaches the stylesheet. Unlike actionButton, it is always enabled and always
// connected.
QPushButton *chipButton(const QString &name, const QColor &color, const QString &icon, const QString &label,
                        std::function<void()> action)
{
    auto *b = new QPushButton(theme::icon(icon, 14, color), label);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(theme::font(12, QFont::DemiBold));
    QColor tint = color;
    tint.setAlphaF(0.10);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; padding: 5px 10px; }")
                         .arg(color.name(), tint.name(QColor::HexArgb)));
    QObject::connect(b, &QPushButton::clicked, b, std::move(action));
    return b;
}

// One document row of the details view: a kind tile, the name (or a fallback label when the stored
// name is not text), an optional description, then view, edit and delete chips. Each chip's lambda
// copies both the actions and this document's map, so a press hands that document back to the
// matching callback.
QWidget *documentChip(const ValueMap &doc, const FounderCardActions &a)
{
    auto *chip = new QFrame;
    chip->setObjectName(QStringLiteral("documentChip"));
    chip->setStyleSheet(QStringLiteral("QFrame#documentChip { background: white; border: 1px solid %1; }")
                            .arg(theme::hex(theme::kBorder)));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(12);
    const auto [icon, color] = kindOf(doc);
    auto *tile = new theme::IconLabel(icon, 22, color);
    tile->setObjectName(QStringLiteral("documentIcon"));
    // The icon name is also kept as a property, so the chosen kind can be read back from the
    // widget.
    tile->setProperty("iconName", icon);
    row->addWidget(tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    const Value name = doc.value(QStringLiteral("name"));
    auto *n =
        new ElidedLabel(name.isText() ? name.toText() : QStringLiteral("Document"), 13, QFont::DemiBold, theme::kText);
    n->setObjectName(QStringLiteral("documentName"));
    texts->addWidget(n);
    const Value description = doc.value(QStringLiteral("description"));
    if (description.isText() && !description.toText().isEmpty()) {
        auto *d = new ElidedLabel(description.toText(), 11, QFont::Normal, theme::kMutedText);
        d->setObjectName(QStringLiteral("documentDescription"));
        texts->addWidget(d);
    }
    // The texts take the row's stretch, so the chips keep their size and long names are cut
    // instead.
    row->addLayout(texts, 1);
    row->addWidget(chipButton(QStringLiteral("documentView"), theme::kAccent, QStringLiteral("visibility"),
                              QStringLiteral("Voir"), [a, doc] { a.viewDocument(doc); }));
    row->addWidget(chipButton(QStringLiteral("documentEdit"), kOrange, QStringLiteral("edit"),
                              QStringLiteral("Modifier"), [a, doc] { a.editDocument(doc); }));
    row->addWidget(chipButton(QStringLiteral("documentDelete"), theme::kError, QStringLiteral("delete"),
                              QStringLiteral("Supprimer"), [a, doc] { a.deleteDocument(doc); }));
    return chip;
}

// The view under an expandable card. make() gives it to ExpandableRow as a factory rather than as
// a built widget, so it is built from the inputs copied when the card was made.
QWidget *details(const FounderCardInputs &in, const FounderCardActions &a)
{
    const Employee &f = in.founder;
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("founderDetails"));
    w->setAttribute(Qt::WA_StyledBackground);
    w->setStyleSheet(QStringLiteral("QWidget#founderDetails { background: white; border-top: 1px solid %1; }")
                         .arg(theme::hex(theme::kBorder)));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(72, 12, 24, 16);
    col->setSpacing(12);

    // With payments applicable, three equal-stretch figures are shown. They are what is due, what
    // was already paid (founders::payoutsShown), and the balance founders::available computes from
    // those two, shown in the accent colour. Otherwise a single muted line takes their place.
    if (in.paymentsApplicable) {
        const double paid = founders::payoutsShown(f);
        const double balance = founders::available(in.dueBalance, paid);
        auto *summary = new QHBoxLayout;
        summary->addWidget(summaryItem(QStringLiteral("Dû"), in.dueBalance, theme::kText, QStringLiteral("dueValue")),
                           1);
        summary->addWidget(summaryItem(QStringLiteral("Déjà payé"), paid, theme::kText, QStringLiteral("paidValue")),
                           1);
        summary->addWidget(summaryItem(QStringLiteral("Solde"), balance, theme::kAccent,
                                       QStringLiteral("balanceValue")),
                           1);
        col->addLayout(summary);
    } else {
        auto *none =
            section::label(QStringLiteral("Paiements non applicables à Brivane"), 13, QFont::Normal, theme::kMutedText);
        none->setObjectName(QStringLiteral("paymentsNotApplicable"));
        col->addWidget(none);
    }

    // descriptionAndWebsite may give no widget, and then nothing is added. Website presses go
    // through openAddress only when it is set.
    if (QWidget *about = person::descriptionAndWebsite(f.description.value_or(QString()), f.website.value_or(QString()),
                                                       [a](const QString &website) {
                                                           if (a.openAddress)
                                                               a.openAddress(website);
                                                       }))
        col->addWidget(about);

    // The heading and chips only appear when the founder has documents. The chips follow the
    // list's order.
    if (!f.documents.isEmpty()) {
        auto *heading = section::label(QStringLiteral("DOCUMENTS"), 11, QFont::Bold, theme::kMutedText);
        heading->setObjectName(QStringLiteral("documentsHeading"));
        QFont spaced = heading->font();
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        heading->setFont(spaced);
        col->addWidget(heading);
        auto *chips = new QVBoxLayout;
        chips->setSpacing(12);
        for (const ValueMap &doc : f.documents)
            chips->addWidget(documentChip(doc, a));
        col->addLayout(chips);
    }

    // The details, photo and documents tools are always present in the opened view. Their actions
    // come straight from FounderCardActions.
    auto *tools = new QHBoxLayout;
    tools->setSpacing(8);
    tools->addWidget(person::toolButton(QStringLiteral("toolDetails"), QStringLiteral("edit"),
                                        QStringLiteral("Modifier"), a.details));
    tools->addWidget(person::toolButton(QStringLiteral("toolPhoto"), QStringLiteral("photo_camera"),
                                        QStringLiteral("Photo"), a.photo));
    tools->addWidget(person::toolButton(QStringLiteral("toolDocuments"), QStringLiteral("folder_open"),
                                        QStringLiteral("Documents"), a.addDocument));
    tools->addStretch();
    col->addLayout(tools);
    return w;
}

} // namespace

// The line starts with its own wanted widths in the columns: identity at 3 and role at 2 of the
// free room, with a kGap gap before the role. The trailing column is fixed at trailingWidth after
// another kGap. align() later replaces these widths with the widest of all lines.
ColumnLine::ColumnLine(const QMargins &margins, QWidget *identity, QWidget *role, int trailingWidth)
    : m_identity(identity), m_role(role), m_trailingWidth(trailingWidth)
{
    // The columns take their part of the line, never what their texts ask
    // for: a longer name or a mark moves no column, and what does not fit
    // is cut. The line narrows with its page whatever its columns want.
    m_columns = new ColumnLayout({}, kSmallestGap, this);
    // Without SetNoConstraint, the layout would raise the line's minimum size to what its children
    // need. Together with the Ignored horizontal policy, this lets the page narrow the line
    // freely.
    m_columns->setSizeConstraint(QLayout::SetNoConstraint);
    m_columns->setContentsMargins(margins);
    setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
    m_columns->addWidget(identity);
    m_columns->addWidget(role);
    m_trailing = new QHBoxLayout;
    m_trailing->setContentsMargins(0, 0, 0, 0);
    m_trailing->setSpacing(0);
    m_columns->addColumnLayout(m_trailing);
    m_columns->setColumns({{3, 0, 0, 0, identityWanted()}, {2, 0, kGap, 0, roleWanted()}, {0, trailingWidth, kGap, 0}});
}

namespace {

// An ElidedLabel reports the width of its whole text. Any other widget reports its size hint.
int wholeWidth(const QWidget *w)
{
    if (const auto *elided = qobject_cast<const ElidedLabel *>(w))
        return elided->wholeWidth();
    return w->sizeHint().width();
}

// The widest of a column's texts, from the column's left edge: in a row
// (the identity), the texts stand after the avatar and the row's spacing.
int widestText(const QWidget *column)
{
    if (qobject_cast<const QLabel *>(column))
        return wholeWidth(column); // a column head
    // The avatar is taken to be the first item of a left-to-right box layout. Its width is the
    // larger of its size hint and minimum width, plus the layout's spacing. For example, a 48 px
    // avatar with 12 px spacing makes a 100 px name want 160 px.
    const auto *row = qobject_cast<const QBoxLayout *>(column->layout());
    const QWidget *avatar =
        row && row->direction() == QBoxLayout::LeftToRight && row->count() > 0 ? row->itemAt(0)->widget() : nullptr;
    const int after = avatar ? qMax(avatar->sizeHint().width(), avatar->minimumWidth()) + row->spacing() : 0;
    int widest = 0;
    // findChildren searches every descendant, so nested labels and buttons count too. Everything
    // inside the avatar is skipped.
    for (const QWidget *w : column->findChildren<QWidget *>())
        if (w != avatar && !(avatar && avatar->isAncestorOf(w))
            && (qobject_cast<const QLabel *>(w) || qobject_cast<const QAbstractButton *>(w)))
            widest = qMax(widest, after + wholeWidth(w));
    return widest;
}

} // namespace

int ColumnLine::identityWanted() const { return widestText(m_identity); }

int ColumnLine::roleWanted() const { return widestText(m_role); }

// Two passes. The first finds the widest identity and role over all lines. The second gives every
// line the same columns with those widths, each keeping its own trailing width.
void ColumnLine::align(const QList<ColumnLine *> &lines, QWidget *page, int defaultWidth)
{
    int identity = 0, role = 0;
    for (const ColumnLine *line : lines) {
        identity = qMax(identity, line->identityWanted());
        role = qMax(role, line->roleWanted());
    }
    // The page is held through a QPointer, so once the page is gone the gap callback uses the
    // line's width as is.
    QPointer<QWidget> guard(page);
    for (ColumnLine *line : lines) {
        line->m_columns->setColumns({{3, 0, 0, 0, identity},
                                     {2, 0, kGap, 0, role},
                                     {0, line->m_trailingWidth, kGap, 0}});
        // The page's width now against its width in the default window.
        line->m_columns->setFullGapsFrom([guard, defaultWidth](int width) {
            // ColumnLayout receives the width the line would have in the default window. With
            // defaultWidth 1000 and the page now 800, a line of 760 is judged as 960.
            return guard ? width + defaultWidth - guard->width() : width;
        });
    }
}

// Margins from setMarginsFor are recomputed from the new size on every resize, after the base
// handling. Without a callback, the constructor's margins stay.
void ColumnLine::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_marginsFor)
        m_columns->setContentsMargins(m_marginsFor(size()));
}

// The ColumnLine is found anywhere under the card, whether the card is an ExpandableRow or a plain
// wrapper. A null card gives null.
ColumnLine *line(QWidget *card) { return card ? card->findChild<ColumnLine *>() : nullptr; }

// The header is built first. It goes either into an ExpandableRow at kHeaderHeight, with details()
// as its factory, or into a plain wrapper. The object name joins a prefix and the founder's id, so
// each card can be found by id.
QWidget *make(const FounderCardInputs &inputs, const FounderCardActions &actions)
{
    QWidget *line = header(inputs, actions);
    QWidget *card = nullptr;
    if (inputs.canExpand) {
        card = new ExpandableRow(line, kHeaderHeight, [inputs, actions] { return details(inputs, actions); });
    } else {
        auto *plain = new QWidget;
        auto *layout = new QVBoxLayout(plain);
        layout->setContentsMargins(0, 0, 0, 0);
        // Nothing else sizes the line in a plain card, so the header height is set on the line
        // here.
        line->setFixedHeight(kHeaderHeight);
        layout->addWidget(line);
        card = plain;
    }
    card->setObjectName(QStringLiteral("founderCard_") + inputs.founder.id);
    card->setCursor(Qt::PointingHandCursor);
    return card;
}

} // namespace founder_card
