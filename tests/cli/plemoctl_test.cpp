/*
 * Drives the plemoctl program as a user would and checks its exit status, its two output streams
 * and the files it leaves. Most tests begin with an empty home folder, let plemoctl create the
 * database there, and where certificates are needed open that database directly to store them.
 * Such direct access sits in a block of its own, so the connection is closed before plemoctl opens
 * the same file. Across the tests status 0 is success, 1 a command that failed and 2 a wrong
 * command line.
 */
#include "certpage/certificatestore.h"
#include "packages/imfximagedocuments.h"
#include "packages/imfxzip.h"
#include "plemoctlrun.h"
#include "signing/testca.h"
#include "storage/dbtable.h"
#include "storage/defaultdatabase.h"
#include "support/buildpaths.h"
#include "support/envguard.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// Writes, reads and clears one setting, each in a run of its own, so the value has to pass through
// the settings file.
TEST(Plemoctl, SettingsRoundTripInTheProgramFolder)
{
    QTemporaryDir home;
    EXPECT_EQ(plemoctl(home.path(), {u"settings-file"_s}).out,
              home.path() + u"/database/plemo.ini\n"_s);
    EXPECT_EQ(plemoctl(home.path(),
                       {u"setting"_s, u"set"_s, u"main"_s, u"AppSkinName"_s, u"Office2010Silver"_s})
                  .status,
              0);
    const CtlResult get =
        plemoctl(home.path(), {u"setting"_s, u"get"_s, u"main"_s, u"AppSkinName"_s});
    EXPECT_EQ(get.status, 0);
    EXPECT_EQ(get.out, u"Office2010Silver\n"_s);

    // Setting an empty value amounts to removing the setting: the get that follows fails and names
    // section and field instead of printing an empty line.
    plemoctl(home.path(), {u"setting"_s, u"set"_s, u"main"_s, u"AppSkinName"_s, u""_s});
    const CtlResult gone =
        plemoctl(home.path(), {u"setting"_s, u"get"_s, u"main"_s, u"AppSkinName"_s});
    EXPECT_EQ(gone.status, 1);
    EXPECT_TRUE(gone.err.contains(u"main/AppSkinName"_s));
}

// Without an argument the captions are Ukrainian; ru selects the Russian ones.
TEST(Plemoctl, CaptionsInBothLanguages)
{
    QTemporaryDir home;
    const CtlResult uk = plemoctl(home.path(), {u"captions"_s});
    EXPECT_TRUE(uk.out.contains(u"ed_cor_iss_cust_name\tГрафа 11: Митниця\n"_s))
        << qPrintable(uk.out);
    const CtlResult ru = plemoctl(home.path(), {u"captions"_s, u"ru"_s});
    EXPECT_TRUE(ru.out.contains(u"ed_cor_iss_cust_name\tГрафа 11: Таможня\n"_s));
    // Each caption ends with a newline, so this counts the captions. The number has to change here
    // when a caption is added or removed.
    EXPECT_EQ(ru.out.count(u'\n'), 29);
}

TEST(Plemoctl, UnknownCommandShowsUsage)
{
    QTemporaryDir home;
    const CtlResult run = plemoctl(home.path(), {u"frobnicate"_s});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.startsWith(u"usage: plemoctl"_s));
}

// A folder that does not exist yet is given, so init-db has to create it along with the database,
// and it prints the path of the file it made.
TEST(Plemoctl, InitDbMakesTheReferenceData)
{
    QTemporaryDir home;
    const QString folder = home.filePath(u"empty"_s);
    const CtlResult init = plemoctl(home.path(), {u"init-db"_s, folder});
    ASSERT_EQ(init.status, 0) << qPrintable(init.err);
    EXPECT_EQ(init.out, EmbeddedDatabaseFile(folder) + u'\n');
    {
        // The block closes the database before init-db is run on the same folder again.
        QString error;
        auto db = TDbDatabase::OpenSqlite(EmbeddedDatabaseFile(folder), &error);
        ASSERT_TRUE(db) << qPrintable(error);
        TDbTable earth(db.get());
        ASSERT_TRUE(earth.open(u"earth"_s, u"a2code"_s, true));
        // Finds the country by its two-letter code and compares the name in three languages, which
        // also shows that Cyrillic text survived the filling of the table.
        ASSERT_TRUE(earth.locate({u"UA"_s}));
        EXPECT_EQ(earth.field(u"NAME_EN"), QVariant(u"UKRAINE"_s));
        EXPECT_EQ(earth.field(u"NAME_RU"), QVariant(u"УКРАИНА"_s));
        EXPECT_EQ(earth.field(u"NAME_UA"), QVariant(u"УКРАЇНА"_s));
    }
    // A second run on the same folder has to be refused, because it would otherwise replace a
    // database that may already hold certificates.
    EXPECT_EQ(plemoctl(home.path(), {u"init-db"_s, folder}).status, 1)
        << "never over an existing one";
}

