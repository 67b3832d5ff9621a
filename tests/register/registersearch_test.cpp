/*
 * Tests the register search: which certificates a text and a date range find, in what order, and
 * whether the search data follows changes to the tables. A test saves certificates, has
 * EnsureRegisterSearch set up what searching needs, and compares the numbers found with the
 * expected ones, newest first. The ids map ties the keys a search returns to certificate numbers,
 * so a test that adds or renumbers certificates by SQL has to update it. Later tests drop, age or
 * rebuild parts of the database and call ensure() again. All run on SQLite and PostgreSQL, except
 * one that PostgreSQL skips.
 */
#include "certpage/certificatestore.h"
#include "register/registersearch.h"
#include "storage/datamodel.h"
#include "storage/dbquery.h"
#include "support/testdatabase.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// The fields the search looks through, with the fill date that sorts and limits the results. Tests
// fill it by position, so a new or moved field changes what those braces mean.
struct Fixture
{
    QString number;
    QDate fillDate;
    QString exporterCode;
    QString exporterName;
    QString consigneeName;
    QString destCode;
    QString destName;
};

// Oldest first; the searches expect the matches newest first.
const QList<Fixture> Certificates = {
    {u"UA-1001"_s, QDate(2024, 1, 10), u"EX1"_s, u"Сталь Україна"_s, u"Stahl GmbH"_s, u"DE"_s,
     u"Німеччина"_s},
    {u"UA-1002"_s, QDate(2024, 3, 5), u"EX2"_s, u"Agro Trade"_s, u"Stahl GmbH"_s, u"PL"_s,
     u"Польща"_s},
    {u"UA-1003"_s, QDate(2024, 3, 20), u"EX1"_s, u"Сталь Україна"_s, u"Polska 50%_x 'Quote'"_s,
     u"PL"_s, u"Польща"_s},
    {u"UA-2001"_s, QDate(2024, 6, 1), u"EX3"_s, u"Agro Trade"_s, u"Acier SA"_s, u"FR"_s,
     u"Франція"_s},
};

} // namespace

// Each test starts with empty certificate tables. Neither certificates nor search data are made in
// SetUp, since the tests differ in which of the two comes first.
class RegisterSearchTest : public ::testing::TestWithParam<TEngine>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test.db()) << qPrintable(test.error());
        ASSERT_TRUE(CreateCertDataTables(*test.db()));
    }

    // Stores the four shared certificates and remembers their keys by number, which found() needs
    // to name its results.
    void saveAll()
    {
        for (const Fixture& f : Certificates)
            ids.insert(f.number, save(f));
    }

    // Returns the key without adding it to ids; the caller does that. Clients with the same data
    // are shared: "Stahl GmbH" of two certificates becomes one row of cert_client, so renaming it
    // there affects both.
    qint64 save(const Fixture& f)
    {
        TCertificate c;
        c.cert.insert(u"cor_number"_s, f.number);
        c.cert.insert(u"cor_fill_date"_s, f.fillDate);
        c.cert.insert(u"cor_dest_code"_s, f.destCode);
        c.cert.insert(u"cor_dest_name"_s, f.destName);
        c.exporter = {{u"cor_cli_code"_s, f.exporterCode}, {u"cor_cli_name"_s, f.exporterName}};
        // A consignee is stored without a code; the code is given to it below.
        c.consignee = {{u"cor_cli_name"_s, f.consigneeName}};
        const TSaveResult result = SaveCertificate(*test.db(), c);
        EXPECT_TRUE(result.ok) << qPrintable(result.error);
        return result.corId;
    }

    // Also expects the indexed state, so a search that works but had to do without its index is
    // reported with the note explaining it. A failed assertion here returns from this helper, not
    // from the test that called it.
    void ensure()
    {
        const TRegisterSearchState state = EnsureRegisterSearch(*test.db());
        ASSERT_TRUE(state.ok) << qPrintable(state.error);
        EXPECT_TRUE(state.indexed) << qPrintable(state.note);
    }

    // Turns the keys found into certificate numbers and keeps the order of the search, so the
    // tests compare order as well as content. A key missing from ids shows as "?", which makes an
    // unexpected match visible instead of dropping it.
    QStringList found(const TRegisterSearch& search)
    {
        const TRegisterSearchResult result = SearchRegister(*test.db(), search);
        EXPECT_TRUE(result.ok) << qPrintable(result.error);
        QStringList numbers;
        for (qint64 corId : result.corIds)
            numbers << ids.key(corId, u"?"_s);
        return numbers;
    }

    TestDatabase test{GetParam()};
    // From certificate number to key. found() looks it up backwards by value, so one key must not
    // stay listed under two numbers.
    QHash<QString, qint64> ids;
};

