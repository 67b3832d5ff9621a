// The register follows other users' changes on the shared server: two sessions on one
// database, one saves and deletes, the other's register shows it in place.
#include "certpage/certificatestore.h"
#include "register/deletecertificate.h"
#include "register/registerfollower.h"
#include "register/registermodel.h"
#include "storage/datamodel.h"
#include "storage/registernotify.h"
#include "support/testdatabase.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// The caller picks the session that writes. Number "first" gives the exporter "Exporter first",
// and goods lines are numbered from 1, so the second one is "goods 2". There is no consignee.
qint64 Save(TDbDatabase& db, const QString& number, const QDate& fillDate, int goods = 0)
{
    TCertificate c;
    c.cert.insert(u"cor_number"_s, number);
    c.cert.insert(u"cor_fill_date"_s, fillDate);
    c.exporter = {{u"cor_cli_name"_s, u"Exporter "_s + number}};
    for (int i = 0; i < goods; ++i)
        c.goods << QVariantList{u"goods %1"_s.arg(i + 1), 1.0, u"166"_s, u"kg"_s};
    const TSaveResult result = SaveCertificate(db, c);
    EXPECT_TRUE(result.ok) << qPrintable(result.error);
    return result.corId;
}

// Milliseconds to wait for a signal. QSignalSpy::wait returns as soon as the signal comes, so only
// a failing test takes this long.
constexpr int Deadline = 5000;

} // namespace

class RegisterReloadTest : public ::testing::TestWithParam<TEngine>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test.db()) << qPrintable(test.error());
        ASSERT_TRUE(CreateCertDataTables(*test.db()));
    }
    TestDatabase test{GetParam()};
};

// Read in place, the current row, the selection and an expanded certificate's goods stay on
// their certificates while rows come and go around them.
TEST_P(RegisterReloadTest, PersistentRowsStayOnTheirCertificates)
{
    TDbDatabase& db = *test.db();
    const qint64 first = Save(db, u"first"_s, QDate(2024, 1, 1), 2);
    const qint64 second = Save(db, u"second"_s, QDate(2024, 2, 1));
    const qint64 gone = Save(db, u"gone"_s, QDate(2024, 3, 1));
    TRegisterModel model(db);
    // Watches the model's signals and indexes during the whole test and aborts on the first
    // breach, so the row insertions and removals of reload() are checked too.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(model.open());
    QItemSelectionModel selection(&model);
    const QModelIndex firstRow = model.locate(first);
    // Newest first: "gone" is row 0, "second" row 1 and "first" row 2.
    ASSERT_EQ(firstRow.row(), 2);
    selection.setCurrentIndex(firstRow, QItemSelectionModel::ClearAndSelect);
    // Row 0 under a certificate is the goods heading, so row 2 is its second goods line.
    const QPersistentModelIndex goodsLine(model.index(2, 0, firstRow));
    // Persistent indexes are kept up to date by the model as rows move, and turn invalid when
    // their row is removed. A plain QModelIndex would tell nothing after the reload.
    const QPersistentModelIndex goneRow(model.locate(gone));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    // Two rows come in above and one goes, which leaves "newest", "newer", "second", "first":
    // "first" moves from row 2 to 3, and "second" from 1 to 2.
    Save(db, u"newer"_s, QDate(2024, 4, 1));
    Save(db, u"newest"_s, QDate(2024, 5, 1));
    ASSERT_TRUE(DeleteCertificate(db, gone).isEmpty());
    model.reload();

    // A reset would make the persistent indexes invalid and lose the current row and the
    // selection.
    EXPECT_EQ(resets.count(), 0) << "a reading in place, not a reset";
    EXPECT_EQ(model.totalCount(), 4);
    EXPECT_EQ(model.corId(selection.currentIndex()), first);
    EXPECT_EQ(selection.currentIndex().row(), 3);
    EXPECT_TRUE(selection.isSelected(selection.currentIndex()));
    EXPECT_EQ(model.corId(goodsLine), first);
    EXPECT_EQ(model.data(goodsLine).toString(), u"goods 2"_s);
    EXPECT_FALSE(goneRow.isValid()) << "a deleted certificate leaves no row behind";
    EXPECT_EQ(model.corId(model.index(2, 0)), second);
}

