// Stored print templates and statement texts that are one of the program's earlier built-in
// versions follow the current one; texts the user changed stay. The earlier versions are kept
// as files (tests/data/earlier-stock-texts, "<name>.<n>.<ext>", oldest first).
#include "storage/dbdatabase.h"
#include "storage/dbquery.h"
#include "storage/defaultdatabase.h"
#include "storage/shareddatabase.h"
#include "storage/stocktemplates.h"
#include "support/testdatabase.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>

using namespace Qt::Literals::StringLiterals;

namespace {

// Versions count from 1, so statement_text.html at version 2 is read from
// ":/earlier/statement_text.2.html". The bytes come back raw, as the digests are taken over bytes.
// A missing or unreadable file gives an empty array, which the digest test below turns into a
// failure.
QByteArray earlierFile(const TStockText& stock, int version)
{
    const QFileInfo name(stock.file);
    QFile file(
        u":/earlier/%1.%2.%3"_s.arg(name.completeBaseName()).arg(version).arg(name.suffix()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The same file as text, ready to be written to a cert_types column. A missing file becomes an
// empty string here and is not reported.
QString earlier(const TStockText& stock, int version)
{
    return QString::fromUtf8(earlierFile(stock, version));
}

// A column name can't be bound as a parameter, so the field goes into the SQL text and only the
// type is bound. A failed query or an absent row gives "<no row>", which shows up in a failed
// comparison instead of passing for an empty text.
QString stored(TDbDatabase& db, int type, const QString& field)
{
    TDbQuery query(db);
    if (!query.exec(u"SELECT %1 FROM cert_types WHERE cor_type = ?"_s.arg(field), {type}) ||
        !query.next())
        return u"<no row>"_s;
    return query.value(field).toString();
}

} // namespace

// Every digest the program keeps is the digest of one earlier file, and the current text is
// none of them.
TEST(StockTexts, EveryEarlierVersionIsKnownByItsDigest)
{
    for (const TStockText& stock : StockCertTypeTexts()) {
        ASSERT_FALSE(stock.earlierSha256.isEmpty()) << qPrintable(stock.field);
        // The digests are listed oldest first from index 0 and the files are numbered from 1, so
        // file v belongs to entry v - 1.
        for (int v = 1; v <= stock.earlierSha256.size(); ++v) {
            const QByteArray bytes = earlierFile(stock, v);
            ASSERT_FALSE(bytes.isEmpty()) << qPrintable(stock.file) << " version " << v;
            EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(),
                      stock.earlierSha256[v - 1].toLatin1())
                << qPrintable(stock.file) << " version " << v;
        }
        // The current text must stay out of the list, or a digest could no longer tell an outdated
        // text from one that is up to date.
        const QString current = StockText(stock.file);
        ASSERT_FALSE(current.isEmpty()) << qPrintable(stock.file);
        EXPECT_FALSE(stock.earlierSha256.contains(QString::fromLatin1(
            QCryptographicHash::hash(current.toUtf8(), QCryptographicHash::Sha256).toHex())));
    }
}

// A changed file in resources/data must leave its old digest (and the old file here) behind, or
// databases made before the change keep the old text: this test then names what to add.
TEST(StockTexts, TheCurrentTextsAreTheOnesThisTestKnows)
{
    // Keyed by the stock text's file name. The digests are lower-case hex because toHex() writes
    // them so and the comparison is between plain strings.
    const std::map<QString, QString> current = {
        {u"print_mask_eur1.xml"_s,
         u"35d7afc236ec276061cbea9dde11b9969740cb5ff9a62530479065c4bdcc109a"_s},
        {u"statement_mask_eur1.xml"_s,
         u"4d8e7fdb07baadac6dd0dabc0da61a28dbada341e79174395b58018a21ad7be9"_s},
        {u"statement_text.html"_s,
         u"069bf5817960debdfa84405fe640ba615db84e99d3ebc6b62ee6d9642cac5839"_s},
        {u"statement_eu.html"_s,
         u"07099f3adfd83ef52b9b7d385b729bf9d3d534aa4d45b3e8785f810504827035"_s},
        {u"statement_pem.html"_s,
         u"c64b1cfc2b6ac40619797d94e2bc991f6230c133bc4441c845f39a847b723d0e"_s}};
    // Notices a stock text that was added or removed. One that was only renamed passes this check,
    // and at() below then throws because the key is absent.
    ASSERT_EQ(current.size(), size_t(StockCertTypeTexts().size()));
    for (const TStockText& stock : StockCertTypeTexts()) {
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(StockText(stock.file).toUtf8(), QCryptographicHash::Sha256)
                .toHex());
        EXPECT_EQ(digest, current.at(stock.file))
            << qPrintable(stock.file) << " changed: add " << qPrintable(current.at(stock.file))
            << " to its earlier digests, its old text to tests/data/earlier-stock-texts, and "
               "the new digest here";
    }
}

// Each test runs once per engine on a database of its own. The order is storeEarlierTexts(), then
// UpdateStockTexts(), then expectUpgraded(), which compares with what the first step left in
// edited.
class StockTextsTest : public ::testing::TestWithParam<TEngine>
{
protected:
    void SetUp() override
    {
        // The TestDatabase constructor can't fail a test itself: it leaves db() null and the
        // reason in error(). A fatal failure here keeps GoogleTest from running the test body, so
        // the tests may dereference db() freely.
        ASSERT_TRUE(test.db()) << qPrintable(test.error());
        QString error;
        ASSERT_TRUE(FillDefaultDatabase(*test.db(), &error)) << qPrintable(error);
    }

