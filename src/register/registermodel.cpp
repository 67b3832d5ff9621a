#include "registermodel.h"

#include "registertexts.h"

#include "storage/dbquery.h"

#include <QFont>
#include <QSet>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int FetchRows = 100;
constexpr quintptr CertLevel = 0; // internal id of certificate rows; goods rows carry row + 1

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

QString placeholders(qsizetype count)
{
    return QStringList(count, u"?"_s).join(u", "_s);
}

} // namespace

TRegisterModel::TRegisterModel(TDbDatabase& db, QObject* parent)
    : QAbstractItemModel(parent), FDb(db), FList(&db)
{}

bool TRegisterModel::open()
{
    // Once per model: a register without its search stays a register.
    if (!FSearchTried) {
        FSearchTried = true;
        FSearch = EnsureRegisterSearch(FDb);
    }
    beginResetModel();
    const bool ok = openList();
    if (ok)
        readRows(FetchRows);
    endResetModel();
    return ok;
}

bool TRegisterModel::openList()
{
    FRows.clear();
    FClientNames.clear();
    FList.close();
    bool ok = FList.open(u"cert"_s, u"cor_id"_s, true);
    FLastError = ok ? QString() : FList.lastError();
    const bool searching = !FSearchFor.text.trimmed().isEmpty() || FSearchFor.from.isValid() ||
                           FSearchFor.to.isValid();
    FFound.reset();
    if (ok && searching) {
        // The matches come newest first; their rows are read by key.
        const TRegisterSearchResult found = SearchRegister(FDb, FSearchFor);
        ok = found.ok;
        FLastError = found.error;
        if (ok) {
            FFound = found.corIds;
            if (!FNewestFirst)
                std::reverse(FFound->begin(), FFound->end());
        }
    } else if (ok && FList.def().indexIndex(u"cor_fill_date") >= 0) {
        ok = FList.setIndexFieldNames(u"cor_fill_date"_s);
        FLastError = ok ? QString() : FList.lastError();
    }
    FTotal = !ok ? 0 : FFound ? int(FFound->size()) : FList.recordCount();
    return ok;
}

