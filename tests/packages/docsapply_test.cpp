// The documents window's rows taken into the list and stored with the certificate: what
// reaches cert_docs and cert_img, and the text for the certificate's documents field.
#include "base/shortdate.h"
#include "packages/docsapply.h"
#include "packages/imfximagedocuments.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 CorId = 7;
// Holds OneInvoice in every case; its rows are read before the visits and again after the save, so
// a save that reaches beyond its own cor_id fails the test.
constexpr qint64 OtherCorId = 8;
const QDate Jan20(2024, 1, 20);
const QDate Feb3(2024, 2, 3);

// A document stored before the window opens; images by file name in the test folder.
struct TStoredDoc
{
    QString code;
    QString number;
    QDate date;
    QStringList images;
};

// What the user does in one visit of the window, on the rows it shows.
using TVisit = std::function<void(QList<TDocsRow>& rows, const QDir& files)>;

// One window scenario with what it must leave behind. The entries of visits and changed pair up by
// index. A row counts as "kept" when its key was in the table before the first visit, so an edited
// row stays "kept" and a deleted and reinserted one would show as "new".
struct TApplyCase
{
    const char* name;
    QList<TStoredDoc> stored;
    QList<TVisit> visits; // windows opened and closed before the certificate is saved
    QList<bool> changed;  // what each visit reports
    // cert_docs after the save in doc_id order: "code|number|date|kept" or "...|new".
    QStringList docs;
    // cert_img after the save in img_id order: "number|file|size|kept" or "...|new".
    QStringList images;
    QString description;         // the documents field from the rows of the last visit
    bool newCertificate = false; // the certificate is stored for the first time by the save
};

// Names the case in failure messages.
void PrintTo(const TApplyCase& c, std::ostream* os)
{
    *os << c.name;
}

} // namespace

// Stands outside the unnamed namespace because GoogleTest finds PrintTo through the namespace of
// the argument's type, and QString lives in the global one. The overload for TApplyCase sits
// beside its own type for the same reason.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Every row made here carries the same leading -1 and 0, whatever its content. Rows of stored
// documents come from DocsRowsOf instead.
TDocsRow newRow(const QString& code, const QString& number, QDate date,
                const QStringList& images = {})
{
    return {-1, 0, code, number, date, images};
}

// Gives the full paths in the same form as store() does, so a scan named in a visit and the same
// scan stored earlier have equal paths.
QStringList paths(const QDir& files, const QStringList& names)
{
    QStringList result;
    for (const QString& name : names)
        result << files.filePath(name);
    return result;
}

const QList<TStoredDoc> OneInvoice{{u"380"_s, u"INV 1"_s, Jan20, {u"a.png"_s}}};
// The images get their img_id in this order, a.png, b.pdf, c.jpg, and the expected image lists,
// sorted by img_id, rely on it.
const QList<TStoredDoc> InvoiceAndCmr{{u"380"_s, u"INV 1"_s, Jan20, {u"a.png"_s}},
                                      {u"861"_s, u"CMR 2"_s, Feb3, {u"b.pdf"_s, u"c.jpg"_s}}};

