// The partner home's figures at a fixed instant: progress, days, the
// subscription's end, payments, the contract document, and what each state
// shows (badges, buttons, messages, journey steps).
#include "partner_home/partner_home_figures.h"

#include <QTest>

using namespace partnerhome;

namespace {

// Every date in these tests is an offset from this fixed local instant, 10 March 2025 at 9:30, and
// it is passed to compute as "now", so results don't depend on the clock.
const DateTime kNow = *DateTime::local(2025, 3, 10, 9, 30);

// Builds a document map whose id and name are the same, so contractDocument can compare the
// returned id with the file name. The type key is added only when a type is given.
ValueMap document(const QString &name, const QString &type = QString())
{
    ValueMap d{{"id", name}, {"name", name}, {"url", QString("https://store.test/b/" + name)}};
    if (!type.isEmpty())
        d.insert("type", type);
    return d;
}

// Makes a partner created 30 days before kNow, going live 30 days after it, on the 1_year plan,
// with one "amount" entry per payment. With these dates progress is 0.5 and 30 days remain, which
// namesAndLines relies on. With contract set, the partner gets one document named
// "brivane-acme.pdf".
Partner partnerWith(double amount, QList<double> payments, bool contract)
{
    Partner p;
    p.id = "p1";
    p.plan = "1_year";
    p.amount = amount;
    p.createdAt = kNow.addMilliseconds(-30LL * 86400 * 1000);
    p.targetDate = kNow.addMilliseconds(30LL * 86400 * 1000);
    for (double a : payments)
        p.payments.append(ValueMap{{"amount", a}});
    if (contract)
        p.documents.append(document("brivane-acme.pdf"));
    return p;
}

// Computes the figures with no enterprise data and "Awa" as the user's name, at kNow.
Figures figuresOf(const Partner &p) { return compute(p, std::nullopt, "Awa", kNow); }

} // namespace

class TestPartnerHomeFigures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void progressAndDays_data();
    void progressAndDays();
    void subscriptionEnd_data();
    void subscriptionEnd();
    void payments_data();
    void payments();
    void contractDocument_data();
    void contractDocument();
    void contractStates_data();
    void contractStates();
    void noContract();
    void journey_data();
    void journey();
    void namesAndLines();
};

// Offsets are in hours from kNow. Progress is elapsed time over the span from creation to go-live.
// For "49 h ahead", 49 of 98 hours have passed, giving 0.5, and 49 hours count as 2 days. For "23
// h ahead", progress is 1 of 24 hours, and less than a day counts as 0 with the "Échéance
// atteinte" line. A creation date at or after the go-live date, or a date in the past, gives
// progress 1.
void TestPartnerHomeFigures::progressAndDays_data()
{
    QTest::addColumn<bool>("contract");
    QTest::addColumn<qint64>("createdFromNowH");
    QTest::addColumn<qint64>("targetFromNowH"); // 0: no go-live date
    QTest::addColumn<double>("progress");
    QTest::addColumn<int>("days"); // -1: none
    QTest::addColumn<QString>("daysLine");

    QTest::newRow("created at the go-live date") << true << qint64(48) << qint64(48) << 1.0 << 2 << "2 jours restants";
    QTest::newRow("created after it") << true << qint64(49) << qint64(48) << 1.0 << 2 << "2 jours restants";
    // Without a contract, progress stays 0 and the line is empty, yet the day count is still 2.
    QTest::newRow("no contract") << false << qint64(49) << qint64(48) << 0.0 << 2 << "";
    QTest::newRow("23 h ahead") << true << qint64(-1) << qint64(23) << 1.0 / 24 << 0 << "Échéance atteinte";
    QTest::newRow("49 h ahead") << true << qint64(-49) << qint64(49) << 0.5 << 2 << "2 jours restants";
    QTest::newRow("past") << true << qint64(-100) << qint64(-2) << 1.0 << 0 << "Échéance atteinte";
    // With no go-live date, progress is 0, the day count is absent (the -1 sentinel) and the line
    // is empty.
    QTest::newRow("no go-live date") << true << qint64(-100) << qint64(0) << 0.0 << -1 << "";
}

