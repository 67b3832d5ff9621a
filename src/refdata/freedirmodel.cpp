/*
 * Presents a database table to Qt views as a flat list or a two-level tree over one in-memory copy
 * of the rows. A record's position in FRows is its number, which its model indexes carry as
 * internalId; group rows carry GroupLevel instead, so parent() and recordOf() can tell the two
 * apart. readRows() fills the copy and buildGroups() cuts it into runs. An edit puts the shared
 * table's cursor on the record, and cell() then reads that record from the table instead of the
 * copy. beginEdit() or beginInsert() must come before setData(); post() or cancel() ends the edit.
 */
#include "freedirmodel.h"

#include "base/langtext.h"
#include "directoryrules.h"
#include "dirshortlist.h"
#include "storage/dbtable.h"

#include <QDate>
#include <QFont>

using namespace Qt::Literals::StringLiterals;

TFreeDirModel::TFreeDirModel(TDbTable& table, const TDirDefinition& def, TDirFilter filter,
                             QObject* parent)
    : QAbstractItemModel(parent), FTable(table), FDef(def), FFilter(std::move(filter))
{
    // If the table has no auto-increment field, FKeyField stays empty and positionOn() falls back
    // to the row position.
    for (const TFieldDef& field : FTable.def().fields) {
        if (field.type == TFieldType::AutoInc) {
            FKeyField = field.name;
            break;
        }
    }
    // No reset signals are needed, since no view can be attached during construction.
    readRows();
}

void TFreeDirModel::setShortList(const TDirShortList* list, int shortColumn)
{
    // Showing or hiding the indicator shifts every directory column by one, so views must drop the
    // indexes they hold. The list is kept by pointer and not owned, so it must stay alive while it
    // is set here.
    beginResetModel();
    FShortList = list;
    FShortColumn = shortColumn;
    FIndicator = list != nullptr;
    endResetModel();
}

void TFreeDirModel::reload()
{
    beginResetModel();
    readRows();
    endResetModel();
}

void TFreeDirModel::setGrouped(bool grouped)
{
    if (grouped == FGrouped)
        return;
    beginResetModel();
    FGrouped = grouped;
    buildGroups();
    endResetModel();
}

void TFreeDirModel::readRows()
{
    FRows.clear();
    // Record numbers from before the read no longer identify anything.
    FEditRecord = -1;
    FTable.refresh();
    // This walk moves the shared cursor past the last row, so an edit has to position the table
    // again first.
    for (FTable.first(); !FTable.eof(); FTable.next()) {
        QVariantList values;
        values.reserve(qsizetype(FDef.columns.size()) + 1);
        for (const TDirColumn& column : FDef.columns)
            values << FTable.field(column.fieldName);
        // The key follows the column values: with 3 directory columns it sits at position 3, where
        // recordKey() looks for it. A null keeps the place when there is no key field.
        values << (FKeyField.isEmpty() ? QVariant() : FTable.field(FKeyField));
        FRows.push_back(std::move(values));
    }
    buildGroups();
}

// Groups follow each other in the table's order of the first column (offices by group key).
void TFreeDirModel::buildGroups()
{
    FGroups.clear();
    if (!FGrouped)
        return;
    const qsizetype last = qsizetype(FDef.columns.size()) - 1;
    // Only neighbouring records are compared, so the table's order decides the groups. Keys A, A,
    // B give {first 0, count 2} and {first 2, count 1}; a later A would open a third group. The
    // title is the last column of the group's first record.
    for (int record = 0; record < recordCount(); ++record) {
        const QVariant key = FRows[size_t(record)].value(0);
        if (FGroups.empty() || FRows[size_t(FGroups.back().first)].value(0) != key)
            FGroups.push_back({FRows[size_t(record)].value(last).toString(), record, 0});
        ++FGroups.back().count;
    }
}

int TFreeDirModel::topLevelRows() const
{
    const int base = FGrouped ? int(FGroups.size()) : recordCount();
    // The new record adds one row after all others, also when grouped: with 4 groups it is row 4
    // of 5.
    return base + (inserting() ? 1 : 0);
}