TEST(Plemoctl, ListAndPatchTheProgramsDatabase)
{
    QTemporaryDir home;
    // list creates the missing database by itself. With no certificates in it the output is the
    // heading alone, and that counts as success.
    const CtlResult list = plemoctl(home.path(), {u"list"_s});
    ASSERT_EQ(list.status, 0) << qPrintable(list.err);
    EXPECT_EQ(list.out, u"cor_id\tnumber\tdate\torigin\tdestination\n"_s);

    const QString structure = home.filePath(u"structure.xml"_s);
    QFile file(structure);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A small structure file that asks for one extra integer field in cert, next to two indexes on
    // fields that certificates have.
    file.write("<CertData><cert><fields name='cor_extra' type='nxtInt32'/>"
               "<i indexname='cor_id' indexfieldnames='cor_id' iddups='idNone'/>"
               "<i indexname='cor_fill_date' indexfieldnames='cor_fill_date' iddups='idAll'/>"
               "</cert></CertData>");
    file.close();
    const CtlResult patch = plemoctl(home.path(), {u"patch-db"_s, structure});
    EXPECT_EQ(patch.status, 0) << qPrintable(patch.err);
    EXPECT_TRUE(QFile::exists(structure)) << "the user's file is kept";

    QString error;
    auto db = TDbDatabase::OpenSqlite(EmbeddedDatabaseFile(home.filePath(u"database"_s)), &error);
    ASSERT_TRUE(db) << qPrintable(error);
    // Looks the field up in the table definition of a newly opened database, so the patch has to
    // be stored and not merely reported as done.
    EXPECT_TRUE(db->tableDef(u"cert"_s)->field(u"cor_extra"));

    // Truncate removes the longer first text; otherwise its tail would stay behind the new one.
    // The root is spelt certdata instead of CertData, so the test also shows that upper and lower
    // case matter.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<certdata/>");
    file.close();
    const CtlResult bad = plemoctl(home.path(), {u"patch-db"_s, structure});
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(bad.err.contains(u"неправильний кореневий вузол certdata"_s));
}

