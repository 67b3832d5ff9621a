/*
 * Runs the form for one certificate: moves values between a TCertificate and the editors, tracks
 * unsaved changes, and saves. A record comes in through setValues, is edited in the widgets and
 * goes back through values, which the checks and the store read. Initialized is off while code
 * fills the editors, so that only the user's edits reach the change tracking. Edits, grid changes
 * and the FDocImgChanged flag together decide whether Save is enabled. FLockedCorId holds the
 * certificate this page has marked as being edited, and must be released before another takes its
 * place.
 */
#include "certeditpage.h"

#include "certificatestore.h"
#include "certlanguage.h"
#include "fieldrules.h"
#include "goodsgrid.h"
#include "importedgoods.h"
#include "requiredfields.h"

#include "base/docszoom.h"
#include "base/langtext.h"
#include "base/shortdate.h"
#include "base/windowmessages.h"
#include "register/certificatelock.h"
#include "storage/dbdatabase.h"
#include "storage/dbtable.h"
#include "storage/identitycrc.h"
#include "widgets/messageboxdlg.h"
#include "widgets/namedactions.h"
#include "widgets/showerrors.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTextBlock>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString WarningCaption = u"Предупреждение|Попередження"_s;
const QString TimeFormat = u"hh:mm"_s;

// An editor without an entry in the definitions counts as Text, so its value is passed on as
// typed.
TEditorKind kindOf(const QWidget* editor)
{
    const TCertEditorDef* def = FindCertEditor(editor->objectName());
    return def ? def->kind : TEditorKind::Text;
}

// Integer arithmetic rounds down: a channel of 255 becomes 242, and 0 stays 0.
QColor darkened(const QColor& colour)
{
    return QColor(colour.red() * 95 / 100, colour.green() * 95 / 100, colour.blue() * 95 / 100);
}

void setPanelColour(QWidget* panel, const QColor& colour)
{
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, colour);
    panel->setPalette(palette);
}

} // namespace

// The order matters: PrepareNewCertificate fills editors made by buildPage and, through
// SetDataChanged, switches btnSave, made by buildActions. Initialized goes on last, so the first
// filling does not count as an edit.
TCertEditPage::TCertEditPage(TDbDatabase& db, QWidget* parent) : QWidget(parent), FDb(db)
{
    setObjectName(u"EditPage"_s);
    buildPage();
    buildActions();
    buildEditActions();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageScroll);
    centrePage();
    PrepareNewCertificate();
    FOpen = false; // an empty form until the user starts on a certificate
    Initialized = true;
}

TCertEditPage::~TCertEditPage()
{
    // Editors losing the focus while they are destroyed must not reach this page any more.
    for (QWidget* editor : std::as_const(FTabOrder)) {
        editor->removeEventFilter(this);
        editor->disconnect(this);
    }
    releaseLock();
}

void TCertEditPage::buildActions()
{
    const TNamedCommand commands[] = {
        {u"btnSave", u"Сохранить|Зберегти", [this] { btnSaveClick(); }},
        {u"btnCancel", u"Отмена|Скасувати", [this] { btnCancelClick(); }},
        {u"btnFirstField", u"Первое поле|Перше поле", [this] { btnFirstFieldClick(); }},
        {u"btnNextField", u"Следующее поле|Наступне поле", [this] { btnNextFieldClick(); }},
        {u"btnPriorField", u"Предыдущее поле|Попереднє поле", [this] { btnPriorFieldClick(); }},
    };
    const QList<QAction*> created = MakeNamedActions(this, commands);
    addActions(created);
    // The actions are picked by their place in the table above, so Save and Cancel must stay its
    // first two entries.
    btnSave = created[0];
    btnCancel = created[1];
    btnSave->setEnabled(false);
    btnCancel->setEnabled(false);
}

// Values of the editors.

QVariant TCertEditPage::editorValue(QWidget* editor) const
{
    if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
        const QString text = memo->toPlainText();
        return text.trimmed().isEmpty() ? QVariant() : QVariant(text);
    }
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        return combo->currentIndex() < 0 ? QVariant() : combo->currentData();
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line || line->text().trimmed().isEmpty())
        return {};
    const QString text = line->text().trimmed();
    switch (kindOf(editor)) {
    case TEditorKind::Date: {
        // A text that is no date never reaches the store: the save stops at it first.
        const std::optional<QDate> date = ReadShortDate(text);
        return date && date->isValid() ? QVariant(*date) : QVariant();
    }
    case TEditorKind::Time: {
        const QTime time = QTime::fromString(text, TimeFormat);
        return time.isValid() ? QVariant(time) : QVariant();
    }
    default:
        // Returned untrimmed: trimming serves only the blank test and the reading of dates and
        // times.
        return line->text();
    }
}

