/*
 * Builds the application dialogs as DialogSheet coroutines: an icon picker, and create and edit
 * dialogs that write through ApplicationConfigAdminModel. Create and edit share three helpers:
 * addBanner mirrors the model's error into the sheet, iconTile shows the chosen icon and opens the
 * picker, and addButtons runs the dialog's Write coroutine one press at a time and closes the
 * sheet once it succeeds. State that several callbacks must see, such as the chosen icon, the
 * enterprise choice and the busy flag, lives in shared_ptrs, and anything reached after a co_await
 * is held in a QPointer and checked.
 */
#include "applications/application_dialogs.h"

#include "kit/dialog_sheet.h"
#include "kit/elided_label.h"
#include "kit/section_chrome.h"
#include "kit/tab_order.h"
#include "kit/theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace appdialogs {
namespace {

// Accent colour as a hex string, for the dot of the selected enterprise entry.
const QString kGreen = theme::hex(theme::kAccent);
// A sheet's title, button row and margins around its scrolling content.
constexpr int kChrome = 150;

// The page's banner text, shown on the dialog too while it is open.
void addBanner(DialogSheet *sheet, ApplicationConfigAdminModel *model)
{
    auto *banner = section::label(QString(), 13, QFont::Bold, theme::kError700);
    banner->setObjectName(QStringLiteral("dialogBanner"));
    banner->setWordWrap(true);
    banner->setStyleSheet(QStringLiteral("QLabel#dialogBanner { color: %1; background: %2;"
                                         " border: 1px solid %3; padding: 10px; }")
                              .arg(theme::hex(theme::kError700), theme::hex(theme::kError50),
                                   theme::hex(theme::kError300)));
    sheet->body()->addWidget(banner);
    // appears is true only for an error whose text differs from what the banner already shows, so
    // a repeat of the same error does not scroll again.
    const auto show = [banner, model] {
        const std::optional<QString> error = model->error();
        const bool appears = error.has_value() && banner->text() != *error;
        banner->setText(error.value_or(QString()));
        banner->setVisible(error.has_value());
        // It stands at the top of the dialog's scrolling content: brought
        // into view, so that the press that set it is seen to answer.
        if (appears)
            QMetaObject::invokeMethod(
                banner,
                [banner] {
                    // Queued, the scroll happens after the layout has given the banner its place;
                    // the walk stops at the nearest scroll area above the banner and does nothing
                    // if there is none.
                    for (QWidget *w = banner->parentWidget(); w; w = w->parentWidget())
                        if (auto *area = qobject_cast<QScrollArea *>(w)) {
                            area->ensureWidgetVisible(banner);
                            return;
                        }
                },
                Qt::QueuedConnection);
    };
    // Shown once at build, then kept in step with every changed signal; the banner is the
    // connection's context, so the link ends with it.
    show();
    QObject::connect(model, &ApplicationConfigAdminModel::changed, banner, show);
}

QLabel *fieldLabel(const QString &text)
{
    auto *l = section::label(text, 13, QFont::DemiBold, theme::kText);
    return l;
}

// The tile that shows the chosen icon and opens the picker.
QPushButton *iconTile(QPointer<QWidget> page, DialogSheet *sheet, std::shared_ptr<QString> chosen, bool trimChoice)
{
    sheet->body()->addWidget(fieldLabel(QStringLiteral("Icône de l'application")));
    auto *tile = new QPushButton;
    tile->setObjectName(QStringLiteral("iconTile"));
    tile->setCursor(Qt::PointingHandCursor);
    tile->setMinimumHeight(56);
    tile->setStyleSheet(QStringLiteral("QPushButton#iconTile { background: white; border: 1px solid %1;"
                                       " text-align: left; padding: 8px 12px; }"
                                       "QPushButton#iconTile:hover { border-color: %2; }")
                            .arg(theme::hex(theme::kBorder), theme::hex(theme::kAccent)));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(10, 6, 10, 6);
    auto *square = new QWidget;
    square->setFixedSize(40, 40);
    square->setStyleSheet(QStringLiteral("background: %1;").arg(theme::hex(theme::kAccent50)));
    auto *sq = new QHBoxLayout(square);
    sq->setContentsMargins(0, 0, 0, 0);
    auto *glyph = new theme::IconLabel(ApplicationConfig::iconGlyph(*chosen), 22, theme::kAccent);
    glyph->setObjectName(QStringLiteral("iconTileGlyph"));
    sq->addWidget(glyph, 0, Qt::AlignCenter);
    row->addWidget(square);
    auto *name = section::label(ApplicationConfig::iconDisplayName(*chosen), 14, QFont::DemiBold, theme::kText);
    name->setObjectName(QStringLiteral("iconTileName"));
    row->addWidget(name, 1);
    row->addWidget(new theme::IconLabel(QStringLiteral("chevron_right"), 20, theme::kMutedText));
    sheet->body()->addWidget(tile);
    // The sheet is held in a QPointer, since the picker can still be awaited after the sheet is
    // gone.
    QPointer<DialogSheet> guard(sheet);
    QObject::connect(tile, &QPushButton::clicked, sheet,
                     [page, guard, chosen, glyph, name, trimChoice]() -> QCoro::Task<void> {
                         // A coroutine lambda keeps its captures in the closure, not in its frame;
                         // they are copied into locals here so they survive the co_await even if
                         // the connection and its closure go with the sheet.
                         const QPointer<DialogSheet> dialog = guard;
                         const std::shared_ptr<QString> icon = chosen;
                         const QPointer<theme::IconLabel> shownGlyph(glyph);
                         const QPointer<QLabel> shownName(name);
                         const bool trim = trimChoice;
                         const QString current = *icon;
                         const QPointer<QWidget> parent = page;
                         const std::optional<QString> picked = co_await pickIcon(parent, current);
                         // A closed sheet, a cancelled picker or labels already destroyed leave
                         // the choice as it was.
                         if (!dialog || !picked || !shownGlyph || !shownName)
                             co_return;
                         *icon = trim ? ApplicationConfig::normalizedIconName(*picked) : *picked;
                         shownGlyph->setIcon(ApplicationConfig::iconGlyph(*icon));
                         shownName->setText(ApplicationConfig::iconDisplayName(*icon));
                     });
    return tile;
}

// Answers whether the dialog's write went through (its failure is in the
// banner).
using Write = std::function<QCoro::Task<bool>()>;

// "Annuler" and "Enregistrer", which runs write once at a time: further
// presses are ignored and the dialog stays open while it runs; once
// written the dialog closes and the page shows notice.
void addButtons(QPointer<QWidget> page, DialogSheet *sheet, const Write &write, const QString &notice, Notify notify)
{
    // Annuler dismisses the sheet with kDismissed; Enregistrer closes it through done(1) after a
    // successful write.
    sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Outlined, DialogSheet::kDismissed)
        ->setObjectName(QStringLiteral("cancelApplication"));
    QPushButton *save = sheet->addButton(QStringLiteral("Enregistrer"), DialogSheet::ButtonStyle::Filled, -1);
    save->setObjectName(QStringLiteral("saveApplication"));
    // One busy flag per dialog, shared by every press: a press while a write is awaited returns at
    // once.
    auto busy = std::make_shared<bool>(false);
    QPointer<DialogSheet> guard(sheet);
    QObject::connect(save, &QPushButton::clicked, sheet,
                     [guard, write, busy, notice, notify, page]() -> QCoro::Task<void> {
                         // The closure goes with the dialog: what the write needs after it
                         // is kept here.
                         const QPointer<DialogSheet> dialog = guard;
                         const Write run = write;
                         const std::shared_ptr<bool> running = busy;
                         const QString said = notice;
                         const Notify tell = notify;
                         const QPointer<QWidget> shown = page;
                         if (*running || !dialog)
                             co_return;
                         *running = true;
                         // The sheet cannot be dismissed while the write runs, and becomes
                         // dismissible again afterwards whether the write succeeded or not.
                         dialog->setDismissible(false);
                         const bool written = co_await run();
                         *running = false;
                         if (dialog)
                             dialog->setDismissible(true);
                         // On failure the dialog stays open with what was typed.
                         if (!written)
                             co_return;
                         // done(1) ends the sheet's run with result 1.
                         if (dialog)
                             dialog->done(1);
                         // The notice goes to the page only if the page still exists and a
                         // callback was given.
                         if (shown && tell)
                             tell(said);
                     });
}

