/*
 * Builds and runs the expense form. runExpenseForm creates a sheet, an ExpenseFormModel parented
 * to it, and an ExpenseFormView, also owned by the sheet, that builds the widgets. The view writes
 * each edit straight into the model's fields and redraws from them on the model's changed signal.
 * Date, document and confirmation dialogs open over the sheet, and after each await the code
 * re-checks that the view still exists and that a document id still resolves. Save runs the
 * model's check and save, then closes the sheet with result 1; any other close, or the sheet's
 * destruction, discards what the model uploaded.
 */
#include "finances/expense_form.h"

#include "base/failure.h"
#include "base/formatting.h"
#include "finances/expense_form_model.h"
#include "finances/expense_widgets.h"
#include "kit/date_picker.h"
#include "kit/dialog_sheet.h"
#include "kit/section_chrome.h"
#include "kit/tab_order.h"
#include "kit/theme.h"
#include "services/attachments_service.h"

#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *sectionTitle(const QString &value)
{
    auto *l = section::label(value, 11, QFont::Bold, theme::kMutedText);
    QFont f = l->font();
    // The label is made at 11 px, then set to 12 px with 1.6 px absolute letter spacing for
    // section headings.
    f.setPixelSize(12);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    l->setFont(f);
    return l;
}

QDate dayOf(const DateTime &t)
{
    const auto f = t.toLocal().fields();
    return QDate(f.year, f.month, f.day);
}

// The day shown in the date field: the field's editor, a Tab stop that
// opens the picker on Return or Space as a button would.
class DateValue : public QLabel {
public:
    std::function<void()> open;
    DateValue()
    {
        setObjectName(QStringLiteral("formDate"));
        setAccessibleName(QStringLiteral("Date de la dépense"));
        setFocusPolicy(Qt::StrongFocus);
        setTextFormat(Qt::PlainText);
        setStyleSheet(
            QStringLiteral("color: %1; font-size: 14px; background: transparent;").arg(theme::hex(theme::kText)));
    }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        const bool press = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space;
        // Only an unmodified Return, Enter or Space opens the picker; with a modifier, or with no
        // open action set, the key goes on to QLabel.
        if (press && e->modifiers() == Qt::NoModifier && open) {
            open();
            return;
        }
        QLabel::keyPressEvent(e);
    }
};

// The date field: a click anywhere on it focuses its day and opens the
// picker.
class DateBox : public QWidget {
public:
    DateValue *value = new DateValue;
    DateBox()
    {
        setCursor(Qt::PointingHandCursor);
        // The box takes focus only by click and passes it on to its day label, which holds the Tab
        // stop and the key handling.
        setFocusPolicy(Qt::ClickFocus);
        setFocusProxy(value);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // A left release inside the box opens the picker through the day label's action, so
        // clicking and pressing a key share one function.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && value->open)
            value->open();
    }
};

// A confirmation on the 680 px frame; true on "Supprimer".
QCoro::Task<bool> confirm(QWidget *parent, QString title, QString message, QString objectName)
{
    QPointer<DialogSheet> sheet = expense_ui::expenseDialog(parent, title);
    sheet->setObjectName(objectName);
    QLabel *l = sheet->addText(message, theme::kText);
    l->setFont(theme::font(13));
    sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Text, 2);
    sheet->addButton(QStringLiteral("Supprimer"), DialogSheet::ButtonStyle::Danger, 1, QStringLiteral("delete"));
    const int result = co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
    // Result 1 is the Supprimer button; Annuler (2) or any other result gives false.
    co_return result == 1;
}

struct DocumentAnswer {
    QString name;
    QString file;
};