void TestPartnerHomeFigures::progressAndDays()
{
    QFETCH(bool, contract);
    QFETCH(qint64, createdFromNowH);
    QFETCH(qint64, targetFromNowH);
    Partner p = partnerWith(100000, {}, contract);
    p.createdAt = kNow.addMilliseconds(createdFromNowH * 3600 * 1000);
    // The date is cleared first so that an offset of 0 leaves the partner with no go-live date at
    // all.
    p.targetDate.reset();
    if (targetFromNowH != 0)
        p.targetDate = kNow.addMilliseconds(targetFromNowH * 3600 * 1000);
    const Figures f = figuresOf(p);
    QTEST(f.progress, "progress");
    QFETCH(int, days);
    // value_or(-1) maps a missing day count onto the column's -1 sentinel.
    QCOMPARE(f.daysToGoLive.value_or(-1), days);
    QTEST(daysLine(f), "daysLine");
}

// A go-live date takes precedence over the start date as the base of the subscription's end. The
// first row's start date of 2020 is ignored, and the end falls 2 years after 10 March 2025. The
// end is added in calendar years. From 29 February 2024, one year lands on 1 March 2025, which is
// already past, so the elapsed share is 1.0. An unknown plan counts one year. From 10 September
// 2024 to kNow is 181 days, so the share is 181/365.
void TestPartnerHomeFigures::subscriptionEnd_data()
{
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end"); // empty: none
    QTest::addColumn<double>("elapsed");

    QTest::newRow("2 years from the go-live date") << "2_years"
                                                   << "2025-03-10"
                                                   << "2020-01-01"
                                                   << "10 mars 2027" << 0.0;
    QTest::newRow("1 year from 29 February") << "1_year"
                                             << "2024-02-29"
                                             << ""
                                             << "1 mars 2025" << 1.0;
    QTest::newRow("3 years from the start") << "3_years"
                                            << ""
                                            << "2024-03-10"
                                            << "10 mars 2027" << 1.0 / 3;
    QTest::newRow("unknown plan counts one year") << "monthly"
                                                  << ""
                                                  << "2024-09-10"
                                                  << "10 septembre 2025" << 181.0 / 365;
    // A lifetime plan, or a partner with neither date, has no end, so the value shown is "À
    // déterminer".
    QTest::newRow("lifetime") << "lifetime"
                              << "2024-03-10"
                              << ""
                              << "" << 0.0;
    QTest::newRow("no dates") << "1_year"
                              << ""
                              << ""
                              << "" << 0.0;
}

void TestPartnerHomeFigures::subscriptionEnd()
{
    QFETCH(QString, plan);
    QFETCH(QString, target);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(double, elapsed);
    Partner p = partnerWith(100000, {}, true);
    p.plan = plan;
    p.targetDate = DateTime::parse(target);
    p.subscriptionStartDate = DateTime::parse(start);
    const Figures f = figuresOf(p);
    if (end.isEmpty()) {
        QVERIFY(!f.subscriptionEnd);
        QVERIFY(!f.daysToContractEnd);
        QCOMPARE(endValue(f), QStringLiteral("À déterminer"));
    } else {
        QVERIFY(f.subscriptionEnd);
        // The computed end is expected at local midnight, whatever the hour of kNow.
        QCOMPARE(f.subscriptionEnd->toLocal().fields().hour, 0);
        QCOMPARE(endValue(f), end);
    }
    // A tolerance is used because 1/3 and 181/365 are not exact in binary floating point. The
    // actual share is printed on failure.
    QVERIFY2(qAbs(f.elapsedShare - elapsed) < 0.01, qPrintable(QString::number(f.elapsedShare)));
}