// The picker's grid: as many columns as its width allows.
class IconGrid : public QWidget {
public:
    // Called with the name of a pressed cell.
    std::function<void(const QString &)> onPick;
    // What Tab reaches just before the cells (the search field).
    QPointer<QWidget> tabBefore;

    // Replaces the names and the highlighted one, rebuilding every cell.
    void setNames(const QStringList &names, const QString &current)
    {
        m_names = names;
        m_current = current;
        relayout();
    }

    // The width comes from the dialog, never from the cells (their size
    // follows the width given).
    QSize minimumSizeHint() const override { return QSize(0, layout() ? layout()->minimumSize().height() : 0); }
    // The preferred size equals the minimum, so the grid asks for just its cells' height.
    QSize sizeHint() const override { return minimumSizeHint(); }

protected:
    // Rebuilds only when the width changes the column count or the cell width, so a resize that
    // keeps both keeps the existing cells.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (ApplicationConfigAdminModel::iconColumns(width()) != m_columns || cellWidth() != m_cellWidth)
            relayout();
    }

private:
    void relayout()
    {
        // Deleting the old layout frees its items; the cells are only scheduled for deletion,
        // since this can run from a cell's own click through onPick.
        delete layout();
        for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            w->deleteLater();
        // Before its first resize the widget has no width, so the columns are counted for 472 px.
        m_columns = ApplicationConfigAdminModel::iconColumns(width() > 0 ? width() : 472);
        m_cellWidth = cellWidth();
        auto *grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(kGap);
        grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QList<QWidget *> cells;
        for (int i = 0; i < m_names.size(); ++i) {
            const QString name = m_names[i];
            const bool on = name == m_current;
            auto *cell = new QToolButton;
            cell->setObjectName(QStringLiteral("iconCell"));
            cell->setProperty("iconName", name);
            cell->setProperty("current", on);
            cell->setCursor(Qt::PointingHandCursor);
            // Every cell a column wide whatever the number of results, a
            // little taller than wide (width to height 0.9).
            cell->setFixedSize(m_cellWidth, int(std::lround(m_cellWidth / 0.9)));
            cell->setStyleSheet(on ? QStringLiteral("QToolButton { background: %1; border: 1.5px solid %2; }")
                                         .arg(theme::hex(theme::kAccent50), theme::hex(theme::kAccent))
                                   : QStringLiteral("QToolButton { background: white; border: 1px solid %1; }")
                                         .arg(theme::hex(theme::kBorder)));
            fillCell(cell, name, on);
            QObject::connect(cell, &QToolButton::clicked, this, [this, name] {
                if (onPick)
                    onPick(name);
            });
            // Cells fill row by row: with 4 columns, index 9 goes to row 2, column 1.
            grid->addWidget(cell, i / m_columns, i % m_columns);
            cells << cell;
        }
        // Made anew at each search and width, the cells would come after
        // the sheet's buttons.
        if (tabBefore)
            tabAfter(tabBefore, cells);
    }

    // The glyph and, under it, the display name centred on at most two
    // lines (a button's own text would stay on one line, cut in its
    // middle); both let the pointer through to the cell.
    static void fillCell(QToolButton *cell, const QString &name, bool on)
    {
        auto *column = new QVBoxLayout(cell);
        column->setContentsMargins(4, 6, 4, 4);
        column->setSpacing(6);
        auto *glyph = new theme::IconLabel(ApplicationConfig::iconGlyph(name), 26, on ? theme::kAccent : theme::kText);
        glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *label = new LinesLabel(2);
        label->setObjectName(QStringLiteral("iconCellName"));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setFont(theme::font(11, on ? QFont::Bold : QFont::Normal));
        label->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                 .arg(theme::hex(on ? theme::kAccent : theme::kMutedText)));
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // Room for two lines in every cell, so that the glyphs of a row
        // stand level whether their names take one line or two.
        label->setFixedHeight(2 * label->fontMetrics().lineSpacing());
        label->setFullText(ApplicationConfig::iconDisplayName(name));
        column->addStretch(1);
        column->addWidget(glyph, 0, Qt::AlignHCenter);
        column->addWidget(label);
        column->addStretch(1);
    }

    // Splits the width, or 472 px before the first resize, among the columns after the 10 px gaps
    // between them, never under 40 px.
    int cellWidth() const
    {
        const int columns = ApplicationConfigAdminModel::iconColumns(width() > 0 ? width() : 472);
        const int room = width() > 0 ? width() : 472;
        return qMax(40, (room - kGap * (columns - 1)) / columns);
    }

    static constexpr int kGap = 10;
    QStringList m_names;
    QString m_current;
    // The column count and cell width of the current cells, compared on each resize.
    int m_columns = 0;
    int m_cellWidth = 0;
};

} // namespace