bool TFreeDirModel::editing() const
{
    return FTable.state() == TDbTable::State::Edit || FTable.state() == TDbTable::State::Insert;
}

bool TFreeDirModel::inserting() const
{
    return FTable.state() == TDbTable::State::Insert;
}

QModelIndex TFreeDirModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnCount())
        return {};
    if (parent.isValid()) {
        // Group rows alone have children, so a record given as parent yields no index.
        if (parent.internalId() != GroupLevel || size_t(parent.row()) >= FGroups.size())
            return {};
        const Group& group = FGroups[size_t(parent.row())];
        return row < group.count ? createIndex(row, column, quintptr(group.first + row))
                                 : QModelIndex();
    }
    if (row >= topLevelRows())
        return {};
    if (FGrouped && row < int(FGroups.size()))
        return createIndex(row, column, GroupLevel);
    // Flat rows and the new record carry their record number.
    return createIndex(row, column, quintptr(FGrouped ? recordCount() : row));
}

QModelIndex TFreeDirModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || !FGrouped || child.internalId() == GroupLevel)
        return {};
    const int record = int(child.internalId());
    // The new record's number equals recordCount(); it belongs to no group and stays at the top
    // level.
    if (record >= recordCount())
        return {};
    for (size_t g = 0; g < FGroups.size(); ++g) {
        if (record >= FGroups[g].first && record < FGroups[g].first + FGroups[g].count)
            return createIndex(int(g), 0, GroupLevel);
    }
    return {};
}

int TFreeDirModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return topLevelRows();
    // By Qt convention children hang under column 0. Records are leaves and fall through to 0.
    if (parent.column() == 0 && parent.internalId() == GroupLevel &&
        size_t(parent.row()) < FGroups.size())
        return FGroups[size_t(parent.row())].count;
    return 0;
}

int TFreeDirModel::columnCount(const QModelIndex&) const
{
    return firstDataColumn() + int(FDef.columns.size());
}

int TFreeDirModel::recordOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() == GroupLevel)
        return -1;
    const int record = int(index.internalId());
    return record < recordCount() ? record : -1;
}

QModelIndex TFreeDirModel::indexOfRecord(int record, int column) const
{
    if (record < 0 || record >= recordCount())
        return {};
    if (!FGrouped)
        return index(record, column);
    for (size_t g = 0; g < FGroups.size(); ++g) {
        const Group& group = FGroups[g];
        // The row counts from the start of the group: record 4 in a group with first 2 and count 3
        // is row 2. The internal id still holds the full record number.
        if (record >= group.first && record < group.first + group.count)
            return createIndex(record - group.first, column, quintptr(record));
    }
    return {};
}

QModelIndex TFreeDirModel::editRowIndex(int column) const
{
    // The new record is not in FRows, so indexOfRecord() would reject its number; it is addressed
    // as the last top-level row.
    if (inserting())
        return index(topLevelRows() - 1, column);
    return indexOfRecord(FEditRecord, column);
}

QVariant TFreeDirModel::cell(int record, int dirColumn) const
{
    if (dirColumn < 0 || dirColumn >= int(FDef.columns.size()))
        return {};
    // Values typed but not yet stored live in the table's current record. This test must precede
    // the range check, because the new record's number, recordCount(), would fail there. Outside
    // an edit FEditRecord is ignored, so post() can leave a number in it.
    if (editing() && record == FEditRecord)
        return FTable.field(FDef.columns[size_t(dirColumn)].fieldName);
    if (record < 0 || record >= recordCount())
        return {};
    return FRows[size_t(record)].value(dirColumn);
}

QVariant TFreeDirModel::value(int record, int dirColumn) const
{
    return cell(record, dirColumn);
}

QString TFreeDirModel::text(int record, int dirColumn) const
{
    const QVariant v = cell(record, dirColumn);
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(u"dd.MM.yyyy"_s);
    // The time part is dropped: 5 March 2024, 14:30 shows as 05.03.2024.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date().toString(u"dd.MM.yyyy"_s);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? u"1"_s : u"0"_s;
    return v.toString();
}