void TestPartnerHomeFigures::payments_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QList<double>>("payments");
    QTest::addColumn<double>("paid");
    QTest::addColumn<double>("remaining");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<bool>("half");

    // halfPaid is true at a ratio of exactly 0.5, so 49 999 of 100 000 misses it. A negative
    // amount adds its magnitude to paid. When the amount is 0, remaining and ratio are 0 and half
    // is false. An overpayment clamps remaining to 0 and the ratio to 1.
    QTest::newRow("half paid") << 100000.0 << QList<double>{20000, 30000} << 50000.0 << 50000.0 << 0.5 << true;
    QTest::newRow("one franc short") << 100000.0 << QList<double>{49999} << 49999.0 << 50001.0 << 0.49999 << false;
    QTest::newRow("negative counts as paid") << 100000.0 << QList<double>{-50000} << 50000.0 << 50000.0 << 0.5 << true;
    QTest::newRow("amount 0") << 0.0 << QList<double>{10000} << 10000.0 << 0.0 << 0.0 << false;
    QTest::newRow("overpaid") << 100000.0 << QList<double>{150000} << 150000.0 << 0.0 << 1.0 << true;
}

void TestPartnerHomeFigures::payments()
{
    QFETCH(double, amount);
    QFETCH(QList<double>, payments);
    Partner p = partnerWith(amount, payments, true);
    // An entry with no "amount" key is added to every row. The expected totals show that it
    // contributes nothing.
    p.payments.append(ValueMap{{"description", "sans montant"}});
    const Figures f = figuresOf(p);
    QTEST(f.paid, "paid");
    QTEST(f.remaining, "remaining");
    QTEST(f.paidRatio, "ratio");
    QTEST(f.halfPaid, "half");
}

void TestPartnerHomeFigures::contractDocument_data()
{
    QTest::addColumn<QList<ValueMap>>("documents");
    // A name matches when it begins with "brivane" and ends in ".pdf", in any letter case;
    // "brivane" in the middle does not count. A document of type generatedContract matches
    // whatever its name. When several documents match, the first one in list order is returned.
    QTest::addColumn<QString>("found"); // the matching document's id, empty: none

    QTest::newRow("upper-case name") << QList<ValueMap>{document("BRIVANE-Contrat.PDF")} << "BRIVANE-Contrat.PDF";
    QTest::newRow("plain name") << QList<ValueMap>{document("brivane-acme.pdf")} << "brivane-acme.pdf";
    QTest::newRow("prefix elsewhere") << QList<ValueMap>{document("contrat-brivane.pdf")} << "";
    QTest::newRow("not a pdf") << QList<ValueMap>{document("brivane-acme.docx")} << "";
    QTest::newRow("no name") << QList<ValueMap>{ValueMap{{"url", "https://x.test/a"}}} << "";
    QTest::newRow("generated, any name") << QList<ValueMap>{document("contrat.docx", "generatedContract")}
                                         << "contrat.docx";
    QTest::newRow("first in stored order")
        << QList<ValueMap>{document("devis.pdf"), document("scan.png", "generatedContract"), document("brivane-b.pdf")}
        << "scan.png";
}

void TestPartnerHomeFigures::contractDocument()
{
    QFETCH(QList<ValueMap>, documents);
    QFETCH(QString, found);
    Partner p;
    p.documents = documents;
    const auto doc = partnerhome::contractDocument(p);
    // An unmatched case maps to an empty id, so one column covers both outcomes.
    QCOMPARE(doc ? doc->value("id").textForm() : QString(), found);
}

void TestPartnerHomeFigures::contractStates_data()
{
    QTest::addColumn<double>("paid");
    QTest::addColumn<int>("badge");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("payment");
    QTest::addColumn<bool>("durationFirst");

    // Rows use an amount of 100 000, so paid is also the percentage. Below half paid, the badge is
    // Information and the button offers signing; from half paid on, the badge is Verified and the
    // button shows the contract. Only full payment puts the duration face first.
    QTest::newRow("30 %") << 30000.0 << int(ContractBadge::Information) << "Signer le contrat"
                          << "Pensez à effectuer"
                          << "Paiement partiel" << false;
    QTest::newRow("60 %") << 60000.0 << int(ContractBadge::Verified) << "Voir le contrat"
                          << "Tout est en bonne voie"
                          << "Paiement partiel" << false;
    QTest::newRow("80 %: the 0.7 row first") << 80000.0 << int(ContractBadge::Verified) << "Voir le contrat"
                                             << "Pour éviter toute interruption"
                                             << "Paiement partiel" << false;
    QTest::newRow("100 %") << 100000.0 << int(ContractBadge::Verified) << "Voir le contrat"
                           << "Félicitations ! Votre contrat"
                           << "Paiement complet" << true;
    QTest::newRow("nothing paid") << 0.0 << int(ContractBadge::Information) << "Signer le contrat"
                                  << "Pensez à effectuer"
                                  << "Aucun paiement" << false;
}

