/*
 * Tests the register's texts and its tree model: certificates on the top level, with a heading row
 * and goods lines below those that have goods. Most tests store certificates first, through
 * SaveCertificate or plain SQL, then open a TRegisterModel and compare what it shows with an order
 * worked out by hand or in memory. Rows arrive in windows through fetchMore, so much of the
 * checking is about order, about locating a row not read yet and about reading rows again. The
 * model tests run on SQLite and on PostgreSQL.
 */
#include "base/langtext.h"
#include "certpage/certificatestore.h"
#include "register/registermodel.h"
#include "register/registertexts.h"
#include "storage/datamodel.h"
#include "storage/fieldtype.h"
#include "support/testdatabase.h"

#include <QAbstractItemModelTester>
#include <QLocale>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// The expected texts show the joining rule: a separator stands between two parts that are both
// there, and a missing part takes its separator with it. So "A1" with a day gives two lines, while
// either one alone gives a single line without a stray break.
TEST(RegisterTexts, JoinedCells)
{
    SetCurrentLanguage(LangUkrainian);
    const QDate day(2024, 5, 6);
    // The same whatever the machine's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString shown = u"06.05.2024"_s;
    EXPECT_EQ(CertNumberText(u"A1"_s, day), u"№ A1\r\n"_s + shown);
    EXPECT_EQ(CertNumberText(QString(), day), shown);
    EXPECT_EQ(CertNumberText(u"A1"_s, {}), u"№ A1"_s);
    EXPECT_EQ(FillPlaceText(u"Kyiv"_s, u"Ivanov"_s), u"Kyiv\r\nIvanov"_s);
    EXPECT_EQ(FillPlaceText(QString(), u"Ivanov"_s), u"Ivanov"_s);
    EXPECT_EQ(InvoiceText(u"17"_s, QVariant()), u"17"_s);
    EXPECT_EQ(InvoiceText(u"17"_s, day), u"17 від "_s + shown);
    EXPECT_EQ(InvoiceText(QString(), day), shown);
    // The unit's code goes into brackets after its name when both are known. A code or a name
    // alone is shown bare.
    EXPECT_EQ(UnitText(QVariant(), u"kg"_s), u"kg"_s);
    EXPECT_EQ(UnitText(u"166"_s, QString()), u"166"_s);
    EXPECT_EQ(UnitText(u"166"_s, u"kg"_s), u"kg (166)"_s);
}

// GoogleTest makes a new fixture object for each test, so each one opens its own TestDatabase for
// the engine it is run with.
class RegisterModelTest : public ::testing::TestWithParam<TEngine>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test.db()) << qPrintable(test.error());
        ASSERT_TRUE(CreateCertDataTables(*test.db()));
    }

    // Stores one certificate with its exporter and the given count of goods lines, and returns its
    // key. The exporter's name is built from the number ("Exporter new" for "new"), which the
    // search tests rely on. A failed save is reported but does not stop the test, so the key is
    // then of no use.
    qint64 save(const QString& number, const QDate& fillDate, int goods)
    {
        TCertificate c;
        c.cert.insert(u"cor_number"_s, number);
        c.cert.insert(u"cor_fill_date"_s, fillDate);
        c.exporter = {{u"cor_cli_name"_s, u"Exporter "_s + number}};
        for (int i = 0; i < goods; ++i)
            c.goods << QVariantList{u"goods %1"_s.arg(i + 1), 2.5, u"166"_s, u"kg"_s};
        const TSaveResult result = SaveCertificate(*test.db(), c);
        EXPECT_TRUE(result.ok) << qPrintable(result.error);
        return result.corId;
    }

    // Reads the model to its end, then lists the number cells without their date line: "№
    // new\r\n01.03.2024" becomes "№ new". Since this fetches the remaining rows, a check on how
    // much has been read so far has to come before it.
    QStringList numbers(TRegisterModel& model)
    {
        while (model.canFetchMore({}))
            model.fetchMore({});
        QStringList list;
        for (int r = 0; r < model.rowCount(); ++r)
            list << model.data(model.index(r, TRegisterModel::cor_number))
                        .toString()
                        .section(u"\r\n"_s, 0, 0);
        return list;
    }

    TestDatabase test{GetParam()};
};