// Stores three certificates and compares the whole output of find for each query, so order,
// columns and heading are all checked at once.
TEST(Plemoctl, FindPrintsTheMatchesNewestFirst)
{
    QTemporaryDir home;
    ASSERT_EQ(plemoctl(home.path(), {u"init-db"_s}).status, 0);
    // Keys are given out on saving, so they are collected here for building the expected rows.
    QList<qint64> ids;
    {
        QString error;
        auto db =
            TDbDatabase::OpenSqlite(EmbeddedDatabaseFile(home.filePath(u"database"_s)), &error);
        ASSERT_TRUE(db) << qPrintable(error);
        // Stored from oldest to newest. An output that merely followed the order of storing would
        // therefore fail the newest first rule.
        const QList<std::tuple<QString, QDate, QString>> certificates = {
            {u"AB 1"_s, QDate(2024, 1, 10), u"Сталь"_s},
            {u"AB 2"_s, QDate(2024, 3, 5), u"Agro"_s},
            {u"AB 3"_s, QDate(2024, 3, 20), u"Сталь"_s},
        };
        for (const auto& [number, day, exporter] : certificates) {
            TCertificate c;
            c.cert.insert(u"cor_number"_s, number);
            c.cert.insert(u"cor_fill_date"_s, day);
            c.cert.insert(u"cor_orig_code"_s, u"UA"_s);
            c.cert.insert(u"cor_dest_code"_s, u"DE"_s);
            c.exporter = {{u"cor_cli_name"_s, exporter}, {u"cor_cli_cnt"_s, u"UA"_s}};
            const TSaveResult saved = SaveCertificate(*db, c);
            ASSERT_TRUE(saved.ok) << qPrintable(saved.error);
            ids << saved.corId;
        }
    }
    const QString heading = u"cor_id\tnumber\tdate\torigin\tdestination\n"_s;
    // Builds an expected row from the index in ids: row(2, "20.03.2024") takes the third key and
    // the number AB 3. The day is passed in because the program prints it in its own format.
    const auto row = [&ids](int i, const QString& day) {
        return u"%1\tAB %2\t%3\tUA\tDE\n"_s.arg(ids[i]).arg(i + 1).arg(day);
    };
    struct Case
    {
        const char* what;
        QStringList args;
        QString out;
    };
    // Texts match without regard to case, in Cyrillic as well as in Latin. The day given to --to
    // is included: up to 05.03.2024 finds AB 2 of that very day and AB 1, but not AB 3. Days and
    // months may be given without a leading zero, as in 1.3.2024.
    const QList<Case> cases = {
        {"exporter in another case",
         {u"СТАЛЬ"_s},
         heading + row(2, u"20.03.2024"_s) + row(0, u"10.01.2024"_s)},
        {"number", {u"ab 2"_s}, heading + row(1, u"05.03.2024"_s)},
        {"text and dates",
         {u"сталь"_s, u"--from"_s, u"1.3.2024"_s, u"--to"_s, u"31.03.2024"_s},
         heading + row(2, u"20.03.2024"_s)},
        {"dates only",
         {QString(), u"--to"_s, u"05.03.2024"_s},
         heading + row(1, u"05.03.2024"_s) + row(0, u"10.01.2024"_s)},
        {"nothing", {u"Nowhere"_s}, heading},
    };
    for (const Case& c : cases) {
        const CtlResult run = plemoctl(home.path(), QStringList{u"find"_s} + c.args);
        // A search without a match is a success too and prints the heading alone.
        EXPECT_EQ(run.status, 0) << c.what << qPrintable(run.err);
        EXPECT_EQ(run.out, c.out) << c.what;
    }

    // February has no day 31, so the date is refused by name. The search must not go on without
    // the limit, which would print more than was asked for.
    const CtlResult bad = plemoctl(home.path(), {u"find"_s, u"AB"_s, u"--from"_s, u"31.02.2024"_s});
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(bad.err.contains(u"31.02.2024"_s)) << qPrintable(bad.err);
    EXPECT_TRUE(bad.out.isEmpty());
    // Leaving the text out altogether is a usage mistake, unlike the empty text of the dates only
    // case, which is allowed.
    EXPECT_EQ(plemoctl(home.path(), {u"find"_s}).status, 2) << "usage without a text";
    EXPECT_EQ(plemoctl(home.path(), {u"find"_s, u"AB"_s, u"--to"_s}).status, 2);
}

