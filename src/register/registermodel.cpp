#include "registermodel.h"

#include "registertexts.h"

#include "storage/dbtable.h"

#include <QDate>
#include <QFont>

#include <algorithm>
#include <cstdlib>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int FetchRows = 100;
// Rows whose texts are kept around the last one asked for; the rest keep their key only.
constexpr int KeptRows = 1000;
// Reading to the end, a rest of at least this many rows and an eighth of the list is read as
// keys only: one pass over the table and a sort, rather than the date index with a table
// lookup per row (several times slower for most of a long list, faster for a short rest).
constexpr int KeysAtOnce = KeptRows;
constexpr int KeysShare = 8;
constexpr quintptr CertLevel = 0; // internal id of certificate rows; goods rows carry row + 1

// In the order of the Column enum: a position here is the column number, the index into FTypes and
// the offset certRow() reads at. A field added in one place alone would shift the columns after
// it.
const QStringList ListFields = {u"cor_number"_s,    u"cor_fill_date"_s, u"cor_fill_place"_s,
                                u"cor_fill_name"_s, u"cor_cli1_id"_s,   u"cor_cli2_id"_s,
                                u"cor_orig_name"_s, u"cor_dest_name"_s, u"order_issued"_s,
                                u"order_place"_s,   u"order_date"_s};

// Goods columns by the certificate column they sit under.
const QHash<int, QString> GoodsFields = {
    {TRegisterModel::g_cor_g_name, u"g_cor_g_name"_s},
    {TRegisterModel::g_cor_g_quant, u"g_cor_g_quant"_s},
    {TRegisterModel::g_cor_g_unit_name, u"g_cor_g_unit_name"_s},
    {TRegisterModel::g_cor_g_inv_num, u"g_cor_g_inv_num"_s},
};

// A stored value as the grid shows it; dates written out by hand (the general way costs a
// microsecond each, and a screen shows hundreds), the same text as QVariant::toString.
QString cellText(const QVariant& value)
{
    if (!value.isValid())
        return {};
    if (value.typeId() != QMetaType::QDate)
        return value.toString();
    int year = 0;
    int month = 0;
    int day = 0;
    const QDate date = value.toDate();
    date.getDate(&year, &month, &day);
    if (year < 1000 || year > 9999)
        return value.toString();
    const char16_t text[] = {char16_t(u'0' + year / 1000),
                             char16_t(u'0' + year / 100 % 10),
                             char16_t(u'0' + year / 10 % 10),
                             char16_t(u'0' + year % 10),
                             u'-',
                             char16_t(u'0' + month / 10),
                             char16_t(u'0' + month % 10),
                             u'-',
                             char16_t(u'0' + day / 10),
                             char16_t(u'0' + day % 10)};
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

// A client key as QVariant::toLongLong gives it, an integer taken as it is.
qint64 keyValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::Int)
        return *static_cast<const int*>(value.constData());
    return value.toLongLong();
}

// A fill date as a row's key keeps it: its Julian day, 0 without a date.
constexpr qint32 InvalidDay = std::numeric_limits<qint32>::min();

qint32 keyDay(const QVariant& date)
{
    if (date.isNull())
        return 0;
    const qint64 day = date.toDate().toJulianDay();
    return day > 0 && day <= std::numeric_limits<qint32>::max() ? qint32(day) : InvalidDay;
}

QDate dateOfKeyDay(qint32 day)
{
    return day == InvalidDay ? QDate() : QDate::fromJulianDay(day);
}

QString placeholders(qsizetype count)
{
    return QStringList(count, u"?"_s).join(u", "_s);
}

} // namespace

TRegisterModel::TRegisterModel(TDbDatabase& db, QObject* parent)
    : QAbstractItemModel(parent), FDb(db)
{}

bool TRegisterModel::open()
{
    // Once per model: a register without its search stays a register.
    if (!FSearchTried) {
        FSearchTried = true;
        FSearch = EnsureRegisterSearch(FDb);
    }
    beginResetModel();
    bool ok = openList();
    if (ok) {
        appendRows(FetchRows);
        ok = FLastError.isEmpty();
        FOpen = ok;
    }
    endResetModel();
    return ok;
}

