// The administrator's password reset on the embedded default: the outbox
// message names the command, and the command, run on a data folder, sets
// the new password only when asked twice alike by the folder's owner.
#include "backends/embedded/local_accounts.h"
#include "base/program_command.h"
#include "services/password_reset_command.h"
#include "support/test_backends.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

// The account's address in lowercase; the "set" row passes it upper-cased, so the command must
// find the account whatever the case, and its last line repeats the address as it was typed.
const QString kEmail = QStringLiteral("gerante@kora.test");

// A data folder holding one local account with the password "ancien1".
struct DataFolder {
    // The whole data folder, account and outbox included, is removed when the DataFolder goes out
    // of scope, so each test and each data row starts with a fresh account.
    QTemporaryDir dir;
    // Only the data folder is set here and no project id; command() copies these settings and adds
    // a project id to make the cloud row.
    InstallationSettings settings;

    DataFolder()
    {
        settings.embeddedDataDir = dir.path();
        // A store and accounts object used only for setup; opens() later reopens the same default
        // path to read what was written here.
        EmbeddedStore store(EmbeddedStore::defaultPath(dir.path()));
        LocalAccounts accounts(store, outbox());
        accounts.setHashCost(LocalAccounts::HashCost::Fast);
        await(accounts.signUp(kEmail, QStringLiteral("ancien1")));
        // Signing out first means the reset e-mail is requested with nobody signed in.
        await(accounts.signOut());
        await(accounts.sendPasswordResetEmail(kEmail));
        // The message is written before the request is answered.
        mailed = !QDir(outbox()).entryList(QDir::Files).isEmpty();
    }
    // The reset message reached the outbox.
    bool mailed = false;
    // The outbox is a subfolder of the data folder, given to every LocalAccounts built here;
    // outboxMessageNamesTheCommand reads the message from it.
    QString outbox() const { return QDir(dir.path()).filePath(QStringLiteral("outbox")); }

    // Whether the password opens the account now.
    bool opens(const QString &password)
    {
        // A fresh store and accounts object on each call, so the answer reflects what the command
        // left on disk; failureOf gives empty text when the sign-in succeeds.
        EmbeddedStore store(EmbeddedStore::defaultPath(dir.path()));
        LocalAccounts accounts(store, outbox());
        return failureOf(accounts.signIn(kEmail, password)).isEmpty();
    }
};

} // namespace

class TestPasswordReset : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void outboxMessageNamesTheCommand();
    void command_data();
    void command();
    void commandLine_data();
    void commandLine();
};

