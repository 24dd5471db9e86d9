// The font configuration the program reads against the one fontconfig
// reads for every other program, on whatever fonts the machine has (run it
// with FONTCONFIG_FILE naming a configuration that adds a font folder to
// try another desktop's fonts): every font the system lists is listed, and
// what the program's texts, the file chooser, the web views and the printed
// documents ask of fontconfig (a family, a generic family, a character Inter
// lacks) finds the same font file, drawn with the same rendering settings.
#include "font_configuration.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fontconfig/fontconfig.h>

#include <set>
#include <string>

namespace {

// Lists every font the configuration knows by pairing an empty pattern, which matches all fonts,
// with an object set holding only FC_FAMILY. A font with several family names adds each one, and
// the std::set merges names shared by several files. The result is empty if FcFontList gives no
// set.
std::set<std::string> families(FcConfig *config)
{
    std::set<std::string> names;
    FcPattern *all = FcPatternCreate();
    FcObjectSet *only = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet *set = FcFontList(config, all, only);
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8 *name = nullptr;
        // Reads family values at indexes 0, 1, 2 and so on until fontconfig reports no match, so
        // every name a font carries is collected, not just its first.
        for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &name) == FcResultMatch; ++n)
            names.insert(reinterpret_cast<const char *>(name));
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(only);
    FcPatternDestroy(all);
    return names;
}

// The font chosen for the pattern, with the settings it is drawn with.
struct Choice {
    QString file;
    int antialias = -1;
    int hinting = -1;
    int hintStyle = -1;
    int lcdFilter = -1;
    int rgba = -1;
};

// Parses the pattern in fontconfig's name syntax and applies the configuration's edits and then
// the defaults. It matches a font and reads back the font's file and its rendering settings. A
// nonzero character also requires the font to cover that code point, so "Inter" with a Greek
// letter leads to whichever font the configuration falls back to for that letter.
Choice choose(FcConfig *config, const QString &pattern, uint character)
{
    FcPattern *asked = FcNameParse(reinterpret_cast<const FcChar8 *>(pattern.toUtf8().constData()));
    if (character) {
        FcCharSet *set = FcCharSetCreate();
        FcCharSetAddChar(set, character);
        FcPatternAddCharSet(asked, FC_CHARSET, set);
        FcCharSetDestroy(set);
    }
    // The configuration's pattern edits, such as the alias turning sans-serif into a preferred
    // family, must run before the defaults fill in weight, slant and size; FcFontMatch expects
    // both steps done.
    FcConfigSubstitute(config, asked, FcMatchPattern);
    FcDefaultSubstitute(asked);
    FcResult result = FcResultNoMatch;
    Choice c;
    // The matched pattern carries the rendering settings the configuration gives that font. If
    // nothing matches, the Choice keeps an empty file and -1 in every setting.
    if (FcPattern *font = FcFontMatch(config, asked, &result)) {
        FcChar8 *file = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch)
            c.file = QString::fromUtf8(reinterpret_cast<const char *>(file));
        // The same FcBool is reused for both flags, and a field is set only when fontconfig
        // reports a match.
        FcBool b = FcFalse;
        if (FcPatternGetBool(font, FC_ANTIALIAS, 0, &b) == FcResultMatch)
            c.antialias = b;
        if (FcPatternGetBool(font, FC_HINTING, 0, &b) == FcResultMatch)
            c.hinting = b;
        FcPatternGetInteger(font, FC_HINT_STYLE, 0, &c.hintStyle);
        FcPatternGetInteger(font, FC_LCD_FILTER, 0, &c.lcdFilter);
        FcPatternGetInteger(font, FC_RGBA, 0, &c.rgba);
        // The file name points into the font pattern's storage, so it is copied into the QString
        // above before this destroy.
        FcPatternDestroy(font);
    }
    FcPatternDestroy(asked);
    return c;
}

} // namespace