TEST(Plemoctl, ShowPrintsOneCertificate)
{
    QTemporaryDir home;
    ASSERT_EQ(plemoctl(home.path(), {u"list"_s}).status, 0); // makes the database
    qint64 corId = 0;
    {
        QString error;
        auto db =
            TDbDatabase::OpenSqlite(EmbeddedDatabaseFile(home.filePath(u"database"_s)), &error);
        ASSERT_TRUE(db) << qPrintable(error);
        TCertificate c;
        c.cert.insert(u"cor_number"_s, u"AB 7"_s);
        // A line break inside a field, to see how show keeps its one line for each field.
        c.cert.insert(u"cor_remarks"_s, u"one\ntwo"_s);
        c.exporter = {{u"cor_cli_name"_s, u"Сталь"_s}, {u"cor_cli_cnt"_s, u"UA"_s}};
        c.goods = {{u"pipes"_s, 12.5, u"166"_s, u"kg"_s, u"17"_s, QDate(2024, 2, 3)}};
        const TSaveResult saved = SaveCertificate(*db, c);
        ASSERT_TRUE(saved.ok) << qPrintable(saved.error);
        corId = saved.corId;
    }
    const CtlResult show = plemoctl(home.path(), {u"show"_s, QString::number(corId)});
    ASSERT_EQ(show.status, 0) << qPrintable(show.err);
    // The line break comes out as a backslash and an n. The consignee heading is printed although
    // no consignee was stored, and the goods are numbered from 1.
    const QStringList expected = {u"certificate %1"_s.arg(corId),
                                  u"  cor_number: AB 7"_s,
                                  u"  cor_remarks: one\\ntwo"_s,
                                  u"exporter"_s,
                                  u"  cor_cli_name: Сталь"_s,
                                  u"consignee"_s,
                                  u"goods 1"_s,
                                  u"  cor_g_quant: 12.5"_s,
                                  u"  cor_g_inv_date: 03.02.2024"_s};
    // The output is split into lines and compared line by line, so a value with something extra
    // behind it does not pass. Other lines may be present.
    for (const QString& line : expected)
        EXPECT_TRUE(show.out.split(u'\n').contains(line)) << qPrintable(line) << "\n"
                                                          << qPrintable(show.out);

    // No certificate has this key, which is a failed command with status 1. The x below is no key
    // at all and is treated as a usage mistake.
    const CtlResult missing = plemoctl(home.path(), {u"show"_s, u"999"_s});
    EXPECT_EQ(missing.status, 1);
    EXPECT_FALSE(missing.err.isEmpty());
    EXPECT_EQ(plemoctl(home.path(), {u"show"_s, u"x"_s}).status, 2);
}