void TestPartnerHomeFigures::contractStates()
{
    QFETCH(double, paid);
    const Figures f = figuresOf(partnerWith(100000, {paid}, true));
    QTEST(int(contractBadge(f)), "badge");
    QTEST(contractButtonLabel(contractButton(f, false)), "button");
    // While generation is in progress, the button reads "Génération..." whatever the payments are.
    QCOMPARE(contractButtonLabel(contractButton(f, true)), QStringLiteral("Génération..."));
    QFETCH(QString, message);
    // Messages are checked by prefix, since the full texts are longer, and the whole text is
    // printed on failure.
    QVERIFY2(contractMessage(f).text.startsWith(message), qPrintable(contractMessage(f).text));
    QTEST(paymentBadgeText(paymentBadge(f)), "payment");
    QTEST(durationFaceFirst(f), "durationFirst");
}

// A document that doesn't match the contract rule leaves contractFound false. That forces progress
// to 0, a Warning badge, no button, "proposed" wording, and every journey step Pending, even
// though the partner is paid in full.
void TestPartnerHomeFigures::noContract()
{
    // Paid in full, a go-live date, yet no contract among the documents.
    Partner p = partnerWith(100000, {100000}, false);
    p.documents.append(document("facture.pdf"));
    const Figures f = figuresOf(p);
    QVERIFY(!f.contractFound);
    QCOMPARE(f.progress, 0.0);
    QCOMPARE(contractBadge(f), ContractBadge::Warning);
    QCOMPARE(contractButton(f, false), ContractButton::None);
    QCOMPARE(contractButtonLabel(ContractButton::None), QStringLiteral("Aucun contrat"));
    QCOMPARE(configurationStatusText(f), QStringLiteral("Aucun engagement"));
    QCOMPARE(amountLabel(f), QStringLiteral("Montant proposé"));
    QCOMPARE(endLabel(f), QStringLiteral("Fin de contrat proposée"));
    QCOMPARE(contractMessage(f).tone, Message::Tone::Red);
    QCOMPARE(progressMessage(f).tone, Message::Tone::Amber);
    QCOMPARE(paymentBadge(f), PaymentBadge::None);
    // The duration face still follows the payments here: it may come first only because the ratio
    // is 1.
    QVERIFY(!durationFaceFirst(f) || f.paidRatio >= 1); // the faces still follow the payments
    QVERIFY(dateBoxLine(f).startsWith("Date proposée de mise en service : "));
    // The day line is empty without a contract, as in the "no contract" row of progressAndDays.
    QCOMPARE(daysLine(f), QString());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(stepState(i, f.progress), StepState::Pending);
}

// Step i becomes Active once progress passes its start, and Done at its threshold: 0.25, then 0.5,
// then 1 (from the rows at 0.1, 0.3 and 0.8). Connector i counts as done once step i is Done.
void TestPartnerHomeFigures::journey_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<QList<bool>>("connectors");
    QTest::addColumn<QString>("message");

    const int D = int(StepState::Done), A = int(StepState::Active), P = int(StepState::Pending);
    QTest::newRow("0") << 0.0 << QList<int>{P, P, P} << QList<bool>{false, false} << "Merci pour votre patience.";
    QTest::newRow("0.1") << 0.1 << QList<int>{A, P, P} << QList<bool>{false, false} << "Merci pour votre patience.";
    QTest::newRow("0.25") << 0.25 << QList<int>{D, P, P} << QList<bool>{true, false} << "La préparation progresse";
    QTest::newRow("0.3") << 0.3 << QList<int>{D, A, P} << QList<bool>{true, false} << "La préparation progresse";
    QTest::newRow("0.5") << 0.5 << QList<int>{D, D, P} << QList<bool>{true, true} << "La configuration avance";
    QTest::newRow("0.8") << 0.8 << QList<int>{D, D, A} << QList<bool>{true, true} << "Votre espace est presque";
    QTest::newRow("1") << 1.0 << QList<int>{D, D, D} << QList<bool>{true, true} << "Félicitations ! La mise";
}

