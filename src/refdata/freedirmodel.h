#pragma once

#include "dirdefinition.h"
#include "dirfilter.h"

#include <QAbstractItemModel>
#include <QVariant>

#include <vector>

class TDbTable;
class TDirShortList;

// The records a directory picker shows: the rows of the table (with its current filter) read
// into memory, optionally grouped by the first column, plus the record being edited or
// inserted, which reads and writes the table's current record. Column 0 is the short-list
// indicator when the directory has a short list; the directory's columns follow.
class TFreeDirModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    TFreeDirModel(TDbTable& table, const TDirDefinition& def, TDirFilter filter,
                  QObject* parent = nullptr);

    const TDirDefinition& definition() const { return FDef; }
    const TDirFilter& filter() const { return FFilter; }
    int firstDataColumn() const { return FIndicator ? 1 : 0; }
    int dirColumn(int modelColumn) const { return modelColumn - firstDataColumn(); }
    void setShortList(const TDirShortList* list, int shortColumn);
    int shortColumn() const { return FShortColumn; }

    // Reads the rows again, keeping the grouping choice.
    void reload();
    void setGrouped(bool grouped);
    bool grouped() const { return FGrouped; }

    int recordCount() const { return int(FRows.size()); }
    int recordOf(const QModelIndex& index) const; // -1 for group rows and the new record
    QModelIndex indexOfRecord(int record, int column) const;
    QString text(int record, int dirColumn) const;
    QVariant value(int record, int dirColumn) const;
    QString shortValue(int record) const;
    // The record key (first auto-increment field) of a record.
    QVariant recordKey(int record) const;
    int findRecordByKey(const QVariant& key) const;

    // Editing goes through the table: the edited record is its current one.
    bool editing() const;
    bool inserting() const;
    int editRecord() const { return FEditRecord; }
    QModelIndex editRowIndex(int column) const;
    bool beginEdit(int record);
    bool beginInsert();
    // Applies the directory's derived values and stores the record; false keeps it editing.
    bool post();
    void cancel();
    // Stores a new value of one field of a record at once (check boxes).
    bool postValue(int record, int dirColumn, const QVariant& value);
    QString lastError() const { return FLastError; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void stateChanged();

private:
    struct Group
    {
        QString title;
        int first = 0;
        int count = 0;
    };
    static constexpr quintptr GroupLevel = ~quintptr(0);

    void readRows();
    void buildGroups();
    bool positionOn(int record);
    QVariant cell(int record, int dirColumn) const;
    int topLevelRows() const;

    TDbTable& FTable;
    TDirDefinition FDef;
    TDirFilter FFilter;
    bool FIndicator = false;
    const TDirShortList* FShortList = nullptr;
    int FShortColumn = -1; // directory column of the short-list field
    QString FKeyField;     // first auto-increment field
    bool FGrouped = false;
    std::vector<QVariantList> FRows; // values by directory column, plus the key last
    std::vector<Group> FGroups;
    int FEditRecord = -1; // record being edited; recordCount() while inserting
    QString FLastError;
};
