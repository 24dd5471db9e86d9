/*
 * Builds and edits the document records kept in stored lists. The upload, founder and expense
 * records take their "id" from the time they are given, while the official documents have no "id"
 * and are matched by "url". Builders return a fresh RecordMap stamped from the DateTime passed in.
 * Editors walk the list by reference and change, replace or drop the matching entries in place; an
 * id or url that matches nothing leaves the list as it was.
 */
#include "services/document_entries.h"

namespace document_entries {

namespace {

const QString kId = QStringLiteral("id");
const QString kName = QStringLiteral("name");
const QString kDescription = QStringLiteral("description");
const QString kUrl = QStringLiteral("url");
const QString kExtension = QStringLiteral("extension");
const QString kUploadedAt = QStringLiteral("uploadedAt");
const QString kCreatedAt = QStringLiteral("createdAt");
const QString kUpdatedAt = QStringLiteral("updatedAt");

// Gives an empty string both when the key is missing and when it holds something other than text.
QString textAt(const ValueMap &record, const QString &key)
{
    const Value *v = record.find(key);
    return v && v->isText() ? v->toText() : QString();
}

// An expense document's extension: what follows the name's last point, the
// whole name without one.
QString extensionOfName(const QString &name)
{
    // "scan.v2.pdf" gives "pdf", "receipt" gives the whole "receipt", and "archive." gives an
    // empty extension.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.mid(dot + 1);
}

} // namespace

RecordMap uploadedDocument(const QString &fileName, const QString &url, const DateTime &now)
{
    // Unlike extensionOfName, a name without a point gets an empty extension here, and the case is
    // kept: "photo.JPG" gives "JPG". The id is the time's milliseconds as text.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return RecordMap{
        {kId, QString::number(now.millisecondsSinceEpoch())},
        {kName, fileName},
        {kUrl, url},
        {kExtension, dot < 0 ? QString() : fileName.mid(dot + 1)},
        {kUploadedAt, now.toIso8601()},
    };
}

Value idOf(const RecordMap &document) { return document.value(kId); }
Value nameOf(const RecordMap &document) { return document.value(kName); }
Value extensionOf(const RecordMap &document) { return document.value(kExtension); }

void remove(RecordList &documents, const Value &id)
{
    // Every entry with that id is dropped, not only the first.
    documents.removeIf([&](const ValueMap &document) { return document.value(kId) == id; });
}

void rename(RecordList &documents, const QString &id, const QString &name, const QString &description)
{
    for (ValueMap &document : documents) {
        // The stored id is compared by its textForm with the text given, and every entry that
        // matches is renamed and described.
        if (document.value(kId).textForm() == id) {
            document.insert(kName, name);
            document.insert(kDescription, description);
        }
    }
}

RecordMap founderDocument(const DateTime &at, const QString &name, const QString &description, const QString &url,
                          const QString &extension)
{
    // Same id and upload-time scheme as uploadedDocument, but the caller supplies the extension
    // and a description.
    return RecordMap{
        {kId, QString::number(at.millisecondsSinceEpoch())},
        {kName, name},
        {kDescription, description},
        {kUrl, url},
        {kExtension, extension},
        {kUploadedAt, at.toIso8601()},
    };
}

void editFounderDocument(RecordList &documents, const Value &id, const QString &name, const QString &description,
                         const QString &url, const QString &extension, const DateTime &at)
{
    for (ValueMap &document : documents) {
        if (document.value(kId) != id)
            continue;
        document.insert(kName, name);
        document.insert(kDescription, description);
        // An empty url keeps the stored file and its extension, while the name, description and
        // uploadedAt change in every case.
        if (!url.isEmpty()) {
            document.insert(kUrl, url);
            document.insert(kExtension, extension);
        }
        document.insert(kUploadedAt, at.toIso8601());
    }
}

RecordMap expenseDocument(const DateTime &at, const QString &name, const QString &url)
{
    // Microseconds rather than milliseconds: 1700000000123456 µs gives "1700000000123456". The
    // upload time is stored in local time.
    return RecordMap{{kId, QString::number(at.microsecondsSinceEpoch())},
                     {kName, name},
                     {kUrl, url},
                     {kExtension, extensionOfName(name)},
                     {kUploadedAt, at.toLocal().toIso8601()}};
}

void editExpenseDocument(ValueMap &document, const QString &name, const QString &url, const DateTime &at)
{
    // The new extension comes from the name, not from the url. The edit stamps "updatedAt" and
    // leaves "uploadedAt" alone.
    if (!url.isEmpty()) {
        document.insert(kUrl, url);
        document.insert(kExtension, extensionOfName(name));
    }
    document.insert(kName, name);
    document.insert(kUpdatedAt, at.toLocal().toIso8601());
}

void editExpenseDocument(RecordList &documents, const Value &id, const QString &name, const QString &url,
                         const DateTime &at)
{
    for (ValueMap &document : documents)
        if (document.value(kId) == id)
            editExpenseDocument(document, name, url, at);
}

RecordMap officialDocument(const DateTime &at, const QString &name, const QString &description, const QString &url,
                           const QString &extension)
{
    // Has no "id" key, so replaceOfficialDocument and removeOfficialDocument find it by its url.
    // An extension "pdf" is stored as ".pdf".
    return RecordMap{
        {kName, name},
        {kDescription, description},
        {kUrl, url},
        {kExtension, extension.isEmpty() ? QString() : QString(u'.' + extension)},
        {kCreatedAt, at.toIso8601()},
    };
}

RecordMap editedOfficialDocument(const ValueMap &stored, const QString &name, const QString &description,
                                 const QString &url, const QString &newExtension, const DateTime &at)
{
    // With stored url u and ".pdf": passing u again keeps ".pdf" whatever newExtension is, a new
    // url with "docx" gives ".docx", and a new url with an empty extension gives an empty one.
    const QString extension = url == textAt(stored, kUrl) ? textAt(stored, kExtension)
                              : newExtension.isEmpty()    ? QString()
                                                          : QString(u'.' + newExtension);
    // Built anew, so any key of the stored record other than these and "createdAt" is not carried
    // over.
    RecordMap edited{
        {kName, name},
        {kDescription, description},
        {kUrl, url},
        {kExtension, extension},
    };
    const Value *created = stored.find(kCreatedAt);
    // A missing "createdAt" is written as a null Value rather than left out.
    edited.insert(kCreatedAt, created ? *created : Value());
    edited.insert(kUpdatedAt, at.toIso8601());
    return edited;
}

void replaceOfficialDocument(RecordList &documents, const QString &url, const ValueMap &document)
{
    for (ValueMap &stored : documents) {
        // Stops at the first match, so later entries with the same url are left as they were. With
        // no match, document is not added.
        if (textAt(stored, kUrl) == url) {
            stored = document;
            return;
        }
    }
}

void removeOfficialDocument(RecordList &documents, const QString &url)
{
    documents.removeIf([&](const ValueMap &document) { return textAt(document, kUrl) == url; });
}

} // namespace document_entries