bool TRegisterModel::openList()
{
    FCorIds.clear();
    FHasGoods.clear();
    FWindowEnds.clear();
    FLastKey = {};
    FKept.clear();
    FKept.reserve(FetchRows + 1);
    FShown = nullptr;
    FLastAsked = 0;
    ++FOpening;
    FTotal.reset();
    FFound.reset();
    FOpen = false;
    FAtEnd = true;
    const std::optional<TTableDef> def = FDb.tableDef(u"cert"_s);
    if (!def) {
        FLastError = FDb.lastError();
        return false;
    }
    // The field types are looked up again only when the definition changed (its fields are
    // shared while it stays the same).
    if (def->fields.constData() != FTypesOf.constData() || FTypes.size() != ColumnCount) {
        FTypes.clear();
        FTypesOf.clear();
        for (const QString& name : ListFields) {
            const TFieldDef* field = def->field(name);
            if (!field) {
                FLastError = u"cert has no field %1"_s.arg(name);
                return false;
            }
            FTypes << field->type;
        }
        FTypesOf = def->fields;
    }
    const bool searching = !FSearchFor.text.trimmed().isEmpty() || FSearchFor.from.isValid() ||
                           FSearchFor.to.isValid();
    if (searching) {
        // The matches come newest first; their rows are read by key.
        const TRegisterSearchResult found = SearchRegister(FDb, FSearchFor);
        if (!found.ok) {
            FLastError = found.error;
            return false;
        }
        FFound = found.corIds;
        if (!FNewestFirst)
            std::reverse(FFound->begin(), FFound->end());
    }
    FLastError.clear();
    FOpen = true;
    FAtEnd = false;
    return true;
}