// Takes one certificate with a scanned page from one program folder to another through a signed
// package, and checks three things on the way: the entries and signatures in the package, what
// import says about it, and whether the copy equals the original.
TEST(Plemoctl, SignedPackageRoundTripIntoAFreshDatabase)
{
    TestCa ca;
    ASSERT_TRUE(ca.ok()) << qPrintable(ca.error());
    EnvGuard settings("EUCUSTOM_SETTINGS", ca.settingsFile().toLocal8Bit());
    QTemporaryDir from;
    // The second home has a database of its own, so whatever it shows in the end must have come
    // through the package.
    QTemporaryDir to;
    ASSERT_EQ(plemoctl(from.path(), {u"list"_s}).status, 0);
    ASSERT_EQ(plemoctl(to.path(), {u"list"_s}).status, 0);
    // Not a real picture, just bytes to compare later. The first one is not valid as UTF-8, so a
    // page treated as text on the way would come out changed.
    const QByteArray page("\x89PNG page bytes");
    qint64 corId = 0;
    {
        QString error;
        auto db =
            TDbDatabase::OpenSqlite(EmbeddedDatabaseFile(from.filePath(u"database"_s)), &error);
        ASSERT_TRUE(db) << qPrintable(error);
        TCertificate c;
        // The remarks contain a line break, which has to survive the XML of the package and the
        // import.
        c.cert = {{u"cor_remarks"_s, u"one\ntwo"_s},
                  {u"cor_dest_code"_s, u"DE"_s},
                  {u"cor_fill_date"_s, QDate(2024, 2, 3)}};
        c.exporter = {{u"cor_cli_code"_s, u"12345678"_s},
                      {u"cor_cli_name"_s, u"Сталь"_s},
                      {u"cor_cli_adr"_s, u"Київ"_s},
                      {u"cor_cli_cnt"_s, u"UA"_s},
                      {u"cor_cli_cnt_name"_s, u"UKRAINE"_s}};
        c.consignee = {{u"cor_cli_name"_s, u"Stahl"_s},
                       {u"cor_cli_adr"_s, u"Berlin"_s},
                       {u"cor_cli_cnt"_s, u"DE"_s},
                       {u"cor_cli_cnt_name"_s, u"GERMANY"_s}};
        c.goods = {{u"pipes"_s, 12.5, u"166"_s, u"kg"_s, u"17"_s, QDate(2024, 2, 3)},
                   {u"rods"_s, 3.0, u"166"_s, u"kg"_s, u"18"_s, QDate(2024, 2, 4)}};
        const TSaveResult saved = SaveCertificate(*db, c);
        ASSERT_TRUE(saved.ok) << qPrintable(saved.error);
        corId = saved.corId;
        QFile scan(from.filePath(u"scan.png"_s));
        ASSERT_TRUE(scan.open(QIODevice::WriteOnly));
        scan.write(page);
        scan.close();
        TImfxImageDocuments docs;
        docs.SetCorID(*db, corId);
        // One document with one image; it is the document that becomes doc1.xml in the package.
        docs.docs() << TImfxImageDoc(u"380"_s, u"INV 17"_s, QDate(2024, 2, 1));
        docs.docs()[0].images << TDocObject{scan.fileName()};
        ASSERT_TRUE(docs.Save(*db, &error)) << qPrintable(error);
    }
    // Only the exporting side needs the signing library, so it is configured in the first home
    // alone.
    ASSERT_EQ(plemoctl(from.path(), {u"setting"_s, u"set"_s, u"EdsSettings"_s, u"LibraryPath"_s,
                                     EUCustomFolder()})
                  .status,
              0);
    const QString package = from.filePath(u"out.imfx"_s);
    const CtlResult exported =
        plemoctl(from.path(), {u"export"_s, QString::number(corId), u"--sign"_s, u"-o"_s, package});
    ASSERT_EQ(exported.status, 0) << qPrintable(exported.err);

    // Every entry has its signature, and each verifies against the test CA.
    TZipReader zip;
    QFile packageFile(package);
    ASSERT_TRUE(packageFile.open(QIODevice::ReadOnly));
    ASSERT_TRUE(zip.open(packageFile.readAll())) << qPrintable(zip.error());
    const QString cert = u"cert%1"_s.arg(corId);
    // The three data entries come first and their signatures follow in the same order. The loops
    // and the read(2) below depend on these positions.
    EXPECT_EQ(zip.names(), (QStringList{cert + u".xml"_s, u"doc1.xml"_s, u"doclist.xml"_s,
                                        cert + u".p7s"_s, u"doc1.p7s"_s, u"doclist.p7s"_s}));
    QTemporaryDir unpacked;
    // OpensslVerifies takes the signature as a file path, so the entries are written out first.
    for (int i = 0; i < zip.names().size(); ++i) {
        QFile out(unpacked.filePath(zip.names()[i]));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(zip.read(i).value_or(QByteArray()));
    }
    // Goes over the data entries only. The signature is found by the base name: doc1.xml is
    // verified with doc1.p7s. An entry that cannot be read becomes empty bytes.
    for (int i = 0; i < 3; ++i) {
        const QString name = zip.names()[i];
        QString error;
        EXPECT_TRUE(
            OpensslVerifies(ca, unpacked.filePath(QFileInfo(name).completeBaseName() + u".p7s"_s),
                            zip.read(i).value_or(QByteArray()), &error))
            << qPrintable(name) << ": " << qPrintable(error);
    }
    // Entry 2 is doclist.xml. It has to name the signature file of the document, not merely have
    // it lie in the package.
    EXPECT_TRUE(
        zip.read(2).value_or(QByteArray()).contains("<SignFileName>doc1.p7s</SignFileName>"));

    const QString images = to.filePath(u"images"_s);
    const CtlResult imported = plemoctl(to.path(), {u"import"_s, u"--images"_s, images, package});
    ASSERT_EQ(imported.status, 0) << qPrintable(imported.err);
    // The signature entries are skipped on import, and standard error says so while the status
    // stays 0.
    EXPECT_TRUE(imported.err.contains(u"doclist.p7s"_s)) << "ignored entries are named";
    // Standard output holds just the key of the new certificate, so it can be passed on to show as
    // it is.
    const QString newKey = imported.out.trimmed();
    ASSERT_FALSE(newKey.isEmpty());

    QString original = plemoctl(from.path(), {u"show"_s, QString::number(corId)}).out;
    QString copy = plemoctl(to.path(), {u"show"_s, newKey}).out;
    // The first line has the key, which may differ between the two databases. It is cut from both
    // outputs, and everything after it has to be equal.
    original.remove(0, original.indexOf(u'\n'));
    copy.remove(0, copy.indexOf(u'\n'));
    EXPECT_EQ(copy, original);
    // The page is unpacked into the folder given with --images, under the name it had before.
    QFile copied(images + u"/scan.png"_s);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), page);

    // A picture instead of a package has to be refused with a message, not imported as an empty
    // certificate.
    const CtlResult bad =
        plemoctl(to.path(), {u"import"_s, u"--images"_s, images, from.filePath(u"scan.png"_s)});
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(bad.err.contains(u"не містить"_s)) << qPrintable(bad.err);
}

