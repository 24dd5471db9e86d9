// The website fields of an enterprise's own document ("Entreprises"/<id>),
// read and written for the website page, which decides what they hold: one
// read of the whole document and partial updates, nothing converted and no
// other rule.
#pragma once

#include "base/value.h"

#include <QCoroTask>
#include <QString>

class DocumentDatabase;

class WebsiteFieldsService {
public:
    explicit WebsiteFieldsService(DocumentDatabase &database) : m_database(database) {}

    // The document's fields, an empty map when it does not exist. Raises
    // the database's failures.
    QCoro::Task<ValueMap> read(QString enterpriseId);
    // Writes the given fields, leaving the others as they are. Raises the
    // database's failures.
    QCoro::Task<void> update(QString enterpriseId, ValueMap fields);

private:
    DocumentDatabase &m_database;
};
