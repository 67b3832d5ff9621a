/*
 * Turns rows of a workbook sheet into goods lines and stores them in a certificate. The import
 * document is built before the database is touched; then come the existence check, the edit lock
 * and one transaction that reads the stored lines, extends them and writes the whole list back. A
 * step that fails ends the load with a result that carries only an error text.
 */
#include "goodsload.h"

#include "certificatestore.h"
#include "importedgoods.h"

#include "register/certificatelock.h"
#include "spreadsheet/loadscheme.h"
#include "storage/dbdatabase.h"
#include "storage/dbtable.h"

using namespace Qt::Literals::StringLiterals;

namespace {

TGoodsLoad failed(const QString& error)
{
    TGoodsLoad result;
    result.error = error;
    return result;
}

// Holds the certificate's edit lock for the length of the load.
class TEditLock
{
public:
    TEditLock(TDbDatabase& db, qint64 corId) : FDb(db), FCorId(corId)
    {
        // The refusal text doubles as the lock state: empty means the lock is held.
        FRefusal = BeginEditCertificate(db, corId);
    }
    ~TEditLock()
    {
        // After a refusal this object holds no lock, so it must not end one.
        if (FRefusal.isEmpty())
            EndEditCertificate(FDb, FCorId);
    }
    // A copy would end the same lock a second time.
    TEditLock(const TEditLock&) = delete;
    TEditLock& operator=(const TEditLock&) = delete;
    const QString& refusal() const { return FRefusal; }

private:
    TDbDatabase& FDb;
    qint64 FCorId;
    QString FRefusal;
};

QString importRefusal(const TGoodsImport& import)
{
    switch (import.result) {
    case TGoodsImport::Result::NothingChosen:
        return u"Не заданы строки и колонки для загрузки|Не задано рядків і колонок для внесення"_s;
    case TGoodsImport::Result::NoLines:
        return u"В выбранных строках листа нет товаров|У вибраних рядках аркуша немає товарів"_s;
    case TGoodsImport::Result::Refused:
        return import.message;
    case TGoodsImport::Result::Loaded:
        break;
    }
    return {};
}

bool certificateExists(TDbDatabase& db, qint64 corId)
{
    TDbTable cert(&db);
    return cert.open(u"cert"_s, u"cor_id"_s, true) && cert.locate({corId});
}

} // namespace

TGoodsLoad LoadGoodsIntoCertificate(TDbDatabase& db, qint64 corId, const TWorkbook& book, int sheet,
                                    const TLoadScheme& scheme, bool replace)
{
    const TGoodsImport import = BuildGoodsImport(book, sheet, scheme, replace);
    if (import.result != TGoodsImport::Result::Loaded)
        return failed(importRefusal(import));
    if (!certificateExists(db, corId))
        return failed(u"Сертификат %1 не найден|Сертифікат %1 не знайдено"_s.replace(
            u"%1"_s, QString::number(corId)));
    // Declared before the transaction and so destroyed after it: the lock is still held when the
    // transaction object goes away, on the error returns too.
    const TEditLock lock(db, corId);
    if (!lock.refusal().isEmpty())
        return failed(lock.refusal());
    TDbTransaction transaction(db);
    if (!transaction.isActive())
        return failed(db.lastError());
    const std::optional<QList<QVariantList>> stored = LoadGoodsLines(db, corId);
    if (!stored)
        return failed(u"cert_goods: "_s + db.lastError());
    QList<QVariantList> lines = *stored;
    // The replace flag is not looked at here. It went into BuildGoodsImport(), and
    // AppendImportedGoods() empties the list when the document holds <clear>1</clear>.
    if (!AppendImportedGoods(import.document, lines))
        return failed(u"cert_goods"_s);
    TDbTable goods(&db);
    QString error;
    if (!goods.open(u"cert_goods"_s, u"cor_id;cor_g_num"_s))
        return failed(u"cert_goods: "_s + goods.lastError());
    if (!StoreGoodsLines(goods, corId, true, lines, &error))
        return failed(u"cert_goods: "_s + error);
    if (!transaction.commit())
        return failed(db.lastError());
    TGoodsLoad result;
    result.ok = true;
    // With 3 stored lines and 2 imported, kept is 3, firstLine is 4 and added holds the last 2 of
    // the 5; with replace, kept is 0 and added is the whole list.
    const qsizetype kept = replace ? 0 : stored->size();
    result.firstLine = int(kept) + 1;
    result.added = lines.mid(kept);
    result.undatedRows = import.undatedRows;
    result.notice = import.notice;
    return result;
}