// A current row beyond the rows read so far is read up to, wherever it moved.
TEST_P(RegisterReloadTest, CurrentRowFarDownIsFollowed)
{
    TDbDatabase& db = *test.db();
    // Dated long before the others, so newest first it is the last of 121 rows, row 120.
    const qint64 oldest = Save(db, u"oldest"_s, QDate(2000, 1, 1));
    for (int i = 0; i < 120; ++i)
        Save(db, u"N%1"_s.arg(i), QDate(2020, 1, 1).addDays(i));
    TRegisterModel model(db);
    ASSERT_TRUE(model.open());
    QItemSelectionModel selection(&model);
    // locate() reads rows down to the certificate, so the current row may lie far below what the
    // view has asked for.
    selection.setCurrentIndex(model.locate(oldest), QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(selection.currentIndex().row(), 120);
    // Five newer certificates push the oldest from row 120 to 125. The reload has to read that far
    // again, or the current row would be lost.
    for (int i = 0; i < 5; ++i)
        Save(db, u"later %1"_s.arg(i), QDate(2024, 1, 1).addDays(i));
    model.reload();
    EXPECT_EQ(selection.currentIndex().row(), 125);
    EXPECT_EQ(model.corId(selection.currentIndex()), oldest);
}

INSTANTIATE_TEST_SUITE_P(Engines, RegisterReloadTest,
                         ::testing::Values(TEngine::SQLite, TEngine::PostgreSQL),
                         [](const auto& info) { return std::string(EngineName(info.param)); });

TEST(RegisterFollowerEmbedded, NothingToListenTo)
{
    TestDatabase test(TEngine::SQLite);
    ASSERT_TRUE(test.db()) << qPrintable(test.error());
    ASSERT_TRUE(CreateCertDataTables(*test.db()));
    QString error;
    // On SQLite asking for the notifications succeeds although there is no server to send them.
    EXPECT_TRUE(EnsureRegisterNotifications(*test.db(), &error)) << qPrintable(error);
    TRegisterModel model(*test.db());
    TRegisterFollower follower(*test.db(), &model);
    // False is the expected answer here, so a caller can't take it as a sign that the database is
    // broken.
    EXPECT_FALSE(follower.start());
}

// Two sessions on the shared server: "here" shows the register, "there" is another user.
class RegisterFollowerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test.db()) << qPrintable(test.error());
        ASSERT_TRUE(CreateCertDataTables(*test.db()));
        QString error;
        ASSERT_TRUE(EnsureRegisterNotifications(*test.db(), &error)) << qPrintable(error);
        // Made twice, as by two servers starting: still one notice per change.
        ASSERT_TRUE(EnsureRegisterNotifications(*test.db(), &error)) << qPrintable(error);
        there = test.openAnother();
        ASSERT_TRUE(there);
        // The order matters: the tables come first, then the triggers on them, then an opened
        // model, and only then the follower that reloads it.
        registerModel = std::make_unique<TRegisterModel>(here());
        ASSERT_TRUE(model().open());
        registerFollower = std::make_unique<TRegisterFollower>(here(), &model());
        ASSERT_TRUE(follower().start()) << qPrintable(here().lastError());
    }

    TDbDatabase& here() { return *test.db(); }
    TRegisterModel& model() { return *registerModel; }
    TRegisterFollower& follower() { return *registerFollower; }

    // Members are destroyed in reverse order, so the follower goes before its model, and both go
    // before the database they were given.
    TestDatabase test{TEngine::PostgreSQL};
    std::unique_ptr<TDbDatabase> there;
    std::unique_ptr<TRegisterModel> registerModel;
    std::unique_ptr<TRegisterFollower> registerFollower;
};