// Returns the picked name on Valider, and std::nullopt on cancel or when the parent is gone;
// validating without a pick returns current.
QCoro::Task<std::optional<QString>> pickIcon(QPointer<QWidget> parent, QString current)
{
    if (!parent)
        co_return std::nullopt;
    // The sheet is held by QPointer because it may be destroyed while run is awaited.
    QPointer<DialogSheet> sheet = new DialogSheet(parent, QStringLiteral("Choisir une icône"), 520);
    sheet->setObjectName(QStringLiteral("iconPicker"));
    // Content up to 520 high (the sheet's own scrolling would stop well
    // short of it), within the window.
    sheet->setSheetHeight(kChrome + 520);
    QLineEdit *search = sheet->addField(QStringLiteral("Rechercher une icône"), QStringLiteral("search"));
    search->setObjectName(QStringLiteral("iconSearch"));
    auto *grid = new IconGrid;
    grid->setObjectName(QStringLiteral("iconGrid"));
    // Lets the grid put its cells right after the search field in the Tab order.
    grid->tabBefore = search;
    sheet->body()->addWidget(grid);
    // Room left over goes below the grid, not into the search field.
    sheet->body()->addStretch(1);
    auto chosen = std::make_shared<QString>(current);
    const auto refresh = [grid, search, chosen] {
        // Each search and each pick rebuilds the grid, so the highlight follows the choice.
        grid->setNames(ApplicationConfigAdminModel::matchingIcons(search->text()), *chosen);
    };
    // A pick only marks the cell; the name is returned when Valider ends the run with 1.
    grid->onPick = [chosen, refresh](const QString &name) {
        *chosen = name;
        refresh();
    };
    QObject::connect(search, &QLineEdit::textChanged, grid, refresh);
    refresh();
    sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Outlined, DialogSheet::kDismissed)
        ->setObjectName(QStringLiteral("cancelIcon"));
    sheet->addButton(QStringLiteral("Valider"), DialogSheet::ButtonStyle::Filled, 1)
        ->setObjectName(QStringLiteral("validateIcon"));
    // answer is 1 only for Valider; any other result, a dismissal included, gives no choice.
    const int answer = co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
    if (answer != 1)
        co_return std::nullopt;
    co_return *chosen;
}

