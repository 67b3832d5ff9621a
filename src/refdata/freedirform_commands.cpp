// The picker's commands: search, short list, editing, deleting and the result.
#include "base/langtext.h"
#include "base/windowmessages.h"
#include "directoryrules.h"
#include "dirresult.h"
#include "dirsearch.h"
#include "freedir.h"
#include "freedirform.h"
#include "freedirmodel.h"
#include "storage/dbtable.h"
#include "widgets/messageboxdlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTreeView>

using namespace Qt::Literals::StringLiterals;

int TfrmFreeInfo::askQuestion(const QString& text, const QString& caption, int flags)
{
    ChildHandle = this; // the box takes the activation; the picker must stay open
    const int answer = ShowMessageDlg(text, caption, 0, false, flags);
    // Getting the activation back makes changeEvent clear ChildHandle, after which losing focus
    // can close the picker again.
    activateWindow();
    return answer;
}

// Makes a record current and scrolls to it; column is a model column. With -1 the current column
// is kept but never the indicator: if there is no current cell, its column of -1 gives way to the
// first data column. A record without a valid index leaves the selection alone.
void TfrmFreeInfo::focusRecord(int record, int column)
{
    const int col =
        column >= 0 ? column : qMax(FModel->firstDataColumn(), grid->currentIndex().column());
    const QModelIndex index = FModel->indexOfRecord(record, col);
    if (!index.isValid())
        return;
    // The whole row must be selected, since selectedRecords ignores partly selected rows.
    grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
    grid->scrollTo(index);
}

// Groups are always open and their title row runs across the grid.
void TfrmFreeInfo::spanGroupRows()
{
    if (!FModel->grouped())
        return;
    // A title row has no record but does have children. Both callers reload the model first, and a
    // model reset makes the view forget spans and open groups, so they are set again here.
    for (int row = 0; row < FModel->rowCount(); ++row) {
        if (FModel->recordOf(FModel->index(row, 0)) < 0 &&
            FModel->rowCount(FModel->index(row, 0)) > 0)
            grid->setFirstColumnSpanned(row, {}, true);
    }
    grid->expandAll();
}

// ----- Search

void TfrmFreeInfo::actFindExecute()
{
    search(cbFind->currentText(), false);
}

// The text goes through the window's own event handler, which calls search with initial set. That
// keeps it out of the history and centres the match.
void TfrmFreeInfo::StartInitialSearch(const QString& text)
{
    FSearchOnInit = true;
    FInitStrParam = text;
    SendWindowMessage(this, WM_FOCUSCONTROL, nullptr, 0, 0, text);
}

// Looks for the first match and records it for actFindNextExecute. Pass 0 goes through the whole
// table before pass 1 starts, so a pass 0 match in record 90 wins over a pass 1 match in record 3.
// Within a record the first visible matching column counts.
void TfrmFreeInfo::search(const QString& text, bool initial)
{
    const QString normalized = NormalizeSearchText(text);
    // Text that is empty after normalising forgets the last match, which also turns off Find next.
    if (normalized.isEmpty()) {
        FSearchState.clear();
        FSearchRecord = FSearchColumn = -1;
        grid->viewport()->update();
        updateCommands();
        return;
    }
    if (!initial) {
        RememberSearch(FSettings.history, normalized);
        // Clearing and refilling the box would otherwise trigger updateCommands several times. The
        // history stores the normalised text, while the box keeps what was typed.
        cbFind->blockSignals(true);
        cbFind->clear();
        cbFind->addItems(FSettings.history);
        cbFind->setEditText(text);
        cbFind->blockSignals(false);
    }
    FindText = normalized;
    // Taken before searching, so that a failed search can put the focus back on the same row.
    const int remembered = currentRecord();
    FSearchState.clear();
    FSearchRecord = FSearchColumn = -1;
    for (int pass = 0; pass < 2 && FSearchState.isEmpty(); ++pass) {
        for (int record = 0; record < FModel->recordCount() && FSearchState.isEmpty(); ++record) {
            for (size_t c = 0; c < FModel->definition().columns.size(); ++c) {
                // A match in a hidden column would leave the user on a row with nothing to see.
                if (!FModel->definition().columns[c].visible)
                    continue;
                if (SearchMatches(FModel->text(record, int(c)), FindText, pass)) {
                    FSearchState.insert(pass);
                    FSearchRecord = record;
                    // Stored as a model column: definition column 2 becomes 3 when the indicator
                    // takes column 0.
                    FSearchColumn = int(c) + FModel->firstDataColumn();
                    break;
                }
            }
        }
    }
    if (FSearchRecord >= 0) {
        focusRecord(FSearchRecord, FSearchColumn);
        if (initial)
            centreRecord(FSearchRecord);
    } else if (remembered >= 0) {
        focusRecord(remembered);
    }
    grid->viewport()->update();
    updateCommands();
}