// The document dialog of the form: a new name and, optionally, a file.
QCoro::Task<std::optional<DocumentAnswer>> askDocument(QWidget *parent, ValueMap document,
                                                       std::function<QString()> chooseFile)
{
    QPointer<DialogSheet> sheet = expense_ui::expenseDialog(parent, QStringLiteral("Modifier le document"));
    sheet->setObjectName(QStringLiteral("formDocumentDialog"));
    auto *name = new QLineEdit(expense_ui::documentName(document));
    name->setObjectName(QStringLiteral("documentName"));
    sheet->body()->addWidget(expense_ui::expenseInput(name, QStringLiteral("Nom du document"),
                                                      QStringLiteral("description")));
    auto *replace =
        new QPushButton(theme::icon(QStringLiteral("upload_file"), 18), QStringLiteral("Remplacer le fichier"));
    replace->setObjectName(QStringLiteral("replaceFile"));
    replace->setCursor(Qt::PointingHandCursor);
    replace->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: white; border: 1px solid %1; padding: 8px 14px; }")
            .arg(theme::hex(theme::kAccent)));
    sheet->body()->addSpacing(2);
    sheet->body()->addWidget(replace, 0, Qt::AlignLeft);
    // The chosen path lives in a shared_ptr, so the button's slot and the code after run see the
    // same value; it stays empty when no file was picked.
    auto chosen = std::make_shared<QString>();
    QObject::connect(replace, &QPushButton::clicked, replace, [replace, chosen, chooseFile] {
        const QString file = chooseFile ? chooseFile() : QString();
        if (file.isEmpty())
            return;
        *chosen = file;
        // The button shows only the last path part: "factures/scan.pdf" becomes "scan.pdf".
        replace->setText(file.section(u'/', -1));
    });
    sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Text, 2);
    QPushButton *save =
        sheet->addButton(QStringLiteral("Enregistrer"), DialogSheet::ButtonStyle::Filled, 1, QStringLiteral("save"));
    save->setObjectName(QStringLiteral("documentSave"));
    const int result = co_await sheet->run();
    // If the sheet was destroyed during run, its line edit is gone too, so nothing is read.
    if (!sheet)
        co_return std::nullopt;
    // The name is read before deleteLater, while the line edit still exists.
    const QString typed = name->text();
    sheet->deleteLater();
    if (result != 1)
        co_return std::nullopt;
    // file is empty when "Remplacer le fichier" was not used or its choice was cancelled.
    co_return DocumentAnswer{typed, *chosen};
}