// Does nothing without a page or a model; the model is then held by QPointer, since the field
// callbacks and the write can run after it is gone.
QCoro::Task<void> create(QPointer<QWidget> page, ApplicationConfigAdminModel *model, QString enterpriseId,
                         Notify notify)
{
    if (!page || !model)
        co_return;
    QPointer<ApplicationConfigAdminModel> owner(model);
    QPointer<DialogSheet> sheet = new DialogSheet(page, QStringLiteral("Ajouter une application"), 520);
    sheet->setObjectName(QStringLiteral("createApplicationDialog"));
    addBanner(sheet, model);

    // initial comes from the model for the given id; selected follows the list, and target falls
    // back to initial while nothing is selected.
    struct Choice {
        QString initial;
        QString selected;
        QString target() const { return selected.isEmpty() ? initial : selected; }
    };
    auto choice = std::make_shared<Choice>();
    choice->initial = model->initialEnterpriseId(enterpriseId);
    choice->selected = choice->initial;

    // As tall as its content, up to 580 (then it scrolls): a search that
    // narrows the enterprise list shortens the dialog, never a field.
    sheet->setBodyMaximumHeight(580);
    // Without an enterprise id the dialog offers a searchable list to choose from; with one it
    // shows that enterprise, fixed.
    if (enterpriseId.isEmpty()) {
        QLineEdit *search = sheet->addField(QStringLiteral("Rechercher une entreprise"), QStringLiteral("search"));
        search->setObjectName(QStringLiteral("enterpriseSearch"));
        sheet->body()->addWidget(fieldLabel(QStringLiteral("Entreprise")));
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("enterpriseChoices"));
        // Tab goes to its entries, not to the list's frame, where nothing
        // shows the focus and typing goes nowhere.
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setWidgetResizable(true);
        // The list area never exceeds 180 px; the fixed height set in each rebuild keeps to the
        // same bound.
        scroll->setMaximumHeight(180);
        scroll->setStyleSheet(
            QStringLiteral("QScrollArea#enterpriseChoices { border: 1px solid %1; background: white; }")
                .arg(theme::hex(theme::kBorder)));
        sheet->body()->addWidget(scroll);
        // The rebuild function lives in a shared_ptr that it and its entries capture, so a press
        // can call it again; this makes a cycle, broken below when the list is destroyed.
        auto rebuild = std::make_shared<std::function<void()>>();
        *rebuild = [scroll, search, choice, model, rebuild] {
            auto *list = new QWidget;
            auto *col = new QVBoxLayout(list);
            col->setContentsMargins(8, 8, 8, 8);
            col->setSpacing(6);
            const QList<EnterpriseData> offered = model->offeredEnterprises(search->text());
            // Nothing selected yet: the first offered enterprise becomes the choice. A selection
            // that the search hides stays selected, and target still returns it.
            if (choice->selected.isEmpty() && !offered.isEmpty())
                choice->selected = offered.first().id;
            if (offered.isEmpty()) {
                auto *none = section::label(QStringLiteral("Aucune entreprise trouvée pour cette recherche."), 13,
                                            QFont::Normal, theme::kMutedText);
                none->setObjectName(QStringLiteral("noEnterpriseFound"));
                col->addWidget(none);
            }
            for (const EnterpriseData &e : offered) {
                const bool on = e.id == choice->selected;
                auto *entry = new QPushButton;
                entry->setObjectName(QStringLiteral("enterpriseChoice"));
                entry->setProperty("enterpriseId", e.id);
                entry->setProperty("selected", on);
                entry->setCursor(Qt::PointingHandCursor);
                entry->setStyleSheet(on ? QStringLiteral("QPushButton { background: %1; border: 1px solid %2; }")
                                              .arg(theme::hex(theme::kAccent50), theme::hex(theme::kAccent))
                                        : QStringLiteral("QPushButton { background: white; border: 1px solid %1; }")
                                              .arg(theme::hex(theme::kBorder)));
                auto *row = new QHBoxLayout(entry);
                row->setContentsMargins(12, 8, 12, 8);
                auto *dot = new QWidget;
                dot->setFixedSize(8, 8);
                dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;")
                                       .arg(on ? kGreen : theme::hex(theme::kSlate300)));
                row->addWidget(dot);
                auto *texts = new QVBoxLayout;
                texts->setSpacing(2);
                // Each on one line, cut with "…" (whole in its tooltip).
                auto *entryName = new ElidedLabel(e.name, 13, QFont::DemiBold, theme::kText);
                entryName->setObjectName(QStringLiteral("enterpriseChoiceName"));
                texts->addWidget(entryName);
                if (!e.sector.isEmpty()) {
                    auto *entrySector = new ElidedLabel(e.sector, 12, QFont::Normal, theme::kMutedText);
                    entrySector->setObjectName(QStringLiteral("enterpriseChoiceSector"));
                    texts->addWidget(entrySector);
                }
                row->addLayout(texts, 1);
                // Entries with a sector need room for a second line: 52 px instead of 38.
                entry->setMinimumHeight(e.sector.isEmpty() ? 38 : 52);
                const QString id = e.id;
                // The press only records the choice and queues the rebuild: setWidget deletes the
                // old list, and with it this very button, which must not happen inside its own
                // clicked signal.
                QObject::connect(entry, &QPushButton::clicked, scroll, [scroll, choice, id, rebuild] {
                    choice->selected = id;
                    QMetaObject::invokeMethod(
                        scroll,
                        [rebuild] {
                            // Empty once the cycle has been broken.
                            if (*rebuild)
                                (*rebuild)();
                        },
                        Qt::QueuedConnection);
                });
                col->addWidget(entry);
            }
            // The stretch keeps the entries at the top when they are fewer than the area holds.
            col->addStretch();
            scroll->setWidget(list);
            // Made anew at each search, the entries would come after the
            // sheet's buttons.
            tabAfter(search, tabStopsIn(list));
            // As tall as its entries, at most 180: the dialog's own
            // scrolling never squeezes it to a single entry.
            const int frame = 2 * scroll->frameWidth();
            // With a list hint of 120 and a 1 px frame the area is 122 high; a list of 400 is
            // capped at 180 and scrolls.
            scroll->setFixedHeight(qMin(180, list->sizeHint().height() + frame));
            // The selected enterprise in view.
            for (QPushButton *entry : list->findChildren<QPushButton *>(QStringLiteral("enterpriseChoice")))
                if (entry->property("selected").toBool()) {
                    const QPointer<QPushButton> selected(entry);
                    // Queued, so the new list has its geometry before it is scrolled to the
                    // selected entry.
                    QMetaObject::invokeMethod(
                        scroll,
                        [scroll, selected] {
                            if (selected)
                                scroll->ensureWidgetVisible(selected, 0, 8);
                        },
                        Qt::QueuedConnection);
                }
        };
        (*rebuild)();
        // Every search edit rebuilds the list, which may pick a new first choice when nothing is
        // selected.
        QObject::connect(search, &QLineEdit::textChanged, scroll, [rebuild] { (*rebuild)(); });
        // The list holds itself through its own entries' actions: break the
        // cycle when the dialog goes.
        QObject::connect(scroll, &QObject::destroyed, [rebuild] { *rebuild = nullptr; });
    } else {
        QString name;
        // Looks the fixed enterprise's name up by id; with no match the label stays empty.
        for (const EnterpriseData &e : model->enterprises())
            if (e.id == choice->initial)
                name = e.name;
        // The fixed enterprise is shown, not chosen: nothing in this box can be pressed.
        auto *fixed = new QWidget;
        fixed->setObjectName(QStringLiteral("fixedEnterprise"));
        fixed->setStyleSheet(QStringLiteral("QWidget#fixedEnterprise { background: %1; border: 1px solid %2; }")
                                 .arg(theme::hex(theme::kAccent50), theme::hex(theme::kAccent200)));
        fixed->setAttribute(Qt::WA_StyledBackground);
        auto *row = new QHBoxLayout(fixed);
        row->setContentsMargins(12, 10, 12, 10);
        auto *dot = new QWidget;
        dot->setFixedSize(8, 8);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(theme::hex(theme::kAccent)));
        row->addWidget(dot);
        // A long name is cut with "…": the dialog keeps its width.
        auto *fixedName = new ElidedLabel(name, 14, QFont::DemiBold, theme::kText);
        fixedName->setObjectName(QStringLiteral("fixedEnterpriseName"));
        row->addWidget(fixedName, 1);
        sheet->body()->addWidget(fixed);
    }

    // The page's draft fills the fields and receives every edit, so a dialog closed without saving
    // reopens with the same text.
    ApplicationConfigAdminModel::Draft &draft = model->draft();
    QLineEdit *name = sheet->addField(QStringLiteral("Nom de l'application"), QStringLiteral("title"), draft.name);
    name->setObjectName(QStringLiteral("applicationName"));
    QPlainTextEdit *description =
        sheet->addTextArea(QStringLiteral("Description"), QStringLiteral("notes"), 3, draft.description);
    description->setObjectName(QStringLiteral("applicationDescription"));
    QLineEdit *url = sheet->addField(QStringLiteral("URL de l'application"), QStringLiteral("link"), draft.url);
    url->setObjectName(QStringLiteral("applicationUrl"));
    url->setPlaceholderText(QStringLiteral("https://app.exemple.com"));
    // The page keeps the typed text for the next opening.
    QObject::connect(name, &QLineEdit::textChanged, sheet, [owner](const QString &t) {
        // owner is null once the model is gone, and the edit is then dropped.
        if (owner)
            owner->draft().name = t;
    });
    QObject::connect(description, &QPlainTextEdit::textChanged, sheet, [owner, description] {
        if (owner)
            owner->draft().description = description->toPlainText();
    });
    QObject::connect(url, &QLineEdit::textChanged, sheet, [owner](const QString &t) {
        if (owner)
            owner->draft().url = t;
    });
    // Each create dialog starts from the default icon; the draft keeps no icon.
    auto icon = std::make_shared<QString>(ApplicationConfig::kDefaultIcon);
    iconTile(page, sheet, icon, false);

    // Captures are copied into the frame before the first suspension; the target is read at the
    // press, so the latest choice in the list is the one saved.
    const Write write = [owner, choice, icon]() -> QCoro::Task<bool> {
        const QPointer<ApplicationConfigAdminModel> model = owner;
        const QString target = choice->target();
        const QString chosen = *icon;
        if (!model)
            co_return false;
        // Only the target and icon are passed; name, description and URL were written into the
        // model's draft as they were typed.
        co_return co_await model->create(target, chosen);
    };
    addButtons(page, sheet, write, QStringLiteral("Application ajoutée avec succès."), notify);
    co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
}

