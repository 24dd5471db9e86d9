// Who may read and write which stored records. The signed-in account is
// known by its uid, its e-mail, its enterprise as the sign-in gate finds it
// (the enterprise it owns, else the one its profile names, else the one a
// profile with its e-mail names when the account proved that e-mail), and
// its mode (partner or enterprise). A founder's place that waits under an
// e-mail counts only once the login holding that proved e-mail has taken it
// with the one-time code the owner was shown.
// Each request (a read of one document, a query with its filters, a
// creation, an update with the document before and after, a deletion) is
// allowed only when a page of that mode needs it; anything else is refused.
//
// The policy is pure: what it needs beyond the request (a partner record
// named by a message's targets, the enterprise a profile names, ...) it
// lists in lookups(), and the caller hands the documents found to allows().
// firestore.rules states the same table for the cloud, in the same order;
// where rules cannot say the same, they say less (marked "Rules cannot"
// there, and listed in docs/ARCHITECTURE.md).
#pragma once

#include "base/value.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace acl {

// The signed-in account as the policy sees it.
struct Identity {
    QString uid;          // empty: nobody is signed in
    QString email;        // as the account holds it
    QString enterpriseId; // E: empty when the account belongs to no enterprise
    bool owner = false;   // E's "userId" is the account
    bool partnerMode = false;
    bool operatorMember = false; // enterprise mode, and E is the operator's enterprise
    // Every enterprise id that the account's own profiles name (the gate
    // reads them while it looks for E).
    QSet<QString> namedEnterpriseIds;
    // The installation names no operator enterprise yet: its first sign-up
    // makes the operator's own enterprise, whose owner works in enterprise
    // mode (no partner role on its profile).
    bool firstRun = false;
    bool emailVerified = false;
    // "Utilisateurs"/<uid> names an enterprise that exists (a removed
    // founder's profile, taken off its enterprise, names none).
    bool profileNamesEnterprise = false;
    // When the account's session began, in seconds since the epoch (0:
    // unknown, older than any claim).
    qint64 signedInAt = 0;
    // The installation's operator enterprise (empty on a first run).
    QString operatorEnterpriseId;

    bool signedIn() const { return !uid.isEmpty(); }
    bool member() const { return signedIn() && !enterpriseId.isEmpty() && !partnerMode; }
    bool partner() const { return signedIn() && !enterpriseId.isEmpty() && partnerMode; }
};

struct Filter {
    QString field;
    bool arrayContains = false; // else equality
    Value value;
};

struct Request {
    enum class Op { Get, Query, Create, Update, Delete };
    Op op = Op::Get;
    QString collection;
    QString id;            // the document (Get, Create when chosen, Update, Delete)
    QList<Filter> filters; // Query
    bool exists = false;   // the document was stored before (Get, Update, Delete)
    ValueMap before;       // the stored document
    ValueMap after;        // Create, Update: the document as it would be stored
    QStringList written;   // Update: the keys the write names (a write is judged by
                           // the keys whose values change, as the cloud's rules see it)

    static Request get(QString collection, QString id, std::optional<ValueMap> stored);
    static Request query(QString collection, QList<Filter> filters);
    static Request create(QString collection, QString id, ValueMap data);
    static Request update(QString collection, QString id, ValueMap before, ValueMap after, QStringList written);
    static Request remove(QString collection, QString id, std::optional<ValueMap> stored);
};

// One more document the policy reads: by id, or the first document whose
// field equals value.
struct Lookup {
    QString collection;
    QString id;
    QString field;
    Value value;
    QString key() const;
};

using Found = QHash<QString, std::optional<ValueMap>>; // by Lookup::key()

// The enterprise document lists a founder (an element of "employees" with
// "isMember" true) with that e-mail, trimmed and compared without case. A
// founder's profile gives access to its enterprise only while this holds.
bool listsFounder(const ValueMap &enterprise, const QString &email);

// The founder's place waiting under the account's e-mail is the account's:
// it took the place with its code, in this session or in one begun later
// (a session begun before the claim, such as one kept by whoever signed up
// with the address first, gets nothing).
bool holdsPlace(const Identity &who, const ValueMap &place);

// The enterprise document's "employees" holds an element with that id (a
// staff member or a founder, whose folder of documents the id names).
bool listsEmployee(const ValueMap &enterprise, const QString &id);

// A login's mode, one definition for the sign-in gate and the policy.
// Where its own profile ("Utilisateurs"/<uid>) holds a "role", the role
// says it: "partner" is partner mode, any other enterprise mode. Without
// one, a login with no enterprise E opens nothing (enterprise mode); one
// that owns E, marked as provisioned ("provisionedByUid"), is a partner (a
// partner's making cut short before its profile was written); otherwise a
// partner record naming the login ("partnerUid") makes it a partner.
enum class LoginMode { Partner, Enterprise, PartnerIfARecordNamesIt };
LoginMode loginMode(const QString &uid, const std::optional<ValueMap> &profile,
                    const std::optional<ValueMap> &enterprise);
// Whether loginMode needs E's document to decide: the profile holds no
// "role".
bool modeNeedsEnterprise(const std::optional<ValueMap> &profile);

// The lower case the cloud's rules give a text: A to Z only. A founder's
// place is keyed by its e-mail lowered so (the program lowers its other
// letters before it stores the address).
QString rulesLower(const QString &text);

// The form of a founder's one-time code that is hashed and written: its
// letters and digits, upper-cased (spaces and dashes dropped).
QString normalizedFounderCode(const QString &code);
// What a waiting founder's place keeps of its code: the SHA-256 of the
// normalised code's UTF-8, in lower-case hexadecimal.
QString founderCodeHash(const QString &code);

// A stored file, "DocumentsOfficiels/<owner id>/...", and what its owner id
// names: an enterprise, a partner record, elements of "employees" (whose
// ids are unique only inside one enterprise, and which any member writes
// into its own). Where it names several, each of them must let the caller
// in.
struct FileRequest {
    enum class Op { Read, Put, Remove };
    Op op = Op::Read;
    QString key;
    std::optional<ValueMap> enterprise; // "Entreprises"/<owner id>
    std::optional<ValueMap> partner;    // "Partenaires"/<owner id>
    // Every enterprise whose "employees" lists an element with the owner
    // id (listsEmployee), by its id, whoever's it is.
    QHash<QString, ValueMap> listing;
    bool keptByDocuments = false; // an official document of the enterprise

    // The owner id of a documents key; empty for any other key.
    static QString ownerIdOf(const QString &key);
};

class AccessPolicy {
public:
    static QList<Lookup> lookups(const Identity &who, const Request &request);
    static bool allows(const Identity &who, const Request &request, const Found &found = {});
    static bool allowsFile(const Identity &who, const FileRequest &request);
};

} // namespace acl
