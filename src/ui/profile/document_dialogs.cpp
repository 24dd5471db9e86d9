/*
 * Implements the add/update document dialog and the delete confirmation on top of
 * ProfilePageModel. A DocumentDialog given a record runs as an update: it prefills name and
 * description from the record, titles and labels itself for updating, and does not require a file.
 * Without a record it adds, and both a name and a file are required. Choosing a file goes through
 * ProfileChoosers::document, and refreshTile then redraws the tile. Both confirm coroutines block
 * re-entry with m_running, run the model's task behind BusyDialog::during, and accept only when
 * that task reports success.
 */
#include "profile/document_dialogs.h"

#include "kit/busy_dialog.h"
#include "kit/plain_tip.h"
#include "kit/theme.h"
#include "profile/branding_dialog.h"
#include "rules/enterprise_profile.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// A missing key or a non-text value gives an empty string, so the editors and the delete prompt
// start blank instead of failing.
QString textAt(const ValueMap &record, const QString &key)
{
    const Value *v = record.find(key);
    return v && v->isText() ? v->toText() : QString();
}
} // namespace

DocumentDialog::DocumentDialog(ProfilePageModel &model, std::optional<ValueMap> record, QWidget *parent)
    : ledger::LedgerDialog(record ? QStringLiteral("Mettre à jour le document") : QStringLiteral("Ajouter un document"),
                           parent),
      m_model(model), m_record(std::move(record))
{
    // Like the title and the confirm button's icon and label, the object name follows the mode: a
    // record means update.
    setObjectName(m_record ? QStringLiteral("updateDocumentDialog") : QStringLiteral("addDocumentDialog"));
    m_name = new QLineEdit(m_record ? textAt(*m_record, QStringLiteral("name")) : QString());
    m_name->setObjectName(QStringLiteral("documentName"));
    m_description = new QLineEdit(m_record ? textAt(*m_record, QStringLiteral("description")) : QString());
    m_description->setObjectName(QStringLiteral("documentDescription"));
    content()->addWidget(ledger::dialogField(m_name, QStringLiteral("Nom du document"), this));
    content()->addWidget(ledger::dialogField(m_description, QStringLiteral("Description"), this));
    m_tile = new QPushButton(this);
    m_tile->setObjectName(QStringLiteral("fileTile"));
    m_tile->setCursor(Qt::PointingHandCursor);
    m_tile->setFont(theme::font(14));
    m_tile->setMinimumHeight(52);
    connect(m_tile, &QPushButton::clicked, this, &DocumentDialog::chooseFile);
    content()->addWidget(m_tile);
    // Run once at construction so the tile shows the mode's empty-file prompt before any choice is
    // made.
    refreshTile();

    auto *cancel = new ledger::LedgerButton([this] { reject(); }, QStringLiteral("close"), QStringLiteral("Annuler"),
                                            ledger::ButtonVariant::Outline);
    auto *go =
        new ledger::LedgerButton([this] { confirm(); }, m_record ? QStringLiteral("refresh") : QStringLiteral("add"),
                                 m_record ? QStringLiteral("Mettre à jour") : QStringLiteral("Ajouter"),
                                 ledger::ButtonVariant::Ink);
    go->setObjectName(QStringLiteral("confirmDocument"));
    addAction(cancel);
    addAction(go);
}

QString DocumentDialog::fileTileText() const { return m_tile->text(); }

void DocumentDialog::refreshTile()
{
    // No file chosen yet: upload icon and grey prompt text. The update wording matches confirm,
    // which only demands a file when adding.
    if (m_file.isEmpty()) {
        m_tile->setIcon(theme::icon(QStringLiteral("cloud_upload"), 20, theme::kGray400));
        m_tile->setText(m_record ? QStringLiteral("Changer le fichier (optionnel)")
                                 : QStringLiteral("Choisir un fichier"));
        m_tile->setStyleSheet(
            QStringLiteral(
                "QPushButton { text-align: left; padding: 12px; border: 1px solid %1; color: %2; background: white; }")
                .arg(theme::hex(theme::kGray300), theme::hex(theme::kGray500)));
    } else {
        m_tile->setIcon(theme::icon(QStringLiteral("check_circle"), 20, theme::kAccent));
        const QString name = profile_rules::fileNameOf(m_file);
        // A long file name is cut on the right at 300 pixels; the tooltip set next carries it
        // whole.
        m_tile->setText(QFontMetrics(m_tile->font()).elidedText(name, Qt::ElideRight, 300));
        m_tile->setToolTip(theme::plainTip(name));
        m_tile->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 12px; border: 1px solid %1; "
                                             "color: black; background: white; }")
                                  .arg(theme::hex(theme::kGray300)));
    }
}