    // Type 1 as the first version made it; type 2 holds each text's last earlier version;
    // type 3 holds that version changed by the user (one space more is a change).
    void storeEarlierTexts()
    {
        TDbDatabase& db = *test.db();
        // Only types 2 and 3 are added, as the row of type 1 already comes from
        // FillDefaultDatabase.
        ASSERT_TRUE(db.exec(u"INSERT INTO cert_types (cor_type) VALUES (2), (3)"_s));
        for (const TStockText& stock : StockCertTypeTexts()) {
            // The number of digests is also the number of the newest earlier file. With a single
            // earlier version, types 1 and 2 simply get the same text.
            const QString last = earlier(stock, int(stock.earlierSha256.size()));
            // A failed ASSERT_TRUE in this loop returns from this helper only; the test that
            // called it goes on.
            for (const auto& [type, text] :
                 {std::pair{1, earlier(stock, 1)}, std::pair{2, last}, std::pair{3, last + u' '}})
                ASSERT_TRUE(
                    db.exec(u"UPDATE cert_types SET %1 = ? WHERE cor_type = ?"_s.arg(stock.field),
                            {text, type}))
                    << qPrintable(db.lastError());
            // Read back from the database, so the later comparison is with what this engine
            // returns for the text. The order is that of StockCertTypeTexts(), and
            // expectUpgraded() relies on it.
            edited << stored(db, 3, stock.field);
        }
    }

    // Needs storeEarlierTexts() first, because edited must hold one entry per stock text in the
    // same order. It changes nothing, so a test may call it again after a second update.
    void expectUpgraded()
    {
        TDbDatabase& db = *test.db();
        qsizetype i = 0;
        for (const TStockText& stock : StockCertTypeTexts()) {
            const QString current = StockText(stock.file);
            EXPECT_EQ(stored(db, 1, stock.field), current) << qPrintable(stock.field);
            EXPECT_EQ(stored(db, 2, stock.field), current) << qPrintable(stock.field);
            EXPECT_EQ(stored(db, 3, stock.field), edited[i++]) << qPrintable(stock.field);
        }
    }