// The certificates are saved in an order that differs from their dates, so neither direction can
// come out right by insertion order alone.
TEST_P(RegisterModelTest, NewestFirstAndTheSwitch)
{
    save(u"old"_s, QDate(2024, 1, 1), 0);
    save(u"new"_s, QDate(2024, 3, 1), 2);
    save(u"mid"_s, QDate(2024, 2, 1), 1);
    TRegisterModel model(*test.db());
    // In Fatal mode the tester aborts the run when the model breaks the rules of
    // QAbstractItemModel, for instance when rows are added without the matching signals. It
    // watches the model from here on, through opening, fetching and switching the order.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(model.open()) << qPrintable(model.lastError());
    EXPECT_EQ(numbers(model), (QStringList{u"№ new"_s, u"№ mid"_s, u"№ old"_s}));

    const QModelIndex newest = model.index(0, 0);
    EXPECT_TRUE(model.hasChildren(newest));
    EXPECT_FALSE(model.hasChildren(model.index(2, 0))) << "no goods, no expand button";
    // The goods level opens with its heading row, then the lines.
    ASSERT_EQ(model.rowCount(newest), 3);
    // Row 0 below a certificate is the heading, so row 2 holds the second goods line, not the
    // third.
    EXPECT_EQ(model.data(model.index(2, TRegisterModel::g_cor_g_name, newest)).toString(),
              u"goods 2"_s);
    EXPECT_EQ(model.data(model.index(2, TRegisterModel::g_cor_g_unit_name, newest)).toString(),
              u"kg (166)"_s);
    EXPECT_EQ(model.data(model.index(0, TRegisterModel::cor_cli1_id)).toString(),
              u"Exporter new"_s);

    // Switching the order starts the list over, so numbers() has to fetch the rows again before
    // the whole reversed list can be compared.
    model.setNewestFirst(false);
    EXPECT_EQ(numbers(model), (QStringList{u"№ old"_s, u"№ mid"_s, u"№ new"_s}));
}

TEST_P(RegisterModelTest, ColumnsAndGoodsLevelAreHeadedByTheirCaptions)
{
    save(u"one"_s, QDate(2024, 1, 1), 1);
    TRegisterModel model(*test.db());
    ASSERT_TRUE(model.open()) << qPrintable(model.lastError());
    EXPECT_EQ(model.headerData(TRegisterModel::cor_cli2_id, Qt::Horizontal).toString(),
              u"cor_cli2_id"_s)
        << "a column without a caption shows its field";
    // Captions are looked up by field name. The key "GoodsLevel" names no column: its caption
    // appears as the tooltip of the goods heading row.
    model.setCaption(u"cor_cli2_id"_s, u"Імпортер"_s);
    model.setCaption(u"g_cor_g_inv_num"_s, u"Інвойс"_s);
    model.setCaption(u"GoodsLevel"_s, u"Товари"_s);
    EXPECT_EQ(model.headerData(TRegisterModel::cor_cli2_id, Qt::Horizontal).toString(),
              u"Імпортер"_s);

    const QModelIndex heading = model.index(0, TRegisterModel::g_cor_g_inv_num, model.index(0, 0));
    EXPECT_TRUE(TRegisterModel::isGoodsHeading(heading));
    EXPECT_EQ(model.data(heading).toString(), u"Інвойс"_s);
    EXPECT_EQ(model.data(heading, Qt::ToolTipRole).toString(), u"Товари"_s);
    // The heading is a row of the model like the goods lines, so it has to be kept out of the
    // selection by its flags.
    EXPECT_FALSE(model.flags(heading) & Qt::ItemIsSelectable);
    // The heading answers with the key of the certificate it stands under, so code that asks a row
    // for its certificate need not treat the heading apart.
    EXPECT_EQ(model.data(heading, TRegisterModel::CorIdRole),
              model.data(model.index(0, 0), TRegisterModel::CorIdRole));
}