QString TFreeDirModel::shortValue(int record) const
{
    return FShortColumn >= 0 ? text(record, FShortColumn).trimmed() : QString();
}

QVariant TFreeDirModel::recordKey(int record) const
{
    return record >= 0 && record < recordCount()
               ? FRows[size_t(record)].value(qsizetype(FDef.columns.size()))
               : QVariant();
}

int TFreeDirModel::findRecordByKey(const QVariant& key) const
{
    // Without a key field the stored keys are all invalid variants, which compare equal, so a null
    // key would wrongly match the first record.
    if (key.isNull())
        return -1;
    for (int record = 0; record < recordCount(); ++record) {
        if (recordKey(record) == key)
            return record;
    }
    return -1;
}

QVariant TFreeDirModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (index.internalId() == GroupLevel) {
        if (role == Qt::DisplayRole && index.column() == 0) { // the view spans the row
            const Group& group = FGroups[size_t(index.row())];
            return u"%1  %2"_s.arg(FRows[size_t(group.first)].value(0).toString(), group.title);
        }
        if (role == Qt::FontRole) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    }
    const int record = int(index.internalId());
    if (FIndicator && index.column() == 0) {
        // The new record gets no mark, as its number lies beyond the rows read. For a record being
        // edited, shortValue() looks up the value currently in the table.
        if (role == Qt::DisplayRole && record < recordCount() && FShortList &&
            FShortList->contains(shortValue(record)))
            return u"\u2714"_s;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    const int column = dirColumn(index.column());
    if (column < 0 || column >= int(FDef.columns.size()))
        return {};
    const TDirColumn& def = FDef.columns[size_t(column)];
    switch (role) {
    case Qt::DisplayRole:
        // A check column has no display text, so that the view draws the box alone and not a "1"
        // or "0" beside it.
        return def.kind == TDirColumn::Check ? QVariant() : QVariant(text(record, column));
    case Qt::EditRole:
        return cell(record, column);
    case Qt::CheckStateRole:
        if (def.kind != TDirColumn::Check)
            return {};
        return cell(record, column).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        return int(def.alignment | Qt::AlignVCenter);
    default:
        return {};
    }
}

bool TFreeDirModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !editing() || recordOf(index) != FEditRecord) {
        // recordOf() returns -1 for the new record while FEditRecord is recordCount(), so the test
        // above rejects it. Comparing with editRowIndex() lets the new row through.
        if (!(inserting() && index.isValid() && index == editRowIndex(index.column())))
            return false;
    }
    const int column = dirColumn(index.column());
    if (column < 0 || column >= int(FDef.columns.size()))
        return false;
    const bool ok = FTable.setField(FDef.columns[size_t(column)].fieldName, value);
    if (ok)
        Q_EMIT dataChanged(index, index);
    return ok;
}

Qt::ItemFlags TFreeDirModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.internalId() == GroupLevel)
        return flags;
    const int column = dirColumn(index.column());
    if (column < 0)
        return flags;
    // Cells can be edited only in the row of a running edit; without one, editing() is false and
    // no column gets the flag.
    const bool editRow = editing() && index == editRowIndex(index.column());
    // In an existing record the short-list column stays read-only. FShortColumn is -1 when there
    // is none, which matches no column here because negative ones have already returned.
    if (editRow && column != FShortColumn)
        flags |= Qt::ItemIsEditable;
    if (editRow && column == FShortColumn && inserting())
        flags |= Qt::ItemIsEditable; // a new record needs its short-list value
    if (column < int(FDef.columns.size()) && FDef.columns[size_t(column)].kind == TDirColumn::Check)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant TFreeDirModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (FIndicator && section == 0)
        return role == Qt::DisplayRole ? QVariant(u"\u2714"_s) : QVariant();
    const int column = dirColumn(section);
    if (column < 0 || column >= int(FDef.columns.size()))
        return {};
    if (role == Qt::DisplayRole)
        return PickLangText(FDef.columns[size_t(column)].caption);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