// Copies the two lists above during static initialization, so it has to stay below them. In the
// expected images "CMR 2|b.pdf|200|kept" is the document's number, the bare file name, the size
// SetUp gave that file and the fate of the row.
const TApplyCase Cases[] = {
    {"Untouched",
     InvoiceAndCmr,
     {[](QList<TDocsRow>&, const QDir&) {}},
     {false},
     {u"380|INV 1|20.01.2024|kept"_s, u"861|CMR 2|03.02.2024|kept"_s},
     {u"INV 1|a.png|100|kept"_s, u"CMR 2|b.pdf|200|kept"_s, u"CMR 2|c.jpg|300|kept"_s},
     u"1. INV 1 від 20.01.2024 р.\r\n2. CMR 2 від 03.02.2024 р."_s},
    {"NewRow",
     OneInvoice,
     {[](QList<TDocsRow>& rows, const QDir& files) {
         rows << newRow(u"861"_s, u"CMR 2"_s, Feb3, paths(files, {u"b.pdf"_s}));
     }},
     {true},
     {u"380|INV 1|20.01.2024|kept"_s, u"861|CMR 2|03.02.2024|new"_s},
     {u"INV 1|a.png|100|kept"_s, u"CMR 2|b.pdf|200|new"_s},
     u"1. INV 1 від 20.01.2024 р.\r\n2. CMR 2 від 03.02.2024 р."_s},
    {"EditedRow",
     OneInvoice,
     {[](QList<TDocsRow>& rows, const QDir&) {
         // Code, number and date all change and the row must still be "kept": a stored document is
         // recognized by its identity, not by its content. The cleared date leaves an empty field,
         // "325|INV 1A||kept", and no date in the description.
         rows[0].code = u"325"_s;
         rows[0].number = u"INV 1A"_s;
         rows[0].date = QDate();
     }},
     {true},
     {u"325|INV 1A||kept"_s},
     {u"INV 1A|a.png|100|kept"_s},
     u"1. INV 1A"_s},
    {"DeletedRowTakesItsImages",
     InvoiceAndCmr,
     {[](QList<TDocsRow>& rows, const QDir&) { rows.removeLast(); }},
     {true},
     {u"380|INV 1|20.01.2024|kept"_s},
     {u"INV 1|a.png|100|kept"_s},
     u"1. INV 1 від 20.01.2024 р."_s},
    // Two stored scans replaced by two other files: the rows are rewritten, none inserted.
    {"ReplacedScansReuseTheStoredRows",
     {{u"861"_s, u"CMR 2"_s, Feb3, {u"b.pdf"_s, u"c.jpg"_s}}},
     {[](QList<TDocsRow>& rows, const QDir& files) {
         // By img_id, d.tif comes first with size 400 and a.png second with size 100, both under
         // keys that existed before. The order of the row's images therefore decides which stored
         // row each file takes.
         rows[0].images = paths(files, {u"d.tif"_s, u"a.png"_s});
     }},
     {true},
     {u"861|CMR 2|03.02.2024|kept"_s},
     {u"CMR 2|d.tif|400|kept"_s, u"CMR 2|a.png|100|kept"_s},
     u"1. CMR 2 від 03.02.2024 р."_s},
    {"ScanAddedAndScanRemoved",
     InvoiceAndCmr,
     {[](QList<TDocsRow>& rows, const QDir& files) {
         // CMR 2 gives up one image row while INV 1 gains a scan, and d.tif still gets a new key:
         // a row freed by one document is not handed to another.
         rows[0].images << files.filePath(u"d.tif"_s);
         rows[1].images.removeFirst();
     }},
     {true},
     {u"380|INV 1|20.01.2024|kept"_s, u"861|CMR 2|03.02.2024|kept"_s},
     {u"INV 1|a.png|100|kept"_s, u"CMR 2|c.jpg|300|kept"_s, u"INV 1|d.tif|400|new"_s},
     u"1. INV 1 від 20.01.2024 р.\r\n2. CMR 2 від 03.02.2024 р."_s},
    {"EmptyCodeIsStoredEmpty",
     {},
     {[](QList<TDocsRow>& rows, const QDir&) { rows << newRow({}, u"LETTER 4"_s, {}); }},
     {true},
     {u"|LETTER 4||new"_s},
     {},
     u"1. LETTER 4"_s},
    {"BlankNewRowIsDropped",
     OneInvoice,
     {[](QList<TDocsRow>& rows, const QDir&) { rows << newRow({}, {}, {}); }},
     {false},
     {u"380|INV 1|20.01.2024|kept"_s},
     {u"INV 1|a.png|100|kept"_s},
     u"1. INV 1 від 20.01.2024 р."_s},
    // New by example: the copy has the same code, number and date and is a document of its own.
    {"DuplicateRowIsASecondDocument",
     OneInvoice,
     {[](QList<TDocsRow>& rows, const QDir&) {
         // newRow copies the three values before the append, so the references into rows[0] are no
         // longer needed when the list grows. The copy has no images, so cert_img keeps its single
         // row.
         rows << newRow(rows[0].code, rows[0].number, rows[0].date);
     }},
     {true},
     {u"380|INV 1|20.01.2024|kept"_s, u"380|INV 1|20.01.2024|new"_s},
     {u"INV 1|a.png|100|kept"_s},
     u"1. INV 1 від 20.01.2024 р.\r\n2. INV 1 від 20.01.2024 р."_s},
    // A row added in one visit is found again by its temporary identity in the next.
    {"RowAddedEarlierIsEditedAgainBeforeSaving",
     OneInvoice,
     {[](QList<TDocsRow>& rows, const QDir& files) {
          rows << newRow(u"861"_s, u"CMR 2"_s, Feb3, paths(files, {u"b.pdf"_s}));
      },
      [](QList<TDocsRow>& rows, const QDir& files) {
          // Index 1 is the row added in the visit before, read back from the list. As nothing is
          // saved between visits, b.pdf never reaches cert_img. The third visit changes nothing
          // and must report false, although earlier changes are still waiting to be saved.
          rows[1].number = u"CMR 3"_s;
          rows[1].images = paths(files, {u"c.jpg"_s});
      },
      [](QList<TDocsRow>&, const QDir&) {}},
     {true, true, false},
     {u"380|INV 1|20.01.2024|kept"_s, u"861|CMR 3|03.02.2024|new"_s},
     {u"INV 1|a.png|100|kept"_s, u"CMR 3|c.jpg|300|new"_s},
     u"1. INV 1 від 20.01.2024 р.\r\n2. CMR 3 від 03.02.2024 р."_s},
    {"RowAddedAndDeletedBeforeSavingLeavesNothing",
     {},
     {[](QList<TDocsRow>& rows, const QDir&) { rows << newRow(u"380"_s, u"INV 9"_s, Jan20); },
      [](QList<TDocsRow>& rows, const QDir&) { rows.clear(); }},
     {true, true},
     {},
     {},
     {}},
    {"NewCertificateStoresUnderItsNewKey",
     {},
     {[](QList<TDocsRow>& rows, const QDir& files) {
         // The list starts under certificate 0 and gets its real key from UpdateCorID, so both
         // images must turn up under CorId, in the order given here.
         rows << newRow(u"380"_s, u"INV 1"_s, Jan20, paths(files, {u"a.png"_s, u"b.pdf"_s}));
     }},
     {true},
     {u"380|INV 1|20.01.2024|new"_s},
     {u"INV 1|a.png|100|new"_s, u"INV 1|b.pdf|200|new"_s},
     u"1. INV 1 від 20.01.2024 р."_s,
     true},
};