TEST_P(RegisterModelTest, LocateReadsRowsUpToTheCertificate)
{
    qint64 oldest = 0;
    // The dates rise by one day per certificate, so the first one saved is the oldest and stands
    // last when the newest come first: row 249 of 250.
    for (int i = 0; i < 250; ++i) {
        const qint64 key = save(u"N%1"_s.arg(i), QDate(2020, 1, 1).addDays(i), 0);
        if (i == 0)
            oldest = key;
    }
    TRegisterModel model(*test.db());
    ASSERT_TRUE(model.open());
    // This must be checked before locate, which reads on until the wanted row is there. The total
    // does not depend on the rows read.
    EXPECT_LT(model.rowCount(), 250) << "rows are read as the view needs them";
    EXPECT_EQ(model.totalCount(), 250);
    const QModelIndex found = model.locate(oldest);
    ASSERT_TRUE(found.isValid());
    EXPECT_EQ(found.row(), 249);
    EXPECT_EQ(model.corId(found), oldest);
    // No certificate has this key, so locate has to end with an invalid index and not with the
    // last row it read.
    EXPECT_FALSE(model.locate(999999).isValid());
}

TEST_P(RegisterModelTest, WindowsFollowOnWithoutGapsOrRepeats)
{
    // Ties on one date across a window's edge, and certificates without a date, which come
    // last newest first and first oldest first.
    QStringList newestFirst;
    QStringList undated;
    QStringList dated;
    QStringList older;
    qint64 lastUndated = 0;
    for (int i = 0; i < 228; ++i) {
        const QString number = u"N%1"_s.arg(i);
        // Even numbers get no date, which makes 114 of the 228. Of the odd ones, 1, 51, 101, 151
        // and 201 fall on 1 January and the other 109 on 1 February. Both large groups are thus
        // longer than 100 rows of equal sort value, where only the key can keep the order stable.
        const QDate day = i % 2 == 0    ? QDate()
                          : i % 25 == 1 ? QDate(2024, 1, 1)
                                        : QDate(2024, 2, 1);
        const qint64 key = save(number, day, 0);
        if (!day.isValid()) {
            // Prepending puts the certificate stored later in front, which is the order expected
            // among equal dates when the newest come first.
            undated.prepend(u"№ "_s + number);
            lastUndated = key;
        } else {
            (day.month() == 1 ? older : dated).prepend(u"№ "_s + number);
        }
    }
    newestFirst << dated << older << undated;
    ASSERT_GT(undated.size(), 100);
    ASSERT_GT(dated.size(), 100);

    TRegisterModel model(*test.db());
    ASSERT_TRUE(model.open()) << qPrintable(model.lastError());
    EXPECT_EQ(model.totalCount(), 228) << "counted before the rows are read";
    // The last undated certificate saved is N226. Newest first, it leads the undated group, so it
    // stands right after the 109 + 5 dated rows, at row 114.
    const QModelIndex found = model.locate(lastUndated);
    ASSERT_TRUE(found.isValid());
    EXPECT_EQ(found.row(), dated.size() + older.size());
    EXPECT_EQ(numbers(model), newestFirst);

    model.setNewestFirst(false);
    QStringList oldestFirst = newestFirst;
    std::reverse(oldestFirst.begin(), oldestFirst.end());
    // With the order turned round, the undated rows come first and the one stored last closes
    // their group: row 113 of the 114 undated.
    EXPECT_EQ(model.locate(lastUndated).row(), undated.size() - 1);
    EXPECT_EQ(numbers(model), oldestFirst);
}