bool TFreeDirModel::positionOn(int record)
{
    const QVariant key = recordKey(record);
    if (!FKeyField.isEmpty() && !key.isNull()) {
        // The key finds the record even when another user changed the table meanwhile.
        const QString order = FTable.indexFields().join(u';');
        // locate() searches by the current index fields, so the table is switched to the key field
        // for the search. The former order is put back on success and on failure, since readRows()
        // and the grouping depend on it.
        if (FTable.setIndexFieldNames(FKeyField) && FTable.locate({key})) {
            FTable.setIndexFieldNames(order);
            return true;
        }
        FTable.setIndexFieldNames(order);
        return false;
    }
    // Without a key the record number serves as the table position, which holds only while the
    // table's rows still match FRows.
    return FTable.moveTo(record);
}

bool TFreeDirModel::beginEdit(int record)
{
    if (editing() || record < 0 || record >= recordCount())
        return false;
    if (!positionOn(record) || !FTable.edit()) {
        FLastError = FTable.lastError();
        return false;
    }
    FEditRecord = record;
    // The whole row is repainted because cell() now takes its values from the table instead of
    // FRows.
    Q_EMIT dataChanged(indexOfRecord(record, 0), indexOfRecord(record, columnCount() - 1));
    Q_EMIT stateChanged();
    return true;
}

bool TFreeDirModel::beginInsert()
{
    if (editing())
        return false;
    const int row = topLevelRows();
    // The row number is taken and announced before append(), since topLevelRows() already counts
    // the new row once the table is in the insert state.
    beginInsertRows({}, row, row);
    const bool ok = FTable.append();
    FEditRecord = recordCount();
    endInsertRows();
    if (!ok) {
        FLastError = FTable.lastError();
        // The views were already told of a row that does not exist, so a reset makes them read the
        // row count again.
        beginResetModel();
        FEditRecord = -1;
        endResetModel();
        return false;
    }
    Q_EMIT stateChanged();
    return true;
}

bool TFreeDirModel::post()
{
    if (!editing())
        return false;
    // Derived values must be in the record before it is stored. If storing fails, FEditRecord is
    // left as it was, so the same record can be corrected and posted again.
    ApplyDirBeforePost(FDef.id, FTable, FFilter);
    const QVariant key = FKeyField.isEmpty() ? QVariant() : FTable.field(FKeyField);
    if (!FTable.post()) {
        FLastError = FTable.lastError();
        return false;
    }
    // The key is read after storing and before reload(), which moves the cursor off the record.
    const QVariant stored = FKeyField.isEmpty() ? key : FTable.field(FKeyField);
    reload();
    // Slots connected to stateChanged() see -1 here; the landing record is set only afterwards. It
    // stays -1 if the key is not among the rows read, for example because the table's filter
    // excludes the record.
    FEditRecord = -1;
    Q_EMIT stateChanged();
    if (!stored.isNull())
        FEditRecord = findRecordByKey(stored); // where the stored record landed, for the view
    return true;
}

void TFreeDirModel::cancel()
{
    if (!editing())
        return;
    // Cancelling an insert removes the extra last row, and cancelling an edit returns the row to
    // its values in FRows; one reset covers both.
    beginResetModel();
    FTable.cancel();
    FEditRecord = -1;
    endResetModel();
    Q_EMIT stateChanged();
}

bool TFreeDirModel::postValue(int record, int dirColumn, const QVariant& value)
{
    if (editing() || dirColumn < 0 || dirColumn >= int(FDef.columns.size()))
        return false;
    if (!positionOn(record) || !FTable.edit()) {
        FLastError = FTable.lastError();
        return false;
    }
    FTable.setField(FDef.columns[size_t(dirColumn)].fieldName, value);
    if (!FTable.post()) {
        // The error text is copied before cancel(), which takes the table out of its edit state so
        // that editing() does not stay true.
        FLastError = FTable.lastError();
        FTable.cancel();
        return false;
    }
    // The copy is patched in place without reading the table again, so record numbers, groups and
    // the view's position stay as they are.
    FRows[size_t(record)][dirColumn] = value;
    const QModelIndex cellIndex = indexOfRecord(record, dirColumn + firstDataColumn());
    Q_EMIT dataChanged(cellIndex, cellIndex);
    return true;
}
