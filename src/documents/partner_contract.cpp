/*
 * Builds and saves the partnership contract PDF. Facts::of folds a Partner into display texts with
 * fallbacks. articles turns those texts into the numbered clauses, choosing the annual or the
 * lifetime wording by plan. build lays out a first page (logo, title, parties box, parameters
 * grid), then the clauses and the two signature boxes, in one page flow with a header and a
 * footer. generate loads the enterprise logo, where a failure leaves the contract without it, then
 * renders on a worker thread. saveToDownloads writes the bytes into the existing downloads folder.
 * withProjectManager can fill the manager's fields from the founders before any of this runs.
 */
#include "documents/partner_contract.h"

#include "backends/http_client.h"
#include "base/failure.h"
#include "base/file_writer.h"
#include "base/formatting.h"
#include "base/text.h"
#include "base/worker_thread.h"
#include "rules/partners_report.h"
#include "services/picture_source.h"

#include "documents/pdf_export_service.h"
#include "documents/stored_picture.h"

#include <QCoroTimer>
#include <QDir>

#include <chrono>
#include <cmath>
#include <memory>

using namespace pdf;

namespace contract {

namespace {

// Contract palette shared by the page header, the parties box, the parameter cells and the
// signature boxes.
const QColor kText{QStringLiteral("#111827")};
const QColor kAccent{QStringLiteral("#10B981")};
const QColor kMuted{QStringLiteral("#64748B")};
const QColor kPartiesFill{QStringLiteral("#F0FDF4")};
const QColor kLines{QStringLiteral("#D1D5DB")};

// Present and not blank.
std::optional<QString> filled(const std::optional<QString> &value)
{
    // The original, untrimmed text is returned when it has any non-blank character; a present but
    // blank value counts as absent, so the caller's default text applies.
    if (!value || trimText(*value).isEmpty())
        return std::nullopt;
    return value;
}

QString amountText(double amount)
{
    // NaN and infinities print as 0; other amounts are rounded to whole units with no grouping,
    // e.g. 149999.6 gives "150000 F CFA".
    const double whole = std::isfinite(amount) ? std::round(amount) : 0;
    return QString::number(whole, 'f', 0) + QStringLiteral(" F CFA");
}

// The texts the articles and the boxes are filled with, folded once.
struct Facts {
    // Every text ends as it will be printed, already passed through safe, except amount,
    // registration and deadline, which come from amountText and date.
    QString representative, company;
    QString managerName, managerRole, managerEmail, managerContact;
    QString partnerFunction, partnerContact, partnerEmail, sector, project;
    QString amount, registration, deadline, plan;
    // Set only when the plan is exactly "lifetime"; it selects the lifetime wording in articles
    // and the "CONTRAT A VIE" subtitle in build.
    bool lifetime = false;

