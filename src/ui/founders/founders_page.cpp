/*
 * Builds the founders page as a scroll area held inside a loading/error/content state holder, and
 * rebuilds all of its content each time the model signals a change. rebuild() carries the scroll
 * position, the keyboard focus and the set of open cards across the swap, then lays out the top
 * bar, the partner project summary when there is one, and the founder list or its empty state.
 * Cards and buttons only call back into the page's action coroutines, which open the founder
 * dialogs against the model; the model's own writes then set off the next rebuild. Actions are
 * locked at build time from canManage(), and several actions check it again when they run.
 */
#include "founders/founders_page.h"

#include "base/failure.h"
#include "documents/period_reports.h"
#include "founders/founder_card.h"
#include "founders/founder_dialogs.h"
#include "kit/date_picker.h"
#include "kit/elided_label.h"
#include "kit/expandable_row.h"
#include "kit/focus_place.h"
#include "kit/page_loading_shimmer.h"
#include "kit/section_chrome.h"
#include "kit/section_flows.h"
#include "kit/theme.h"
#include "rules/founder_balances.h"
#include "rules/payment_distribution.h"
#include "base/text.h"
#include "kit/file_chooser.h"

#include <QDir>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

// The top bar's and the empty state's button: locked for anyone but the
// owner.
QPushButton *barButton(const QString &name, const QString &icon, const QString &label, const QString &lockedLabel,
                       bool allowed)
{
    // A locked button gets the lock icon and lockedLabel, is disabled, and gets its own
    // white-on-slate sheet instead of the primary look.
    QPushButton *b = section::primaryButton(allowed ? icon : QStringLiteral("lock"), allowed ? label : lockedLabel);
    b->setObjectName(name);
    b->setEnabled(allowed);
    if (!allowed)
        b->setStyleSheet(
            QStringLiteral("QPushButton { color: white; background: %1; border: none; padding: 10px 16px; }")
                .arg(theme::hex(theme::kSlate400)));
    return b;
}

} // namespace

FoundersPage::FoundersPage(UiContext &ctx, QWidget *parent)
    : QWidget(parent), m_ctx(ctx),
      m_model(*ctx.firestore, ctx.auth, ctx.clock(), ctx.services->imgbb(), ctx.services->attachments())
{
    setObjectName(QStringLiteral("section-founders"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#section-founders { background: white; }"));
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("foundersScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: white; }"));
    // The state holder wraps the scroll area and switches between it, the loading shimmer set
    // below, and a failure view whose retry reloads the model.
    m_states = new section::States(m_scroll, QStringLiteral("foundersLoading"));
    auto *shimmer = new PageLoadingShimmer(4, 5);
    shimmer->setObjectName(QStringLiteral("foundersLoading"));
    m_states->setLoadingView(shimmer);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_states);
    connect(m_states, &section::States::retryRequested, this, [this] { m_model.load(); });

    // Default choosers; the header lets tests replace these members before any action runs.
    chooseDocument = [this] {
        return chooser::openFile(this, QStringLiteral("Sélectionner un fichier"),
                                 QStringLiteral("Documents (*.pdf *.doc *.docx *.jpg *.jpeg *.png)"),
                                 chooser::Kind::Documents);
    };
    chooseImage = [this] {
        return chooser::openFile(this, QStringLiteral("Photo de profil"),
                                 QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.gif *.bmp)"),
                                 chooser::Kind::Pictures);
    };
    // Reports false when the context has no external opener; otherwise returns the opener's own
    // result for the local file URL.
    openFile = [this](const QString &path) {
        return m_ctx.openExternal && m_ctx.openExternal(QUrl::fromLocalFile(path));
    };

    connect(&m_model, &FoundersModel::changed, this, &FoundersPage::rebuild);
    section::sayLaterFailures(m_model.loadState(), this);
    // Loading starts only after the changed signal is connected, so the first result already
    // reaches rebuild().
    m_model.load();
}

QWidget *FoundersPage::card(const QString &founderId) const
{
    // Searches the current content recursively by the object name "founderCard_" plus the id; null
    // before the first build or when no card has that name.
    return m_scroll->widget() ? m_scroll->widget()->findChild<QWidget *>(QStringLiteral("founderCard_") + founderId)
                              : nullptr;
}