void TestPartnerHomeFigures::journey()
{
    QFETCH(double, progress);
    QFETCH(QList<int>, states);
    QFETCH(QList<bool>, connectors);
    QFETCH(QString, message);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(int(stepState(i, progress)), states.at(i));
    for (int i = 0; i < 2; ++i)
        QCOMPARE(connectorDone(i, progress), connectors.at(i));
    // A default Figures with only contractFound and progress set shows that the progress message
    // depends on progress alone.
    Figures f;
    f.contractFound = true;
    f.progress = progress;
    QVERIFY2(progressMessage(f).text.startsWith(message), qPrintable(progressMessage(f).text));
}

void TestPartnerHomeFigures::namesAndLines()
{
    EnterpriseData ent;
    ent.name = "  Acme SARL ";
    // Blank name and company fall back to the user's name and to the enterprise name as stored,
    // spaces kept. Without enterprise data, "votre entreprise" is used. Non-blank values are
    // trimmed.
    Partner p = partnerWith(150000, {30000}, true);
    p.name = "   ";
    p.company = " ";
    Figures f = compute(p, ent, "Awa", kNow);
    QCOMPARE(f.greetingName, QStringLiteral("Awa"));
    QCOMPARE(f.companyLine, QStringLiteral("  Acme SARL ")); // the enterprise's name as stored
    QCOMPARE(compute(p, std::nullopt, "Awa", kNow).companyLine, QStringLiteral("votre entreprise"));
    p.name = " Moussa ";
    p.company = " Kora ";
    f = compute(p, ent, "Awa", kNow);
    QCOMPARE(f.greetingName, QStringLiteral("Moussa"));
    QCOMPARE(f.companyLine, QStringLiteral("Kora"));

    // Amounts round to whole francs, 1 234 567.6 becoming 1 234 568, with groups of three split by
    // U+202F narrow no-break spaces. The percentage is rounded too: 30.5 becomes 31.
    QCOMPARE(money(1234567.6), QString("1\u202F234\u202F568 FCFA"));
    QCOMPARE(percentText(0.305), QStringLiteral("31 %"));
    // The deadline is kNow plus 30 days, which is 9 April 2025.
    QVERIFY(dateBoxLine(f).startsWith("Échéance prévue le 9 avril 2025"));

    // The timing line shows progress at two decimals; 30 of 60 days elapsed gives 50.00%.
    QCOMPARE(timingLine(f, kNow), "[PARTNER_CONFIG] timing: start=" + p.createdAt.toIso8601()
                                      + ", deadline=" + p.targetDate->toIso8601() + ", now=" + kNow.toIso8601()
                                      + ", progress=50.00%, daysRemaining=30, contractFound=true");
    // The render line shows the company untrimmed and amounts with one decimal. remaining is 150
    // 000 minus 30 000.
    QCOMPARE(renderLine(f, p), "[PARTNER_CONFIG] render: partner=p1, name=Moussa, company= Kora , createdAt="
                                   + p.createdAt.toIso8601() + ", targetDate=" + p.targetDate->toIso8601()
                                   + ", plan=1_year, amount=150000.0, paid=30000.0, remaining=120000.0");
    // With no partner at all, the missing go-live date is written as "null".
    QVERIFY(renderLine(compute(std::nullopt, ent, "Awa", kNow), std::nullopt).contains("targetDate=null"));
}

QTEST_GUILESS_MAIN(TestPartnerHomeFigures)
#include "tst_partner_home_figures.moc"