void TRegisterModel::reload()
{
    if (!FOpen)
        return;
    Q_EMIT layoutAboutToBeChanged();
    // Persistent indexes (the current row, the selection, expanded rows) are remembered by
    // certificate key and put back on the same certificate wherever it now stands.
    struct Kept
    {
        qint64 corId;
        bool goods;
        int row;
        int column;
    };
    const QModelIndexList before = persistentIndexList();
    QList<Kept> kept;
    kept.reserve(before.size());
    for (const QModelIndex& index : before)
        kept << Kept{corId(index), index.internalId() != CertLevel, index.row(), index.column()};
    const int shown = std::max(int(FCorIds.size()), FetchRows);
    if (openList())
        while (FCorIds.size() < shown &&
               appendRows(std::min(shown - int(FCorIds.size()), KeptRows)))
            ;
    QHash<qint64, int> rows;
    for (int i = 0; i < FCorIds.size(); ++i)
        rows.insert(FCorIds[i], i);
    QModelIndexList after;
    after.reserve(kept.size());
    for (const Kept& k : kept) {
        int row = rows.value(k.corId, -1);
        if (row < 0 && k.corId > 0) {
            row = rowOf(k.corId);
            if (row >= FCorIds.size()) {
                const int from = int(FCorIds.size());
                while (FCorIds.size() <= row &&
                       appendRows(std::min(row + 1 - int(FCorIds.size()), KeptRows)))
                    ;
                for (int i = from; i < FCorIds.size(); ++i)
                    rows.insert(FCorIds[i], i);
            }
            row = rows.value(k.corId, -1);
        }
        if (row < 0)
            after << QModelIndex();
        else if (!k.goods)
            after << createIndex(row, k.column, CertLevel);
        else
            after << (k.row < rowCount(createIndex(row, 0, CertLevel))
                          ? createIndex(k.row, k.column, quintptr(row) + 1)
                          : QModelIndex());
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}

// Works the row out from the order alone, without reading the list up to it. The conditions must
// mirror the order of readListed(), or locate() and reload() would look in the wrong place.
int TRegisterModel::rowOf(qint64 corId)
{
    if (FFound)
        return int(FFound->indexOf(corId));
    QList<QVariantList> read;
    if (!FDb.selectRows(u"SELECT cor_fill_date, _refnr FROM cert WHERE cor_id = ?"_s, {corId},
                        read) ||
        read.isEmpty())
        return -1;
    // Bound back as the engine compares dates (SQLite hands text over as bytes).
    const QVariant date = read[0][0].isNull()
                              ? QVariant()
                              : ToSqlValue(FDb.engine(), TFieldType::Date,
                                           FromSqlValue(TFieldType::Date, read[0][0]));
    const qint64 refNr = read[0][1].toLongLong();
    // Its row is the number of certificates before it in the list order.
    QString before;
    QVariantList values;
    if (date.isNull()) {
        before = FNewestFirst ? u"cor_fill_date IS NOT NULL OR _refnr > ?"_s
                              : u"cor_fill_date IS NULL AND _refnr < ?"_s;
        values << refNr;
    } else {
        // Newest first, a certificate of 10 May with _refnr 40 comes after all later dates and
        // after those of 10 May with a _refnr above 40. If these are 12, its row is 12, as rows
        // count from 0.
        const QString op = FNewestFirst ? u">"_s : u"<"_s;
        before = u"cor_fill_date %1 ? OR (cor_fill_date = ? AND _refnr %1 ?)"_s.arg(op);
        // Oldest first the undated certificates lead the list. They need a condition of their own,
        // since a comparison with null never holds.
        if (!FNewestFirst)
            before.prepend(u"cor_fill_date IS NULL OR "_s);
        values << date << date << refNr;
    }
    const std::optional<QVariant> count =
        FDb.selectValue(u"SELECT count(*) FROM cert WHERE "_s + before, values);
    return count ? count->toInt() : -1;
}

void TRegisterModel::setCaption(const QString& name, const QString& text)
{
    if (FCaptions.value(name) == text)
        return;
    FCaptions.insert(name, text);
    const qsizetype column = ListFields.indexOf(name);
    if (column >= 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, int(column), int(column));
    else
        for (auto it = FKept.cbegin(); it != FKept.cend(); ++it)
            if (it->goodsLoaded && !it->goods.isEmpty())
                Q_EMIT dataChanged(index(0, 0, index(it.key(), 0)),
                                   index(0, ColumnCount - 1, index(it.key(), 0)));
}

bool TRegisterModel::isGoodsHeading(const QModelIndex& index)
{
    return index.isValid() && index.internalId() != CertLevel && index.row() == 0;
}

void TRegisterModel::refresh()
{
    if (FOpen)
        open();
}

bool TRegisterModel::setSearch(const TRegisterSearch& search)
{
    // Kept even when open() fails, so the next open() tries the same search.
    FSearchFor = search;
    return open();
}

void TRegisterModel::setNewestFirst(bool newestFirst)
{
    if (FNewestFirst == newestFirst)
        return;
    FNewestFirst = newestFirst;
    refresh();
}

QModelIndex TRegisterModel::locate(qint64 corId)
{
    if (!FOpen)
        return {};
    for (int i = 0; i < FCorIds.size(); ++i)
        if (FCorIds[i] == corId)
            return index(i, 0);
    const int row = rowOf(corId);
    if (row < FCorIds.size())
        return {};
    // Read in windows, so that a far row does not hold all rows before it at once.
    while (FCorIds.size() <= row && insertNext(std::min(row + 1 - int(FCorIds.size()), KeptRows)))
        ;
    return row < FCorIds.size() && FCorIds[row] == corId ? index(row, 0) : QModelIndex();
}

qint64 TRegisterModel::corId(const QModelIndex& index) const
{
    if (!index.isValid())
        return 0;
    const int row = index.internalId() == CertLevel ? index.row() : int(index.internalId()) - 1;
    return row >= 0 && row < FCorIds.size() ? FCorIds[row] : 0;
}

int TRegisterModel::totalCount() const
{
    if (!FOpen)
        return 0;
    if (FFound)
        return int(FFound->size());
    if (!FTotal) {
        const std::optional<QVariant> count =
            FAtEnd ? std::nullopt : FDb.selectValue(u"SELECT count(*) FROM cert"_s, {});
        FTotal = count ? count->toInt() : int(FCorIds.size());
    }
    return *FTotal;
}

bool TRegisterModel::appendRows(int count)
{
    QList<CertRow> rows = readRows(count);
    if (rows.isEmpty())
        return false;
    addRows(std::move(rows));
    return true;
}

TRegisterModel::RowKey TRegisterModel::keyOf(const CertRow& row)
{
    return RowKey{row.corId, row.refNr, keyDay(row.values[cor_fill_date]), row.goodsCount > 0};
}

void TRegisterModel::addKey(const RowKey& key)
{
    FCorIds << key.corId;
    FHasGoods.push_back(key.hasGoods);
    if (FCorIds.size() % FetchRows == 0)
        FWindowEnds << key;
    FLastKey = key;
}

const TRegisterModel::RowKey* TRegisterModel::keyBefore(int start) const
{
    if (start <= 0)
        return nullptr;
    if (start == FCorIds.size())
        return &FLastKey;
    Q_ASSERT(start % FetchRows == 0);
    return &FWindowEnds[start / FetchRows - 1];
}

void TRegisterModel::addRows(QList<CertRow> rows)
{
    for (CertRow& row : rows) {
        addKey(keyOf(row));
        keepRow(int(FCorIds.size()) - 1, std::move(row));
    }
}

void TRegisterModel::keepRow(int row, CertRow&& cert) const
{
    FShown = nullptr; // the hash may move its rows
    FKept.emplace(row, std::move(cert));
    // Let go of the rows far from the last one asked for, now and then rather than each time.
    if (FKept.size() <= 2 * KeptRows)
        return;
    for (auto it = FKept.begin(); it != FKept.end();)
        it = std::abs(it.key() - FLastAsked) > KeptRows / 2 ? FKept.erase(it) : std::next(it);
}

TRegisterModel::CertRow& TRegisterModel::rowAt(int row) const
{
    FLastAsked = row;
    // A view asks for every column of a row in turn.
    if (FShown && FShownRow == row)
        return *FShown;
    if (const auto it = FKept.find(row); it != FKept.end()) {
        FShown = &*it;
        FShownRow = row;
        return *it;
    }
    // Its window is read again, as it was read first: after the row before it.
    auto* self = const_cast<TRegisterModel*>(this);
    const int start = row - row % FetchRows;
    const int count = std::min(FetchRows, int(FCorIds.size()) - start);
    QList<CertRow> rows;
    const bool read = FFound ? self->readFound(start, count, false, rows)
                             : self->readListed(count, keyBefore(start), false, rows);
    if (read)
        for (int i = 0; i < rows.size() && start + i < FCorIds.size(); ++i)
            keepRow(start + i, std::move(rows[i]));
    auto it = FKept.find(row);
    if (it == FKept.end()) {
        // Removed by another user meanwhile: shown empty until the next refresh.
        CertRow gone;
        gone.corId = FCorIds[row];
        FShown = nullptr;
        it = FKept.insert(row, gone);
    }
    return *it;
}

QList<TRegisterModel::CertRow> TRegisterModel::readRows(int count)
{
    QList<CertRow> rows;
    if (count <= 0 || FAtEnd)
        return rows;
    const bool read = FFound ? readFound(int(FCorIds.size()), count, true, rows)
                             : readListed(count, keyBefore(int(FCorIds.size())), true, rows);
    if (!read) {
        FLastError = FDb.lastError();
        FAtEnd = true;
        rows.clear();
    }
    return rows;
}

// Newest first the dated certificates come by date down, then the undated ones; oldest first
// the other way round. Each part is read on its own so that both engines read the date index
// from where the last window ended.
bool TRegisterModel::readListed(int count, const RowKey* after, bool toEnd, QList<CertRow>& rows,
                                QList<RowKey>* keys)
{
    const QString op = FNewestFirst ? u"<"_s : u">"_s;
    const QString direction = FNewestFirst ? u" DESC"_s : u" ASC"_s;
    bool undated = after ? !after->dated() : !FNewestFirst;
    for (;;) {
        QVariantList values;
        if (after && undated) {
            values << after->refNr;
        } else if (after) {
            const QVariant date =
                ToSqlValue(FDb.engine(), TFieldType::Date, dateOfKeyDay(after->fillDay));
            values << date << date << after->refNr;
        }
        // The statement of each part, start and direction, made once.
        QString& text = FListedSql[(keys ? 8 : 0) + (undated ? 4 : 0) + (after ? 2 : 0) +
                                   (FNewestFirst ? 1 : 0)];
        if (text.isEmpty()) {
            QStringList where = {undated ? u"c.cor_fill_date IS NULL"_s
                                         : u"c.cor_fill_date IS NOT NULL"_s};
            if (after && undated)
                where << u"c._refnr %1 ?"_s.arg(op);
            else if (after)
                where << u"c.cor_fill_date %1= ?"_s.arg(op)
                      << u"(c.cor_fill_date %1 ? OR c._refnr %1 ?)"_s.arg(op);
            const QString order = undated ? u"c._refnr"_s + direction
                                          : u"c.cor_fill_date%1, c._refnr%1"_s.arg(direction);
            text = keys ? keysSql(where.join(u" AND "_s), order)
                        : listSql(where.join(u" AND "_s), order, true);
        }
        // One more than wanted tells whether the list goes on.
        const int wanted = count - int(keys ? keys->size() : rows.size());
        bool more = false;
        if (!(keys ? selectKeys(text, values, *keys)
                   : selectRows(text, values, wanted + 1, rows, &more)))
            return false;
        if (more)
            return true;
        if (undated == FNewestFirst) {
            if (toEnd)
                FAtEnd = true;
            return true;
        }
        undated = !undated;
        after = nullptr;
    }
}

bool TRegisterModel::readFound(int from, int count, bool toEnd, QList<CertRow>& rows)
{
    const int to = std::min(int(FFound->size()), from + count);
    if (toEnd)
        FAtEnd = to >= FFound->size();
    if (to <= from)
        return true;
    QVariantList keys;
    for (int i = from; i < to; ++i)
        keys << FFound->at(i);
    QList<CertRow> read;
    if (!selectRows(listSql(u"c.cor_id IN (%1)"_s.arg(placeholders(keys.size())), QString(), false),
                    keys, 0, read))
        return false;
    QHash<qint64, qsizetype> byKey;
    for (qsizetype i = 0; i < read.size(); ++i)
        byKey.insert(read[i].corId, i);
    for (int i = from; i < to; ++i) {
        const qsizetype at = byKey.value(FFound->at(i), -1);
        if (at >= 0) {
            rows << read[at];
            continue;
        }
        // Removed by another user meanwhile: shown empty until the next refresh.
        rows << CertRow();
    }
    return true;
}

QString TRegisterModel::listSql(const QString& where, const QString& order, bool limited)
{
    static const QString select = [] {
        QStringList columns = {u"c._refnr"_s, u"c.cor_id"_s};
        for (const QString& field : ListFields)
            columns << u"c."_s + field;
        columns << u"a.cor_cli_name"_s << u"b.cor_cli_name"_s
                << u"(SELECT count(*) FROM cert_goods g WHERE g.cor_id = c.cor_id)"_s;
        return u"SELECT %1 FROM cert c LEFT JOIN cert_client a ON a.cor_cli_id = c.cor_cli1_id "
               u"LEFT JOIN cert_client b ON b.cor_cli_id = c.cor_cli2_id WHERE "_s.arg(
                   columns.join(u", "_s));
    }();
    QString text = select + where;
    if (!order.isEmpty())
        text += u" ORDER BY "_s + order;
    if (limited)
        text += u" LIMIT ?"_s;
    return text;
}

QString TRegisterModel::keysSql(const QString& where, const QString& order) const
{
    const QString from = FDb.engine() == TEngine::SQLite ? u"cert c NOT INDEXED"_s : u"cert c"_s;
    return u"SELECT c._refnr, c.cor_id, c.cor_fill_date FROM "_s + from + u" WHERE "_s + where +
           u" ORDER BY "_s + order;
}

bool TRegisterModel::markGoods(QList<RowKey>& keys)
{
    std::vector<qint64> withGoods;
    if (!FDb.readRows(u"SELECT DISTINCT cor_id FROM cert_goods"_s, {},
                      [&withGoods](const TDbRow& read) { withGoods.push_back(read.int64(0)); }))
        return false;
    if (withGoods.empty())
        return true;
    const auto [low, high] = std::minmax_element(withGoods.begin(), withGoods.end());
    const qint64 first = *low;
    const quint64 span = quint64(*high - first) + 1;
    if (span <= 64 * withGoods.size() + 1024) {
        // Keys lie close together as a rule: a bit per key is looked up at once.
        std::vector<bool> marked(span);
        for (const qint64 corId : withGoods)
            marked[quint64(corId - first)] = true;
        for (RowKey& key : keys)
            key.hasGoods = key.corId >= first && quint64(key.corId - first) < span &&
                           marked[quint64(key.corId - first)];
        return true;
    }
    std::sort(withGoods.begin(), withGoods.end());
    for (RowKey& key : keys)
        key.hasGoods = std::binary_search(withGoods.begin(), withGoods.end(), key.corId);
    return true;
}

bool TRegisterModel::selectKeys(const QString& text, const QVariantList& values,
                                QList<RowKey>& keys)
{
    const TFieldType dateType = FTypes[cor_fill_date];
    return FDb.readRows(text, values, [&keys, dateType](const TDbRow& read) {
        // As keyOf makes it of a whole row.
        keys << RowKey{read.int64(1), read.int64(0), keyDay(read.value(2, dateType)), false};
    });
}

bool TRegisterModel::selectRows(const QString& text, const QVariantList& values, int limit,
                                QList<CertRow>& rows, bool* more)
{
    QVariantList bound = values;
    if (limit > 0)
        bound << limit;
    if (limit > 0)
        rows.reserve(rows.size() + limit);
    // With `more`, the last row of the limit only tells that there are more.
    const qsizetype last = more && limit > 0 ? rows.size() + limit - 1 : -1;
    return FDb.readRows(text, bound, [this, &rows, last, more](const TDbRow& read) {
        if (rows.size() == last)
            *more = true;
        else
            readCertRow(read, rows.emplaceBack());
    });
}

void TRegisterModel::readCertRow(const TDbRow& read, CertRow& row)
{
    // _refnr, cor_id, the list fields, both client names, the goods count; each value read
    // straight into the row.
    constexpr int First = 2;
    constexpr int Names = First + ColumnCount;
    row.refNr = read.int64(0);
    row.corId = read.int64(1);
    for (int c = 0; c < ColumnCount; ++c)
        row.values[c] = read.value(First + c, FTypes[c]);
    row.client1 = keyValue(row.values[cor_cli1_id]);
    row.client2 = keyValue(row.values[cor_cli2_id]);
    // Names are kept once per client, so a long register holds each name once; each opening
    // takes a client's name from the first row it reads with it (unchanged names stay as they
    // are, read again only when they changed).
    for (const auto& [key, column] :
         {std::pair{row.client1, Names}, std::pair{row.client2, Names + 1}}) {
        if (key <= 0)
            continue;
        const auto it = FClientNames.find(key);
        if (it == FClientNames.end()) {
            FClientNames.insert(key, ClientName{read.text(column), FOpening});
        } else if (it->opening != FOpening) {
            if (!read.textIs(column, it->name))
                it->name = read.text(column);
            it->opening = FOpening;
        }
    }
    row.goodsCount = int(read.int64(Names + 2));
}

void TRegisterModel::loadGoods(CertRow& row) const
{
    // Set before the table is opened, so a failure is not tried again at each rowCount() call; the
    // certificate then shows no goods rows.
    row.goodsLoaded = true;
    row.goods.clear();
    TDbTable goods(&FDb);
    if (!goods.open(u"cert_goods"_s, u"cor_id;cor_g_num"_s, true))
        return;
    goods.setRange({row.corId});
    // goodsText() takes these values by position, from 0 for the name to 5 for the invoice date.
    for (goods.first(); !goods.eof(); goods.next())
        row.goods << QVariantList{goods.field(u"cor_g_name"),      goods.field(u"cor_g_quant"),
                                  goods.field(u"cor_g_unit_code"), goods.field(u"cor_g_unit_name"),
                                  goods.field(u"cor_g_inv_num"),   goods.field(u"cor_g_inv_date")};
    // The lines really read replace the count of the list query, which may be older.
    row.goodsCount = int(row.goods.size());
}

QModelIndex TRegisterModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= ColumnCount || row < 0)
        return {};
    if (!parent.isValid())
        return row < FCorIds.size() ? createIndex(row, column, CertLevel) : QModelIndex();
    if (parent.internalId() != CertLevel || parent.row() >= FCorIds.size())
        return {};
    return row < rowCount(parent) ? createIndex(row, column, quintptr(parent.row()) + 1)
                                  : QModelIndex();
}