void TRegisterModel::reload()
{
    if (!FList.isOpen())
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
    const int shown = int(FRows.size());
    if (openList())
        readRows(std::max(shown, FetchRows));
    QHash<qint64, int> rows;
    for (int i = 0; i < FRows.size(); ++i)
        rows.insert(FRows[i].corId, i);
    QModelIndexList after;
    after.reserve(kept.size());
    for (const Kept& k : kept) {
        int row = rows.value(k.corId, -1);
        if (row < 0 && k.corId > 0) {
            row = rowOf(k.corId);
            if (row >= FRows.size()) {
                const int from = int(FRows.size());
                readRows(row + 1 - from);
                for (int i = from; i < FRows.size(); ++i)
                    rows.insert(FRows[i].corId, i);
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

int TRegisterModel::rowOf(qint64 corId)
{
    if (FFound)
        return int(FFound->indexOf(corId));
    // Find the position in the list order: the current record survives the index switch.
    const QStringList order = FList.indexFields();
    FList.setIndexFieldNames(u"cor_id"_s);
    const bool found = FList.locate({corId});
    FList.setIndexFieldNames(order.join(u';'));
    if (!found)
        return -1;
    const int position = FList.recNo();
    const int row = FNewestFirst ? FTotal - 1 - position : position;
    return row >= 0 && row < FTotal ? row : -1;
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
        for (int row = 0; row < FRows.size(); ++row)
            if (FRows[row].goodsLoaded && !FRows[row].goods.isEmpty())
                Q_EMIT dataChanged(index(0, 0, index(row, 0)),
                                   index(0, ColumnCount - 1, index(row, 0)));
}

bool TRegisterModel::isGoodsHeading(const QModelIndex& index)
{
    return index.isValid() && index.internalId() != CertLevel && index.row() == 0;
}

void TRegisterModel::refresh()
{
    if (FList.isOpen())
        open();
}

bool TRegisterModel::setSearch(const TRegisterSearch& search)
{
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
    if (!FList.isOpen())
        return {};
    for (int i = 0; i < FRows.size(); ++i)
        if (FRows[i].corId == corId)
            return index(i, 0);
    const int row = rowOf(corId);
    if (row < 0)
        return {};
    if (row >= FRows.size()) {
        const int first = int(FRows.size());
        beginInsertRows({}, first, row);
        readRows(row + 1 - first);
        endInsertRows();
    }
    return FRows.value(row).corId == corId ? index(row, 0) : QModelIndex();
}

qint64 TRegisterModel::corId(const QModelIndex& index) const
{
    if (!index.isValid())
        return 0;
    const int row = index.internalId() == CertLevel ? index.row() : int(index.internalId()) - 1;
    return FRows.value(row).corId;
}

void TRegisterModel::readRows(int count)
{
    const int from = int(FRows.size());
    const int to = std::min(FTotal, from + count);
    for (int i = from; i < to; ++i) {
        CertRow row;
        // A row removed by another user meanwhile shows empty until the next refresh.
        const bool read = FFound ? FList.locate({FFound->at(i)})
                                 : FList.moveTo(FNewestFirst ? FTotal - 1 - i : i);
        if (!read) {
            for (int c = 0; c < ColumnCount; ++c)
                row.values << QVariant();
            FRows << row;
            continue;
        }
        row.corId = FList.field(u"cor_id").toLongLong();
        for (const QString& field : ListFields)
            row.values << FList.field(field);
        row.client1 = row.values[cor_cli1_id].toLongLong();
        row.client2 = row.values[cor_cli2_id].toLongLong();
        FRows << row;
    }
    readClientNames(from);
    readGoodsCounts(from);
}

void TRegisterModel::readClientNames(int from)
{
    QVariantList keys;
    QSet<qint64> seen;
    for (int i = from; i < FRows.size(); ++i)
        for (qint64 key : {FRows[i].client1, FRows[i].client2})
            if (key > 0 && !FClientNames.contains(key) && !seen.contains(key)) {
                seen.insert(key);
                keys << key;
            }
    if (keys.isEmpty())
        return;
    TDbQuery query(FDb);
    if (!query.exec(
            u"SELECT cor_cli_id, cor_cli_name FROM cert_client WHERE cor_cli_id IN (%1)"_s.arg(
                placeholders(keys.size())),
            keys))
        return;
    while (query.next())
        FClientNames.insert(query.value(u"cor_cli_id"_s).toLongLong(),
                            query.value(u"cor_cli_name"_s).toString());
}

void TRegisterModel::readGoodsCounts(int from)
{
    QVariantList keys;
    for (int i = from; i < FRows.size(); ++i)
        keys << FRows[i].corId;
    if (keys.isEmpty())
        return;
    TDbQuery query(FDb);
    if (!query.exec(u"SELECT cor_id, count(*) AS lines FROM cert_goods WHERE cor_id IN (%1) "
                    u"GROUP BY cor_id"_s.arg(placeholders(keys.size())),
                    keys))
        return;
    QHash<qint64, int> counts;
    while (query.next())
        counts.insert(query.value(u"cor_id"_s).toLongLong(), query.value(u"lines"_s).toInt());
    for (int i = from; i < FRows.size(); ++i)
        FRows[i].goodsCount = counts.value(FRows[i].corId);
}

void TRegisterModel::loadGoods(CertRow& row) const
{
    row.goodsLoaded = true;
    row.goods.clear();
    TDbTable goods(&FDb);
    if (!goods.open(u"cert_goods"_s, u"cor_id;cor_g_num"_s, true))
        return;
    goods.setRange({row.corId});
    for (goods.first(); !goods.eof(); goods.next())
        row.goods << QVariantList{goods.field(u"cor_g_name"),      goods.field(u"cor_g_quant"),
                                  goods.field(u"cor_g_unit_code"), goods.field(u"cor_g_unit_name"),
                                  goods.field(u"cor_g_inv_num"),   goods.field(u"cor_g_inv_date")};
    row.goodsCount = int(row.goods.size());
}

QModelIndex TRegisterModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= ColumnCount || row < 0)
        return {};
    if (!parent.isValid())
        return row < FRows.size() ? createIndex(row, column, CertLevel) : QModelIndex();
    if (parent.internalId() != CertLevel || parent.row() >= FRows.size())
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
        return int(FRows.size());
    if (parent.internalId() != CertLevel || parent.column() != 0 || parent.row() >= FRows.size())
        return 0;
    // Goods are read when a certificate is expanded.
    CertRow& row = const_cast<CertRow&>(FRows[parent.row()]);
    if (row.goodsCount > 0 && !row.goodsLoaded)
        loadGoods(row);
    return row.goods.isEmpty() ? 0 : int(row.goods.size()) + 1;
}

int TRegisterModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

bool TRegisterModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return !FRows.isEmpty();
    return parent.internalId() == CertLevel && parent.column() == 0 &&
           FRows.value(parent.row()).goodsCount > 0;
}

QString TRegisterModel::certText(const CertRow& row, int column) const
{
    const QVariantList& v = row.values;
    switch (column) {
    case cor_number:
        return CertNumberText(v[cor_number].toString(), v[cor_fill_date].toDate());
    case cor_fill_place:
        return FillPlaceText(v[cor_fill_place].toString(), v[cor_fill_name].toString());
    case cor_cli1_id:
        return FClientNames.value(row.client1);
    case cor_cli2_id:
        return FClientNames.value(row.client2);
    default:
        return v.value(column).toString();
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
        return certText(FRows.value(index.row()), index.column());
    if (isGoodsHeading(index))
        return goodsHeading(index.column(), role);
    const CertRow& row = FRows[int(index.internalId()) - 1];
    const int line = index.row() - 1;
    return line < row.goods.size() ? goodsText(row.goods[line], index.column()) : QVariant();
}

QVariant TRegisterModel::goodsHeading(int column, int role) const
{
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
    return isGoodsHeading(index) ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

bool TRegisterModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && FRows.size() < FTotal;
}

void TRegisterModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid())
        return;
    const int first = int(FRows.size());
    const int last = std::min(FTotal, first + FetchRows) - 1;
    if (last < first)
        return;
    beginInsertRows({}, first, last);
    readRows(last - first + 1);
    endInsertRows();
}