// The found record of the opener's search stands near the middle of the visible rows.
void TfrmFreeInfo::centreRecord(int record)
{
    // Runs after focusRecord, which scrolls only as far as needed to make the row visible; this
    // second scroll moves it to the middle.
    const QModelIndex index = FModel->indexOfRecord(record, FSearchColumn);
    if (index.isValid())
        grid->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

// Continues down the column of the last match, then through each later visible column from its
// top, without wrapping round. After a match in record 5 of column 2 it tests record 6 onwards
// there, then column 3 from record 0. It compares by the rule of pass 1, whichever pass found the
// first match.
void TfrmFreeInfo::actFindNextExecute()
{
    if (FSearchState.isEmpty() || FSearchRecord < 0 || FindText.isEmpty())
        return;
    const int columns = int(FModel->definition().columns.size());
    int column = FSearchColumn - FModel->firstDataColumn();
    int from = FSearchRecord + 1;
    while (column < columns) {
        if (FModel->definition().columns[size_t(column)].visible) {
            for (int record = from; record < FModel->recordCount(); ++record) {
                if (SearchMatches(FModel->text(record, column), FindText, 1)) {
                    FSearchRecord = record;
                    FSearchColumn = column + FModel->firstDataColumn();
                    focusRecord(record, FSearchColumn);
                    grid->viewport()->update();
                    return;
                }
            }
        }
        ++column;
        from = 0;
    }
    // With no further match the last one stays current and the command is switched off.
    actFindNext->setEnabled(false);
}

// ----- Short list

void TfrmFreeInfo::applyShortFilter()
{
    // The opener's filter always applies, and the short view narrows it further. For a field CODE
    // and two values the result is (F) AND (CODE = ? OR CODE = ?), where F is the opener's
    // condition; the brackets keep OR from escaping the AND. The values follow the order of the
    // question marks, the opener's first.
    QString condition = FFilter.condition();
    QVariantList values = FFilter.values();
    if (FShortViewMode) {
        QStringList marks;
        for (const QString& value : FSettings.shortList.values()) {
            marks << ShortFieldName + u" = ?"_s;
            values << value;
        }
        const QString shortCondition = u"("_s + marks.join(u" OR "_s) + u")"_s;
        condition = condition.isEmpty() ? shortCondition
                                        : u"("_s + condition + u") AND "_s + shortCondition;
    }
    if (condition.isEmpty())
        FTable->clearFilter();
    else
        FTable->setFilter(condition, values);
}

void TfrmFreeInfo::setShortView(bool on)
{
    // An empty list would produce an empty pair of brackets as the condition, so the short view is
    // refused.
    if (on && FSettings.shortList.isEmpty())
        on = false;
    // Record positions change with the filter, so the current record is remembered by its key and
    // short value before the reload.
    const QVariant key = FModel->recordKey(currentRecord());
    const QString shortValue = FModel->shortValue(currentRecord());
    FShortViewMode = on;
    applyShortFilter();
    // The filter and the grouping must both be set before reload builds the rows. The short view
    // is never grouped.
    FModel->setGrouped(!on && groupsOffices());
    FModel->reload();
    spanGroupRows();
    grid->setRootIsDecorated(false);
    // The indicator tells listed records from others, which has no use where the rows are all
    // listed ones.
    if (FModel->firstDataColumn() > 0)
        grid->setColumnHidden(0, on);
    // The key is tried first, then the short value, and record 0 is the last resort when the old
    // record is not in the new view.
    int record = FModel->findRecordByKey(key);
    for (int r = 0; record < 0 && r < FModel->recordCount() && !shortValue.isEmpty(); ++r) {
        if (FModel->shortValue(r) == shortValue)
            record = r;
    }
    focusRecord(record >= 0 ? record : 0);
    updateCaption();
    updateCommands();
}

void TfrmFreeInfo::actShortViewExecute()
{
    setShortView(!FShortViewMode);
}

void TfrmFreeInfo::actMoveExecute()
{
    const QList<int> records = selectedRecords();
    bool changed = false;
    for (const int record : records) {
        const QString value = FModel->shortValue(record);
        if (value.isEmpty())
            continue;
        // The list call stands left of the || so that it runs for each record. The other way
        // round, the first success would skip the rest.
        changed =
            (FShortViewMode ? FSettings.shortList.remove(value) : FSettings.shortList.add(value)) ||
            changed;
    }
    if (!changed)
        return;
    // Adding to the list is the user's own choice, so the short view no longer counts as merely
    // requested by the caller.
    if (!FShortViewMode)
        FAutoShortView = false;
    grid->clearSelection();
    // A removal changes the filter and needs a reload, and taking out the last value returns to
    // the full list. An addition only changes the indicator marks, so a repaint is enough.
    if (FShortViewMode)
        setShortView(!FSettings.shortList.isEmpty());
    else
        grid->viewport()->update();
    updateCommands();
}

void TfrmFreeInfo::gridClicked(const QModelIndex& index)
{
    if (!index.isValid() || FModel->editing())
        return;
    const int record = FModel->recordOf(index);
    if (record < 0)
        return;
    // The indicator cell toggles the record's place in the short list.
    if (FModel->firstDataColumn() > 0 && index.column() == 0 && !FShortViewMode) {
        const QString value = FModel->shortValue(record);
        if (!value.isEmpty()) {
            // remove returns false when the value was not listed, and then the click adds it.
            if (!FSettings.shortList.remove(value)) {
                FSettings.shortList.add(value);
                FAutoShortView = false;
            }
            grid->viewport()->update();
            updateCommands();
        }
        return;
    }
    // A check box flips at once.
    const int column = FModel->dirColumn(index.column());
    if (column >= 0 && column < int(FDef.columns.size()) &&
        FDef.columns[size_t(column)].kind == TDirColumn::Check) {
        // A null value counts as unchecked and becomes true. postValue is called without entering
        // edit mode, so there is nothing for the user to save.
        const QVariant value = FModel->value(record, column);
        FModel->postValue(record, column, value.isNull() ? true : !value.toBool());
    }
}

// ----- Editing

void TfrmFreeInfo::actNewExecute()
{
    if (FShortViewMode || !FModel->beginInsert())
        return;
    grid->clearSelection();
    // The index is requested after beginInsert because the edit row has to exist first.
    const QModelIndex index = FModel->editRowIndex(FCaptionColumn);
    grid->setCurrentIndex(index); // a new current cell opens its editor while editing
    grid->scrollTo(index);
}

void TfrmFreeInfo::actEditExecute()
{
    const int record = currentRecord();
    if (record < 0)
        return;
    const QVariant key = FModel->recordKey(record);
    // A record locked by someone else is not opened for editing. A null key cannot be looked up,
    // so the check is skipped.
    if (!key.isNull() && FTable->database()->isLockedByOther(FDef.fileName, key.toLongLong()))
        return;
    if (selectedRecords().size() > 1)
        grid->clearSelection();
    if (!FModel->beginEdit(record))
        return;
    // A current cell left of the caption column, such as the indicator, is moved to the caption
    // column; a cell further right stays where it is.
    const QModelIndex index =
        FModel->editRowIndex(qMax(grid->currentIndex().column(), FCaptionColumn));
    // Setting the same current cell again raises no change, so the editor has to be opened
    // explicitly.
    if (grid->currentIndex() == index)
        grid->edit(index);
    else
        grid->setCurrentIndex(index); // a new current cell opens its editor while editing
}

void TfrmFreeInfo::actSaveExecute()
{
    // Kept from before the save as a fallback position, because posting may rearrange the rows.
    const QModelIndex current = grid->currentIndex();
    // An open cell editor hands its text over first.
    if (QAbstractItemDelegate* delegate = grid->itemDelegate();
        delegate && grid->focusWidget() && grid->focusWidget() != grid &&
        grid->isAncestorOf(grid->focusWidget()))
        Q_EMIT delegate->commitData(grid->focusWidget());
    if (!FModel->post())
        return; // stays editing; the user may correct or cancel
    // Focus goes to the saved record if the model can name it, otherwise to the old row limited to
    // the last record: row 9 with 9 records left becomes 8.
    const int record = FModel->editRecord();
    focusRecord(record >= 0 ? record : qMin(current.row(), FModel->recordCount() - 1));
    updateCommands();
}

void TfrmFreeInfo::actCancelExecute()
{
    // Read before cancel ends the edit. Without a current record the focus goes to the first one.
    const int record = currentRecord();
    FModel->cancel();
    focusRecord(record >= 0 ? record : 0);
}

bool TfrmFreeInfo::deleteAllowed(const QList<int>& records)
{
    // Only the cert_client table is checked, and only if the definition does not permit free
    // deletion and a short field is there to supply the client keys.
    if (FCanDeleteAnyRec || FDef.fileName.compare(u"cert_client"_s, Qt::CaseInsensitive) != 0 ||
        ShortFieldName.isEmpty())
        return true;
    QStringList keys;
    for (const int record : records)
        keys << FModel->shortValue(record);
    const std::optional<qint64> uses = CountCertificatesUsingClients(*FTable->database(), keys);
    // A count that could not be obtained blocks the deletion just like a count above zero.
    if (uses && *uses == 0)
        return true;
    askQuestion(PickLangText(u"Удаление данных клиента невозможно! \r\nБудет нарушена целостность "
                             "оформленных сертификатов.|Вилучення даних клієнта неможливе!\r\nБуде "
                             "порушена цілісність оформлених сертифікатів."_s),
                PickLangText(u"Предупреждение|Попередження"_s), MB_OK | MB_ICONWARNING);
    return false;
}

void TfrmFreeInfo::actDeleteExecute()
{
    const QList<int> records = selectedRecords();
    if (records.isEmpty() || !deleteAllowed(records))
        return;
    QString question = PickLangText(u"Удалить выделенную позицию ?|Вилучити виділену позицію ?"_s);
    // The plural is made by swapping the word endings and adding the count, so for three records
    // the Russian text ends in "выделенные позиции (3) ?".
    if (records.size() > 1)
        question.replace(PickLangText(u"ую позицию|ну позицію"_s),
                         PickLangText(u"ые позиции|ні позиції"_s) + u" ("_s +
                             QString::number(records.size()) + u")"_s);
    if (askQuestion(question, FDefaultCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        if (records.size() > 1)
            grid->clearSelection();
        return;
    }
    // The short values are read while the records still exist, and taken off the list so it does
    // not keep deleted entries.
    for (const int record : records)
        FSettings.shortList.remove(FModel->shortValue(record));
    // Last first, so the positions of the remaining records stay valid.
    for (auto it = records.crbegin(); it != records.crend(); ++it) {
        if (FTable->moveTo(*it))
            FTable->remove();
    }
    const int focus = qMin(records.first(), FModel->recordCount() - 1 - int(records.size()));
    // With the short list used up, setShortView switches to the full list and does the reload and
    // spanning itself.
    if (FShortViewMode && FSettings.shortList.isEmpty()) {
        setShortView(false);
    } else {
        FModel->reload();
        spanGroupRows();
        focusRecord(qMax(0, focus));
    }
    updateCommands();
}

// ----- Result

void TfrmFreeInfo::gridDblClick(const QModelIndex& index)
{
    // Double clicks on group titles and during editing are ignored, as are those made while Select
    // is disabled.
    if (FModel->editing() || FModel->recordOf(index) < 0 || !actSelect->isEnabled())
        return;
    actSelectExecute();
}

void TfrmFreeInfo::actSelectExecute()
{
    // Enter in the grid and double clicks arrive here without going through the action, so its
    // conditions are tested again.
    if (!FNeedResult || FModel->editing() || !actSelect->isEnabled() || currentRecord() < 0)
        return;
    std::vector<TDirResultRecord> records;
    // Hidden columns are sent too, as text under their field names, so the opener can use fields
    // the grid does not show.
    for (const int record : selectedRecords()) {
        TDirResultRecord result;
        for (size_t c = 0; c < FDef.columns.size(); ++c)
            result.set(FDef.columns[c].fieldName, FModel->text(record, int(c)));
        records.push_back(std::move(result));
    }
    const QString xml = BuildDirResult(records);
    // The XML is read back first, so a result without records is not sent, and neither is one
    // whose opener has been destroyed. The window closes in either case.
    if (!ReadDirResult(xml).empty() && MasterHandle)
        SendWindowMessage(MasterHandle, WM_DIRRESULT, this, FormID, 0, xml);
    close();
}

int TfrmFreeInfo::columnOfField(QStringView fieldName) const
{
    for (size_t c = 0; c < FDef.columns.size(); ++c) {
        if (QStringView(FDef.columns[c].fieldName).compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(c) + FModel->firstDataColumn();
    }
    return -1;
}

void TfrmFreeInfo::OpenNestedPicker(const QModelIndex& index)
{
    FLookupColumn = index.column();
    // The new window can take the activation before OpenFreeDir returns its pointer, so the picker
    // holds itself open meanwhile. A null result then releases the hold.
    ChildHandle = this;
    // Directory 400 looks its values up in directory 300, any other one in directory 100. The
    // present cell text is passed along as the last argument.
    const int dirId = FormID == 400 ? 300 : 100;
    QWidget* child = OpenFreeDir(FCurrentZoom, dirId, this, index.data(Qt::EditRole).toString());
    ChildHandle = child;
}

void TfrmFreeInfo::DirResult(int dirId, const QString& xml)
{
    const std::vector<TDirResultRecord> records = ReadDirResult(xml);
    // A result that arrives after the edit has ended, or without a lookup column, is dropped. Only
    // the first record is used.
    if (records.empty() || !FModel->editing() || FLookupColumn < 0)
        return;
    const TDirResultRecord& record = records.front();
    // Writes into the row being edited, so the values are saved or cancelled together with it. A
    // companion field the directory lacks gives column -1 and is skipped.
    auto put = [this](int column, const QString& value) {
        if (column >= 0)
            FModel->setData(FModel->editRowIndex(column), value, Qt::EditRole);
    };
    // dirId names the directory that answered and so decides which fields to read: the code goes
    // into the looked-up cell and the name into its companion column.
    if (dirId == 100) {
        put(FLookupColumn, record.value(u"A2CODE"));
        put(columnOfField(u"COR_CLI_CNT_NAME"), record.value(u"NAME_EN"));
    } else if (dirId == 300) {
        put(FLookupColumn, record.value(u"CODE"));
        put(columnOfField(u"G_UNIT_NAME"), record.value(u"LATCODE"));
    }
    grid->update();
}
