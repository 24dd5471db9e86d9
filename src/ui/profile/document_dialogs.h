// The dialogs of the enterprise's official documents: add, update (rename,
// describe, replace the file) and the delete confirmation. Each runs its
// operation behind a BusyDialog and closes once the change is stored.
#pragma once

#include "profile/ledger_views.h"
#include "profile/profile_page_model.h"

class DocumentDialog : public ledger::LedgerDialog {
    Q_OBJECT
public:
    // Adds a document when record is none, else updates that record.
    DocumentDialog(ProfilePageModel &model, std::optional<ValueMap> record, QWidget *parent = nullptr);

    QLineEdit *nameEditor() const { return m_name; }
    QLineEdit *descriptionEditor() const { return m_description; }
    QString chosenFile() const { return m_file; }
    // The file tile's text.
    QString fileTileText() const;
    void chooseFile();
    QCoro::Task<void> confirm();

private:
    void refreshTile();

    ProfilePageModel &m_model;
    std::optional<ValueMap> m_record;
    QLineEdit *m_name;
    QLineEdit *m_description;
    QPushButton *m_tile;
    QString m_file;
    bool m_running = false;
};

class DeleteDocumentDialog : public ledger::LedgerDialog {
    Q_OBJECT
public:
    DeleteDocumentDialog(ProfilePageModel &model, ValueMap record, QWidget *parent = nullptr);
    QCoro::Task<void> confirm();

private:
    ProfilePageModel &m_model;
    ValueMap m_record;
    bool m_running = false;
};