void TestPasswordReset::outboxMessageNamesTheCommand()
{
    DataFolder folder;
    QVERIFY(folder.mailed);
    const QStringList files = QDir(folder.outbox()).entryList(QDir::Files);
    // The constructor sends exactly one reset message, so exactly one file is expected.
    QCOMPARE(files.size(), 1);
    QFile file(QDir(folder.outbox()).filePath(files.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // A command that runs as written: the program's own file, which
    // nothing puts on the PATH, and not the file of the test (or tool)
    // whose run wrote the message.
    const QString program = programFile();
    // BV_PROGRAM is the program's path given by the build; comparing canonical paths makes sure
    // programFile() names the program and not this test binary.
    QCOMPARE(program, QFileInfo(QStringLiteral(BV_PROGRAM)).canonicalFilePath());
    // The program path goes through shellWord, so a path with blanks still reads as one word when
    // the line is pasted into a shell.
    QVERIFY2(text.contains(shellWord(program) + QStringLiteral(" --reset-password ") + kEmail), qPrintable(text));
    QVERIFY2(!text.contains(QCoreApplication::applicationFilePath()), qPrintable(text));
    // The message names the data folder the command must be run on, in the platform's own
    // separators.
    QVERIFY(text.contains(QDir::toNativeSeparators(folder.dir.path())));
}

// The commands the program names read back as they are meant: each word
// whole, whatever a shell would split or expand.
void TestPasswordReset::commandLine_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("written");
    // Words made only of letters, digits and characters such as "/", "+", "@", "." and "-" come
    // back unquoted; all others are wrapped in single quotes.
    QTest::newRow("plain path") << "/opt/brivane/bin/brivane-vedureve"
                                << "/opt/brivane/bin/brivane-vedureve";
    QTest::newRow("address") << "awa.diop+kora@taldrin.test"
                             << "awa.diop+kora@taldrin.test";
    QTest::newRow("blank") << "/home/awa/Mes programmes/brivane-vedureve"
                           << "'/home/awa/Mes programmes/brivane-vedureve'";
    QTest::newRow("accent") << "/home/aïcha/brivane-vedureve"
                            << "'/home/aïcha/brivane-vedureve'";
    // Inside single quotes a quote cannot be escaped, so it becomes '\'' (close, escaped quote,
    // reopen): o'neil gives 'o'\''neil…'.
    QTest::newRow("quote") << "o'neil@kora.test"
                           << "'o'\\''neil@kora.test'";
    QTest::newRow("expansions") << "$HOME/*~`x`;&"
                                << "'$HOME/*~`x`;&'";
    // An empty word becomes '' so that it still counts as one argument.
    QTest::newRow("empty") << ""
                           << "''";
}

void TestPasswordReset::commandLine()
{
    QFETCH(QString, word);
    QFETCH(QString, written);
    QCOMPARE(shellWord(word), written);
    // programCommand is expected to join the quoted program file and each argument passed through
    // shellWord, with single spaces between them.
    QCOMPARE(programCommand({QStringLiteral("--verify-email"), word}),
             shellWord(programFile()) + QStringLiteral(" --verify-email ") + written);
}

void TestPasswordReset::command_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QStringList>("answers"); // what the terminal gives, in order
    QTest::addColumn<bool>("owner");
    QTest::addColumn<bool>("cloud");
    QTest::addColumn<int>("exitCode");
    // The exact last line said, or the marker "OWNER" or "CLOUD", for which command() checks only
    // a fragment of that line.
    QTest::addColumn<QString>("lastLine");
    QTest::addColumn<bool>("changed");
    QTest::newRow("set") << kEmail.toUpper() << QStringList{"nouveau1", "nouveau1"} << true << false << 0
                         << "Le mot de passe de " + kEmail.toUpper() + " est changé." << true;
    QTest::newRow("answers differ") << kEmail << QStringList{"nouveau1", "nouveau2"} << true << false << 1
                                    << "Les mots de passe ne correspondent pas" << false;
    QTest::newRow("too short") << kEmail << QStringList{"court", "court"} << true << false << 1
                               << "Le mot de passe doit contenir au moins 6 caractères" << false;
    // No answers make askSecret return nullopt at the first prompt, as when the terminal's input
    // has ended.
    QTest::newRow("input ended") << kEmail << QStringList{} << true << false << 1
                                 << "Abandon : aucun mot de passe saisi." << false;
    QTest::newRow("unknown e-mail") << "personne@kora.test" << QStringList{"nouveau1", "nouveau1"} << true << false << 1
                                    << "Aucun compte local n'a l'adresse personne@kora.test." << false;
    QTest::newRow("not the folder's owner")
        << kEmail << QStringList{"nouveau1", "nouveau1"} << false << false << 1 << "OWNER" << false;
    // Exit code 2 sets the cloud case apart from the embedded refusals, which end with 1.
    QTest::newRow("cloud installation") << kEmail << QStringList{"nouveau1", "nouveau1"} << true << true << 2 << "CLOUD"
                                        << false;
}

void TestPasswordReset::command()
{
    QFETCH(QString, email);
    QFETCH(QStringList, answers);
    QFETCH(bool, owner);
    QFETCH(bool, cloud);
    QFETCH(int, exitCode);
    QFETCH(QString, lastLine);
    QFETCH(bool, changed);
    DataFolder folder;
    QVERIFY(folder.mailed);
    // A copy, so that adding the project id leaves folder.settings unchanged.
    InstallationSettings settings = folder.settings;
    if (cloud)
        settings.projectId = QStringLiteral("demo-brivane");
    QStringList said;
    QStringList prompts;
    PasswordResetTerminal io;
    // Records each prompt and hands out the answers in order, then nullopt once they run out.
    io.askSecret = [&](const QString &prompt) -> std::optional<QString> {
        prompts << prompt;
        if (answers.isEmpty())
            return std::nullopt;
        return answers.takeFirst();
    };
    io.say = [&](const QString &line) { said << line; };
    QStringList checked;
    const auto ownerCheck = [&](const QString &dir) {
        checked << dir;
        // The row's flag is combined with the real ownership test, so a true row still depends on
        // who owns the folder.
        return owner && runningUserOwns(dir);
    };

    QCOMPARE(runPasswordResetCommand(settings, email, io, ownerCheck), exitCode);
    if (lastLine == QLatin1String("OWNER")) {
        QVERIFY(said.last().contains(QStringLiteral("propriétaire du dossier de données")));
        // An empty prompt list shows that the ownership check runs before any password is asked.
        QVERIFY(prompts.isEmpty()); // nothing asked before the check
    } else if (lastLine == QLatin1String("CLOUD")) {
        QVERIFY(said.last().contains(QStringLiteral("Mot de passe oublié?")));
    } else {
        QCOMPARE(said.last(), lastLine);
    }
    if (!cloud)
        QCOMPARE(checked, QStringList{folder.dir.path()});
    // Exactly one of the two passwords must open the account: the new one only when the row
    // expects a change.
    QCOMPARE(folder.opens(QStringLiteral("nouveau1")), changed);
    QCOMPARE(folder.opens(QStringLiteral("ancien1")), !changed);
}

QTEST_GUILESS_MAIN(TestPasswordReset)
#include "tst_password_reset.moc"