// Each test gets its own engine, folder and set of files; the parameter is the engine first and
// the case second.
class DocsApply : public ::testing::TestWithParam<std::tuple<TEngine, TApplyCase>>
{
protected:
    // A fatal failure here keeps the test body from running, which is why db() may dereference the
    // pointer without a check of its own.
    void SetUp() override
    {
        ASSERT_TRUE(test.db()) << qPrintable(test.error());
        QString error;
        ASSERT_TRUE(EnsureDocumentTables(db(), &error)) << qPrintable(error);
        ASSERT_TRUE(dir.isValid());
        // Sizes that tell the files apart.
        const QList<QPair<QString, int>> files{
            {u"a.png"_s, 100}, {u"b.pdf"_s, 200}, {u"c.jpg"_s, 300}, {u"d.tif"_s, 400}};
        for (const auto& [name, size] : files) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The file is closed, and its bytes written out, when it goes out of scope at the end
            // of each pass. The size is what later shows up in cert_img.filesize.
            file.write(QByteArray(size, 'x'));
        }
    }

    TDbDatabase& db() { return *test.db(); }

    // Saves through a list of its own, so the list under test has to load these rows from the
    // database. An ASSERT here leaves this helper and not the calling test.
    void store(qint64 corId, const QList<TStoredDoc>& stored)
    {
        TImfxImageDocuments list;
        list.SetCorID(db(), corId);
        for (const TStoredDoc& doc : stored) {
            TImfxImageDoc added(doc.code, doc.number, doc.date);
            for (const QString& name : doc.images)
                added.images << TDocObject{QDir(dir.path()).filePath(name)};
            list.docs() << added;
        }
        QString error;
        ASSERT_TRUE(list.Save(db(), &error)) << qPrintable(error);
    }

    // Expects SQL with a single placeholder for the certificate. A failed query marks the test as
    // failed and returns what was read so far, since ASSERT cannot be used in a function that
    // returns a value.
    QList<QVariantList> rows(const QString& sql, qint64 corId)
    {
        QList<QVariantList> result;
        EXPECT_TRUE(db().selectRows(sql, {corId}, result)) << qPrintable(db().lastError());
        return result;
    }

    QList<qint64> keys(const QString& sql, qint64 corId)
    {
        QList<qint64> result;
        for (const QVariantList& row : rows(sql, corId))
            result << row.value(0).toLongLong();
        return result;
    }

    // Turns each row into one line such as "380|INV 1|20.01.2024|kept". Blanks around the code are
    // ignored. With an empty keptKeys every row reads "new", which suits the other certificate,
    // where two such texts are compared with each other.
    QStringList storedDocs(qint64 corId, const QList<qint64>& keptKeys)
    {
        QStringList result;
        for (const QVariantList& row :
             rows(u"SELECT doc_id, doc_code, doc_num, doc_date FROM cert_docs WHERE cor_id = ? "
                  u"ORDER BY doc_id"_s,
                  corId)) {
            // SQLite hands the date back as ISO text.
            const QDate date = QDate::fromString(row.value(3).toString(), Qt::ISODate);
            result << QStringList{row.value(1).toString().trimmed(), row.value(2).toString(),
                                  date.isValid() ? ShortDateText(date) : QString(),
                                  keptKeys.contains(row.value(0).toLongLong()) ? u"kept"_s
                                                                               : u"new"_s}
                          .join(u'|');
        }
        return result;
    }

    // The LEFT JOIN keeps an image whose document row is gone: it would show up with an empty
    // number, as "|a.png|100|kept", and fail the comparison instead of dropping out of sight.
    QStringList storedImages(qint64 corId, const QList<qint64>& keptKeys)
    {
        QStringList result;
        for (const QVariantList& row :
             rows(u"SELECT i.img_id, d.doc_num, i.filename, i.filesize FROM cert_img i "
                  u"LEFT JOIN cert_docs d ON d.cor_id = i.cor_id AND d.doc_id = i.doc_id "
                  u"WHERE i.cor_id = ? ORDER BY i.img_id"_s,
                  corId)) {
            result << QStringList{row.value(1).toString(),
                                  QFileInfo(row.value(2).toString()).fileName(),
                                  row.value(3).toString(),
                                  keptKeys.contains(row.value(0).toLongLong()) ? u"kept"_s
                                                                               : u"new"_s}
                          .join(u'|');
        }
        return result;
    }

    TestDatabase test{std::get<0>(GetParam())};
    QTemporaryDir dir;
};