void TCertEditPage::setEditorValue(QWidget* editor, const QVariant& value)
{
    if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
        memo->setPlainText(value.toString());
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // A value missing from the list gives -1 from findData, which clears the selection just as
        // a null value does.
        combo->setCurrentIndex(value.isNull() ? -1 : combo->findData(value.toString()));
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        switch (kindOf(editor)) {
        case TEditorKind::Date:
            line->setText(value.isNull() ? QString() : ShortDateText(value.toDate()));
            break;
        case TEditorKind::Time:
            line->setText(value.isNull() ? QString() : value.toTime().toString(TimeFormat));
            break;
        default:
            line->setText(value.toString());
            break;
        }
    }
}

// Reads the live editors and grid, so the result includes unsaved edits; corId is 0 for a
// certificate not stored yet. col_date_time is set after all other editor values.
TCertificate TCertEditPage::values() const
{
    TCertificate certificate;
    certificate.corId = cor_id;
    for (const TCertEditorDef& def : CertEditors())
        if (def.name != u"col_date_time")
            certificate.setValue(def, editorValue(FEditors.value(def.name)));
    certificate.setValue(u"col_date_time", editorValue(FEditors.value(u"col_date_time"_s)));
    certificate.goods = GoodsGrid->lines();
    return certificate;
}

void TCertEditPage::setValues(const TCertificate& certificate)
{
    for (const TCertEditorDef& def : CertEditors())
        setEditorValue(FEditors.value(def.name), certificate.value(def));
    // The lock keeps GridChange from taking the filled-in lines for the user's work, whatever
    // Initialized says.
    FGridLock = true;
    GoodsGrid->setLines(certificate.goods);
    FGridLock = false;
}

void TCertEditPage::resetEditors()
{
    for (QWidget* editor : std::as_const(FEditors)) {
        setEditorValue(editor, QVariant());
        setInvalid(editor, false);
    }
}

void TCertEditPage::validateEditors()
{
    for (const TCertEditorDef& def : CertEditors())
        if (def.tag > 0)
            EditValidate(FEditors.value(def.name));
    col1_edrpouPropertiesValidate();
}

// Loading and saving.

void TCertEditPage::releaseLock()
{
    if (FLockedCorId > 0)
        EndEditCertificate(FDb, std::exchange(FLockedCorId, 0));
}

void TCertEditPage::PrepareNewCertificate()
{
    // The former value is restored at the end instead of plain true, so that a call from
    // OpenCertificate or the constructor leaves tracking off for the caller's remaining steps.
    const bool wasInitialized = std::exchange(Initialized, false);
    FEditChangeCount = 0;
    FGridChange = false;
    FDocImgChanged = false;
    // Set to true on purpose: SetDataChanged(false) below returns early when nothing differs, and
    // would then not disable btnSave. The three change marks above must be clear as well, or it
    // refuses.
    FDataChanged = true;
    FGridLock = false;
    FEditChange = nullptr;
    WndState = TEditState::New;
    FOpen = true;
    releaseLock();
    leaveCertificate();
    resetEditors();
    cor_id = 0;
    setValues(NewCertificateValues(QDateTime::currentDateTime(), CurrentCertLanguage()));
    PageScroll->verticalScrollBar()->setValue(0);
    SetDataChanged(false);
    Initialized = wasInitialized;
}

// When the record cannot be loaded, the page keeps its values, mode and cor_id. Change marks are
// not touched here; OpenCertificate clears them beforehand through PrepareNewCertificate.
bool TCertEditPage::LoadCertificate(qint64 corId)
{
    const bool wasInitialized = std::exchange(Initialized, false);
    QString error;
    const std::optional<TCertificate> certificate = ::LoadCertificate(FDb, corId, &error);
    if (certificate) {
        if (corId != cor_id)
            leaveCertificate();
        cor_id = corId;
        setValues(*certificate);
        validateEditors();
        WndState = TEditState::Edit;
        FOpen = true;
        // An empty answer means the lock was obtained. Otherwise the certificate is still shown,
        // but FLockedCorId is not set to it.
        if (BeginEditCertificate(FDb, corId).isEmpty())
            FLockedCorId = corId;
    }
    Initialized = wasInitialized;
    return certificate.has_value();
}