    TestDatabase test{GetParam()};
    QStringList edited;
};

TEST_P(StockTextsTest, EarlierStockTextsFollowTheProgramAndEditedOnesStay)
{
    storeEarlierTexts();
    const int texts = int(StockCertTypeTexts().size());

    QString error;
    // The result counts replaced texts, not rows: types 1 and 2 each have every text replaced and
    // type 3 none, so five stock texts make 10.
    EXPECT_EQ(UpdateStockTexts(*test.db(), &error), 2 * texts) << qPrintable(error);
    expectUpgraded();
    // Looks at the wording itself, independently of StockText(). The earlier print mask lacks this
    // phrase, as the next test checks.
    EXPECT_TRUE(stored(*test.db(), 1, u"print_mask"_s).contains(u"MOVEMENT CERTIFICATE"_s));
    // The second opening finds nothing to do.
    EXPECT_EQ(UpdateStockTexts(*test.db(), &error), 0) << qPrintable(error);
    expectUpgraded();
}

// All or nothing: a refused row leaves every text as it was.
TEST_P(StockTextsTest, ARefusedReplacementChangesNothing)
{
    storeEarlierTexts();
    TDbDatabase& db = *test.db();
    // Only the row of type 2 is refused. The row of type 1 could be updated on its own, so it
    // shows whether the whole run is undone.
    if (GetParam() == TEngine::SQLite) {
        ASSERT_TRUE(db.exec(u"CREATE TRIGGER refuse BEFORE UPDATE ON cert_types WHEN "
                            u"OLD.cor_type = 2 BEGIN SELECT RAISE(ABORT, 'refused'); END"_s));
    } else {
        // A PostgreSQL trigger can only call a function, so the function has to exist before the
        // trigger that names it.
        ASSERT_TRUE(db.exec(u"CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                            u"$$ BEGIN RAISE EXCEPTION 'refused'; END $$"_s));
        ASSERT_TRUE(db.exec(u"CREATE TRIGGER refuse BEFORE UPDATE ON cert_types FOR EACH ROW "
                            u"WHEN (OLD.cor_type = 2) EXECUTE FUNCTION refuse()"_s));
    }
    const QString before = stored(db, 1, u"print_mask"_s);
    QString error;
    // -1 stands for failure and is kept apart from 0, which means there was nothing to replace.
    EXPECT_EQ(UpdateStockTexts(db, &error), -1);
    EXPECT_TRUE(error.contains(u"refused"_s)) << qPrintable(error);
    EXPECT_EQ(stored(db, 1, u"print_mask"_s), before);
    // Guards the comparison above: had the text been current from the start, before and after
    // would match without proving anything.
    EXPECT_FALSE(stored(db, 1, u"print_mask"_s).contains(u"MOVEMENT CERTIFICATE"_s));
}

// The engine's name becomes the last part of the test's name. GoogleTest accepts only letters,
// digits and underscores there, so EngineName() must keep to them.
INSTANTIATE_TEST_SUITE_P(Engines, StockTextsTest,
                         ::testing::Values(TEngine::SQLite, TEngine::PostgreSQL),
                         [](const auto& info) { return std::string(EngineName(info.param)); });

// plemo-server brings a shared register's texts along when it starts, and says so once.
TEST(StockTextsOfASharedRegister, FollowWhenPlemoServerStarts)
{
    TestDatabase shared(TEngine::PostgreSQL);
    ASSERT_TRUE(shared.db()) << qPrintable(shared.error());
    QStringList said;
    const auto log = [&](const QString& line) { said << line; };
    QString error;
    // The first call sets up the empty database. What it logs is cleared below, so that only the
    // lines of the later start are compared.
    ASSERT_TRUE(PrepareSharedDatabase(*shared.db(), QString(), log, &error)) << qPrintable(error);
    // The first stock text has to be the print mask, since the next statement writes it to
    // print_mask by name. It also needs at least two earlier versions, or earlier() returns an
    // empty text.
    const TStockText& mask = StockCertTypeTexts().first();
    // There is no WHERE, so each row gets the old mask. The single replacement logged below
    // therefore also says that the table holds one row.
    ASSERT_TRUE(shared.db()->exec(u"UPDATE cert_types SET print_mask = ?"_s, {earlier(mask, 2)}));

    said.clear();
    ASSERT_TRUE(PrepareSharedDatabase(*shared.db(), QString(), log, &error)) << qPrintable(error);
    EXPECT_EQ(stored(*shared.db(), 1, u"print_mask"_s), StockText(mask.file));
    EXPECT_EQ(said,
              QStringList{u"brought 1 print templates and statement texts to this version's"_s});
    said.clear();
    ASSERT_TRUE(PrepareSharedDatabase(*shared.db(), QString(), log, &error)) << qPrintable(error);
    EXPECT_TRUE(said.isEmpty()) << qPrintable(said.join(u'\n'));
}