TEST_P(RegisterSearchTest, FindsByEveryKindOfText)
{
    saveAll();
    ensure();
    struct Case
    {
        const char* what;
        TRegisterSearch search;
        QStringList expected;
    };
    // Expected lists are newest first. Matching covers numbers, destinations and both clients, so
    // "Ь" finds UA-1002 by its destination "Польща" and UA-1001 by its exporter "Сталь Україна".
    // "1001 EX1" would match if the fields were searched as one joined text, and must find
    // nothing. The "%" and "_" cases would find far more if they reached the database as
    // wildcards.
    const QList<Case> cases = {
        {"whole number", {u"UA-1002"_s, {}, {}}, {u"UA-1002"_s}},
        {"part of numbers", {u"ua-100"_s, {}, {}}, {u"UA-1003"_s, u"UA-1002"_s, u"UA-1001"_s}},
        {"exporter, Cyrillic, other case", {u"СТАЛЬ"_s, {}, {}}, {u"UA-1003"_s, u"UA-1001"_s}},
        {"exporter, Cyrillic, lower case",
         {u"сталь україна"_s, {}, {}},
         {u"UA-1003"_s, u"UA-1001"_s}},
        {"exporter, Latin, other case", {u"aGRO tRADE"_s, {}, {}}, {u"UA-2001"_s, u"UA-1002"_s}},
        {"consignee name", {u"stahl"_s, {}, {}}, {u"UA-1002"_s, u"UA-1001"_s}},
        {"exporter code", {u"EX3"_s, {}, {}}, {u"UA-2001"_s}},
        {"destination code, two letters", {u"pl"_s, {}, {}}, {u"UA-1003"_s, u"UA-1002"_s}},
        {"exporter code, two letters", {u"x1"_s, {}, {}}, {u"UA-1003"_s, u"UA-1001"_s}},
        {"consignee name, two letters", {u"sa"_s, {}, {}}, {u"UA-2001"_s}},
        {"one Cyrillic letter, other case, in names and destinations",
         {u"Ь"_s, {}, {}},
         {u"UA-1003"_s, u"UA-1002"_s, u"UA-1001"_s}},
        {"number, two digits", {u"03"_s, {}, {}}, {u"UA-1003"_s}},
        {"two letters and range", {u"x1"_s, QDate(2024, 2, 1), {}}, {u"UA-1003"_s}},
        {"destination name", {u"ФРАНЦ"_s, {}, {}}, {u"UA-2001"_s}},
        {"date range only",
         {QString(), QDate(2024, 3, 1), QDate(2024, 3, 31)},
         {u"UA-1003"_s, u"UA-1002"_s}},
        {"from only", {QString(), QDate(2024, 3, 20), {}}, {u"UA-2001"_s, u"UA-1003"_s}},
        {"to only, inclusive", {QString(), {}, QDate(2024, 1, 10)}, {u"UA-1001"_s}},
        {"text and range", {u"Сталь"_s, QDate(2024, 2, 1), QDate(2024, 12, 31)}, {u"UA-1003"_s}},
        {"nothing", {u"Nowhere Ltd"_s, {}, {}}, {}},
        {"text outside the range", {u"Acier"_s, QDate(2024, 1, 1), QDate(2024, 2, 1)}, {}},
        {"everything", {}, {u"UA-2001"_s, u"UA-1003"_s, u"UA-1002"_s, u"UA-1001"_s}},
        {"percent, underscore, quote literally", {u"50%_x 'quote'"_s, {}, {}}, {u"UA-1003"_s}},
        {"percent alone is no wildcard", {u"%"_s, {}, {}}, {u"UA-1003"_s}},
        {"underscore is no wildcard", {u"stah_"_s, {}, {}}, {}},
        {"underscore literally", {u"%_x"_s, {}, {}}, {u"UA-1003"_s}},
        {"quote alone", {u"'"_s, {}, {}}, {u"UA-1003"_s}},
        {"double quote", {u"\"x"_s, {}, {}}, {}},
        {"fields are not joined", {u"1001 EX1"_s, {}, {}}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(found(c.search), c.expected) << c.what;
}

// Texts of one or two characters are too short for the trigram index and are matched by
// Qt's case folding; the server matches them by ILIKE like any other text.
TEST_P(RegisterSearchTest, FindsShortTextsIgnoringCase)
{
    saveAll();
    // Both certificates are saved before ensure(), so their texts are taken in from rows already
    // there. Their dates are later than the shared ones, which puts them first in the expected
    // lists.
    for (const Fixture& f : {Fixture{u"GR-77"_s, QDate(2024, 7, 1), u"ÖM"_s, u"Ölmühle Bayern"_s,
                                     u"Σοφία Ltd"_s, u"GR"_s, u"Ελλάδας"_s},
                             Fixture{u"TR-5"_s, QDate(2024, 8, 1), u"IZ"_s, u"Izmir Liman"_s,
                                     u"Kiel Handel"_s, u"TR"_s, u"Türkiye"_s}})
        ids.insert(f.number, save(f));
    ensure();
    // Leaves out the cases marked qtFolding on PostgreSQL, which at present is the final sigma
    // alone.
    const bool pg = GetParam() == TEngine::PostgreSQL;
    struct Case
    {
        const char* what;
        TRegisterSearch search;
        QStringList expected;
        bool qtFolding = false; // a folding the server's ILIKE does not share
    };
    // A short text has to be looked for in each kind of field. "ag" occurs in the exporter "Agro
    // Trade" alone, "І" in the destinations "Німеччина" and "Франція", and "-5" in the number
    // TR-5. The Kelvin sign finds an ordinary k, as in "Kiel" and "Polska", and "ΑΣ" finds the end
    // of "Ελλάδας", where the sigma has its final form.
    const QList<Case> cases = {
        {"Cyrillic, lower case", {u"ст"_s, {}, {}}, {u"UA-1003"_s, u"UA-1001"_s}},
        {"Cyrillic, upper case", {u"СТ"_s, {}, {}}, {u"UA-1003"_s, u"UA-1001"_s}},
        {"Cyrillic, mixed case", {u"сТ"_s, {}, {}}, {u"UA-1003"_s, u"UA-1001"_s}},
        {"Ukrainian letter, destinations only", {u"І"_s, {}, {}}, {u"UA-2001"_s, u"UA-1001"_s}},
        {"two digits, numbers only", {u"10"_s, {}, {}}, {u"UA-1003"_s, u"UA-1002"_s, u"UA-1001"_s}},
        {"one digit", {u"7"_s, {}, {}}, {u"GR-77"_s}},
        {"punctuation and digit, number only", {u"-5"_s, {}, {}}, {u"TR-5"_s}},
        {"underscore alone", {u"_"_s, {}, {}}, {u"UA-1003"_s}},
        {"letter and punctuation, every number of a kind",
         {u"a-"_s, {}, {}},
         {u"UA-2001"_s, u"UA-1003"_s, u"UA-1002"_s, u"UA-1001"_s}},
        {"clients only", {u"ag"_s, {}, {}}, {u"UA-2001"_s, u"UA-1002"_s}},
        {"clients only, in a range", {u"AG"_s, {}, QDate(2024, 4, 1)}, {u"UA-1002"_s}},
        {"consignee only", {u"ki"_s, {}, {}}, {u"TR-5"_s}},
        {"Latin with umlaut, upper case", {u"ÖL"_s, {}, {}}, {u"GR-77"_s}},
        {"Latin with umlaut, lower case", {u"üh"_s, {}, {}}, {u"GR-77"_s}},
        {"Latin with umlaut in a destination", {u"ÜR"_s, {}, {}}, {u"TR-5"_s}},
        {"Greek, upper case, consignee", {u"ΣΟ"_s, {}, {}}, {u"GR-77"_s}},
        {"Greek, upper case, destination", {u"ΛΛ"_s, {}, {}}, {u"GR-77"_s}},
        {"Kelvin sign folds to k", {u"\u212A"_s, {}, {}}, {u"TR-5"_s, u"UA-1003"_s}},
        {"final sigma folds to sigma", {u"ΑΣ"_s, {}, {}}, {u"GR-77"_s}, true},
        {"nothing", {u"ЯЯ"_s, {}, {}}, {}},
    };
    for (const Case& c : cases)
        if (!(pg && c.qtFolding))
            EXPECT_EQ(found(c.search), c.expected) << c.what;
}

// Short texts on the embedded engine match exactly what Qt's comparison ignoring case finds
// in the stored texts, for characters whose cases are more than a simple pair (Kelvin sign,
// long s, final sigma, dotted and dotless i, sharp s, micro sign).
TEST_P(RegisterSearchTest, ShortTextsMatchAsQtComparesThem)
{
    if (GetParam() == TEngine::PostgreSQL)
        GTEST_SKIP() << "the server matches by ILIKE, its own folding";
    // The digit, hyphen, underscore and percent sign stand beside the letters so that characters
    // without case, and those with a meaning in LIKE, are drawn too.
    const QString pool = u"aAkK\u212AsS\u017FσςΣßẞµμİiıIÄäДдЇї1-_%"_s;
    // The fixed seed gives the same words on every run, so a failing needle can be met again.
    QRandomGenerator random(11);
    // Draws the given number of characters from the pool, with repeats possible. Another call
    // added before existing ones shifts the words that follow.
    const auto word = [&](int length) {
        QString text;
        for (int i = 0; i < length; ++i)
            text += pool.at(int(random.bounded(pool.size())));
        return text;
    };
    for (int i = 0; i < 40; ++i) {
        // The two drawn characters have a fixed length, so the numbers stay distinct even when a
        // digit is drawn: N1 with "1a" gives "N11a", while N11 gives five characters.
        const QString number = u"N"_s + QString::number(i) + word(2);
        ids.insert(number, save({number, QDate(2024, 1, 1).addDays(i), word(2), word(4), word(4),
                                 word(2), word(3)}));
    }
    ensure();
    // The oracle: every stored text as Qt reads it back, compared by Qt.
    TDbQuery stored(*test.db());
    // Code and name are joined with a space, which the pool does not contain, so no needle can
    // match across the two. Without coalesce a missing code would turn the whole joined text into
    // NULL, and the left joins keep certificates that lack a client.
    ASSERT_TRUE(stored.exec(
        u"SELECT c.cor_id AS id, c.cor_number AS number, coalesce(c.cor_dest_code, '') || ' ' || "
        "coalesce(c.cor_dest_name, '') AS dest, coalesce(a.cor_cli_code, '') || ' ' || "
        "coalesce(a.cor_cli_name, '') AS first, coalesce(b.cor_cli_code, '') || ' ' || "
        "coalesce(b.cor_cli_name, '') AS second FROM cert c LEFT JOIN cert_client a ON "
        "a.cor_cli_id = c.cor_cli1_id LEFT JOIN cert_client b ON b.cor_cli_id = c.cor_cli2_id"_s,
        {}))
        << qPrintable(stored.lastError());
    // The key of each certificate with its four texts: number, destination, first and second
    // client.
    QList<std::pair<qint64, QStringList>> rows;
    while (stored.next())
        rows.append({stored.value(u"id"_s).toLongLong(),
                     {stored.value(u"number"_s).toString(), stored.value(u"dest"_s).toString(),
                      stored.value(u"first"_s).toString(), stored.value(u"second"_s).toString()}});
    // Guards the comparison: with rows missing here, the expected lists would be too short and the
    // search would be blamed.
    ASSERT_EQ(rows.size(), 40);
    // First the pool's characters one by one, then 200 drawn pairs, so both short lengths are
    // covered.
    QStringList needles;
    for (const QChar c : pool)
        needles << QString(c);
    for (int i = 0; i < 200; ++i)
        needles << word(2);
    int matched = 0;
    for (const QString& needle : std::as_const(needles)) {
        QList<qint64> expected;
        // A certificate is expected once when at least one of its four texts contains the needle,
        // however many of them do.
        for (const auto& [id, texts] : std::as_const(rows))
            if (std::any_of(texts.cbegin(), texts.cend(), [&](const QString& t) {
                    return t.contains(needle, Qt::CaseInsensitive);
                }))
                expected << id;
        const TRegisterSearchResult result = SearchRegister(*test.db(), {needle, {}, {}});
        ASSERT_TRUE(result.ok) << qPrintable(result.error);
        // Compared as vectors: QList's comparison of two empty lists trips UBSan.
        std::vector<qint64> got(result.corIds.cbegin(), result.corIds.cend());
        std::vector<qint64> wanted(expected.cbegin(), expected.cend());
        // Both sides are sorted because the search returns its matches by date and the expected
        // keys come in the query's order. Only the set of matches counts here.
        std::sort(wanted.begin(), wanted.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, wanted) << qPrintable(needle);
        // Counts the needles that should find something, for the check after the loop.
        matched += expected.isEmpty() ? 0 : 1;
    }
    // The cases are not all empty: most needles find something.
    EXPECT_GT(matched, needles.size() / 2);
}

TEST_P(RegisterSearchTest, FollowsSavesClientChangesAndDeletions)
{
    // Set up on empty tables, before anything is saved. What the searches find below has therefore
    // come in by following the later changes, not by an initial fill.
    ensure();
    saveAll();
    EXPECT_EQ(found({u"stahl"_s, {}, {}}), (QStringList{u"UA-1002"_s, u"UA-1001"_s}));

    // A client renamed in place is found by its new name only.
    ASSERT_TRUE(test.db()->exec(u"UPDATE cert_client SET cor_cli_name = ? WHERE cor_cli_name = ?"_s,
                                {u"Eisen AG"_s, u"Acier SA"_s}))
        << qPrintable(test.db()->lastError());
    EXPECT_EQ(found({u"eisen"_s, {}, {}}), (QStringList{u"UA-2001"_s}));
    // The old name must stop matching, which shows that the former text was taken out and not
    // merely joined by the new one.
    EXPECT_EQ(found({u"acier"_s, {}, {}}), QStringList());
    // The client gets a code while its name stays. Searching the code shows that a change of
    // either field is followed.
    ASSERT_TRUE(test.db()->exec(u"UPDATE cert_client SET cor_cli_code = ? WHERE cor_cli_name = ?"_s,
                                {u"C-88"_s, u"Eisen AG"_s}));
    EXPECT_EQ(found({u"c-88"_s, {}, {}}), (QStringList{u"UA-2001"_s}));

    // A renamed exporter, the first client of its certificates.
    ASSERT_TRUE(test.db()->exec(u"UPDATE cert_client SET cor_cli_name = ? WHERE cor_cli_name = ?"_s,
                                {u"Agro Handel"_s, u"Agro Trade"_s}));
    // EX2 and EX3 are two clients of the same name, so one statement renames both, and the
    // certificates of both have to follow.
    EXPECT_EQ(found({u"agro handel"_s, {}, {}}), (QStringList{u"UA-2001"_s, u"UA-1002"_s}));
    EXPECT_EQ(found({u"agro trade"_s, {}, {}}), QStringList());

    // Rows written by plain SQL without their keys take them from the engine and are found.
    ASSERT_TRUE(test.db()->exec(
        u"INSERT INTO cert_client (cor_cli_code, cor_cli_name) VALUES ('K-7', 'Kupiec Sp')"_s))
        << qPrintable(test.db()->lastError());
    // The key was given by the engine during the insert, so it is read back here to link the
    // certificate to its client.
    const auto client = test.db()->selectValue(
        u"SELECT cor_cli_id FROM cert_client WHERE cor_cli_code = 'K-7'"_s, {});
    ASSERT_TRUE(client && client->toLongLong() > 0);
    ASSERT_TRUE(test.db()->exec(u"INSERT INTO cert (cor_number, cor_fill_date, cor_dest_code, "
                                "cor_cli2_id) VALUES ('UA-4001', '2024-08-01', 'LT', ?)"_s,
                                {client->toLongLong()}))
        << qPrintable(test.db()->lastError());
    const auto cert =
        test.db()->selectValue(u"SELECT cor_id FROM cert WHERE cor_number = 'UA-4001'"_s, {});
    ASSERT_TRUE(cert && cert->toLongLong() > 0);
    // The certificate did not go through save(), so its key is entered by hand. Without this
    // found() would answer "?".
    ids.insert(u"UA-4001"_s, cert->toLongLong());
    // The client's name, the certificate's number, the client's code and the destination code. The
    // last has two characters, so rows written by SQL are checked for short texts too.
    for (const QString& text : {u"kupiec sp"_s, u"UA-4001"_s, u"k-7"_s, u"lt"_s})
        EXPECT_EQ(found({text, {}, {}}), (QStringList{u"UA-4001"_s})) << qPrintable(text);

    // A changed number and a deleted certificate.
    ASSERT_TRUE(test.db()->exec(u"UPDATE cert SET cor_number = ? WHERE cor_id = ?"_s,
                                {u"UA-9009"_s, ids.value(u"UA-1001"_s)}));
    // take() removes the old number and hands over its key, so found() can name the certificate by
    // nothing but the new one.
    ids.insert(u"UA-9009"_s, ids.take(u"UA-1001"_s));
    EXPECT_EQ(found({u"9009"_s, {}, {}}), (QStringList{u"UA-9009"_s}));
    ASSERT_TRUE(test.db()->exec(u"DELETE FROM cert WHERE cor_id = ?"_s, {ids.value(u"UA-1002"_s)}));
    // Of the two certificates with this consignee, UA-1002 has been deleted and UA-1001 is now
    // UA-9009.
    EXPECT_EQ(found({u"stahl"_s, {}, {}}), (QStringList{u"UA-9009"_s}));

    // A second call finds everything in place and keeps the texts.
    ensure();
    // The renamed client is still found by its new name after the second call, so the changes
    // followed in between were not lost.
    EXPECT_EQ(found({u"eisen"_s, {}, {}}), (QStringList{u"UA-2001"_s}));
}

TEST_P(RegisterSearchTest, RebuildsWhatIsMissing)
{
    saveAll();
    ensure();
    const bool pg = GetParam() == TEngine::PostgreSQL;
    // The pieces differ by engine: PostgreSQL loses triggers and indexes, SQLite also its two
    // search tables. A trigger is dropped by name alone in SQLite, while PostgreSQL needs its
    // table as well.
    const QStringList drops =
        pg ? QStringList{u"DROP TRIGGER cert_search_cert ON cert"_s,
                         u"DROP TRIGGER cert_search_client ON cert_client"_s,
                         u"DROP INDEX cert_search_cli2"_s, u"DROP INDEX cert_search_clients_trgm"_s}
           : QStringList{u"DROP TRIGGER cert_search_cert_ai"_s,
                         u"DROP TRIGGER cert_search_client_au"_s, u"DROP INDEX cert_search_cli2"_s,
                         u"DROP TABLE client_search"_s, u"DROP TABLE cert_search"_s};
    // Grows by one certificate per round. Their dates run from 1 July on, after the shared ones,
    // so a new number belongs in front.
    QStringList stahl = {u"UA-1002"_s, u"UA-1001"_s};
    int n = 0;
    for (const QString& drop : drops) {
        ASSERT_TRUE(test.db()->exec(drop)) << qPrintable(drop + test.db()->lastError());
        // Each round drops one piece and repairs it before going on, so a failure points to the
        // statement named in its message.
        ensure();
        // Saved, renamed and searched again: everything follows once more.
        const QString number = u"UA-30%1"_s.arg(++n);
        // Saved after the repair, this certificate can be found only if changes to cert are
        // followed again. The rename below checks the same for cert_client.
        ids.insert(number, save({number, QDate(2024, 7, n), u"EX4"_s, u"Nova"_s, u"Stahl GmbH"_s,
                                 u"DE"_s, u"Німеччина"_s}));
        stahl.prepend(number);
        EXPECT_EQ(found({u"stahl"_s, {}, {}}), stahl) << qPrintable(drop);
        const QString name = u"Acier %1"_s.arg(n);
        // The pattern catches the name left by the round before: "Acier SA" becomes "Acier 1",
        // then "Acier 2". The client belongs to UA-2001, so that stays the one match.
        ASSERT_TRUE(test.db()->exec(
            u"UPDATE cert_client SET cor_cli_name = ? WHERE cor_cli_name LIKE 'Acier%'"_s, {name}));
        EXPECT_EQ(found({name, {}, {}}), (QStringList{u"UA-2001"_s})) << qPrintable(drop);
    }
}

TEST_P(RegisterSearchTest, UpgradesAnOlderLayoutInPlace)
{
    saveAll();
    // The embedded engine's older layout held the clients' texts in each certificate's row;
    // PostgreSQL's had no client indexes on cert.
    const QStringList older =
        GetParam() == TEngine::PostgreSQL
            ? QStringList{u"DROP INDEX cert_search_cli1"_s, u"DROP INDEX cert_search_cli2"_s}
            : QStringList{
                  u"CREATE VIRTUAL TABLE cert_search USING fts5(number, dest, clients, "
                  "tokenize = 'trigram')"_s,
                  u"INSERT INTO cert_search(rowid, number, dest, clients) SELECT cor_id, "
                  "cor_number, '', 'stale text' FROM cert"_s,
                  u"CREATE TRIGGER cert_search_cert_ai AFTER INSERT ON cert BEGIN INSERT INTO "
                  "cert_search(rowid, number, dest, clients) SELECT new.cor_id, new.cor_number, "
                  "'', ''; END"_s,
                  u"CREATE TRIGGER cert_search_client_au AFTER UPDATE ON cert_client BEGIN "
                  "DELETE FROM cert_search WHERE rowid IN (SELECT c.cor_id FROM cert c WHERE "
                  "c.cor_cli1_id = new.cor_cli_id OR c.cor_cli2_id = new.cor_cli_id); END"_s};
    // On PostgreSQL the indexes have to exist before they can be dropped. On SQLite the older
    // tables and triggers are made by the statements themselves, which would fail on names already
    // taken if the present layout were set up first.
    if (GetParam() == TEngine::PostgreSQL)
        ensure();
    for (const QString& statement : older)
        ASSERT_TRUE(test.db()->exec(statement)) << qPrintable(test.db()->lastError());
    ensure();

    // Nothing stored is lost, the stale texts are gone and every path is indexed.
    EXPECT_EQ(test.db()->selectValue(u"SELECT count(*) FROM cert"_s, {})->toInt(), 4);
    // Six clients serve four certificates: EX1, EX2 and EX3 as exporters, and Stahl GmbH, the
    // Polska one and Acier SA as consignees. EX1 and Stahl GmbH are each used twice.
    EXPECT_EQ(test.db()->selectValue(u"SELECT count(*) FROM cert_client"_s, {})->toInt(), 6);
    // In LIKE the last underscore stands for exactly one character, so the pattern takes in
    // cert_search_cli1 and cert_search_cli2 but not a longer name such as
    // cert_search_clients_trgm.
    const QString indexes =
        GetParam() == TEngine::PostgreSQL
            ? u"SELECT count(*) FROM pg_indexes WHERE tablename = 'cert' AND indexname LIKE "
              "'cert_search_cli_'"_s
            : u"SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'cert' "
              "AND name LIKE 'cert_search_cli_'"_s;
    EXPECT_EQ(test.db()->selectValue(indexes, {})->toInt(), 2);
    // On SQLite this text stood in the older search rows and nowhere in the certificates. Finding
    // nothing shows the texts were taken anew from the stored data and not carried over.
    EXPECT_EQ(found({u"stale text"_s, {}, {}}), QStringList());
    EXPECT_EQ(found({u"stahl"_s, {}, {}}), (QStringList{u"UA-1002"_s, u"UA-1001"_s}));
    EXPECT_EQ(found({u"ua-1"_s, {}, {}}), (QStringList{u"UA-1003"_s, u"UA-1002"_s, u"UA-1001"_s}));

    // The older triggers are replaced: a save and a rename are followed.
    ids.insert(u"UA-3001"_s, save({u"UA-3001"_s, QDate(2024, 7, 1), u"EX4"_s, u"Nova"_s,
                                   u"Stahl GmbH"_s, u"DE"_s, u"Німеччина"_s}));
    ASSERT_TRUE(test.db()->exec(u"UPDATE cert_client SET cor_cli_name = ? WHERE cor_cli_name = ?"_s,
                                {u"Eisen AG"_s, u"Acier SA"_s}));
    EXPECT_EQ(found({u"eisen"_s, {}, {}}), (QStringList{u"UA-2001"_s}));
    EXPECT_EQ(found({u"stahl"_s, {}, {}}), (QStringList{u"UA-3001"_s, u"UA-1002"_s, u"UA-1001"_s}));
    // The four shared certificates and UA-3001. A row lost or taken in twice would change the
    // count.
    EXPECT_EQ(found({u"UA-"_s, {}, {}}).size(), 5);

    // Once in place, the next opening keeps what is there: nothing is made again.
    ASSERT_TRUE(test.db()->exec(GetParam() == TEngine::PostgreSQL
                                    ? u"INSERT INTO cert_search (cor_id, number, dest, clients) "
                                      "VALUES (999, 'marker', '', '')"_s
                                    : u"INSERT INTO cert_search (rowid, number, dest) VALUES "
                                      "(999, 'marker', '')"_s))
        << qPrintable(test.db()->lastError());
    // The marker belongs to no certificate, so a search table filled anew from cert would not hold
    // it. One row left afterwards shows that this call kept the table as it was.
    ensure();
    EXPECT_EQ(test.db()
                  ->selectValue(u"SELECT count(*) FROM cert_search WHERE number = 'marker'"_s, {})
                  ->toInt(),
              1);
}

// Goes through a change of the cert table itself: the search data has to work again after the
// table it depends on has been replaced.
TEST_P(RegisterSearchTest, FollowsARebuiltCertTable)
{
    saveAll();
    ensure();
    // A new field rebuilds `cert` under another name and back.
    std::optional<TTableDef> def = CertDataTable(u"cert"_s);
    ASSERT_TRUE(def);
    // The extra field makes the wanted definition differ from the stored table, which is what sets
    // off the rebuild.
    def->fields << TFieldDef{u"cor_extra"_s, TFieldType::WideString, 20};
    ASSERT_TRUE(test.db()->restructureTable(*def)) << qPrintable(test.db()->lastError());
    // Needed between the rebuild and the changes below: triggers and indexes belong to their
    // table, and dropping a table drops them with it.
    ensure();
    ASSERT_TRUE(test.db()->exec(u"UPDATE cert_client SET cor_cli_name = ? WHERE cor_cli_name = ?"_s,
                                {u"Eisen AG"_s, u"Acier SA"_s}))
        << qPrintable(test.db()->lastError());
    EXPECT_EQ(found({u"eisen"_s, {}, {}}), (QStringList{u"UA-2001"_s}));
    ids.insert(u"UA-3001"_s, save({u"UA-3001"_s, QDate(2024, 7, 1), u"EX4"_s, u"Nova"_s,
                                   u"Eisen AG"_s, u"DE"_s, u"Німеччина"_s}));
    // UA-2001 is found through the rename of its client and UA-3001 through a fresh save, so
    // changes to both tables are followed after the rebuild.
    EXPECT_EQ(found({u"eisen"_s, {}, {}}), (QStringList{u"UA-3001"_s, u"UA-2001"_s}));
}

// On PostgreSQL the comparison with Qt's folding is still listed, but reported as skipped.
INSTANTIATE_TEST_SUITE_P(Engines, RegisterSearchTest,
                         ::testing::Values(TEngine::SQLite, TEngine::PostgreSQL),
                         [](const auto& info) { return std::string(EngineName(info.param)); });