// Holds two configurations loaded separately: m_system, loaded here as any program would, and
// m_program, the one the program's own setup makes current.
class TestFontConfiguration : public QObject {
    Q_OBJECT
    FcConfig *m_system = nullptr;
    FcConfig *m_program = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        // What any other program of this machine reads.
        m_system = FcInitLoadConfigAndFonts();
        QVERIFY(m_system);
        QVERIFY(fonts::useSystemConfiguration());
        // m_program must be a different object from m_system, or every comparison below would
        // compare a configuration with itself.
        m_program = FcConfigGetCurrent();
        QVERIFY(m_program && m_program != m_system);
    }
    // Only m_system belongs to the test; m_program stays the current configuration and is left
    // alone.
    void cleanupTestCase() { FcConfigDestroy(m_system); }

    void listsEveryInstalledFont()
    {
        const std::set<std::string> system = families(m_system);
        // Without Inter and Material Icons installed the comparison would not cover the program's
        // own fonts.
        QVERIFY(system.count("Inter") && system.count("Material Icons"));
        QCOMPARE(families(m_program), system);
    }

    void findsTheSameFont_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<uint>("character");
        QTest::newRow("Inter, the program's texts") << QStringLiteral("Inter:pixelsize=14") << 0u;
        // In fontconfig's weight scale 200 is bold.
        QTest::newRow("Inter bold") << QStringLiteral("Inter:weight=200:pixelsize=30") << 0u;
        QTest::newRow("icons") << QStringLiteral("Material Icons:pixelsize=20") << 0u;
        QTest::newRow("sans-serif") << QStringLiteral(":family=sans-serif") << 0u;
        QTest::newRow("serif") << QStringLiteral(":family=serif") << 0u;
        QTest::newRow("monospace") << QStringLiteral(":family=monospace") << 0u;
        QTest::newRow("mono, the old name of monospace") << QStringLiteral("mono") << 0u;
        QTest::newRow("monospace bold") << QStringLiteral(":family=monospace:weight=200") << 0u;
        QTest::newRow("a site's cursive") << QStringLiteral(":family=cursive") << 0u;
        QTest::newRow("a site's Arial") << QStringLiteral("Arial") << 0u;
        QTest::newRow("a site's Times New Roman") << QStringLiteral(":family=Times New Roman") << 0u;
        QTest::newRow("a family nobody has") << QStringLiteral("Pas Une Police") << 0u;
        QTest::newRow("a Greek letter after Inter") << QStringLiteral("Inter") << 0x03C9u;
        QTest::newRow("an Arabic letter after Inter") << QStringLiteral("Inter") << 0x0628u;
        QTest::newRow("a mathematical sign") << QStringLiteral(":family=sans-serif") << 0x2211u;
    }
    void findsTheSameFont()
    {
        QFETCH(QString, pattern);
        QFETCH(uint, character);
        const Choice system = choose(m_system, pattern, character);
        const Choice program = choose(m_program, pattern, character);
        // Requiring a file first stops two failed matches, both empty, from passing the
        // comparison.
        QVERIFY(!system.file.isEmpty());
        QCOMPARE(program.file, system.file);
        QCOMPARE(program.antialias, system.antialias);
        QCOMPARE(program.hinting, system.hinting);
        QCOMPARE(program.hintStyle, system.hintStyle);
        QCOMPARE(program.lcdFilter, system.lcdFilter);
        QCOMPARE(program.rgba, system.rgba);
    }

    // FONTCONFIG_FILE names the configuration read, as for fontconfig: here
    // one of Inter's folder alone, whose sans-serif is Inter.
    void readsTheConfigurationNamedInTheEnvironment()
    {
        const QString inter = choose(m_system, QStringLiteral("Inter"), 0).file;
        QVERIFY(!inter.isEmpty());
        // If the system's sans-serif were already Inter, the last check would pass even when the
        // named configuration was ignored.
        QVERIFY(choose(m_system, QStringLiteral(":family=sans-serif"), 0).file != inter);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("fonts.conf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig>\n"
                           "  <dir>%1</dir>\n  <cachedir>%2</cachedir>\n"
                           "  <alias><family>sans-serif</family><prefer><family>Inter</family></prefer></alias>\n"
                           "</fontconfig>\n")
                .arg(QFileInfo(inter).absolutePath().toHtmlEscaped(),
                     dir.filePath(QStringLiteral("cache")).toHtmlEscaped())
                .toUtf8());
        file.close();
        const QByteArray before = qgetenv("FONTCONFIG_FILE");
        const bool wasSet = qEnvironmentVariableIsSet("FONTCONFIG_FILE");
        qputenv("FONTCONFIG_FILE", QFile::encodeName(file.fileName()));
        const bool read = fonts::useSystemConfiguration();
        FcConfig *named = FcConfigGetCurrent();
        // The variable is restored, or removed if it was unset before, ahead of the checks, since
        // a failing QVERIFY returns at once and would otherwise leave it naming a deleted file for
        // later tests.
        wasSet ? qputenv("FONTCONFIG_FILE", before) : qunsetenv("FONTCONFIG_FILE");
        QVERIFY(read && named != m_program);
        QVERIFY(families(named).count("Inter"));
        QCOMPARE(choose(named, QStringLiteral(":family=sans-serif"), 0).file, inter);
        QVERIFY(FcConfigSetCurrent(m_program));
    }
};

QTEST_GUILESS_MAIN(TestFontConfiguration)
#include "tst_font_configuration.moc"
