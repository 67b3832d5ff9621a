#pragma once

#include "dirdefinition.h"
#include "dirfilter.h"
#include "dirshortlist.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenuBar;
class QModelIndex;
class QToolBar;
class QTreeView;
class TDbTable;
class TFreeDirDelegate;
class TFreeDirModel;

// The directory picker: any reference table as a grid with search, editing, a personal short
// list, and the chosen records sent back to the window that opened it.
class TfrmFreeInfo : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmFreeInfo(QWidget* opener);
    ~TfrmFreeInfo() override;

    // Reads the definition, opens the table and builds the window; false with the reason.
    bool Open(int dirId, const TDirFilter& filter, bool shortView, int zoomPercent, QString* error);
    void StartInitialSearch(const QString& text);

    // Controls, named as the window knows them.
    QTreeView* grid = nullptr;
    QComboBox* cbFind = nullptr;
    QAction* actNew = nullptr;
    QAction* actEdit = nullptr;
    QAction* actDelete = nullptr;
    QAction* actFind = nullptr;
    QAction* actFindNext = nullptr;
    QAction* actSelect = nullptr;
    QAction* actCancel = nullptr;
    QAction* actSave = nullptr;
    QAction* actClose = nullptr;
    QAction* actShortView = nullptr;
    QAction* actMove = nullptr;
    QLabel* StatusPanels[4] = {};

    TFreeDirModel* model() const { return FModel; }
    const TDirShortList& shortList() const { return FSettings.shortList; }
    bool shortViewMode() const { return FShortViewMode; }
    // Passes (0, 1) in which the last search found its record.
    const QSet<int>& searchState() const { return FSearchState; }
    int currentRecord() const;
    QList<int> selectedRecords() const;

    bool FNeedResult = true;
    int FormID = 0;
    bool FCanDeleteAnyRec = false;
    bool FAutoShortView = false;
    bool FShortViewOnInit = false;
    bool FShortViewMode = false;
    QString ShortFieldName;
    bool NeedKeepOnScreen = false;
    bool FSearchOnInit = false;
    QString FInitStrParam;
    QString FindText;
    QString FDefaultCaption;
    QPointer<QWidget> ChildHandle;
    int FCurrentZoom = 100;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TFreeDirDelegate;

    void buildWindow();
    void buildColumns();
    bool groupsOffices() const;
    void applyZoom(int percent);
    void setCaptions();
    void updateCaption();
    void updateStatus();
    void updateCommands();
    void loadUserSettings();
    void saveUserSettings();

    // Commands
    void actNewExecute();
    void actEditExecute();
    void actDeleteExecute();
    void actFindExecute();
    void actFindNextExecute();
    void actSelectExecute();
    void actCancelExecute();
    void actSaveExecute();
    void actShortViewExecute();
    void actMoveExecute();
    void gridDblClick(const QModelIndex& index);
    void gridClicked(const QModelIndex& index);

    // Search
    void search(const QString& text, bool initial);
    void centreRecord(int record);
    void focusRecord(int record, int column = -1);

    // Short list
    void setShortView(bool on);
    void applyShortFilter();
    void spanGroupRows();

    bool deleteAllowed(const QList<int>& records);
    void OpenNestedPicker(const QModelIndex& index);
    void DirResult(int dirId, const QString& xml);
    int columnOfField(QStringView fieldName) const; // model column, -1 when none
    int askQuestion(const QString& text, const QString& caption, int flags);

    std::unique_ptr<TDbTable> FTable;
    TDirDefinition FDef;
    TDirFilter FFilter;
    TFreeDirModel* FModel = nullptr;
    TFreeDirDelegate* FDelegate = nullptr;
    QPointer<QWidget> MasterHandle;
    TDirUserSettings FSettings;
    QSet<int> FSearchState;
    int FSearchRecord = -1;
    int FSearchColumn = -1; // model column of the last match
    int FCaptionColumn = -1;
    int FLookupColumn = -1; // model column whose nested picker is open
    bool FClosing = false;
    bool FWatchActivation = false;
    QToolBar* FToolBar = nullptr;
    QMenuBar* FMenuBar = nullptr;
};