// Fills the fields from the application itself, not from a draft, so typed text is lost if the
// dialog closes unsaved.
QCoro::Task<void> edit(QPointer<QWidget> page, ApplicationConfigAdminModel *model, ApplicationConfig application,
                       Notify notify)
{
    // Does nothing without a page or a model.
    if (!page || !model)
        co_return;
    QPointer<ApplicationConfigAdminModel> owner(model);
    QPointer<DialogSheet> sheet = new DialogSheet(page, QStringLiteral("Modifier l'application"), 520);
    sheet->setObjectName(QStringLiteral("editApplicationDialog"));
    addBanner(sheet, model);
    QLineEdit *name =
        sheet->addField(QStringLiteral("Nom de l'application"), QStringLiteral("title"), application.name);
    name->setObjectName(QStringLiteral("applicationName"));
    QPlainTextEdit *description =
        sheet->addTextArea(QStringLiteral("Description"), QStringLiteral("notes"), 3, application.description);
    description->setObjectName(QStringLiteral("applicationDescription"));
    QLineEdit *url = sheet->addField(QStringLiteral("URL de l'application"), QStringLiteral("link"), application.url);
    url->setObjectName(QStringLiteral("applicationUrl"));
    url->setPlaceholderText(QStringLiteral("https://app.exemple.com"));
    // The current icon is normalized from the start, and trim makes later picks normalized as
    // well.
    auto icon = std::make_shared<QString>(ApplicationConfig::normalizedIconName(application.iconName));
    iconTile(page, sheet, icon, true);
    QPointer<DialogSheet> guard(sheet);
    // name, description and url are raw pointers into the sheet, read when Enregistrer is pressed;
    // addButtons runs the write only while the sheet exists.
    const Write write = [owner, guard, application, name, description, url, icon]() -> QCoro::Task<bool> {
        const QPointer<ApplicationConfigAdminModel> model = owner;
        const QPointer<DialogSheet> dialog = guard;
        const ApplicationConfig edited = application;
        const QString n = name->text();
        const QString d = description->toPlainText();
        const QString u = url->text();
        const QString i = *icon;
        if (!model)
            co_return false;
        // A blank name or address is not saved; the dialog says why and
        // keeps what was typed.
        const std::optional<QString> fault = ApplicationConfigAdminModel::editFault(n, u);
        // The fault message shows on the dialog as an error snack bar; returning false keeps the
        // dialog open.
        if (fault) {
            if (dialog)
                theme::showSnackBar(dialog, *fault, theme::Notice::Error, 4000);
            co_return false;
        }
        // edited is the application as it was; the new values go alongside it.
        co_return co_await model->edit(edited, n, d, u, i);
    };
    addButtons(page, sheet, write, QStringLiteral("Application modifiée."), notify);
    // Returns once the sheet is saved or dismissed; the sheet is deleted later if it still exists.
    co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
}

} // namespace appdialogs