// A creation killed at any moment leaves no database that looks ready: the next init-db
// and the next start work.
TEST(Plemoctl, InitDbKilledHalfWayLeavesNothingThatBlocksTheNextStart)
{
    QTemporaryDir home;
    const QString folder = home.filePath(u"database"_s);
    const QString file = EmbeddedDatabaseFile(folder);
    {
        // Started directly and not through the helper, because the process must be killed while it
        // is still running.
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"PLEMO_HOME"_s, home.path());
        process.setProcessEnvironment(env);
        process.start(QString::fromUtf8(BuildPaths::plemoctl), {u"init-db"_s});
        ASSERT_TRUE(process.waitForStarted(30000));
        // Kill it once the new file has been started, mid-way through filling it.
        QDeadlineTimer deadline(30000);
        // Looks about every millisecond for the .new file, which shows that filling has begun. The
        // loop also ends when the process is already done or after 30 seconds, so the test cannot
        // hang on a run that was too quick or never started writing.
        while (!QFile::exists(file + u".new"_s) && process.state() == QProcess::Running &&
               !deadline.hasExpired())
            process.waitForFinished(1);
        process.kill();
        // Waits until the killed process is really gone before its files are examined.
        process.waitForFinished(30000);
    }
    // The kill may come before or after the new file takes its final name, so both outcomes are
    // accepted. What is not accepted is a file under the final name without the certificate
    // register.
    if (QFile::exists(file)) {
        QString error;
        auto db = TDbDatabase::OpenSqlite(file, &error);
        ASSERT_TRUE(db) << qPrintable(error);
        EXPECT_TRUE(HasCertificateRegister(*db)) << "a database in place is a whole one";
    }
    const CtlResult init = plemoctl(home.path(), {u"init-db"_s});
    // Succeeds when the kill left no database. If creation had finished before the kill, the
    // refusal that one already exists is just as right.
    EXPECT_TRUE(init.status == 0 || init.err.contains(u"already exists"_s)) << qPrintable(init.err);
    const CtlResult list = plemoctl(home.path(), {u"list"_s});
    EXPECT_EQ(list.status, 0) << qPrintable(list.err);
    // The leftover of the killed run must not stay behind once a database is in place.
    EXPECT_FALSE(QFile::exists(file + u".new"_s));
}

// The counterpart to the refusal above: a database file that exists but lacks the certificate
// register is completed instead of being taken for a whole one.
TEST(Plemoctl, InitDbCompletesADatabaseLeftHalfMade)
{
    QTemporaryDir home;
    const QString folder = home.filePath(u"half"_s);
    {
        QString error;
        // Opening creates the file without the program's tables. The result is not kept, so the
        // connection is closed again at the end of this statement.
        ASSERT_TRUE(TDbDatabase::OpenSqlite(EmbeddedDatabaseFile(folder), &error))
            << qPrintable(error);
    }
    const CtlResult init = plemoctl(home.path(), {u"init-db"_s, folder});
    ASSERT_EQ(init.status, 0) << qPrintable(init.err);
    QString error;
    auto db = TDbDatabase::OpenSqlite(EmbeddedDatabaseFile(folder), &error);
    ASSERT_TRUE(db) << qPrintable(error);
    EXPECT_TRUE(HasCertificateRegister(*db));
    // The same folder is refused now, so it is the contents and not the mere presence of the file
    // that decide.
    EXPECT_EQ(plemoctl(home.path(), {u"init-db"_s, folder}).status, 1) << "never over a whole one";
}