QModelIndex TRegisterModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == CertLevel)
        return {};
    return createIndex(int(child.internalId()) - 1, 0, CertLevel);
}

int TRegisterModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(FCorIds.size());
    if (parent.internalId() != CertLevel || parent.column() != 0 ||
        parent.row() >= FCorIds.size() || !FHasGoods[parent.row()])
        return 0;
    // Goods are read when a certificate is expanded.
    CertRow& row = rowAt(parent.row());
    if (row.goodsCount > 0 && !row.goodsLoaded) {
        loadGoods(row);
        FHasGoods[parent.row()] = row.goodsCount > 0;
    }
    return row.goods.isEmpty() ? 0 : int(row.goods.size()) + 1;
}

int TRegisterModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

bool TRegisterModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return !FCorIds.isEmpty();
    return parent.internalId() == CertLevel && parent.column() == 0 &&
           parent.row() < FCorIds.size() && FHasGoods[parent.row()];
}

QString TRegisterModel::certText(const CertRow& row, int column) const
{
    const auto& v = row.values;
    switch (column) {
    case cor_number:
        return CertNumberText(v[cor_number].toString(), v[cor_fill_date].toDate());
    case cor_fill_place:
        return FillPlaceText(v[cor_fill_place].toString(), v[cor_fill_name].toString());
    case cor_cli1_id:
        return FClientNames.value(row.client1).name;
    case cor_cli2_id:
        return FClientNames.value(row.client2).name;
    default:
        return cellText(v[column]);
    }
}