// A register longer than the rows whose texts are kept: rows let go are read again by their
// window with the same texts, in the list and in a search, and a far row's goods still open.
TEST_P(RegisterModelTest, RowsLetGoAreReadAgainTheSame)
{
    // The model's expected row: the text of the number cell, the date, which is invalid when there
    // is none, and the order of storing that settles equal dates.
    struct Stored
    {
        QString number;
        QDate day;
        int order;
    };
    QList<Stored> stored;
    {
        // The inner block ends the transaction object before save() below works on the same
        // database. An assertion that fails in the loop leaves the test before the commit.
        TDbTransaction transaction(*test.db());
        for (int i = 0; i < 2300; ++i) {
            // Every third certificate has no date, 767 of the 2300. The others share 50 days, so
            // each day holds many ties that the order of storing must settle.
            const QDate day = i % 3 == 0 ? QDate() : QDate(2024, 1, 1).addDays(i % 50);
            const QString number = u"N%1"_s.arg(i);
            ASSERT_TRUE(test.db()->exec(
                u"INSERT INTO cert (cor_number, cor_fill_date) VALUES (?, ?)"_s,
                {number, day.isValid() ? ToSqlValue(test.db()->engine(), TFieldType::Date, day)
                                       : QVariant()}))
                << qPrintable(test.db()->lastError());
            stored << Stored{u"№ "_s + number, day, i};
        }
        ASSERT_TRUE(transaction.commit());
    }
    // This date lies before all the others, so the certificate with goods ends up as the last
    // dated one: row 1533, after 1533 dated rows and before the 767 undated.
    const qint64 withGoods = save(u"G1"_s, QDate(2023, 1, 1), 2);
    stored << Stored{u"№ G1"_s, QDate(2023, 1, 1), 2300};
    // Newest first: by date down, ties newest stored first, undated last.
    std::sort(stored.begin(), stored.end(), [](const Stored& a, const Stored& b) {
        // Validity is compared before the dates themselves, which puts the undated rows last
        // whatever the comparison of an invalid QDate would give.
        if (a.day.isValid() != b.day.isValid())
            return a.day.isValid();
        if (a.day != b.day)
            return a.day > b.day;
        return a.order > b.order;
    });
    QStringList expected;
    for (const Stored& row : stored)
        expected << row.number;

    TRegisterModel model(*test.db());
    ASSERT_TRUE(model.open()) << qPrintable(model.lastError());
    ASSERT_EQ(numbers(model), expected);
    const auto numberAt = [&](int row) {
        return model.data(model.index(row, TRegisterModel::cor_number))
            .toString()
            .section(u"\r\n"_s, 0, 0);
    };
    // The rows jump between the two ends of the list, so one asked for is often far from those
    // just read. With 2301 rows, 2300 is the last valid one.
    for (const int row : {0, 2250, 5, 1999, 1000, 2000, 99, 100, 2300, 1}) {
        EXPECT_EQ(numberAt(row), expected[row]) << row;
        EXPECT_EQ(model.data(model.index(row, TRegisterModel::cor_fill_date)).toString(),
                  stored[row].day.isValid() ? stored[row].day.toString(Qt::ISODate) : QString())
            << row;
    }
    const QModelIndex far = model.locate(withGoods);
    ASSERT_TRUE(far.isValid());
    (void)numberAt(0);
    // Row 0 has been read since this index was located, so the far row's texts may have been let
    // go. Its goods must open from the same index all the same.
    EXPECT_EQ(model.rowCount(far), 3) << "the heading and two goods lines";
    EXPECT_EQ(model.data(model.index(2, TRegisterModel::g_cor_g_name, far)).toString(),
              u"goods 2"_s);

    ASSERT_TRUE(model.setSearch({u"N"_s, {}, {}})) << qPrintable(model.lastError());
    // The search ignores case, and neither "G1" nor "Exporter G1" holds an n, so that certificate
    // is the only one to drop out of the expected list.
    QStringList found = expected;
    found.removeAll(u"№ G1"_s);
    ASSERT_EQ(numbers(model), found);
    for (const int row : {2200, 0, 1500, 3})
        EXPECT_EQ(numberAt(row), found[row]) << row;
}

