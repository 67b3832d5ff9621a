/*
 * Sets up the database for the package tests and supplies their data and archive helpers. SetUp
 * creates the tables, storeCertificate and attach fill them through the same save code the program
 * uses, and the row counts let a test show what an import changed. ReadArchive and WriteArchive
 * turn a package into a list of names and bytes and back, so a test can edit entries freely.
 */
#include "packagefixture.h"

#include "certpage/certificatestore.h"
#include "packages/imfximagedocuments.h"
#include "packages/imfxzip.h"
#include "storage/datamodel.h"
#include "storage/dbtable.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

// The connection is checked first because db() dereferences the pointer. A failed ASSERT here also
// keeps the test body from running.
void PackageTest::SetUp()
{
    ASSERT_TRUE(test.db()) << qPrintable(test.error());
    ASSERT_TRUE(CreateCertDataTables(db())) << qPrintable(db().lastError());
    QString error;
    ASSERT_TRUE(EnsureDocumentTables(db(), &error)) << qPrintable(error);
}

// A failed query gives -1, which cannot be mistaken for an empty table. The table name is joined
// into the SQL text, so pass fixed names only.
int PackageTest::count(const QString& table)
{
    return db().selectValue(u"SELECT COUNT(*) FROM "_s + table, {}).value_or(-1).toInt();
}

// Tests pick single counts by index, so new tables belong at the end.
QList<int> PackageTest::counts()
{
    return {count(u"cert"_s), count(u"cert_client"_s), count(u"cert_goods"_s),
            count(u"cert_docs"_s), count(u"cert_img"_s)};
}

qint64 PackageTest::storeCertificate(bool withConsignee, const QString& exporterCountry)
{
    TCertificate c;
    c.cert = {{u"cor_number"_s, u"AB 123456"_s},
              {u"cor_lang"_s, u"EN"_s},
              {u"cor_btw2_code"_s, u"EU"_s},
              {u"cor_btw2_name"_s, u"EUROPEAN UNION"_s},
              {u"cor_orig_code"_s, u"UA"_s},
              {u"cor_orig_name"_s, u"UKRAINE"_s},
              {u"cor_dest_code"_s, u"DE"_s},
              {u"cor_dest_name"_s, u"GERMANY"_s},
              {u"cor_remarks"_s, u"Ремарка № 1"_s},
              {u"cor_fill_place"_s, u"Kyiv"_s},
              {u"cor_fill_date"_s, QDate(2024, 1, 31)},
              {u"cor_md_num"_s, u"UA100/2024"_s}};
    c.exporter = {{u"cor_cli_code"_s, u"12345678"_s},
                  {u"cor_cli_name"_s, u"Steel Works"_s},
                  {u"cor_cli_adr"_s, u"Kyiv, Main st. 1"_s},
                  {u"cor_cli_cnt"_s, exporterCountry},
                  {u"cor_cli_cnt_name"_s, u"UKRAINE"_s}};
    // The consignee has no code and no country name, and tests rely on that: it gets no identifier
    // and its address stays on one line.
    if (withConsignee)
        c.consignee = {{u"cor_cli_name"_s, u"Stahl GmbH"_s},
                       {u"cor_cli_adr"_s, u"Berlin"_s},
                       {u"cor_cli_cnt"_s, u"DE"_s}};
    // Three lines are stored, and tests count on that number.
    for (const QString& name : {u"pipes"_s, u"rods"_s, u"sheets"_s})
        c.goods << QVariantList{name, 12.5, u"KGM"_s, u"kg"_s, u"INV-1"_s, QDate(2024, 1, 5)};
    const TSaveResult result = SaveCertificate(db(), c);
    EXPECT_TRUE(result.ok) << qPrintable(result.error);
    return result.corId;
}

void PackageTest::addCountry(const QString& code, const QString& name)
{
    EXPECT_TRUE(db().exec(u"INSERT INTO earth (a2code, name_en) VALUES (?, ?)"_s, {code, name}))
        << qPrintable(db().lastError());
}

// The certificate id is set before the document is added, and Save comes last. Page files share
// the folder with the packages, so names must differ between calls.
void PackageTest::attach(qint64 corId, const QString& number,
                         const QList<QPair<QString, QByteArray>>& pages)
{
    TImfxImageDocuments docs;
    docs.SetCorID(db(), corId);
    TImfxImageDoc doc(u"380"_s, number, QDate(2024, 1, 20));
    for (const auto& page : pages) {
        const QString file = path(page.first);
        if (!page.second.isEmpty()) {
            QFile out(file);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(page.second);
        }
        doc.images.append(TDocObject{file});
    }
    docs.docs() << doc;
    QString error;
    EXPECT_TRUE(docs.Save(db(), &error)) << qPrintable(error);
}

QList<QPair<QString, QByteArray>> ReadArchive(const QString& fileName)
{
    TZipReader zip;
    QList<QPair<QString, QByteArray>> entries;
    if (!zip.open(FileBytes(fileName)))
        return entries;
    // An entry that cannot be read keeps its place with empty bytes, and an archive that does not
    // open gives an empty list.
    for (int i = 0; i < zip.names().size(); ++i)
        entries.append({zip.names()[i], zip.read(i).value_or(QByteArray())});
    return entries;
}

QByteArray WriteArchive(const QString& fileName, const QList<QPair<QString, QByteArray>>& entries)
{
    TZipWriter zip;
    EXPECT_TRUE(zip.create(fileName));
    for (const auto& entry : entries)
        EXPECT_TRUE(zip.add(entry.first, entry.second)) << qPrintable(zip.error());
    // The bytes are read back only after close, as a ZIP archive is complete once its central
    // directory is written.
    EXPECT_TRUE(zip.close()) << qPrintable(zip.error());
    return FileBytes(fileName);
}

QByteArray FileBytes(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