// A table whose rows cannot be read (a column gone behind the dictionary's back) is an error
// with status 1, never an empty answer with 0.
TEST(Plemoctl, FailedReadsAreErrors)
{
    // A command, and the table and column taken away before it runs.
    struct Case
    {
        const char* command;
        const char* table;
        const char* column;
    };
    // The cases cover the register itself and the tables for clients and goods, so a failure in a
    // later part of show is noticed as well as one in its first read.
    const QList<Case> cases = {
        {"list", "cert", "cor_number"},         {"find", "cert", "cor_number"},
        {"find", "cert", "cor_dest_name"},      {"show", "cert", "cor_number"},
        {"show", "cert_client", "cor_cli_adr"}, {"show", "cert_goods", "cor_g_name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " with " + c.table + "." + c.column + " gone");
        // A new home for each case, since dropping a column cannot be undone for the next one.
        QTemporaryDir home;
        ASSERT_EQ(plemoctl(home.path(), {u"init-db"_s}).status, 0);
        qint64 corId = 0;
        {
            QString error;
            auto db =
                TDbDatabase::OpenSqlite(EmbeddedDatabaseFile(home.filePath(u"database"_s)), &error);
            ASSERT_TRUE(db) << qPrintable(error);
            // There has to be a certificate, with a client and goods. Without it show would fail
            // for want of the key, and the case would prove nothing about the missing column.
            TCertificate certificate;
            certificate.cert.insert(u"cor_number"_s, u"AB 7"_s);
            certificate.exporter = {{u"cor_cli_name"_s, u"Сталь"_s}, {u"cor_cli_cnt"_s, u"UA"_s}};
            certificate.goods = {{u"pipes"_s, 12.5, u"166"_s, u"kg"_s, u"17"_s, QDate(2024, 2, 3)}};
            const TSaveResult saved = SaveCertificate(*db, certificate);
            ASSERT_TRUE(saved.ok) << qPrintable(saved.error);
            corId = saved.corId;
            // Plain SQL changes the table only, and the program's own dictionary still lists the
            // column. The block then closes the database before plemoctl opens it.
            ASSERT_TRUE(db->exec(u"ALTER TABLE %1 DROP COLUMN %2"_s.arg(
                QLatin1StringView(c.table), QLatin1StringView(c.column))))
                << qPrintable(db->lastError());
        }
        // Each command needs its own arguments: list takes none, find a text that would match AB
        // 7, and show the key just stored.
        const QString command = QLatin1StringView(c.command);
        const QStringList args = command == u"list"_s ? QStringList{command}
                                 : command == u"find"_s
                                     ? QStringList{command, u"AB"_s}
                                     : QStringList{command, QString::number(corId)};
        const CtlResult run = plemoctl(home.path(), args);
        EXPECT_EQ(run.status, 1) << qPrintable(run.out);
        EXPECT_TRUE(run.err.startsWith(u"plemoctl: "_s)) << qPrintable(run.err);
        // The heading has to wait until the rows have been read, otherwise a failed list would
        // look like an empty one.
        EXPECT_FALSE(run.out.contains(u"cor_id\t"_s)) << "no heading over a list that failed";
    }
}

// No mailbox is configured in a fresh program folder: nothing is read, nothing archived.
TEST(Plemoctl, RepliesWithoutAReadableMailboxFail)
{
    QTemporaryDir home;
    ASSERT_EQ(plemoctl(home.path(), {u"init-db"_s}).status, 0);
    // Fails with status 1 and empty output, so a missing mailbox is not mistaken for a mailbox
    // without replies.
    const CtlResult replies = plemoctl(home.path(), {u"replies"_s});
    EXPECT_EQ(replies.status, 1) << replies.err.toStdString();
    EXPECT_TRUE(replies.out.isEmpty());
    EXPECT_TRUE(replies.err.startsWith(u"plemoctl: "_s)) << replies.err.toStdString();
    // replies takes no such argument, so this is a usage mistake and not another failed read.
    EXPECT_EQ(plemoctl(home.path(), {u"replies"_s, u"now"_s}).status, 2);
}