// Every column of a row read from the database: texts beyond ASCII, both clients, the dates of
// the list, and a certificate whose fields are all empty.
TEST_P(RegisterModelTest, EveryColumnShowsItsStoredValue)
{
    // The 7 milliseconds are there to be seen again: the order date column shows the time as
    // 2024-07-08T14:05:06.007.
    const QDateTime ordered(QDate(2024, 7, 8), QTime(14, 5, 6, 7));
    TCertificate full;
    full.cert = {{u"cor_number"_s, u"UA-№7/Ї"_s},
                 {u"cor_fill_date"_s, QDate(2024, 7, 9)},
                 {u"cor_fill_place"_s, u"Київ"_s},
                 {u"cor_fill_name"_s, u"Іваненко І."_s},
                 {u"cor_orig_name"_s, u"Україна"_s},
                 {u"cor_dest_name"_s, u"Österreich"_s},
                 {u"order_issued"_s, u"ТОВ «Агро»"_s},
                 {u"order_place"_s, u"Одеса"_s},
                 {u"order_date"_s, ordered}};
    full.exporter = {{u"cor_cli_name"_s, u"Експортер «Схід»"_s}};
    full.consignee = {{u"cor_cli_name"_s, u"Empfänger GmbH"_s}};
    full.goods << QVariantList{u"олія"_s, 1.5, u"166"_s, u"кг"_s};
    ASSERT_TRUE(SaveCertificate(*test.db(), full).ok);
    TCertificate bare;
    // With a date earlier than the full certificate's, the bare one is sure to come second in the
    // list.
    bare.cert = {{u"cor_fill_date"_s, QDate(2024, 7, 1)}};
    ASSERT_TRUE(SaveCertificate(*test.db(), bare).ok);

    TRegisterModel model(*test.db());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(model.open()) << qPrintable(model.lastError());
    ASSERT_EQ(model.rowCount(), 2);
    // Collects the cells of one row in column order. The number and place cells are joined from
    // two fields, so the date and the person's name appear a second time in the columns of their
    // own.
    const auto shown = [&model](int row) {
        QStringList texts;
        for (int c = 0; c < TRegisterModel::ColumnCount; ++c)
            texts << model.data(model.index(row, c)).toString();
        return texts;
    };
    EXPECT_EQ(shown(0),
              (QStringList{u"№ UA-№7/Ї\r\n09.07.2024"_s, u"2024-07-09"_s, u"Київ\r\nІваненко І."_s,
                           u"Іваненко І."_s, u"Експортер «Схід»"_s, u"Empfänger GmbH"_s,
                           u"Україна"_s, u"Österreich"_s, u"ТОВ «Агро»"_s, u"Одеса"_s,
                           ordered.toString(Qt::ISODateWithMs)}));
    EXPECT_EQ(shown(1),
              (QStringList{u"01.07.2024"_s, u"2024-07-01"_s, QString(), QString(), QString(),
                           QString(), QString(), QString(), QString(), QString(), QString()}));
    EXPECT_TRUE(model.hasChildren(model.index(0, 0)));
    EXPECT_FALSE(model.hasChildren(model.index(1, 0)));

    // A client renamed elsewhere shows its new name from the next reading on.
    ASSERT_TRUE(test.db()->exec(u"UPDATE cert_client SET cor_cli_name = ? WHERE cor_cli_name = ?"_s,
                                {u"Експортер «Захід»"_s, u"Експортер «Схід»"_s}));
    // The rename went past the model by plain SQL, so the rows already read have to be dropped and
    // read again. The consignee's name did not match the condition and stays as it was.
    model.refresh();
    EXPECT_EQ(model.data(model.index(0, TRegisterModel::cor_cli1_id)).toString(),
              u"Експортер «Захід»"_s);
    EXPECT_EQ(model.data(model.index(0, TRegisterModel::cor_cli2_id)).toString(),
              u"Empfänger GmbH"_s);
}