TEST_P(DocsApply, StoresWhatTheWindowShows)
{
    const TApplyCase& c = std::get<1>(GetParam());
    // The loop below indexes changed by the visit's number, so a case with lists of unequal length
    // must stop here.
    ASSERT_EQ(c.visits.size(), c.changed.size());
    // Another certificate's documents stay as they are.
    store(OtherCorId, OneInvoice);
    // A new certificate has no rows yet, so docKeys and imgKeys stay empty and whatever the save
    // writes reads "new".
    if (!c.newCertificate)
        store(CorId, c.stored);
    const QString docKeysSql = u"SELECT doc_id FROM cert_docs WHERE cor_id = ?"_s;
    const QString imgKeysSql = u"SELECT img_id FROM cert_img WHERE cor_id = ?"_s;
    // Has to be read before the save: these keys are what separates "kept" from "new" afterwards.
    const QList<qint64> docKeys = keys(docKeysSql, CorId);
    const QList<qint64> imgKeys = keys(imgKeysSql, CorId);
    const QStringList otherDocs = storedDocs(OtherCorId, {});
    const QStringList otherImages = storedImages(OtherCorId, {});

    // The editor's list follows the certificate: loaded when opened, empty when new.
    TImfxImageDocuments list;
    list.SetCorID(db(), c.newCertificate ? 0 : CorId);
    QList<TDocsRow> shown;
    // The rows are built afresh from the list on each pass, so a visit sees what the one before it
    // applied, not what that visit had on screen.
    for (qsizetype i = 0; i < c.visits.size(); ++i) {
        shown = DocsRowsOf(list);
        c.visits[i](shown, QDir(dir.path()));
        EXPECT_EQ(ApplyDocsRows(list, shown), c.changed[i]) << "visit " << i;
    }
    const QString description = DocsDescriptionText(shown);

    QString error;
    ASSERT_TRUE(list.UpdateCorID(db(), CorId, true, &error)) << qPrintable(error);
    // Joined into one text so that a failure shows the complete contents of the table instead of
    // the first differing element.
    EXPECT_EQ(storedDocs(CorId, docKeys).join(u'\n'), c.docs.join(u'\n'));
    EXPECT_EQ(storedImages(CorId, imgKeys).join(u'\n'), c.images.join(u'\n'));
    EXPECT_EQ(description, c.description);
    // Reloaded after the save, the list shows what was stored.
    EXPECT_EQ(DocsRowsOf(list).size(), c.docs.size());
    EXPECT_EQ(storedDocs(OtherCorId, {}), otherDocs);
    EXPECT_EQ(storedImages(OtherCorId, {}), otherImages);
}

INSTANTIATE_TEST_SUITE_P(Cases, DocsApply,
                         ::testing::Combine(::testing::Values(TEngine::SQLite, TEngine::PostgreSQL),
                                            ::testing::ValuesIn(Cases)),
                         [](const auto& info) {
                             // GoogleTest needs test names that are unique and made of letters,
                             // digits and underscores, so a case name must have no spaces and must
                             // not be used twice.
                             return std::string(EngineName(std::get<0>(info.param))) + "_" +
                                    std::get<1>(info.param).name;
                         });

} // namespace
