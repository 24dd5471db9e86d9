/*
 * Builds a one-page static site from an enterprise document. Content::fromDocument pulls trimmed
 * text, a fixed set of profile fields and the logo, hero and gallery addresses out of the
 * document's value maps. pageHtml then renders that Content together with the picture file names
 * in Pictures, escaping every piece of user text. webLink and hasOtherScheme decide which
 * social-network values become links, which stay plain text and which are dropped. contentType
 * gives the MIME type for each file the site serves.
 */
#include "backends/embedded/local_site_page.h"

#include "backends/embedded/folder_image_host.h"
#include "base/text.h"

#include <QRegularExpression>
#include <QUrl>

namespace localsite {

namespace {

// A missing key or a non-text value gives an empty string, so callers treat "absent" and "blank"
// alike.
QString textOf(const ValueMap &map, const QString &key)
{
    const Value v = map.value(key);
    const std::optional<QString> t = v.textIf();
    return t ? trimText(*t) : QString();
}

// An address made only of spaces trims to empty and counts as absent.
std::optional<QString> addressOf(const ValueMap &map, const QString &key)
{
    const QString t = textOf(map, key);
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// Only these keys are copied into Content::profile, and pageHtml reads nothing else from it; a new
// contact field must be added here and in pageHtml.
const QStringList &profileKeys()
{
    static const QStringList keys{"phone",    "whatsapp",  "email",     "address",  "city",   "country", "openingHours",
                                  "latitude", "longitude", "instagram", "facebook", "tiktok", "snapchat"};
    return keys;
}

// A coordinate within its bounds, written with a dot.
std::optional<double> coordinate(const QString &text, double bound)
{
    // Both bounds are inclusive: with bound 90, the values 90 and -90 pass, while 90.5 or a text
    // that does not parse gives nullopt.
    const std::optional<double> v = parseDecimalAcceptingComma(text);
    if (!v || *v < -bound || *v > bound)
        return std::nullopt;
    return v;
}

// Escapes both label and value, so profile text can never inject markup into the list.
QString line(const QString &label, const QString &value)
{
    return QStringLiteral("<li><span class=\"k\">%1</span> <span class=\"v\">%2</span></li>\n")
        .arg(escape(label), escape(value));
}

// Inserted verbatim into the page's style element through QString::fromLatin1, so it must hold
// only Latin-1 characters.
const char *const kStyle = R"(
*{box-sizing:border-box}
body{margin:0;font-family:Inter,"Segoe UI",Helvetica,Arial,sans-serif;color:#111827;background:#f9fafb;line-height:1.55}
header{background:#111827;color:#fff;padding:40px 24px;text-align:center}
header img.logo{width:88px;height:88px;object-fit:contain;background:#fff;border-radius:12px;padding:6px;margin-bottom:12px}
h1{margin:0;font-size:2rem;overflow-wrap:anywhere}
.slogan{margin:8px 0 0;color:#a7f3d0;font-size:1.1rem;overflow-wrap:anywhere}
.hero{display:block;width:100%;max-height:420px;object-fit:cover}
main{max-width:960px;margin:0 auto;padding:24px}
section{background:#fff;border:1px solid #e5e7eb;padding:20px 24px;margin:0 0 20px}
h2{margin:0 0 12px;font-size:1.2rem;color:#10b981}
p{margin:0;white-space:pre-wrap;overflow-wrap:anywhere}
ul{list-style:none;margin:0;padding:0}
li{padding:4px 0;overflow-wrap:anywhere}
.k{color:#6b7280;min-width:110px;display:inline-block}
a{color:#047857}
.gallery{display:grid;grid-template-columns:repeat(auto-fill,minmax(200px,1fr));gap:12px}
.gallery img{width:100%;height:180px;object-fit:cover}
footer{text-align:center;color:#6b7280;font-size:.85rem;padding:24px}
)";

} // namespace

// The document's name wins, and the trimmed fallbackName is used only when that name is blank. A
// websiteProfile that is not a map leaves the profile, hero and gallery empty.
Content Content::fromDocument(const ValueMap &enterprise, const QString &fallbackName)
{
    Content c;
    c.name = textOf(enterprise, QStringLiteral("name"));
    if (c.name.isEmpty())
        c.name = trimText(fallbackName);
    c.slogan = textOf(enterprise, QStringLiteral("slogan"));
    c.description = textOf(enterprise, QStringLiteral("description"));
    c.logoAddress = addressOf(enterprise, QStringLiteral("logoUrl"));
    const Value profileValue = enterprise.value(QStringLiteral("websiteProfile"));
    if (const ValueMap *profile = profileValue.mapIf()) {
        for (const QString &key : profileKeys()) {
            const QString t = textOf(*profile, key);
            if (!t.isEmpty())
                c.profile.insert(key, t);
        }
        c.heroAddress = addressOf(*profile, QStringLiteral("heroImageUrl"));
        const Value gallery = profile->value(QStringLiteral("galleryImageUrls"));
        if (const ValueList *list = gallery.listIf()) {
            for (const Value &v : *list) {
                const std::optional<QString> t = v.textIf();
                // Non-text and blank entries are skipped without using a slot. Valid entries
                // beyond kMaxGalleryPictures are dropped silently, keeping document order.
                if (t && !trimText(*t).isEmpty() && c.galleryAddresses.size() < kMaxGalleryPictures)
                    c.galleryAddresses.append(trimText(*t));
            }
        }
    }
    return c;
}

// The suffix match is case-sensitive and exact: "a.PNG" or "a.jpeg" is served as
// application/octet-stream.
QByteArray contentType(const QString &fileName)
{
    if (fileName.endsWith(QLatin1String(".html")))
        return "text/html; charset=utf-8";
    if (fileName.endsWith(QLatin1String(".png")))
        return "image/png";
    if (fileName.endsWith(QLatin1String(".jpg")))
        return "image/jpeg";
    if (fileName.endsWith(QLatin1String(".gif")))
        return "image/gif";
    if (fileName.endsWith(QLatin1String(".webp")))
        return "image/webp";
    return "application/octet-stream";
}

// Covers the five characters that matter both in element text and in double- or single-quoted
// attributes. The reserve allows for about one replacement in eight characters.
QString escape(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

bool hasOtherScheme(const QString &text)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    const QString t = trimText(text);
    return scheme.match(t).hasMatch() && !webLink(t);
}

std::optional<QString> webLink(const QString &text)
{
    const QUrl url(trimText(text), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()
        || !url.userInfo().isEmpty())
        return std::nullopt;
    return QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded));
}

QByteArray pageHtml(const Content &content, const Pictures &pictures)
{
    // Falls back to the fixed title "Site vitrine" when both the document name and the fallback
    // were blank.
    const QString name = content.name.isEmpty() ? QStringLiteral("Site vitrine") : content.name;
    QString html;
    html += QStringLiteral("<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
                           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                           "<meta name=\"referrer\" content=\"no-referrer\">\n");
    html += QStringLiteral("<title>%1</title>\n").arg(escape(name));
    // The meta description takes only the first 300 characters, while the about section further
    // down shows the whole text.
    if (!content.description.isEmpty())
        html +=
            QStringLiteral("<meta name=\"description\" content=\"%1\">\n").arg(escape(content.description.left(300)));
    html += QStringLiteral("<style>%1</style>\n</head>\n<body>\n<header>\n").arg(QString::fromLatin1(kStyle));
    // Picture entries are file names relative to the images folder beside the page, and they are
    // escaped like any other text.
    if (!pictures.logo.isEmpty())
        html += QStringLiteral("<img class=\"logo\" src=\"images/%1\" alt=\"Logo\">\n").arg(escape(pictures.logo));
    html += QStringLiteral("<h1>%1</h1>\n").arg(escape(name));
    if (!content.slogan.isEmpty())
        html += QStringLiteral("<p class=\"slogan\">%1</p>\n").arg(escape(content.slogan));
    html += QStringLiteral("</header>\n");
    if (!pictures.hero.isEmpty())
        html += QStringLiteral("<img class=\"hero\" src=\"images/%1\" alt=\"\">\n").arg(escape(pictures.hero));
    html += QStringLiteral("<main>\n");

    if (!content.description.isEmpty())
        html += QStringLiteral("<section id=\"about\">\n<h2>À propos</h2>\n<p>%1</p>\n</section>\n")
                    .arg(escape(content.description));

    if (!pictures.gallery.isEmpty()) {
        html += QStringLiteral("<section id=\"gallery\">\n<h2>Galerie</h2>\n<div class=\"gallery\">\n");
        for (const QString &file : pictures.gallery)
            html += QStringLiteral("<img src=\"images/%1\" alt=\"\">\n").arg(escape(file));
        html += QStringLiteral("</div>\n</section>\n");
    }

    // A key missing from the profile yields an empty string, which the loops below treat as "not
    // shown".
    const auto p = [&](const char *key) { return content.profile.value(QString::fromLatin1(key)); };
    QString contact;
    const std::pair<const char *, QString> plain[] = {{"phone", QStringLiteral("Téléphone")},
                                                      {"whatsapp", QStringLiteral("WhatsApp")},
                                                      {"email", QStringLiteral("E-mail")},
                                                      {"address", QStringLiteral("Adresse")},
                                                      {"city", QStringLiteral("Ville")},
                                                      {"country", QStringLiteral("Pays")},
                                                      {"openingHours", QStringLiteral("Horaires")}};
    for (const auto &[key, label] : plain) {
        if (!p(key).isEmpty())
            contact += line(label, p(key));
    }
    // The map link needs both coordinates valid. Each is written with six decimals, so 48.8584
    // becomes "48.858400", used in both the query and the fragment.
    const auto lat = coordinate(p("latitude"), 90);
    const auto lon = coordinate(p("longitude"), 180);
    if (lat && lon) {
        const QString la = QString::number(*lat, 'f', 6);
        const QString lo = QString::number(*lon, 'f', 6);
        contact += QStringLiteral("<li><a href=\"https://www.openstreetmap.org/?mlat=%1&amp;mlon=%2#map=16/%1/%2\" "
                                  "rel=\"noopener noreferrer\">Voir sur la carte</a></li>\n")
                       .arg(la, lo);
    }
    // The contact section appears only when at least one field or the map link was produced.
    if (!contact.isEmpty())
        html += QStringLiteral("<section id=\"contact\">\n<h2>Contact</h2>\n<ul>\n%1</ul>\n</section>\n").arg(contact);

    QString networks;
    const std::pair<const char *, QString> social[] = {{"instagram", QStringLiteral("Instagram")},
                                                       {"facebook", QStringLiteral("Facebook")},
                                                       {"tiktok", QStringLiteral("TikTok")},
                                                       {"snapchat", QStringLiteral("Snapchat")}};
    // Values that webLink accepts become escaped links that keep the original text as the label.
    // Others, such as "@shop", are shown as plain lines.
    for (const auto &[key, label] : social) {
        const QString value = p(key);
        if (value.isEmpty() || hasOtherScheme(value))
            continue; // another scheme ("javascript:") is neither a link nor shown
        if (const auto link = webLink(value))
            networks += QStringLiteral(
                            "<li><span class=\"k\">%1</span> <a href=\"%2\" rel=\"noopener noreferrer\">%3</a></li>\n")
                            .arg(escape(label), escape(*link), escape(value));
        else
            networks += line(label, value);
    }
    if (!networks.isEmpty())
        html += QStringLiteral("<section id=\"networks\">\n<h2>Réseaux sociaux</h2>\n<ul>\n%1</ul>\n</section>\n")
                    .arg(networks);

    html += QStringLiteral("</main>\n<footer>%1</footer>\n</body>\n</html>\n").arg(escape(name));
    // Returned as UTF-8, matching the charset that contentType declares for .html files.
    return html.toUtf8();
}

} // namespace localsite
