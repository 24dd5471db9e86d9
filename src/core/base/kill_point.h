// The moments between two steps of a write where a run that is killed
// leaves the most behind (a file named but not yet in place, a site moved
// aside but not yet replaced). A test gives a handler that ends its own
// process at one of them, to see what the next run makes of it; the program
// gives none, and passing one then costs a load.
#pragma once

#include <QString>

namespace killpoint {

// Called with the point and what it is reached for (the file's path, the
// site's id).
using Handler = void (*)(const char *point, const QString &subject);

// The handler called at every point reached; null for none.
void setHandler(Handler handler);
void reach(const char *point, const QString &subject);

// The points, by name.
inline constexpr const char *kFileNamed = "file named";            // a written file linked under its temporary name
inline constexpr const char *kSiteMovedAside = "site moved aside"; // a site's old folder renamed, the new one not yet
inline constexpr const char *kUploadWritten = "upload written"; // a stored object written whole, not yet in its place
// A founder's login made, its address not yet named for it; named, its
// profile not yet written; its profile written, the naming not yet taken
// back.
inline constexpr const char *kFounderLoginMade = "founder login made";
inline constexpr const char *kFounderNamed = "founder named";
inline constexpr const char *kFounderProfileWritten = "founder profile written";
// A partner's login made, its company not yet added; its company added,
// its profile not yet written.
inline constexpr const char *kPartnerLoginMade = "partner login made";
inline constexpr const char *kPartnerCompanyAdded = "partner company added";

} // namespace killpoint
