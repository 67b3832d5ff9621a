#pragma once

#include "registersearch.h"

#include "storage/fieldtype.h"

#include <QAbstractItemModel>
#include <QHash>

#include <array>
#include <optional>
#include <vector>

// The certificate register: certificates in fill-date order (newest first unless switched,
// certificates without a date last) with their goods lines as children. Rows are read a
// window at a time as the view scrolls, each window one query that brings the client names
// and goods counts along and starts after the last row read, so a large register opens at
// once and reads its end as fast as its start; goods are read when a row is expanded. Every
// row read keeps only its key and place in the order; the texts of the rows around the last
// one asked for are kept, others are read again by window when shown, so memory stays small
// in a register of a million certificates. Goods lines
// use the certificate columns: description under the number, then quantity, unit and invoice under
// place, exporter and consignee; an expanded certificate's first child is the goods level's heading
// row.
class TRegisterModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Column
    {
        cor_number,
        cor_fill_date,
        cor_fill_place,
        cor_fill_name,
        cor_cli1_id,
        cor_cli2_id,
        cor_orig_name,
        cor_dest_name,
        order_issued,
        order_place,
        order_date,
        ColumnCount
    };
    // Columns of a goods line.
    enum GoodsColumn
    {
        g_cor_g_name = cor_number,
        g_cor_g_quant = cor_fill_place,
        g_cor_g_unit_name = cor_cli1_id,
        g_cor_g_inv_num = cor_cli2_id,
    };
    enum Role
    {
        CorIdRole = Qt::UserRole + 1
    };

    explicit TRegisterModel(TDbDatabase& db, QObject* parent = nullptr);

    // Opens the register order; false (with lastError) when `cert` cannot be read.
    bool open();
    bool isOpen() const { return FOpen; }
    // Whether the register can be searched, made ready by the first open.
    TRegisterSearchState searchState() const { return FSearch; }
    QString lastError() const { return FLastError; }
    // Reads everything again (after a save, import or deletion elsewhere).
    void refresh();
    // Reads everything again in place: the current row, the selection and expanded rows stay
    // on their certificates (another user changed the register).
    void reload();

    // Narrows the list to the certificates a search finds (read again with every refresh);
    // an empty search shows the whole register. False (with lastError) when the search fails.
    bool setSearch(const TRegisterSearch& search);
    // True while the list shows only what a search found; totalCount() counts the matches.
    bool isSearching() const { return FFound.has_value(); }

    bool newestFirst() const { return FNewestFirst; }
    void setNewestFirst(bool newestFirst);

    // Heads a column (register field or goods column name, "GoodsLevel" for the goods level)
    // in the interface language; a column without one is headed by its field name.
    void setCaption(const QString& name, const QString& text);
    // True for the heading row of a certificate's goods.
    static bool isGoodsHeading(const QModelIndex& index);

    // The row of a certificate, reading rows up to it; invalid when it is not stored.
    QModelIndex locate(qint64 corId);
    qint64 corId(const QModelIndex& index) const;
    // Certificates in the list (or matches while searching), counted when first asked.
    int totalCount() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // Reads the rows up to the end of the list (a view's End key), in windows so that the
    // texts of the rows before the end are not all held at once.
    void fetchToEnd();