void FoundersPage::rebuild()
{
    // When showOn returns false, nothing is built and the current content is left as it is.
    if (!m_model.loadState().showOn(*m_states, QStringLiteral("Impossible de charger les fondateurs.")))
        return;
    // Read before setWidget below replaces the content, because the new widget starts scrolled to
    // the top; it is written back just after the swap.
    const int scrolled = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    // The focus in the list as it was (the button whose sheet's work
    // reloaded the page) comes back to the same button in the new one.
    const kit::FocusPlace focus = kit::FocusPlace::under(m_scroll->widget());
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("foundersContent"));
    content->setStyleSheet(QStringLiteral("QWidget#foundersContent { background: white; }"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(32, 32, 32, 32);
    col->setSpacing(0);
    col->addWidget(buildTopBar());
    col->addSpacing(32);
    // The summary and the spacing after it appear only when the model has its own partner.
    if (QWidget *summary = buildProjectSummary()) {
        col->addWidget(summary);
        col->addSpacing(24);
    }
    col->addWidget(buildFoundersSection());
    col->addStretch();
    // QScrollArea::setWidget deletes the previous content, so every card and button from the last
    // build is gone after this line.
    m_scroll->setWidget(content);
    m_scroll->verticalScrollBar()->setValue(scrolled);
    m_states->showContent();
    focus.restoreUnder(content);
}

QWidget *FoundersPage::buildTopBar()
{
    // The report and add buttons are locked or unlocked together from the same check.
    const bool allowed = m_model.canManage();
    QPushButton *report = barButton(QStringLiteral("reportButton"), QStringLiteral("picture_as_pdf"),
                                    QStringLiteral("Rapport fondateurs"), QStringLiteral("Rapport bloqué"), allowed);
    QPushButton *add = barButton(QStringLiteral("addFounderButton"), QStringLiteral("add"),
                                 QStringLiteral("Ajouter un fondateur"), QStringLiteral("Ajout bloqué"), allowed);
    connect(report, &QPushButton::clicked, this, [this] { showReportDialog(); });
    connect(add, &QPushButton::clicked, this, [this] { addFounder(); });
    // Counts every employee flagged isMember, not the cards listed below; three such employees
    // show "3 fondateur(s)".
    int members = 0;
    for (const Employee &e : m_model.employees())
        members += e.isMember ? 1 : 0;
    return section::topBar(QStringLiteral("foundersTopBar"), QStringLiteral("BRIVANE DULMORA  /  FONDATEURS"),
                           QStringLiteral("Fondateurs"), {report, add}, theme::kAccent300,
                           QString::number(members) + QStringLiteral(" fondateur(s)"));
}

QWidget *FoundersPage::buildProjectSummary()
{
    const auto &partner = m_model.ownPartner();
    // Returning null tells rebuild() to skip the summary block.
    if (!partner)
        return nullptr;
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("projectSummary"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("QWidget#projectSummary { background: white; border: 1px solid %1; }")
                           .arg(theme::hex(theme::kBorder)));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(24, 20, 24, 20);
    col->setSpacing(8);
    col->addWidget(section::label(QStringLiteral("PROJET PARTENAIRE"), 11, QFont::Bold, theme::kMutedText));
    // A company that is empty once trimmed, such as "  ", falls back to the partner's name.
    auto *title = section::label(trimText(partner->company).isEmpty() ? partner->name : partner->company, 20,
                                 QFont::Bold, theme::kText);
    title->setObjectName(QStringLiteral("projectTitle"));
    col->addWidget(title);
    auto *description =
        section::label(trimText(partner->projectDescription).isEmpty() ? QStringLiteral("Aucune description du projet.")
                                                                       : partner->projectDescription,
                       13, QFont::Normal, theme::kMutedText);
    description->setWordWrap(true);
    col->addWidget(description);
    auto *items = new QHBoxLayout;
    items->setSpacing(12);
    // Captures the items layout by reference; each tile's value label carries the given object
    // name so it can be found by name.
    const auto item = [&](const QString &name, const QString &label, const QString &value) {
        auto *w = new QWidget;
        w->setObjectName(QStringLiteral("projectItem"));
        w->setAttribute(Qt::WA_StyledBackground);
        w->setStyleSheet(QStringLiteral("QWidget#projectItem { background: %1; border: 1px solid %2; }")
                             .arg(theme::hex(theme::kBackground), theme::hex(theme::kBorder)));
        auto *c = new QVBoxLayout(w);
        c->setContentsMargins(14, 10, 14, 10);
        c->setSpacing(4);
        c->addWidget(section::label(label, 11, QFont::Medium, theme::kMutedText));
        auto *v = section::label(value, 14, QFont::Bold, theme::kText);
        v->setObjectName(name);
        c->addWidget(v);
        items->addWidget(w);
    };
    item(QStringLiteral("projectStart"), QStringLiteral("Début du projet"), founders::longDate(partner->createdAt));
    item(QStringLiteral("projectTarget"), QStringLiteral("Fin de configuration"),
         partner->targetDate ? founders::longDate(*partner->targetDate) : QStringLiteral("À déterminer"));
    item(QStringLiteral("projectPlan"), QStringLiteral("Plan"), founders::planLabel(partner->plan));
    item(QStringLiteral("projectRemaining"), QStringLiteral("Paiement restant"),
         founders::remainingPaymentText(*partner));
    items->addStretch();
    col->addLayout(items);
    return box;
}

QWidget *FoundersPage::buildFoundersSection()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("foundersSection"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("QWidget#foundersSection { background: white; border: 1px solid %1; }")
                           .arg(theme::hex(theme::kBorder)));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(0);
    const QList<Employee> members = m_model.founders();
    const bool allowed = m_model.canManage();
    // The empty state has its own add button under the same lock. The early return leaves
    // m_entered and m_open untouched, so the first cards shown later still get their entrance
    // animation.
    if (members.isEmpty()) {
        auto *empty = new QWidget;
        empty->setObjectName(QStringLiteral("foundersEmpty"));
        auto *e = new QVBoxLayout(empty);
        e->setContentsMargins(0, 48, 0, 48);
        e->setSpacing(10);
        auto *icon = new theme::IconLabel(QStringLiteral("business_center"), 36, theme::kAccent);
        icon->setFixedSize(64, 64);
        icon->setStyleSheet(
            QStringLiteral("background: %1; color: %2;").arg(theme::hex(theme::kAccent50), theme::hex(theme::kAccent)));
        e->addWidget(icon, 0, Qt::AlignCenter);
        e->addWidget(section::label(QStringLiteral("Aucun fondateur"), 18, QFont::Bold, theme::kText), 0,
                     Qt::AlignCenter);
        e->addWidget(section::label(QStringLiteral("Ajoutez les fondateurs de votre entreprise"), 13, QFont::Normal,
                                    theme::kMutedText),
                     0, Qt::AlignCenter);
        QPushButton *first =
            barButton(QStringLiteral("addFirstFounder"), QStringLiteral("add"),
                      QStringLiteral("Ajouter le premier fondateur"), QStringLiteral("Ajout bloqué"), allowed);
        connect(first, &QPushButton::clicked, this, [this] { addFounder(); });
        e->addWidget(first, 0, Qt::AlignCenter);
        col->addWidget(empty);
        return box;
    }
    // Cut with an ellipsis, as the cards' texts under them, where a narrow
    // window leaves a column less than its title.
    auto *heads = new founder_card::ColumnLine(
        QMargins(20, 0, 48, 0), new ElidedLabel(QStringLiteral("INFORMATIONS"), 11, QFont::Bold, theme::kMutedText),
        new ElidedLabel(QStringLiteral("RÔLE & PARTS"), 11, QFont::Bold, theme::kMutedText),
        founder_card::kActionsWidth);
    heads->setObjectName(QStringLiteral("founderHeads"));
    // Over the cards' columns: the lines of the cards that open sit inside
    // their row's rest margin, beside its chevron; the others end with a
    // lock.
    heads->setMarginsFor([allowed](const QSize &size) {
        // The right margin depends on access. Locked, it is 16 + kLockWidth + 8, which clears the
        // lock at the end of each line. Allowed, it is 16 plus the row's right rest margin, and
        // the left margin gets the row's left rest margin added to its 20. The row margins come
        // from the header's width at kHeaderHeight.
        QMargins m(20, 0, 16 + (allowed ? 0 : founder_card::kLockWidth + 8), 0);
        if (allowed) {
            const QMargins row = ExpandableRow::restHeaderMargins(size.width(), founder_card::kHeaderHeight);
            m += QMargins(row.left(), 0, row.right(), 0);
        }
        return m;
    });
    auto *actions = section::label(QStringLiteral("ACTIONS"), 11, QFont::Bold, theme::kMutedText);
    // Fixed to kActionsWidth so the heading spans the same width as the cards' action column.
    actions->setFixedWidth(founder_card::kActionsWidth);
    heads->trailing()->addWidget(actions);
    col->addWidget(heads);
    col->addSpacing(16);
    auto *line = new QWidget;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(theme::hex(theme::kBorder)));
    col->addWidget(line);
    col->addSpacing(8);

    // Each card's callbacks hold this weak pointer and do nothing once the page has been
    // destroyed.
    QPointer<FoundersPage> self(this);
    QSet<QString> keys;
    QList<founder_card::ColumnLine *> lines{heads};
    for (int i = 0; i < members.size(); ++i) {
        // Each callback captures its own copy of the founder, so an action acts on the founder as
        // it was at this build.
        const Employee f = members[i];
        FounderCardInputs in;
        in.founder = f;
        in.initial = FoundersModel::initial(f);
        in.dueBalance = m_model.due(f.id);
        in.paymentsApplicable = !distribution::isBrivaneFounder(f);
        in.canExpand = allowed;
        in.canManage = allowed;
        in.imagesFolder = m_ctx.imagesFolder();
        // Waiting and None set a mark and a tip, and only Waiting sets accessWaits; Joined and
        // Unknown leave the card without a mark.
        switch (m_model.accessOf(f)) {
        case FoundersModel::Access::Waiting:
            in.accessMark = QStringLiteral("En attente de connexion");
            in.accessTip =
                QStringLiteral("Son compte existait déjà\u00A0: il entrera avec son adresse vérifiée et le code "
                               "qui vous a été montré.");
            in.accessWaits = true;
            break;
        case FoundersModel::Access::None:
            in.accessMark = QStringLiteral("Sans accès à l’entreprise");
            in.accessTip = QStringLiteral("Aucun compte n’entre dans l’entreprise avec cette adresse : son compte "
                                          "gère sa propre entreprise, ou aucun compte ne lui a été créé. Pour lui "
                                          "donner accès, enregistrez-lui une autre adresse.");
            break;
        case FoundersModel::Access::Joined:
        case FoundersModel::Access::Unknown: break;
        }
        FounderCardActions a;
        a.pay = [self, f] {
            if (self)
                self->pay(f);
        };
        a.edit = [self, f] {
            if (self)
                self->editFounder(f);
        };
        a.remove = [self, f] {
            if (self)
                self->removeFounder(f);
        };
        a.details = [self, f] {
            if (self)
                self->editDetails(f);
        };
        a.photo = [self, f] {
            if (self)
                self->changePhoto(f);
        };
        a.addDocument = [self, f] {
            if (self)
                self->addDocument(f);
        };
        a.viewDocument = [self](const ValueMap &d) {
            if (self)
                self->viewDocument(d);
        };
        a.editDocument = [self, f](const ValueMap &d) {
            if (self)
                self->editDocument(f, d);
        };
        a.deleteDocument = [self, f](const ValueMap &d) {
            if (self)
                self->deleteDocument(f, d);
        };
        a.openAddress = [self](const QString &address) {
            if (self)
                section::openAddress(self, self->m_ctx.openExternal, address);
        };
        QWidget *c = founder_card::make(in, a);
        // A card stays open over a reload until its founder changes.
        const QString key = FoundersModel::cardKey(f);
        keys.insert(key);
        if (auto *row = qobject_cast<ExpandableRow *>(c)) {
            if (m_open.contains(key))
                row->setExpanded(true, false);
            // Keeps m_open in step with the user's clicks so the next rebuild can reopen the same
            // cards.
            connect(row, &ExpandableRow::expandedChanged, this, [this, key](bool open) {
                if (open)
                    m_open.insert(key);
                else
                    m_open.remove(key);
            });
        }
        // Gathers each card's column line with the header line for the alignment pass after the
        // loop.
        lines << founder_card::line(c);
        col->addWidget(c);
        auto *divider = new QWidget;
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: %1;").arg(theme::hex(theme::kSlate100)));
        col->addWidget(divider);
        // Only the first build that has founders animates its cards; later rebuilds show them at
        // once.
        if (!m_entered)
            enter(c, i);
    }
    founder_card::ColumnLine::align(lines, this, kDefaultWidth);
    m_entered = true;
    // Drops the keys of cards not built this time, so the set never holds removed or changed
    // founders.
    m_open.intersect(keys);
    return box;
}