TEST_F(RegisterFollowerTest, AnotherUsersSaveAndDeleteShowInPlace)
{
    // Saved by the other session, so the register here can learn of it only through a notice.
    const qint64 mine = Save(*there, u"mine"_s, QDate(2024, 1, 1));
    QSignalSpy reloaded(&follower(), &TRegisterFollower::reloaded);
    // wait() runs the event loop, in which the reload is signalled. It returns false when the
    // deadline passes.
    ASSERT_TRUE(reloaded.wait(Deadline)) << "the first certificate never showed";
    QItemSelectionModel selection(&model());
    selection.setCurrentIndex(model().locate(mine), QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(model().corId(selection.currentIndex()), mine);

    // Three saves at once, as an import makes them: one reading shows them all.
    reloaded.clear();
    Save(*there, u"a"_s, QDate(2024, 2, 1));
    Save(*there, u"b"_s, QDate(2024, 3, 1), 3);
    const qint64 c = Save(*there, u"c"_s, QDate(2024, 4, 1));
    ASSERT_TRUE(reloaded.wait(Deadline));
    // A single reload for three saves: the notices are gathered before the register is read, so an
    // import doesn't cause one reading per certificate.
    EXPECT_EQ(reloaded.count(), 1);
    EXPECT_EQ(model().totalCount(), 4);
    EXPECT_EQ(model().corId(model().index(0, 0)), c);
    EXPECT_EQ(model().corId(selection.currentIndex()), mine) << "the current row stays";
    // The rows are now c, b, a, mine, which puts the current certificate at row 3.
    EXPECT_EQ(selection.currentIndex().row(), 3);

    reloaded.clear();
    ASSERT_TRUE(DeleteCertificate(*there, c).isEmpty());
    ASSERT_TRUE(reloaded.wait(Deadline));
    EXPECT_EQ(model().totalCount(), 3);
    EXPECT_NE(model().corId(model().index(0, 0)), c);
    EXPECT_EQ(model().corId(selection.currentIndex()), mine);
}

// Two servers starting at once both make the triggers; neither fails.
TEST_F(RegisterFollowerTest, TriggersAreMadeByTwoSessionsAtOnce)
{
    // Whether the two sessions really meet depends on timing, so the race is run several times.
    for (int round = 0; round < 5; ++round) {
        QString errors[2];
        bool made[2] = {false, false};
        std::thread starters[2];
        for (int i = 0; i < 2; ++i)
            starters[i] = std::thread([&, i] {
                // Each thread opens and closes its own session, because a Qt SQL connection may be
                // used only in the thread that made it. The index is captured by value since the
                // loop goes on changing it, and a thread writes only to its own slots.
                const auto db = test.openAnother();
                // A session that fails to open leaves false here and an empty error text.
                made[i] = db && EnsureRegisterNotifications(*db, &errors[i]);
            });
        // Joined before the results are read; a std::thread destroyed while still joinable would
        // end the program.
        for (std::thread& starter : starters)
            starter.join();
        EXPECT_TRUE(made[0]) << qPrintable(errors[0]);
        EXPECT_TRUE(made[1]) << qPrintable(errors[1]);
    }
    const auto triggers = here().selectValue(
        u"SELECT count(*) FROM pg_trigger WHERE tgname LIKE '%register_notify'"_s, {});
    ASSERT_TRUE(triggers);
    // SetUp made the triggers twice and the rounds ten times more, yet only two exist.
    EXPECT_EQ(triggers->toInt(), 2);
}

TEST_F(RegisterFollowerTest, OwnChangesAreNotReadAgain)
{
    QSignalSpy noticed(follower().notifications(), &TRegisterNotifications::noticed);
    Save(here(), u"own"_s, QDate(2024, 1, 1));
    // The notice has to arrive first. Before it, pending() would be false simply because nothing
    // had been told yet.
    ASSERT_TRUE(noticed.wait(Deadline)) << "this session's own change was never told";
    // The server notifies the session that made the change as well; the source tells the two
    // apart.
    EXPECT_EQ(noticed.first().first().value<QSqlDriver::NotificationSource>(),
              QSqlDriver::SelfSource);
    EXPECT_FALSE(follower().pending());
}

// The triggers tell of changes to the goods alone too (the goods count the register shows).
TEST_F(RegisterFollowerTest, GoodsChangedElsewhereAreTold)
{
    // Saved by this session, so the row isn't in the model yet; the reload caused by the other
    // session's change brings it in.
    const qint64 key = Save(here(), u"own"_s, QDate(2024, 1, 1), 1);
    QSignalSpy elsewhere(follower().notifications(), &TRegisterNotifications::changedElsewhere);
    ASSERT_TRUE(there->exec(u"DELETE FROM cert_goods WHERE cor_id = ?"_s, {key}));
    ASSERT_TRUE(elsewhere.wait(Deadline));
    // This spy is made after the notice has arrived, so the test counts on the reload coming later
    // and not within the notice itself.
    QSignalSpy reloaded(&follower(), &TRegisterFollower::reloaded);
    ASSERT_TRUE(reloaded.wait(Deadline));
    // The only goods line is gone, so the certificate can no longer be expanded.
    EXPECT_FALSE(model().hasChildren(model().index(0, 0)));
}