// Reading to the end (the grid's End key) gives the rows window by window reading gives, in
// both orders, dated and undated, with and without goods.
TEST_P(RegisterModelTest, ReadingToTheEndGivesTheRowsOfReadingOn)
{
    {
        TDbTransaction transaction(*test.db());
        for (int i = 0; i < 2600; ++i) {
            // Every fourth certificate has no date and the rest share 90 days. Together with the
            // two saved below, the list has 2602 rows.
            const QDate day = i % 4 == 0 ? QDate() : QDate(2024, 1, 1).addDays(i % 90);
            ASSERT_TRUE(test.db()->exec(
                u"INSERT INTO cert (cor_number, cor_fill_date) VALUES (?, ?)"_s,
                {u"N%1"_s.arg(i), day.isValid()
                                      ? ToSqlValue(test.db()->engine(), TFieldType::Date, day)
                                      : QVariant()}))
                << qPrintable(test.db()->lastError());
        }
        ASSERT_TRUE(transaction.commit());
    }
    save(u"G1"_s, QDate(2024, 2, 2), 2);
    save(u"G2"_s, QDate(), 1);
    // Most of the list left is read as keys in one pass; a short rest as rows.
    for (const auto& [newestFirst, readFirst] :
         {std::pair{true, 0}, std::pair{false, 0}, std::pair{true, 2200}, std::pair{false, 2200}}) {
        SCOPED_TRACE(testing::Message() << newestFirst << " " << readFirst);
        // Two models over the same data: one reads window by window and serves as the reference,
        // the other jumps to the end.
        TRegisterModel onward(*test.db());
        TRegisterModel toEnd(*test.db());
        ASSERT_TRUE(onward.open());
        ASSERT_TRUE(toEnd.open());
        onward.setNewestFirst(newestFirst);
        toEnd.setNewestFirst(newestFirst);
        const QStringList expected = numbers(onward);
        ASSERT_EQ(expected.size(), 2602);
        // Stops at the first window that brings the count to readFirst or beyond. With 0 nothing
        // is fetched here, and the jump starts from the rows the model has already.
        while (toEnd.rowCount() < readFirst)
            toEnd.fetchMore({});
        toEnd.fetchToEnd();
        EXPECT_FALSE(toEnd.canFetchMore({}));
        ASSERT_EQ(toEnd.rowCount(), 2602);
        for (int row = 0; row < toEnd.rowCount(); ++row) {
            const QModelIndex index = toEnd.index(row, TRegisterModel::cor_number);
            // Keys are compared besides the numbers, as a key is what the goods and locate()
            // depend on.
            ASSERT_EQ(toEnd.corId(index), onward.corId(onward.index(row, 0))) << row;
            ASSERT_EQ(index.data().toString().section(u"\r\n"_s, 0, 0), expected[row]) << row;
            ASSERT_EQ(toEnd.hasChildren(toEnd.index(row, 0)),
                      onward.hasChildren(onward.index(row, 0)))
                << row;
        }
    }
}

TEST_P(RegisterModelTest, ASearchNarrowsTheList)
{
    save(u"old"_s, QDate(2024, 1, 1), 0);
    const qint64 newer = save(u"new"_s, QDate(2024, 3, 1), 2);
    save(u"mid"_s, QDate(2024, 2, 1), 1);
    TRegisterModel model(*test.db());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(model.open()) << qPrintable(model.lastError());
    ASSERT_TRUE(model.searchState().ok) << qPrintable(model.searchState().error);

    // Every exporter is named "Exporter <number>".
    ASSERT_TRUE(model.setSearch({u"EXPORTER"_s, {}, QDate(2024, 2, 15)}))
        << qPrintable(model.lastError());
    // The end date of 15 February leaves out "new" of 1 March, although its exporter matches as
    // well, so two of the three certificates remain.
    EXPECT_TRUE(model.isSearching());
    EXPECT_EQ(model.totalCount(), 2);
    EXPECT_EQ(numbers(model), (QStringList{u"№ mid"_s, u"№ old"_s}));
    model.setNewestFirst(false);
    EXPECT_EQ(numbers(model), (QStringList{u"№ old"_s, u"№ mid"_s}));
    model.setNewestFirst(true);
    // The certificate is still stored, but a search limits locate() to its matches. It can be
    // located again once the search is cleared below.
    EXPECT_FALSE(model.locate(newer).isValid()) << "not among the matches";

    ASSERT_TRUE(model.setSearch({u"new"_s, {}, {}}));
    EXPECT_EQ(numbers(model), (QStringList{u"№ new"_s}));
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 3) << "goods heading and two lines";
    save(u"newer"_s, QDate(2024, 4, 1), 0);
    // A certificate saved while a search is open appears after a reload. The search stays in
    // force, and "newer" matches since it contains "new".
    model.reload();
    EXPECT_EQ(numbers(model), (QStringList{u"№ newer"_s, u"№ new"_s}));

    // An empty search, with neither text nor dates, ends searching and brings back the whole list:
    // the three certificates saved first and "newer".
    ASSERT_TRUE(model.setSearch({}));
    EXPECT_FALSE(model.isSearching());
    EXPECT_EQ(model.totalCount(), 4);
    EXPECT_TRUE(model.locate(newer).isValid());
}

// Runs each test of the fixture once per engine. The engine's name ends the test's name, so it has
// to be made of characters GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Engines, RegisterModelTest,
                         ::testing::Values(TEngine::SQLite, TEngine::PostgreSQL),
                         [](const auto& info) { return std::string(EngineName(info.param)); });