    static Facts of(const Partner &p)
    {
        Facts f;
        // A blank name falls back to the company, and a blank company falls back to the
        // representative. With a blank name and the company "Kora", both read "Kora"; with both
        // blank, both are empty.
        f.representative = safe(trimText(p.name).isEmpty() ? p.company : p.name);
        f.company = trimText(p.company).isEmpty() ? f.representative : safe(p.company);
        // The manager's four fields go through filled, so a missing or blank value gets its
        // default text.
        f.managerName =
            safe(filled(p.projectManagerName).value_or(QStringLiteral("Charge du projet designe par Brivane")));
        f.managerRole = safe(filled(p.projectManagerRole).value_or(QStringLiteral("Charge du projet")));
        f.managerEmail = safe(filled(p.projectManagerEmail).value_or(QStringLiteral("Non renseigne")));
        f.managerContact = safe(filled(p.projectManagerContact).value_or(QStringLiteral("Non renseigne")));
        // The role falls back when it is blank after trimming; the sector falls back only when it
        // is empty.
        f.partnerFunction = safe(trimText(p.role).isEmpty() ? QStringLiteral("Representant habilite") : p.role);
        // Contact, email and project description have no fallback and print empty when missing.
        f.partnerContact = safe(p.contact);
        f.partnerEmail = safe(p.email);
        f.sector = safe(p.sector.isEmpty() ? QStringLiteral("Non precise") : p.sector);
        f.project = safe(p.projectDescription);
        f.amount = amountText(p.amount);
        f.registration = date(p.createdAt);
        // Without a target date the fixed "A determiner" text takes the place of a date.
        f.deadline = p.targetDate ? date(*p.targetDate) : QStringLiteral("A determiner");
        f.plan = safe(planLabel(p.plan));
        f.lifetime = p.plan == QLatin1String("lifetime");
        return f;
    }
};

// A clause whose title carries its own number, so the order of appends in articles is the
// numbering.
struct Article {
    QString title;
    QString body;
};

QList<Article> articles(const Facts &f)
{
    const bool life = f.lifetime;
    // Chooses the annual or the lifetime wording by the facts' plan; both arguments are Latin-1
    // literals.
    const auto pick = [life](const char *annual, const char *lifetime) {
        return QString::fromLatin1(life ? lifetime : annual);
    };
    QList<Article> a;
    // The clauses are appended in number order from 1 to 34. articleTitles reads the titles back
    // from this same list, so adding or moving a clause changes both the document and that list.
    a << Article{QStringLiteral("1. Objet du partenariat"),
                 QStringLiteral(
                     "Taldrin LLC exploite le projet Brivane et accompagne le Partenaire dans la mise en place "
                     "d un espace de travail personnalise adapte a son activite. Projet declare : ")
                     + f.project + QLatin1Char('.')};
    // Clause 2 repeats the parties box's facts as running text, separated by commas and closed by
    // a period.
    a << Article{QStringLiteral("2. Parties et representation"),
                 QStringLiteral("Taldrin LLC, representee dans le cadre du projet Brivane par ") + f.managerName
                     + QStringLiteral(", ") + f.managerRole + QStringLiteral(", contact : ") + f.managerContact
                     + QStringLiteral(", email : ") + f.managerEmail + QStringLiteral(". ") + f.company
                     + QStringLiteral(" est representee par ") + f.representative + QStringLiteral(", ")
                     + f.partnerFunction + QStringLiteral(", contact : ") + f.partnerContact
                     + QStringLiteral(", email : ") + f.partnerEmail + QLatin1Char('.')};
    a << Article{QStringLiteral("3. Engagements de Brivane"),
                 QStringLiteral(
                     "Taldrin LLC met en oeuvre les moyens convenus pour fournir l accompagnement prevu, traiter "
                     "les demandes dans la limite de son engagement et corriger les dysfonctionnements qui lui "
                     "sont directement imputables. Aucun resultat commercial ou financier n est garanti sauf "
                     "engagement ecrit contraire.")};
    a << Article{QStringLiteral("4. Engagements du Partenaire"),
                 QStringLiteral(
                     "Le Partenaire s engage a fournir des informations exactes, a cooperer de maniere "
                     "raisonnable, a respecter les conditions convenues, a payer les sommes dues et a proteger "
                     "ses acces ainsi que ses informations confidentielles.")};
    // The amount is the only fact in clause 5; the 50 % split it describes is fixed wording.
    a << Article{QStringLiteral("5. Conditions financieres"),
                 QStringLiteral("Montant du partenariat : ") + f.amount
                     + QStringLiteral(
                         ". Les sommes dues sont independantes des resultats commerciaux. Avant tout "
                         "engagement de configuration du premier contrat, 50 % du montant total doivent etre "
                         "payes. Les 50 % restants sont dus au plus tard a la finalisation de la "
                         "configuration. L acces reste suspendu tant que le solde exigible n est pas paye. Le "
                         "premier versement de 50 % n est jamais remboursable apres signature et engagement "
                         "de Brivane.")};
    a << Article{QStringLiteral("6. Retard ou defaut de paiement"),
                 QStringLiteral(
                     "En cas de defaut de paiement, Brivane peut suspendre les services, interrompre les travaux "
                     "et exiger le reglement des sommes dues avant toute reprise, dans les limites prevues par le "
                     "droit applicable.")};
    // Clause 7 combines the plan, the registration date and the deadline with the plan-dependent
    // wording on when the contract takes effect.
    a << Article{QStringLiteral("7. Duree et configuration"),
                 QStringLiteral("Plan : ") + f.plan + QStringLiteral(". Date d enregistrement : ") + f.registration
                     + QStringLiteral(". Date limite de configuration : ") + f.deadline + QStringLiteral(". ")
                     + pick(
                         "Le contrat annuel prend effet a la finalisation de la configuration personnalisee, et non a "
                         "la seule date de signature. Sa duree court a partir de cette date de finalisation et sa date "
                         "de fin est enregistree par Brivane.",
                         "Le contrat a vie est paye une seule fois. Tant qu il reste valide, aucun paiement periodique "
                         "supplementaire n est du pour le logiciel Brivane Vedureve. Il ne garantit pas la "
                         "disponibilite perpetuelle des services tiers ou infrastructures non incluses.")};
    // Only the first paragraph depends on the plan; the platform text appended after it is the
    // same for both plans.
    a << Article{
        QStringLiteral("8. Perimetre logiciel et infrastructure"),
        pick("Le contrat annuel peut inclure, lorsque le Partenaire le demande et que Brivane l accepte, les "
             "stockages, bases de donnees, API, hebergements et autres infrastructures necessaires. Leur mise en "
             "place, leurs couts, limites et dependances sont determines par Brivane et peuvent faire l objet "
             "d un accord ou d une facturation complementaire.",
             "Le contrat a vie couvre uniquement le logiciel Brivane Vedureve, sa configuration et les mises a "
             "jour jugees necessaires, pertinentes et techniquement realisables par Taldrin LLC et Brivane. Les "
             "stockages, bases de donnees, API, hebergements, services tiers et autres infrastructures payantes "
             "ne sont pas inclus et restent a la charge du Partenaire lorsqu ils sont necessaires.")
            + QStringLiteral(" Taldrin LLC et Brivane determinent la ou les versions du logiciel remises au "
                             "Partenaire selon les besoins evalues, les contraintes techniques et le perimetre du "
                             "contrat. La version peut etre fournie pour Windows, macOS, Android, iOS ou Web, dans "
                             "une ou plusieurs de ces formes. La livraison sur chaque plateforme, la parite "
                             "fonctionnelle complete entre les plateformes et la compatibilite avec tous les "
                             "appareils ne sont pas garanties.")};
    // The common text ends mid-sentence with "et ", and each picked ending completes that
    // sentence.
    a << Article{
        QStringLiteral("9. Niveaux de mise a jour"),
        QStringLiteral("N1 : mises a jour generales du logiciel decidees et realisees exclusivement par Brivane. "
                       "N2 : nouvelles fonctionnalites demandees par le Partenaire, realisees uniquement si Brivane "
                       "les juge importantes, necessaires, pertinentes et realisables. N3 : ajustements de la "
                       "configuration personnalisee, sans nouvelles fonctionnalites, dans un delai determine par "
                       "l equipe de developpement. Les demandes N2 et N3 ne sont pas automatiques et ")
            + pick("ne sont plus prises en charge pendant les trois derniers mois du contrat annuel.",
                   "restent soumises a l appreciation technique de Brivane pendant la validite du contrat a vie.")};
    a << Article{QStringLiteral("10. Maintenance et continuite"),
                 QStringLiteral(
                     "Des pannes, periodes de maintenance, mises a jour ou interruptions de services exterieurs "
                     "peuvent survenir. Brivane met en oeuvre des moyens raisonnables pour en limiter les "
                     "consequences, sans garantir une disponibilite ininterrompue.")};
    a << Article{QStringLiteral("11. Responsabilite"),
                 QStringLiteral(
                     "Chaque Partie repond de ses propres obligations. Le Partenaire reste responsable de son "
                     "activite, de ses decisions, de ses contenus et de ses donnees.")};
    a << Article{QStringLiteral("12. Propriete intellectuelle"),
                 QStringLiteral(
                     "Les methodes, concepts, outils, logiciels, codes, systemes, documents et marques de Taldrin "
                     "LLC ou de Brivane restent leur propriete exclusive. Toute reproduction, revente, copie, "
                     "modification ou exploitation independante est interdite sans autorisation ecrite.")};
    a << Article{QStringLiteral("13. Donnees et informations"),
                 QStringLiteral("Le Partenaire garantit disposer des droits necessaires sur les informations qu il "
                                "transmet. Brivane les utilise pour les besoins de la collaboration et en preserve la "
                                "confidentialite.")};
    a << Article{QStringLiteral("14. Confidentialite"),
                 QStringLiteral("Chaque Partie protege les informations confidentielles de l autre. Cette obligation "
                                "survit a la fin du contrat selon la nature des informations et le droit applicable.")};
    a << Article{QStringLiteral("15. Prestataires et securite"),
                 QStringLiteral(
                     "Brivane peut faire appel aux prestataires dont il a besoin. Le Partenaire doit proteger "
                     "ses identifiants, signaler tout incident et ne pas tenter de contourner les controles de "
                     "securite.")};
    a << Article{QStringLiteral("16. Suspension et utilisation abusive"),
                 QStringLiteral(
                     "Taldrin LLC peut suspendre la collaboration ou les acces en cas de defaut de paiement, "
                     "d utilisation abusive susceptible de nuire aux autres partenaires, au projet ou au "
                     "logiciel, de risque de securite, de fraude ou de manquement grave.")};
    // Clause 17 picks twice: the contract's name inside the sentence, and a different closing
    // sentence.
    a << Article{
        QStringLiteral("17. Resiliation"),
        QStringLiteral("Taldrin LLC peut resilier ") + pick("le contrat annuel", "le contrat a vie")
            + QStringLiteral(" en cas de manquement, d utilisation abusive, de risque pour les autres partenaires "
                             "ou le projet, de complication causee par le Partenaire ou de changement majeur "
                             "affectant Brivane. ")
            + pick("La resiliation ne cree aucun droit automatique au remboursement.",
                   "Elle peut aussi resilier le contrat a vie a l issue de cinq annees selon ses besoins. Sauf "
                   "exception legale imperative ou absence totale de consommation appreciee par Brivane, aucune "
                   "somme n est remboursee.")};
    // The plan-dependent refund terms are followed by a closing sentence on the end of rights,
    // common to both plans.
    a << Article{
        QStringLiteral("18. Remboursement et fin du contrat"),
        pick("Pour le premier contrat annuel, seul le montant effectivement paye au-dela du premier versement de "
             "50 % peut eventuellement etre rembourse si le Partenaire n a rien consomme, n a pas utilise "
             "l application et n a eu aucune activite considerable. Pour un renouvellement annuel apres "
             "expiration d un contrat precedent, si l environnement est deja configure et que le Partenaire n a "
             "rien utilise, Brivane peut rembourser 100 % du nouveau contrat, sans remboursement des contrats "
             "anterieurs.",
             "Pour le premier contrat a vie, le premier versement de 50 % reste definitivement acquis apres "
             "signature et engagement de Brivane. Une restitution exceptionnelle du solde peut uniquement etre "
             "examinee si le Partenaire n a rien consomme, n a pas utilise l application et n a eu aucune "
             "activite considerable; cette appreciation appartient a Brivane.")
            + QStringLiteral(" Les droits d utilisation cessent a la fin du contrat et les sommes restant dues "
                             "restent exigibles.")};
    a << Article{
        QStringLiteral("19. Donnees apres resiliation ou expiration"),
        pick("Apres une resiliation ou l expiration du contrat annuel, une periode de grace maximale de 7 jours "
             "peut etre accordee pour un renouvellement. A defaut de renouvellement, les donnees entre dans une "
             "periode d attente de suppression de 90 jours, puis sont supprimees definitivement. Pendant ces 90 "
             "jours, le Partenaire peut demander une sauvegarde des donnees conservees chez Taldrin LLC afin de "
             "les conserver sur ses propres supports. Lorsque le Partenaire exploite sa propre infrastructure, "
             "seules les donnees effectivement conservees chez Taldrin LLC sont concernees.",
             "Apres la resiliation du contrat a vie, les donnees du Partenaire conservees dans les services de "
             "Taldrin LLC sont placees en attente de suppression pendant 90 jours, puis supprimees "
             "definitivement. Le Partenaire reconnait que son environnement ne peut contenir que les donnees "
             "effectivement hebergees chez Taldrin LLC, ses autres donnees restant sous sa propre gestion sur sa "
             "propre infrastructure.")};
    a << Article{QStringLiteral("20. Prestations offertes et discretionnaires"),
                 QStringLiteral(
                     "Taldrin LLC ou Brivane peut, a sa seule discretion, offrir des supports, affiches, logos, "
                     "mises a jour, evenements, contenus ou services de communication. Ces offres ou initiatives "
                     "ne creent aucun droit acquis, aucune obligation generale et aucune fonctionnalite incluse "
                     "pour tous les partenaires.")};
    // Only the domain sentence depends on the plan; the description of the showcase site is common
    // to both.
    a << Article{
        QStringLiteral("21. Site vitrine et domaine"),
        QStringLiteral("Pendant la configuration, Brivane peut decider de realiser un site vitrine simple "
                       "presentant l entreprise, ses produits ou ses services. Il ne s agit pas d une application "
                       "complexe et sa livraison n est pas garantie. ")
            + pick("Si un site est realise, Taldrin LLC peut acheter ou fournir un domaine ou sous-domaine pour "
                   "la duree du contrat annuel.",
                   "Si un site est realise, le domaine et ses frais restent a la charge et sous la gestion du "
                   "Partenaire a vie.")};
    a << Article{QStringLiteral("22. Assistance infrastructure et frais techniques"),
                 QStringLiteral(
                     "Le Partenaire qui choisit d exploiter ses propres bases de donnees, API, stockages ou "
                     "autres infrastructures doit fournir les acces et moyens necessaires. Lorsqu il ne dispose "
                     "pas des competences techniques et demande l intervention de Brivane, l equipe de "
                     "developpement peut fixer des frais supplementaires selon la nature, la duree et la "
                     "complexite des travaux.")};
    a << Article{QStringLiteral("23. Comptes, membres et acces"),
                 QStringLiteral(
                     "Le Partenaire reste responsable des personnes auxquelles il donne acces pour gerer tout ou "
                     "partie de son entreprise. Aucun acces ne doit etre donne a une personne ou entite qui n est "
                     "pas membre de l entreprise. Tout acces exterieur non autorise peut entrainer le blocage, "
                     "la suspension ou la resiliation du contrat.")};
    a << Article{QStringLiteral("24. Acces mobile et utilisateurs mobiles"),
                 QStringLiteral(
                     "Pour les activites qui necessitent un acces mobile, notamment la livraison ou les equipes "
                     "mobiles, Taldrin LLC peut fournir la version mobile Brivane Vedureve ou Brivane AI sur les "
                     "plateformes applicables, pouvant inclure des fonctions de discussion avec l IA. Cette mise a "
                     "disposition depend de la decision de Taldrin LLC et ne constitue pas une obligation "
                     "contractuelle automatique.")};
    a << Article{QStringLiteral("25. Force majeure"),
                 QStringLiteral("Aucune Partie n est responsable d un retard cause par un evenement imprevisible, "
                                "independant de sa volonte, qui l empeche d executer ses obligations.")};
    a << Article{QStringLiteral("26. Independance des Parties"),
                 QStringLiteral(
                     "Le present contrat ne cree aucune societe commune, relation de travail, mandat general, "
                     "franchise, representation ou lien de subordination entre les Parties.")};
    a << Article{QStringLiteral("27. Cession"),
                 QStringLiteral(
                     "Le Partenaire ne peut ceder ses droits et obligations a un tiers sans l accord prealable de "
                     "Brivane, sauf disposition legale contraire.")};
    a << Article{QStringLiteral("28. Modifications"),
                 QStringLiteral(
                     "Toute modification substantielle doit faire l objet d un accord ecrit entre les Parties.")};
    a << Article{QStringLiteral("29. Integralite"),
                 QStringLiteral(
                     "Le present contrat et les documents expresssement incorpores constituent l integralite de "
                     "l accord concernant son objet.")};
    a << Article{QStringLiteral("30. Nullite partielle"),
                 QStringLiteral(
                     "Si une disposition est declaree nulle ou inapplicable, les autres dispositions restent "
                     "applicables dans la mesure permise par la loi.")};
    a << Article{QStringLiteral("31. Absence de renonciation"),
                 QStringLiteral("Le fait de ne pas exercer immediatement un droit ne vaut pas renonciation. Toute "
                                "renonciation doit etre ecrite.")};
    a << Article{QStringLiteral("32. Notifications"),
                 QStringLiteral(
                     "Les communications sont adressees aux coordonnees communiquees par les Parties, notamment "
                     "par courrier electronique.")};
    a << Article{QStringLiteral("33. Droit applicable et differends"),
                 QStringLiteral(
                     "Les Parties recherchent d abord une solution amiable. A defaut, le differend est porte "
                     "devant les juridictions competentes selon le droit applicable.")};
    a << Article{QStringLiteral("34. Acceptation"),
                 QStringLiteral(
                     "Le Partenaire reconnait avoir pris connaissance du contrat, en comprendre les dispositions "
                     "et accepter ses conditions.")};
    // Always the same 34 clauses whatever the facts; only their bodies change with them.
    return a;
}

// Title and body pass through safe again here; a line spacing of 2 and a 13-point gap after the
// body set the spacing between clauses.
NodePtr section(const QString &title, const QString &body)
{
    TextStyle bodyStyle = textStyle(8.5, false, kMuted);
    bodyStyle.lineSpacing = 2;
    return column({text(safe(title), textStyle(10, true, kText)), space(4), text(safe(body), bodyStyle), space(13)});
}

// A bordered parameter cell with the uppercased label above the value, both passed through safe.
NodePtr cell(const QString &label, const QString &value)
{
    BoxStyle s;
    s.padding = QMarginsF(9, 9, 9, 9);
    s.borderColor = kLines;
    s.borderWidth = 1;
    return box(column({text(safe(label.toUpper()), textStyle(7, true, kMuted)), space(4),
                       text(safe(value), textStyle(9, true, kText))}),
               s);
}

// A signature box: the signing side, the name and the role, then a rule to sign on with a caption
// under it. The larger bottom padding leaves room below the caption.
NodePtr signature(const QString &title, const QString &name, const QString &role)
{
    BoxStyle s;
    s.padding = QMarginsF(12, 12, 12, 20);
    s.borderColor = kLines;
    s.borderWidth = 1;
    return box(column({text(safe(title), textStyle(8, true, kMuted)), space(9),
                       text(safe(name), textStyle(10, true, kText)), space(3),
                       text(safe(role), textStyle(8, false, kMuted)), space(24), rule(0.7, kText), space(6),
                       text(QStringLiteral("Signature"), textStyle(7, false, kMuted))}),
               s);
}

// Without a loaded logo, the logo and its 7-point gap are left out and the enterprise name starts
// the row. The name is the only item given a weight of 1.
NodePtr pageHeader(const EnterpriseData &enterprise, const QImage &logo)
{
    QList<Flex> items;
    if (!logo.isNull())
        items << Flex{fittedImage(logo, 22)} << Flex{space(0, 7)};
    items << Flex{text(safe(enterprise.name + QStringLiteral(" · BRIVANE VODARADO")), textStyle(8, true, kText, 1.0)),
                  1}
          << Flex{text(QStringLiteral("DOCUMENT CONTRACTUEL CONFIDENTIEL"), textStyle(7, true, kAccent))};
    // An accent rule and gaps under the row separate the header from the page body.
    return column({row(items), space(8), rule(1.2, kAccent), space(14)});
}

} // namespace

// Maps the curly single and double quotes to ASCII quotes, the en and em dashes to a hyphen, and
// the non-breaking space to a plain space. Every other character is kept as it is.
QString safe(QString text)
{
    text.replace(QChar(0x2018), QLatin1Char('\'')).replace(QChar(0x2019), QLatin1Char('\''));
    text.replace(QChar(0x201C), QLatin1Char('"')).replace(QChar(0x201D), QLatin1Char('"'));
    text.replace(QChar(0x2013), QLatin1Char('-')).replace(QChar(0x2014), QLatin1Char('-'));
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    return text;
}

// Every date in the contract goes through formatDate.
QString date(const DateTime &value) { return formatDate(value); }

QString planLabel(const QString &plan)
{
    // Only "lifetime" gets its own label here; every other plan, unknown ones included, takes
    // partnersReportPlanLabel's text.
    return plan == QLatin1String("lifetime") ? QStringLiteral("Abonnement a vie") : partnersReportPlanLabel(plan);
}

Partner withProjectManager(Partner partner, const QList<Employee> &founders)
{
    // Without a projectManagerId the partner is returned unchanged.
    if (!partner.projectManagerId)
        return partner;
    // Only the first founder whose id matches is used. Each manager field is filled from that
    // founder only when the partner has none, so values already on the partner win, even blank
    // ones. With no match the partner stays as it was.
    for (const Employee &f : founders) {
        if (f.id != *partner.projectManagerId)
            continue;
        if (!partner.projectManagerName)
            partner.projectManagerName = f.fullName;
        if (!partner.projectManagerEmail)
            partner.projectManagerEmail = f.email;
        if (!partner.projectManagerContact)
            partner.projectManagerContact = f.contact;
        if (!partner.projectManagerRole)
            partner.projectManagerRole = f.position;
        break;
    }
    return partner;
}

QStringList articleTitles()
{
    QStringList titles;
    // Built from default Facts. The titles are fixed literals, so the empty facts change only the
    // bodies, and those are dropped.
    for (const Article &a : articles(Facts{}))
        titles << a.title;
    return titles;
}

Document build(const EnterpriseData &enterprise, const Partner &partner, const QImage &logo)
{
    // The facts are folded once and shared by the parties box, the parameter cells, the clauses
    // and the signatures.
    const Facts f = Facts::of(partner);
    QList<NodePtr> body;
    // The large logo opens the first page only when one was loaded; pageHeader uses the same image
    // at a smaller size.
    if (!logo.isNull())
        body << fittedImage(logo, 62) << space(12);
    body << text(QStringLiteral("CONTRAT DE PARTENARIAT"), textStyle(20, true, kText)) << space(5)
         << text(f.lifetime ? QStringLiteral("CONTRAT A VIE") : QStringLiteral("CONTRAT ANNUEL"),
                 textStyle(9, true, kAccent, 1.3))
         << space(18);

    BoxStyle parties;
    parties.padding = QMarginsF(14, 14, 14, 14);
    parties.fill = kPartiesFill;
    parties.borderColor = kLines;
    parties.borderWidth = 1;
    const QString dot = QStringLiteral(" · ");
    // The parties box lists the operating side first, then the partner with its sector, the
    // details separated by " · ".
    body << box(column({text(QStringLiteral("IDENTIFICATION DES PARTIES"), textStyle(8, true, kAccent, 1.1)), space(8),
                        text(QStringLiteral("Taldrin LLC, representee dans le cadre du projet Brivane par ")
                                 + f.managerName + QLatin1Char('.'),
                             textStyle(9, true, kText)),
                        text(QStringLiteral("Fonction : ") + f.managerRole + dot + QStringLiteral("Contact : ")
                                 + f.managerContact + dot + QStringLiteral("Email : ") + f.managerEmail,
                             textStyle(8, false, kMuted)),
                        space(4),
                        text(f.company + QStringLiteral(", representee par ") + f.representative + QLatin1Char('.'),
                             textStyle(9, true, kText)),
                        text(QStringLiteral("Fonction : ") + f.partnerFunction + dot + QStringLiteral("Contact : ")
                                 + f.partnerContact + dot + QStringLiteral("Email : ") + f.partnerEmail,
                             textStyle(8, false, kMuted)),
                        text(QStringLiteral("Secteur : ") + f.sector, textStyle(8, false, kMuted))}),
                parties)
         << space(16);

    // The parameters form a two-by-two grid: amount and plan, then start date and configuration
    // deadline, each cell of weight 1 in its row.
    body << text(QStringLiteral("PARAMETRES DU PARTENARIAT"), textStyle(11, true, kText)) << space(8)
         << column({row({Flex{cell(QStringLiteral("Montant"), f.amount), 1},
                         Flex{cell(QStringLiteral("Plan"), f.plan), 1}},
                        CrossAlign::Start),
                    row({Flex{cell(QStringLiteral("Debut"), f.registration), 1},
                         Flex{cell(QStringLiteral("Echeance de configuration"), f.deadline), 1}},
                        CrossAlign::Start)})
         << space(20);

    // Each clause becomes one section, in number order.
    for (const Article &a : articles(f))
        body << section(a.title, a.body);

    // The title stays on the page of the signature boxes.
    body << space(18) << keepWithNext(text(QStringLiteral("SIGNATURES"), textStyle(12, true, kText)))
         << keepWithNext(space(12))
         << row({Flex{signature(QStringLiteral("TALDRIN LLC · PROJET BRIVANE"), f.managerName, f.managerRole), 1},
                 Flex{signature(f.company, f.representative, f.partnerFunction), 1}},
                CrossAlign::Start);

    PageFormat format;
    format.margins = QMarginsF(42, 42, 42, 48);
    Document document;
    // The footer lambda gets the page number and the page count from the document; pageHeader's
    // node is passed as the flow's last argument.
    document.addFlow(
        format, body,
        [](int page, int count) {
            return row({Flex{text(QStringLiteral("Taldrin LLC · Brivane · Contrat de partenariat"),
                                  textStyle(7, false, kMuted)),
                             1},
                        Flex{text(QStringLiteral("Page %1 / %2").arg(page).arg(count), textStyle(7, false, kMuted))}});
        },
        pageHeader(enterprise, logo));
    return document;
}

QCoro::Task<QImage> loadLogo(std::optional<QString> address, QString imagesFolder)
{
    // A missing or blank address gives a null image, which build and pageHeader treat as no logo.
    if (!address || trimText(*address).isEmpty())
        co_return QImage();
    // Web addresses as stored (a leading blank included are refused); the
    // embedded store's own image files too.
    const bool web = address->startsWith(QLatin1String("http"));
    const bool local = address->startsWith(QLatin1String("file:"));
    // Any other kind of address, such as a relative path, also gives no logo without any fetch.
    if (!web && !local)
        co_return QImage();
    try {
        // Fetched with the default HTTP timeout; any outcome other than Loaded gives a null image
        // instead of raising.
        const PictureBytes picture =
            co_await PictureSource::fetch(*address, imagesFolder, HttpRequest::kDefaultTimeoutMs);
        if (picture.outcome != PictureBytes::Outcome::Loaded)
            co_return QImage();
        // Decoded in the background within storedpicture's document bound.
        const QImage image = co_await storedpicture::decodeInBackground(picture.bytes, storedpicture::kDocumentBound);
        co_return image;
    } catch (const std::exception &) {
        // A contract without its logo is still the contract.
        co_return QImage();
    }
}

QCoro::Task<QByteArray> generate(EnterpriseData enterprise, Partner partner, QString imagesFolder)
{
    // Awaited first. Exceptions derived from std::exception inside loadLogo end as a contract
    // without a logo instead of a failure.
    const QImage logo = co_await loadLogo(enterprise.logoUrl, imagesFolder);
    // Application fonts are registered on the window's thread.
    pdf::fontFamily();
    // Enterprise, partner and logo are captured by value for the worker thread's render.
    std::function<QByteArray()> render = [enterprise, partner, logo] {
        return build(enterprise, partner, logo).render(QStringLiteral("Contrat de partenariat"));
    };
    // A new worker for each contract; the shared pointer lives in this coroutine frame until the
    // render returns.
    auto worker = std::make_shared<WorkerThread>(QStringLiteral("pdf-contract"));
    co_return co_await worker->run<QByteArray>(std::move(render));
}

QCoro::Task<QString> saveToDownloads(QByteArray bytes, QString fileName)
{
    // Suspends once on a zero timer, so the folder lookup and the blocking write run from a later
    // event-loop turn, after the caller's call has returned.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    const QString folder = PdfExportService::existingDownloadsFolder();
    if (folder.isEmpty())
        throw Failure(kNoDownloads);
    // fileName is joined to the folder as given.
    const QString path = QDir(folder).filePath(fileName);
    FileWriter file(path);
    // A failed write raises Failure with PdfExportService's text, built from the writer and the
    // byte count; on success the full path is returned.
    if (!file.writeWhole(bytes))
        throw Failure(PdfExportService::writeFailureText(file, bytes.size()));
    co_return path;
}

} // namespace contract