QString TRegisterModel::goodsText(const QVariantList& line, int column) const
{
    switch (column) {
    case g_cor_g_name:
        return line[0].toString();
    case g_cor_g_quant:
        // As the printed form has it, whatever the machine's locale.
        return line[1].isNull() ? QString() : QString::number(line[1].toDouble(), 'g', 15);
    case g_cor_g_unit_name:
        return UnitText(line[2], line[3].toString());
    case g_cor_g_inv_num:
        return InvoiceText(line[4].toString(), line[5]);
    default:
        return {};
    }
}

QVariant TRegisterModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == CorIdRole)
        return corId(index);
    if (role == Qt::FontRole && isGoodsHeading(index)) {
        QFont font;
        font.setBold(true);
        return font;
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    if (index.internalId() == CertLevel)
        return index.row() < FCorIds.size() ? certText(rowAt(index.row()), index.column())
                                            : QString();
    if (isGoodsHeading(index))
        return goodsHeading(index.column(), role);
    const CertRow& row = rowAt(int(index.internalId()) - 1);
    const int line = index.row() - 1;
    return line < row.goods.size() ? goodsText(row.goods[line], index.column()) : QVariant();
}

QVariant TRegisterModel::goodsHeading(int column, int role) const
{
    // The tooltip names the level in every column, even where the heading has no text.
    if (role == Qt::ToolTipRole)
        return FCaptions.value(u"GoodsLevel"_s);
    const QString name = GoodsFields.value(column);
    return name.isEmpty() ? QString() : FCaptions.value(name, name);
}