// With asNew the loaded record serves as a template: its lock is given back, cor_id becomes 0 and
// the fill date becomes today. If loading fails, the blank new certificate prepared first remains.
bool TCertEditPage::OpenCertificate(qint64 corId, bool asNew)
{
    const bool wasInitialized = std::exchange(Initialized, false);
    PrepareNewCertificate();
    const bool loaded = LoadCertificate(corId);
    if (loaded && asNew) {
        releaseLock();
        WndState = TEditState::New;
        cor_id = 0;
        setEditorValue(FEditors.value(u"ed_cor_fill_date"_s), QDate::currentDate());
    }
    Initialized = wasInitialized;
    return loaded;
}

bool TCertEditPage::CheckBeforeSave()
{
    GoodsGrid->setCurrentItem(nullptr); // posts a cell being edited
    // A new line nobody filled in is dropped before values() reads the grid, so it is neither
    // checked nor stored.
    if (GoodsGrid->hasUntouchedNewLine())
        GoodsGrid->deleteLine();
    if (!CheckTypedDates())
        return false;
    const QList<TRuleFailure> failures = CheckCertificateValues(values());
    if (failures.isEmpty())
        return true;
    TErrorList warn;
    for (const TRuleFailure& failure : failures) {
        QObject* control = FEditors.value(failure.name);
        // A failure is tied to the editor bearing its name; "UA" leads to ed_cor_orig_code, and
        // any other unmatched name to the goods grid.
        if (!control)
            control = failure.name == u"UA" ? FEditors.value(u"ed_cor_orig_code"_s) : GoodsGrid;
        warn.append({failure.text, control});
    }
    return ShowErrorList(window(), PickLangText(SaveQuestion), warn);
}

bool TCertEditPage::SaveCertificate(bool closing)
{
    if (!CheckBeforeSave())
        return false;
    const TSaveResult result =
        ::SaveCertificate(FDb, values(), QDateTime::currentDateTime(), FDocuments);
    if (!result.ok) {
        // Nothing was stored; the page keeps every value for another try.
        ShowMessageDlg(PickLangText(u"Сертификат не сохранен: %1|Сертифікат не збережено: %1")
                           .arg(result.error),
                       PickLangText(WarningCaption), 0, false, MB_OK | MB_ICONSTOP);
        return false;
    }
    // A first save turns id 0 into a real one, say 57: nothing was locked, so 57 is locked now.
    // Saving 57 again keeps the lock it has.
    if (FLockedCorId != result.corId) {
        releaseLock();
        if (BeginEditCertificate(FDb, result.corId).isEmpty())
            FLockedCorId = result.corId;
    }
    cor_id = result.corId;
    WndState = TEditState::Edit;
    showStored();
    ResetChangeFlags();
    Q_EMIT certificateSaved(result.corId, result.clientsAdded);
    // Posted, not sent, so the window handles it from the event loop after this save has returned.
    if (!closing && window() != this)
        PostWindowMessage(window(), WM_LOCATECERT, nullptr, result.corId, result.clientsAdded);
    return true;
}

// True means the caller may go on: nothing had changed, the user declined to save, or the save
// succeeded. Only a save that was stopped or failed gives false.
bool TCertEditPage::AskSaveChanges(bool closing)
{
    if (!FDataChanged)
        return true;
    const QString question = CurrentLanguage() == LangUkrainian
                                 ? u"Є незбережені дані !\r\n  Зберегти зміни ?"_s
                                 : u"Есть несохраненные данные !\r\n  Сохранить изменения ?"_s;
    if (ShowMessageDlg(question, PickLangText(WarningCaption), 0, false,
                       MB_YESNO | MB_ICONQUESTION) != IDYES)
        return true;
    return SaveCertificate(closing);
}