void DocumentDialog::chooseFile()
{
    const QString path = ProfileChoosers::document(this);
    // Dismissing the chooser gives an empty path, which leaves any earlier choice and the tile as
    // they were.
    if (path.isEmpty())
        return;
    m_file = path;
    // The file name becomes the document name only when adding and only while the name is still
    // blank; an update never renames from the file, and a typed name is never overwritten.
    if (!m_record && m_name->text().isEmpty())
        m_name->setText(profile_rules::fileNameOf(path));
    refreshTile();
}

QCoro::Task<void> DocumentDialog::confirm()
{
    // Does nothing while a run is in flight, with an empty name, when adding without a file, or
    // when the model has no enterprise, so the button then does nothing when pressed.
    if (m_running || m_name->text().isEmpty() || (!m_record && m_file.isEmpty()) || !m_model.enterprise())
        co_return;
    m_running = true;
    // The dialog can be destroyed while the coroutine is suspended; this pointer tells afterwards
    // whether members may still be touched.
    QPointer<DocumentDialog> self(this);
    bool done = false;
    // The texts are read before suspending, so the task gets the values shown at the moment of the
    // click.
    const QString name = m_name->text();
    const QString description = m_description->text();
    if (m_record) {
        QCoro::Task<bool> work = m_model.updateDocument(*m_record, name, description, m_file);
        done = co_await BusyDialog::during(this, std::move(work));
    } else {
        QCoro::Task<bool> work = m_model.addDocument(name, description, m_file);
        done = co_await BusyDialog::during(this, std::move(work));
    }
    // The dialog is gone, so no member may be used; the coroutine simply ends.
    if (!self)
        co_return;
    // The flag is cleared before the result is checked, so after a failed run the user can press
    // again; only success closes the dialog.
    m_running = false;
    if (done)
        accept();
}

DeleteDocumentDialog::DeleteDocumentDialog(ProfilePageModel &model, ValueMap record, QWidget *parent)
    : ledger::LedgerDialog(QStringLiteral("Supprimer le document"), parent), m_model(model), m_record(std::move(record))
{
    setObjectName(QStringLiteral("deleteDocumentDialog"));
    auto *text = new QLabel(QStringLiteral("Êtes-vous sûr de vouloir supprimer \"")
                                + textAt(m_record, QStringLiteral("name")) + QStringLiteral("\" ?"),
                            this);
    // Plain text, so a document name containing markup characters is shown as typed.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(theme::font(14));
    content()->addWidget(text);
    auto *cancel = new ledger::LedgerButton([this] { reject(); }, QStringLiteral("close"), QStringLiteral("Annuler"),
                                            ledger::ButtonVariant::Outline);
    auto *go = new ledger::LedgerButton([this] { confirm(); }, QStringLiteral("delete"), QStringLiteral("Supprimer"),
                                        ledger::ButtonVariant::Rust);
    go->setObjectName(QStringLiteral("confirmDelete"));
    addAction(cancel);
    addAction(go);
}

QCoro::Task<void> DeleteDocumentDialog::confirm()
{
    // The same re-entry and enterprise guard as the add/update dialog, without field checks.
    if (m_running || !m_model.enterprise())
        co_return;
    m_running = true;
    QPointer<DeleteDocumentDialog> self(this);
    QCoro::Task<bool> work = m_model.deleteDocument(m_record);
    const bool done = co_await BusyDialog::during(this, std::move(work));
    // As in DocumentDialog::confirm, a dialog destroyed during the busy wait ends the coroutine
    // here, and only success accepts.
    if (!self)
        co_return;
    m_running = false;
    if (done)
        accept();
}