QVariant TRegisterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    const QString name = ListFields.value(section);
    return FCaptions.value(name, name);
}

Qt::ItemFlags TRegisterModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The heading is no goods line, so it is shown as enabled but cannot be selected.
    return isGoodsHeading(index) ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

bool TRegisterModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && FOpen && !FAtEnd;
}

void TRegisterModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid())
        return;
    insertNext(FetchRows);
}

bool TRegisterModel::insertNext(int count)
{
    QList<CertRow> rows = readRows(count);
    if (rows.isEmpty())
        return false;
    const int first = int(FCorIds.size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    addRows(std::move(rows));
    endInsertRows();
    return true;
}

void TRegisterModel::fetchToEnd()
{
    // Most of a long list is read as keys only, in one pass, its texts read by window when
    // they are shown; a short rest and a search's matches are read as rows.
    const qsizetype rest = FFound ? 0 : totalCount() - FCorIds.size();
    if (canFetchMore({}) && rest >= KeysAtOnce && rest >= totalCount() / KeysShare) {
        QList<RowKey> keys;
        QList<CertRow> none;
        if (!readListed(0, keyBefore(int(FCorIds.size())), true, none, &keys) || !markGoods(keys)) {
            FLastError = FDb.lastError();
            FAtEnd = true;
            return;
        }
        if (!keys.isEmpty()) {
            const int first = int(FCorIds.size());
            beginInsertRows({}, first, first + int(keys.size()) - 1);
            FCorIds.reserve(first + keys.size());
            FHasGoods.reserve(first + keys.size());
            for (const RowKey& key : keys)
                addKey(key);
            endInsertRows();
        }
    }
    while (canFetchMore({}) && insertNext(KeptRows))
        ;
}
