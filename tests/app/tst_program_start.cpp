// The program's first start, run for real up to its sign-in form: what it
// loads on the way, and the database it makes once the form is up.
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestProgramStart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstStart()
    {
        QTemporaryDir dir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Ends once the first screen is drawn.
        env.insert("BV_STARTUP_PROBE", "quit");
        // The dynamic loader names every library it loads.
        env.insert("LD_DEBUG", "files");
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(BV_PROGRAM), {});
        QVERIFY(program.waitForFinished(120000));
        const QByteArray out = program.readAllStandardOutput();
        const QByteArray loaded = program.readAllStandardError();
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(out.contains("ready "), out.constData());
        QVERIFY(loaded.contains("file="));

        // The network library and the module over it come with the first
        // request or site served, not with the sign-in form.
        for (const QByteArray &library : {QByteArray("libQt6Network"), QByteArray("bv_network")}) {
            QVERIFY2(!loaded.contains(library), library.constData());
        }
        // The database was made after the form, before the program ended.
        const QString data = dir.filePath("data/Brivane/Brivane Vedureve/brivane.sqlite");
        QVERIFY2(QFileInfo(data).size() > 0, qPrintable(data));
    }
};

QTEST_GUILESS_MAIN(TestProgramStart)
#include "tst_program_start.moc"