void FoundersPage::enter(QWidget *card, int position)
{
    // Each card fades in and rises 20 px, the later ones taking longer.
    auto *effect = new QGraphicsOpacityEffect(card);
    effect->setOpacity(0);
    card->setGraphicsEffect(effect);
    auto *animation = new QVariantAnimation(card);
    animation->setObjectName(QStringLiteral("cardEntrance"));
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // Later cards take longer to run: card 0 takes 400 ms and card 3 takes 700 ms.
    animation->setDuration(400 + 100 * position);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<QWidget> guard(card);
    connect(animation, &QVariantAnimation::valueChanged, card, [guard, effect](const QVariant &v) {
        if (!guard)
            return;
        const double value = v.toDouble();
        effect->setOpacity(value);
        // The top margin shrinks as the value rises: at 0 it is 20 px, at 0.5 it is 10 px, at 1 it
        // is 0.
        guard->setContentsMargins(0, int((1 - value) * 20), 0, 0);
    });
    connect(animation, &QVariantAnimation::finished, card, [guard] {
        if (!guard)
            return;
        guard->setContentsMargins(0, 0, 0, 0);
        // Removing the effect deletes it, so the finished card paints without an opacity layer.
        guard->setGraphicsEffect(nullptr);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QCoro::Task<void> FoundersPage::addFounder()
{
    QPointer<FoundersPage> self(this);
    // nullopt opens the member dialog for a new founder. The page may be destroyed while the
    // dialog awaits, so focus is reactivated only if it is still there.
    co_await founder_dialogs::member(this, m_model, std::nullopt);
    if (self)
        kit::FocusPlace::activateAgain(self);
}

QCoro::Task<void> FoundersPage::editFounder(Employee founder)
{
    QPointer<FoundersPage> self(this);
    co_await founder_dialogs::member(this, m_model, founder);
    if (self)
        kit::FocusPlace::activateAgain(self);
}

QCoro::Task<void> FoundersPage::removeFounder(Employee founder)
{
    co_await founder_dialogs::removal(this, m_model, founder);
}

QCoro::Task<void> FoundersPage::pay(Employee founder) { co_await founder_dialogs::payout(this, m_model, founder); }

QCoro::Task<void> FoundersPage::editDetails(Employee founder)
{
    // Checked at call time, so a card action started after management rights were lost does
    // nothing.
    if (m_model.canManage())
        co_await founder_dialogs::details(this, m_model, founder);
}

QCoro::Task<void> FoundersPage::changePhoto(Employee founder)
{
    if (m_model.canManage())
        co_await founder_dialogs::photo(this, m_model, founder, chooseImage);
}

QCoro::Task<void> FoundersPage::addDocument(Employee founder)
{
    if (m_model.canManage())
        co_await founder_dialogs::document(this, m_model, founder, std::nullopt, chooseDocument);
}

QCoro::Task<void> FoundersPage::editDocument(Employee founder, ValueMap document)
{
    if (m_model.canManage())
        co_await founder_dialogs::document(this, m_model, founder, document, chooseDocument);
}

QCoro::Task<void> FoundersPage::deleteDocument(Employee founder, ValueMap document)
{
    if (m_model.canManage())
        co_await founder_dialogs::documentRemoval(this, m_model, founder, document);
}

QCoro::Task<void> FoundersPage::viewDocument(ValueMap document)
{
    QPointer<FoundersPage> self(this);
    try {
        // documentFolder chooses where the copy is written. An empty path opens nothing, and a
        // thrown failure is reported only if the page still exists.
        const QString path = co_await m_model.fetchDocument(document, documentFolder);
        if (self && !path.isEmpty() && openFile)
            openFile(path);
    } catch (const std::exception &e) {
        if (self)
            founder_dialogs::notifyFailure(self, e);
    }
}

QCoro::Task<void> FoundersPage::showReportDialog()
{
    QPointer<FoundersPage> self(this);
    // The owner check runs before either date picker opens.
    if (!m_model.canManage())
        co_return;
    const DatePickerOptions startOptions = reportStartOptions(m_model.clock().now());
    const auto start = co_await pickDate(this, startOptions);
    // The owner is checked again: the picker may have stayed open long.
    if (!start || !self || !m_model.canManage())
        co_return;
    // The end picker's options are derived from the chosen start date and the current time.
    const DatePickerOptions endOptions = reportEndOptions(*start, m_model.clock().now());
    const auto end = co_await pickDate(this, endOptions);
    if (!end || !self)
        co_return;
    // A weak page pointer goes to finishReport, so report completion can tell whether the page
    // still exists.
    const QPointer<QWidget> page(this);
    QCoro::Task<QString> work = m_model.exportReport(*start, *end);
    co_await section::finishReport(page, std::move(work), reports::kFoundersNotice);
}
