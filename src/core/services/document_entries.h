// The document records the stored lists hold: the "documents" of an
// employee, a founder, a partner and an expense, and the enterprise's
// official documents. They are built and changed here only, each list's in
// the shape it has always been stored in; the pages hand over what the user
// chose and typed.
#pragma once

#include "records/records.h"

namespace document_entries {

// What a stored document holds under "id", "name" and "extension" (its
// address is AttachmentsService::urlOf's).
Value idOf(const RecordMap &document);
Value nameOf(const RecordMap &document);
Value extensionOf(const RecordMap &document);

// The document whose "id" is id taken out of the list.
void remove(RecordList &documents, const Value &id);
// An employee's or a partner's document renamed and described: every one
// whose "id" reads as id.
void rename(RecordList &documents, const QString &id, const QString &name, const QString &description);

// An employee's or a partner's document just stored: its id and upload
// time from now, its file name, its address, and the file name's part after
// the last point as typed (empty without a point).
RecordMap uploadedDocument(const QString &fileName, const QString &url, const DateTime &now);

// A founder's document added at `at`: "id" (milliseconds since the epoch),
// "name", "description", "url", "extension" (the chosen file's, without its
// dot) and "uploadedAt".
RecordMap founderDocument(const DateTime &at, const QString &name, const QString &description, const QString &url,
                          const QString &extension);
// The founder's document whose "id" is id renamed, described and dated at
// ("uploadedAt"); it names a new file (url, extension) when url is not empty.
void editFounderDocument(RecordList &documents, const Value &id, const QString &name, const QString &description,
                         const QString &url, const QString &extension, const DateTime &at);

// An expense's document attached at `at`: "id" (microseconds since the
// epoch), "name", "url", "extension" (the name's, the whole name when it
// has no point) and "uploadedAt" (local time).
RecordMap expenseDocument(const DateTime &at, const QString &name, const QString &url);
// The expense's document renamed and dated at ("updatedAt", local time);
// it names the new file at url (its extension the name's) when url is not
// empty.
void editExpenseDocument(ValueMap &document, const QString &name, const QString &url, const DateTime &at);
// The same for the document whose "id" is id in the list.
void editExpenseDocument(RecordList &documents, const Value &id, const QString &name, const QString &url,
                         const DateTime &at);

// One of the enterprise's official documents added at `at`: "name",
// "description", "url", "extension" (with its point, empty without) and
// "createdAt".
RecordMap officialDocument(const DateTime &at, const QString &name, const QString &description, const QString &url,
                           const QString &extension);
// The stored official document renamed and described at `at` ("updatedAt"),
// keeping its "createdAt" (null when it had none). While url is the stored
// one it keeps its extension, else it takes newExtension (without point).
RecordMap editedOfficialDocument(const ValueMap &stored, const QString &name, const QString &description,
                                 const QString &url, const QString &newExtension, const DateTime &at);
// The first official document whose "url" is url replaced by document.
void replaceOfficialDocument(RecordList &documents, const QString &url, const ValueMap &document);
// The official documents whose "url" is url taken out.
void removeOfficialDocument(RecordList &documents, const QString &url);

} // namespace document_entries
