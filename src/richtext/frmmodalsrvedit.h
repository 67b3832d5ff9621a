#pragma once

#include <QDialog>
#include <QHash>

#include <functional>
#include <optional>

class QAction;
class QBuffer;
class QComboBox;
class QFontComboBox;
class QLabel;
class QMenu;
class QTextCharFormat;
class QVBoxLayout;
class TPagedTextEdit;
class TPagedView;
class TRibbon;
class TRibbonGroup;
class TRibbonTab;
class TTableSizePicker;
class TTextCommands;

// The rich-text document window: a template from the print menu (or a new document) on A4
// pages, to be filled in, printed, previewed or saved as RTF. The template itself is never
// written back.
class TfrmModalSRVEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmModalSRVEdit(QWidget* parent = nullptr);
    ~TfrmModalSRVEdit() override;

    // Reads a stored template from `stream` (a buffer at its start); does nothing when the
    // stream is missing or empty. False with the reason when it is no template.
    bool LoadFromStream(QBuffer* stream, const QString& ADocName, QString* error = nullptr);
    bool ClearStreamAfterLoad() const { return FClearExtenalOnLoad; }
    void SetClearStreamAfterLoad(bool clear) { FClearExtenalOnLoad = clear; }

    int Zoom() const;
    void SetZoom(int percent);
    QString PageText() const;

    // For tests: the next save-as asks no file dialog and takes this name (empty: cancel).
    static void SetNextSaveFileName(std::optional<QString> name);

    // The window's commands, named as their actions; each connected once.
    void OnNewDocument();
    bool SaveAs();

public Q_SLOTS:
    // Closing (the close button, Esc) asks first about unsaved changes.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void buildHomeTab(TRibbonTab* tab);
    void buildDocumentTab(TRibbonTab* tab);
    void buildInsertTab(TRibbonTab* tab);
    void buildTableTab(TRibbonTab* tab);
    void buildQuickAccess(QVBoxLayout* layout);
    void buildStatusBar(QVBoxLayout* layout);
    void showParagraphDialog();
    QAction* command(const QString& name, QStringView caption);
    QAction* addButton(TRibbonGroup* group, const QString& name, QStringView caption,
                       bool large = false);
    QAction* addRowButton(TRibbonGroup* group, const QString& name, QStringView caption);
    QAction* addLauncher(TRibbonGroup* group, const QString& name, QStringView caption);
    QMenu* addMenuButton(TRibbonGroup* group, const QString& name, QStringView caption,
                         bool row = false);
    QAction* addMenuCommand(QMenu* menu, const QString& name, QStringView caption);
    void notAvailable(const QStringList& names);
    void connectCommands();
    void connectTableCommands();
    void connectFormatCommands();
    void connectListAndBorderCommands();
    void showTableProperties();
    void insertSymbol();
    void showEditorMenu(const QPoint& pos, const QPoint& globalPos);

    void DocumentFileChange(const QString& name, bool isNew);
    bool askToClose();
    // A command of the text commands on the editor's caret and selection.
    void onText(const QString& name, std::function<void(TTextCommands&)> command);
    void runText(const std::function<void(TTextCommands&)>& command);
    void currentCharFormatChanged(const QTextCharFormat& format);
    void cbFontSizeChange(const QString& text);
    void updateStatusBar();
    void updateTableCommands();
    void loadSettings();
    void insertTable(int rows, int columns);
    void printDocument();
    void previewDocument();
    void pageSetup();

    TRibbon* FRibbon = nullptr;
    TRibbonTab* FHomeTab = nullptr;
    TPagedTextEdit* FEditor = nullptr;
    TPagedView* FView = nullptr;
    QFontComboBox* FFontName = nullptr;
    QComboBox* FFontSize = nullptr;
    QLabel* FPageLabel = nullptr;
    TTableSizePicker* FTablePicker = nullptr;
    QHash<QString, QAction*> FCommands;
    QMenu* FCellAlignMenu = nullptr;
    QMenu* FCellBordersMenu = nullptr;
    QString FDocName;
    bool FLockUpdate = false;
    bool FClearExtenalOnLoad = true;
};