class ExpenseFormView : public QObject {
public:
    // Parented to the sheet, the view is destroyed with it; the model it points to has the same
    // parent in runExpenseForm.
    ExpenseFormView(DialogSheet *sheet, ExpenseFormModel *model, ExpenseFormPorts ports)
        : QObject(sheet), m_sheet(sheet), m_model(model), m_ports(std::move(ports))
    {
        build();
        // The view redraws on every changed signal from the model, and once here at construction.
        connect(m_model, &ExpenseFormModel::changed, this, [this] { refresh(); });
        refresh();
    }

private:
    void build()
    {
        QVBoxLayout *body = m_sheet->body();
        body->setSpacing(0);
        auto *heading = new QHBoxLayout;
        heading->setSpacing(12);
        auto *mark = new theme::IconLabel(QStringLiteral("receipt_long"), 22, theme::kAccent);
        mark->setFixedSize(42, 42);
        mark->setAlignment(Qt::AlignCenter);
        mark->setStyleSheet(QStringLiteral("background: %1;").arg(theme::hexAlpha(theme::kAccent, 25))); // 10 %
        heading->addWidget(mark);
        heading->addWidget(section::label(m_model->editing() ? QStringLiteral("Modifier la dépense")
                                                             : QStringLiteral("Nouvelle dépense"),
                                          20, QFont::ExtraBold, Qt::black));
        heading->addStretch();
        body->addLayout(heading);

        body->addSpacing(22);
        auto *description = new QPlainTextEdit(m_model->description);
        description->setObjectName(QStringLiteral("formDescription"));
        // Three lines of 20 px plus 12 px of padding: 72 px.
        description->setFixedHeight(3 * 20 + 12);
        connect(description, &QPlainTextEdit::textChanged, this,
                [this, description] { m_model->description = description->toPlainText(); });
        body->addWidget(expense_ui::expenseInput(description, QStringLiteral("Description de la dépense"),
                                                 QStringLiteral("description")));

        body->addSpacing(14);
        auto *line = new QHBoxLayout;
        line->setSpacing(14);
        auto *amount = new QLineEdit(m_model->amount);
        amount->setObjectName(QStringLiteral("formAmount"));
        amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // Only the amount field and the split line change here; the rest of the view waits for the
        // model's changed signal.
        connect(amount, &QLineEdit::textChanged, this, [this](const QString &t) {
            m_model->amount = t;
            refreshSplit();
        });
        line->addWidget(expense_ui::expenseInput(amount, QStringLiteral("Montant total"), QStringLiteral("payments"),
                                                 QStringLiteral("XOF")),
                        1);
        m_date = new DateBox;
        // The day label's open action is set here, after build has made it, so both the key path
        // and the click path reach pickDay.
        m_date->value->open = [this] { pickDay(); };
        auto *dateBox =
            new FieldBox(QStringLiteral("Date de la dépense"), QStringLiteral("calendar_today"), m_date->value);
        auto *dateLayout = new QVBoxLayout(m_date);
        dateLayout->setContentsMargins(0, 0, 0, 0);
        dateLayout->addWidget(dateBox);
        line->addWidget(m_date, 1);
        body->addLayout(line);

        body->addSpacing(26);
        auto *spendersHead = new QHBoxLayout;
        spendersHead->addWidget(sectionTitle(QStringLiteral("PERSONNES QUI ONT DÉPENSÉ")));
        spendersHead->addStretch();
        m_add = new QPushButton(theme::icon(QStringLiteral("add"), 16), QStringLiteral("Ajouter"));
        m_add->setObjectName(QStringLiteral("addSpender"));
        styleButton(m_add, DialogSheet::ButtonStyle::Text);
        // With no founder to choose, adding a spender is disabled and a note says so; the note is
        // made only here, in build.
        m_add->setEnabled(!m_model->founders().isEmpty());
        connect(m_add, &QPushButton::clicked, m_model, &ExpenseFormModel::addSpender);
        spendersHead->addWidget(m_add);
        body->addLayout(spendersHead);
        body->addSpacing(8);
        if (m_model->founders().isEmpty()) {
            auto *none =
                section::label(QStringLiteral("Aucun fondateur disponible."), 12, QFont::Normal, theme::kMutedText);
            none->setObjectName(QStringLiteral("noFounders"));
            body->addWidget(none);
        }
        m_spenderRows = new QVBoxLayout;
        m_spenderRows->setSpacing(10);
        body->addLayout(m_spenderRows);
        m_split = section::label(QString(), 12, QFont::Bold, theme::kAccent);
        m_split->setObjectName(QStringLiteral("splitLine"));
        m_split->setAlignment(Qt::AlignRight);
        body->addWidget(m_split);

        body->addSpacing(24);
        auto *docsHead = new QHBoxLayout;
        docsHead->addWidget(sectionTitle(QStringLiteral("DOCUMENTS RELATIFS")));
        docsHead->addStretch();
        m_attach = new QPushButton(theme::icon(QStringLiteral("attach_file"), 16), QStringLiteral("Joindre"));
        m_attach->setObjectName(QStringLiteral("attachDocument"));
        m_attach->setCursor(Qt::PointingHandCursor);
        m_attach->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: white; border: 1px solid %1; padding: 6px 12px; }")
                .arg(theme::hex(theme::kAccent)));
        connect(m_attach, &QPushButton::clicked, this, [this] { attachFile(); });
        docsHead->addWidget(m_attach);
        body->addLayout(docsHead);
        body->addSpacing(10);
        m_noDocuments = section::label(QStringLiteral("Aucun document joint"), 12, QFont::Normal, theme::kMutedText);
        m_noDocuments->setObjectName(QStringLiteral("noDocuments"));
        body->addWidget(m_noDocuments);
        m_chipsBox = new QWidget;
        m_chips = new FlowLayout(8, m_chipsBox);
        body->addWidget(m_chipsBox);
        body->addStretch();

        m_cancel = m_sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Text, 2);
        m_cancel->setObjectName(QStringLiteral("formCancel"));
        m_save =
            m_sheet->addButton(m_model->editing() ? QStringLiteral("Mettre à jour") : QStringLiteral("Enregistrer"),
                               DialogSheet::ButtonStyle::Filled, -1, QStringLiteral("save"));
        m_save->setObjectName(QStringLiteral("formSave"));
        connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    }

    void refresh()
    {
        m_date->value->setText(formatDate(m_model->expenseDate));
        // Spender rows are rebuilt only when their count changes, because rebuilding would replace
        // the line edit being typed in and lose its focus; documents, by contrast, are rebuilt on
        // every refresh.
        if (m_shownSpenders != m_model->spenders.size())
            rebuildSpenders();
        rebuildDocuments();
        orderTabs();
        refreshSplit();
        // While the model is busy, cancel, save and dismissal of the sheet are all turned off, so
        // the form cannot be closed while a save is in progress.
        m_cancel->setEnabled(!m_model->busy());
        m_save->setEnabled(!m_model->busy());
        m_sheet->setDismissible(!m_model->busy());
    }

    void refreshSplit()
    {
        const expenses::SplitLine line = m_model->splitLine();
        // The split line is hidden when there is no spender; its colour is the accent when the
        // line reports balanced and the error colour otherwise.
        m_split->setVisible(!m_model->spenders.isEmpty());
        m_split->setText(line.text);
        m_split->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                   .arg(line.balanced ? theme::hex(theme::kAccent) : theme::hex(theme::kError)));
    }

    void rebuildSpenders()
    {
        while (QLayoutItem *item = m_spenderRows->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        m_shownSpenders = m_model->spenders.size();
        for (int i = 0; i < m_model->spenders.size(); ++i) {
            auto *rowWidget = new QWidget;
            rowWidget->setObjectName(QStringLiteral("spenderRow"));
            auto *row = new QHBoxLayout(rowWidget);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(10);
            auto *founder = new QComboBox;
            founder->setObjectName(QStringLiteral("spenderFounder"));
            // current stays -1 when the spender's founderId matches no founder, so the box shows
            // no selection.
            int current = -1;
            for (const Employee &f : m_model->founders()) {
                founder->addItem(f.fullName, f.id);
                if (f.id == m_model->spenders[i].founderId)
                    current = founder->count() - 1;
            }
            founder->setCurrentIndex(current);
            // Each row captures its index i; the bounds check covers signals that arrive after the
            // model's list has shrunk, and a cleared selection (index -1) stores an empty
            // founderId.
            connect(founder, &QComboBox::currentIndexChanged, this, [this, i, founder](int index) {
                if (i < m_model->spenders.size())
                    m_model->spenders[i].founderId = index < 0 ? QString() : founder->itemData(index).toString();
            });
            row->addWidget(expense_ui::expenseInput(founder, QStringLiteral("Fondateur"), QStringLiteral("person")), 1);
            auto *amount = new QLineEdit(m_model->spenders[i].amount);
            amount->setObjectName(QStringLiteral("spenderAmount"));
            amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            // The amount slot writes the text and redraws only the split line, leaving the row
            // widgets in place.
            connect(amount, &QLineEdit::textChanged, this, [this, i](const QString &t) {
                if (i < m_model->spenders.size())
                    m_model->spenders[i].amount = t;
                refreshSplit();
            });
            QWidget *amountBox =
                expense_ui::expenseInput(amount, QStringLiteral("Montant"), QString(), QStringLiteral("XOF"));
            amountBox->setFixedWidth(160);
            row->addWidget(amountBox);
            auto *remove = new QToolButton;
            remove->setObjectName(QStringLiteral("removeSpender"));
            remove->setIcon(theme::icon(QStringLiteral("remove_circle"), 22, theme::kError));
            remove->setAutoRaise(true);
            remove->setCursor(Qt::PointingHandCursor);
            connect(remove, &QToolButton::clicked, this, [this, i] { m_model->removeSpender(i); });
            row->addWidget(remove);
            m_spenderRows->addWidget(rowWidget);
        }
    }

    // The rows and chips, made after the form's buttons, would come after
    // them in the window's Tab order: Tab follows the form as it shows.
    void orderTabs()
    {
        // Gathers, in layout order, the tab stops inside each widget of a layout; spacers and
        // nested layouts add none.
        const auto stopsOf = [](QLayout *items) {
            QList<QWidget *> stops;
            for (int i = 0; i < items->count(); ++i)
                if (QWidget *part = items->itemAt(i)->widget())
                    stops += tabStopsIn(part);
            return stops;
        };
        tabAfter(m_add, stopsOf(m_spenderRows));
        tabAfter(m_attach, stopsOf(m_chips));
    }

    void rebuildDocuments()
    {
        while (QLayoutItem *item = m_chips->takeAt(0)) {
            // Chips go by deleteLater rather than delete, so a chip still inside one of its own
            // event handlers can return before it is freed.
            item->widget()->deleteLater();
            delete item;
        }
        m_noDocuments->setVisible(m_model->documents.isEmpty());
        for (int i = 0; i < m_model->documents.size(); ++i) {
            const ValueMap document = m_model->documents[i];
            const QString id = document.value(QStringLiteral("id")).textForm();
            // Open uses the document map copied now; edit and delete carry only the id and look it
            // up again when they run, because indexes can shift while a dialog is open.
            m_chips->addWidget(new DocumentChip(
                document, 150, true, [this, document] { openDocument(document); }, [this, id] { editDocument(id); },
                [this, id] { deleteDocument(id); }));
        }
        // The box is told its size hint has changed, so the sheet's layout makes room for the new
        // rows of chips.
        m_chipsBox->updateGeometry();
    }

    int indexOf(const QString &id) const
    {
        for (int i = 0; i < m_model->documents.size(); ++i)
            if (m_model->documents[i].value(QStringLiteral("id")).textForm() == id)
                return i;
        // -1 when no document has that id.
        return -1;
    }

    QCoro::Task<void> pickDay()
    {
        QPointer<ExpenseFormView> self(this);
        DatePickerOptions o;
        const DateTime now = m_ports.clock->now();
        o.first = QDate(2020, 1, 1);
        // Picker range: 1 January 2020 up to 365 days of 24 hours ahead, opening on the expense's
        // current day.
        o.last = dayOf(now.addMicroseconds(qint64(365) * 86400 * 1000 * 1000));
        o.initial = dayOf(m_model->expenseDate);
        o.help = QStringLiteral("Date de la dépense");
        const std::optional<QDate> day = co_await pickDate(m_sheet, o);
        if (!self || !day)
            co_return;
        // If DateTime::local finds no such local time, the date stays as it was; refresh redraws
        // the date label from the field just written.
        m_model->expenseDate = DateTime::local(day->year(), day->month(), day->day()).value_or(m_model->expenseDate);
        refresh();
    }

    QCoro::Task<void> attachFile()
    {
        // No chooser, or a cancelled choice, gives an empty path, and nothing is attached.
        const QString file = m_ports.chooseFile ? m_ports.chooseFile() : QString();
        if (file.isEmpty())
            co_return;
        QPointer<ExpenseFormModel> model(m_model);
        co_await model->attach(file);
    }

    QCoro::Task<void> openDocument(ValueMap document)
    {
        const QPointer<QWidget> sheet(m_sheet);
        const QString url = document.value(QStringLiteral("url")).textForm();
        R2Service &files = m_ports.attachments->files();
        // Only the document's url is used to open it, through the attachments' file storage.
        co_await section::openDocument(sheet, files, m_ports.openExternal, url);
    }

    QCoro::Task<void> editDocument(QString id)
    {
        QPointer<ExpenseFormView> self(this);
        const int index = indexOf(id);
        if (index < 0)
            co_return;
        const std::optional<DocumentAnswer> answer =
            co_await askDocument(m_sheet, m_model->documents[index], m_ports.chooseFile);
        if (!self || !answer)
            co_return;
        QPointer<ExpenseFormModel> model(m_model);
        // The index is looked up again after the dialog: a document removed in the meantime gives
        // -1 and nothing is edited, while one that moved is still found by its id.
        const int now = indexOf(id);
        if (now >= 0)
            co_await model->editDocument(now, answer->name, answer->file);
    }

    QCoro::Task<void> deleteDocument(QString id)
    {
        QPointer<ExpenseFormView> self(this);
        const int index = indexOf(id);
        if (index < 0)
            co_return;
        const QString name = expense_ui::documentName(m_model->documents[index]);
        const QString title = QStringLiteral("Supprimer le document");
        const QString question = QStringLiteral("Voulez-vous supprimer « ") + name + QStringLiteral(" » ?");
        const QString dialogName = QStringLiteral("formDeleteDocument");
        const bool yes = co_await confirm(m_sheet, title, question, dialogName);
        if (!self || !yes)
            co_return;
        m_model->deleteDocument(indexOf(id));
    }

    QCoro::Task<void> save()
    {
        // A second press while a save runs, or a form that fails the model's check, does nothing
        // here.
        if (m_model->busy() || m_model->check() != ExpenseFormModel::Check::Ok)
            co_return;
        QPointer<DialogSheet> sheet(m_sheet);
        QPointer<ExpenseFormModel> model(m_model);
        try {
            const bool saved = co_await model->save();
            // The sheet closes with result 1 only when save reports success; false leaves the form
            // open.
            if (sheet && saved)
                sheet->done(1);
        } catch (const std::exception &e) {
            // A thrown error keeps the form open and shows its text on the sheet for 5000 ms.
            if (sheet)
                theme::showSnackBar(sheet, QStringLiteral("Erreur: ") + errorText(e), theme::Notice::Error, 5000);
        }
    }

    DialogSheet *m_sheet;
    ExpenseFormModel *m_model;
    ExpenseFormPorts m_ports;
    DateBox *m_date = nullptr;
    QVBoxLayout *m_spenderRows = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_attach = nullptr;
    qsizetype m_shownSpenders = -1;
    QLabel *m_split = nullptr;
    QLabel *m_noDocuments = nullptr;
    QWidget *m_chipsBox = nullptr;
    FlowLayout *m_chips = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace

QCoro::Task<bool> runExpenseForm(QWidget *parent, ExpenseFormPorts ports, std::optional<Expense> expense,
                                 QString enterpriseId, QList<Employee> founders)
{
    const bool editing = expense.has_value();
    QPointer<DialogSheet> sheet = expense_ui::expenseDialog(parent, editing ? QStringLiteral("Modifier la dépense")
                                                                            : QStringLiteral("Ajouter une dépense"));
    sheet->setObjectName(QStringLiteral("expenseForm"));
    sheet->setSheetHeight(660);
    // The form's own heading (icon and title) names it: the sheet's title
    // stays the window's, not shown a second time above it.
    if (auto *title = sheet->findChild<QLabel *>(QStringLiteral("dialogTitle")))
        title->hide();
    // The model is parented to the sheet, so it lives as long as the form; editing is decided here
    // from expense for the sheet title, while the view asks the model's editing() for its heading
    // and save label.
    auto *model = new ExpenseFormModel(*ports.firestore, *ports.clock, *ports.attachments, std::move(expense),
                                       enterpriseId, std::move(founders), sheet);
    model->setObjectName(QStringLiteral("expenseFormModel"));
    // A form that closes unsaved leaves nothing it uploaded: closed by a
    // button, Escape or a press outside, or gone with its window (the sheet
    // says so before its children go).
    QObject::connect(sheet, &QDialog::finished, model, [model](int result) {
        // Result 1 is a successful save; every other result drops the uploads.
        if (result != 1)
            model->discardUploads();
    });
    QObject::connect(sheet, &QObject::destroyed, model, [model] { model->discardUploads(); });
    // The view's QObject parent is the sheet, which owns it, so this bare new is not lost.
    new ExpenseFormView(sheet, model, std::move(ports));
    const int result = co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
    // true only when the form closed on a successful save.
    co_return result == 1;
}