bool TCertEditPage::SaveBeforeExport()
{
    if (FDataChanged)
        return SaveCertificate(false);
    // With no unsaved edits the stored record is checked instead of the editors, and its warnings
    // carry no control to go to.
    const QList<TRuleFailure> failures = CheckStoredCertificate(FDb, cor_id);
    if (failures.isEmpty())
        return true;
    TErrorList warn;
    for (const TRuleFailure& failure : failures)
        warn.append({failure.text, nullptr});
    return ShowErrorList(window(), PickLangText(ExportQuestion), warn);
}

// Change tracking.

void TCertEditPage::SetDataChanged(bool changed)
{
    // Clearing is refused while any source of change remains. With two edited fields, cancelling
    // one lowers the count from 2 to 1 and Save stays enabled.
    if (!changed && (FDocImgChanged || FGridChange || FEditChangeCount > 0))
        return;
    if (changed == FDataChanged)
        return;
    FDataChanged = changed;
    btnSave->setEnabled(changed);
}

void TCertEditPage::CloseCertificate()
{
    leaveCertificate();
    releaseLock();
    ResetChangeFlags();
    FOpen = false;
}

// The marks go first, since SetDataChanged(false) does nothing while one of them is set.
void TCertEditPage::ResetChangeFlags()
{
    FEditChangeCount = 0;
    FGridChange = false;
    FDocImgChanged = false;
    SetDataChanged(false);
}

void TCertEditPage::EditChange(QWidget* editor)
{
    if (!Initialized)
        return;
    // Stands before the repeat test below, so a second language choice during the same visit to
    // the editor also takes effect.
    if (editor->objectName() == u"ed_cor_lang")
        SetCurrentCertLanguage(editorValue(editor).toString());
    // Each editor counts once per visit: five typed characters add 1, not 5. EditEnter and
    // EditExit clear FEditChange, so a later visit counts again.
    if (editor == FEditChange)
        return;
    FEditChange = editor;
    ++FEditChangeCount;
    SetDataChanged(true);
    btnCancel->setEnabled(true);
}

void TCertEditPage::GridChange()
{
    if (!Initialized || FGridLock)
        return;
    FGridChange = true;
    SetDataChanged(true);
    btnCancel->setEnabled(true);
}

// Keeps the value on entry, which btnCancelClick puts back, and the panel's colour before
// darkening, which EditExit restores. There is room for one colour only, so an exit must come
// before the next enter.
void TCertEditPage::EditEnter(QWidget* editor)
{
    btnCancel->setEnabled(false);
    FEditChange = nullptr;
    FFocusEditor = editor;
    FFocusValue = editorValue(editor);
    if (QWidget* panel = editor->parentWidget()) {
        FPanelColor = panel->palette().color(QPalette::Window);
        setPanelColour(panel, darkened(FPanelColor));
    }
}

void TCertEditPage::EditExit(QWidget* editor)
{
    FEditChange = nullptr;
    if (QWidget* panel = editor->parentWidget(); panel && FPanelColor.isValid())
        setPanelColour(panel, FPanelColor);
}

void TCertEditPage::btnCancelClick()
{
    QWidget* focused = QApplication::focusWidget();
    if (focused && (focused == GoodsGrid || GoodsGrid->isAncestorOf(focused))) {
        FGridLock = true;
        // A certificate not stored yet may have no lines to load; its grid is then emptied.
        if (auto lines = LoadGoodsLines(FDb, cor_id); lines || cor_id == 0)
            GoodsGrid->setLines(lines.value_or(QList<QVariantList>()));
        FGridLock = false;
        FGridChange = false;
        SetDataChanged(false);
    } else if (focused && FFocusEditor &&
               (focused == FFocusEditor || FFocusEditor->isAncestorOf(focused)) &&
               editorValue(FFocusEditor) != FFocusValue) {
        const bool wasInitialized = std::exchange(Initialized, false);
        setEditorValue(FFocusEditor, FFocusValue);
        Initialized = wasInitialized;
        // Takes back the one count EditChange added during this visit; edits in other fields stay
        // counted and keep Save enabled.
        if (FEditChangeCount > 0)
            --FEditChangeCount;
        SetDataChanged(false);
        FEditChange = nullptr;
    }
    btnCancel->setEnabled(false);
}

void TCertEditPage::btnSaveClick()
{
    // Lets further typing in the same field count as a new change. Otherwise EditChange would see
    // the same editor and return, leaving Save disabled after the marks were reset.
    FEditChange = nullptr;
    SaveCertificate(false);
}