private:
    struct CertRow
    {
        qint64 corId = 0;
        qint64 refNr = 0;
        QVariant fillDate; // as the engine gives it: where the next window starts
        std::array<QVariant, ColumnCount> values; // by Column
        qint64 client1 = 0;
        qint64 client2 = 0;
        int goodsCount = 0;
        bool goodsLoaded = false;
        QList<QVariantList> goods; // the fields of TCorGoods after cor_id, cor_g_num
    };

    // Enough to find a row and to read the window after it again. Every row read keeps only
    // its certificate key and whether it has goods; the whole key is kept for the last row of
    // each window and the last row read, so a million rows hold about 8 MB.
    struct RowKey
    {
        qint64 corId = 0;
        qint64 refNr = 0;
        qint32 fillDay = 0; // Julian day; 0 without a date, InvalidDay for one not readable
        bool hasGoods = false;
        bool dated() const { return fillDay != 0; }
    };

    bool openList();
    // The row of a certificate in the list order; -1 when it is not stored.
    int rowOf(qint64 corId);
    // Reads up to `count` rows after those read so far and adds them; false at the end or on
    // an error.
    bool appendRows(int count);
    // Up to `count` rows after those read so far.
    QList<CertRow> readRows(int count);
    // With `keys`, reads only the keys of all rows after `after` into it (rows stays empty).
    bool readListed(int count, const RowKey* after, bool toEnd, QList<CertRow>& rows,
                    QList<RowKey>* keys = nullptr);
    bool readFound(int from, int count, bool toEnd, QList<CertRow>& rows);
    void addRows(QList<CertRow> rows);
    // The row's texts, read again with its window when they were let go.
    CertRow& rowAt(int row) const;
    void keepRow(int row, CertRow&& cert) const;
    static RowKey keyOf(const CertRow& row);
    void addKey(const RowKey& key);
    // The key of the row before `start` (a window's first row, or the row count); null at 0.
    const RowKey* keyBefore(int start) const;
    // The list's SELECT with its condition and order, ending in "LIMIT ?" when limited.
    static QString listSql(const QString& where, const QString& order, bool limited);
    // The list's keys with the same condition and order, unlimited (a LIMIT would make SQLite
    // keep its sort in a b-tree, four times slower); on the embedded
    // engine read through the table, not the date index. Without the goods (see markGoods).
    QString keysSql(const QString& where, const QString& order) const;
    // Marks the keys of certificates with goods lines, read in one pass over the goods.
    bool markGoods(QList<RowKey>& keys);
    bool selectKeys(const QString& text, const QVariantList& values, QList<RowKey>& keys);
    // Reads up to `count` rows after those read so far and inserts them into the list; false
    // when none came.
    bool insertNext(int count);
    // Runs a listSql text; `limit` (when above 0) is bound to its LIMIT.
    bool selectRows(const QString& text, const QVariantList& values, int limit,
                    QList<CertRow>& rows, bool* more = nullptr);
    void readCertRow(const TDbRow& read, CertRow& row);
    void loadGoods(CertRow& row) const;
    QString certText(const CertRow& row, int column) const;
    QString goodsText(const QVariantList& line, int column) const;
    QVariant goodsHeading(int column, int role) const;

    TDbDatabase& FDb;
    bool FOpen = false;
    bool FAtEnd = true;
    std::array<QString, 16> FListedSql; // by keys only, part, start and direction
    QList<TFieldType> FTypes;           // of the list fields
    QList<TFieldDef> FTypesOf;          // the definition's fields they were read from
    QString FLastError;
    TRegisterSearchState FSearch;
    bool FSearchTried = false;
    TRegisterSearch FSearchFor;
    std::optional<QList<qint64>> FFound; // the matches in list order while searching
    bool FNewestFirst = true;
    mutable std::optional<int> FTotal;
    QList<qint64> FCorIds;               // of the rows read so far, in shown order
    mutable std::vector<bool> FHasGoods; // by row
    QList<RowKey> FWindowEnds;           // of rows FetchRows - 1, 2 * FetchRows - 1, ...
    RowKey FLastKey;                     // of the last row read
    mutable QHash<int, CertRow> FKept;   // texts of the rows around FLastAsked, by row
    mutable int FLastAsked = 0;
    mutable CertRow* FShown = nullptr; // the row last asked for, while FKept stays as it is
    mutable int FShownRow = -1;
    struct ClientName
    {
        QString name;
        quint64 opening = 0; // the opening that read it last
    };
    QHash<qint64, ClientName> FClientNames;
    quint64 FOpening = 0;
    QHash<QString, QString> FCaptions;
};
