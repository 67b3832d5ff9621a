// Captions of the main window in the interface language, and the language switch.
#include "mainfrm.h"

#include "base/langtext.h"
#include "captiontable.h"
#include "dircommon.h"
#include "printview.h"
#include "register/registermodel.h"
#include "register/registerview.h"
#include "settingspage.h"
#include "widgets/accessiblenames.h"
#include "widgets/radiogroup.h"
#include "widgets/ribbon.h"
#include "widgets/ribbonbutton.h"
#include "widgets/ribbongroup.h"
#include "widgets/unavailablecommands.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>

// Captions find their objects by name: each entry of the table is looked up among the window's
// descendants, and column headings go to the register's model in applyColumnCaptions. The language
// must already be set, because LanguageCaption picks the text by it.
void TMainFrm::ApplyLanguageCaptions()
{
    // One repaint for the whole change instead of one per caption.
    const bool visible = isVisible();
    if (visible)
        setUpdatesEnabled(false);
    // findChildren does not return the window itself, so its title is set apart from the table.
    setWindowTitle(MainWindowTitle());
    for (const TCaptionEntry& entry : MainWindowCaptions()) {
        const QString text = LanguageCaption(entry.name);
        const QString name = entry.name.toString();
        if (entry.kind == TCaptionKind::Column)
            continue;
        // Several objects may share a name, such as a command repeated on two ribbon tabs, and
        // each of them gets the text.
        for (QObject* object : findChildren<QObject*>(name))
            applyCaptionsTo(object, text, entry.kind == TCaptionKind::Hint);
    }
    applyColumnCaptions();
    captionShortcuts();
    captionUnsharedPanel();
    PrintPage->retranslate();
    SettingsView->retranslate();
    RetranslateNotAvailable(this);
    NameAccessibly(this);
    if (visible)
        setUpdatesEnabled(true);
}

void TMainFrm::applyColumnCaptions()
{
    // Until the database is open there is no register to caption; CreateCertificatePages calls
    // this again once it has made one.
    if (!RegisterView)
        return;
    RegisterView->RetranslateFind();
    for (const TCaptionEntry& entry : MainWindowCaptions())
        if (entry.kind == TCaptionKind::Column)
            RegisterView->model()->setCaption(entry.name.toString(), LanguageCaption(entry.name));
}

void TMainFrm::applyCaptionsTo(QObject* object, const QString& text, bool hint)
{
    // A hint changes the tool tip and leaves the visible text alone. For the other kinds the
    // ribbon's own classes are tried before the general Qt ones, so an object that matches both is
    // set through SetCaption. An object of none of these types is passed over.
    if (hint) {
        if (auto* widget = qobject_cast<QWidget*>(object))
            widget->setToolTip(text);
        else if (auto* action = qobject_cast<QAction*>(object))
            action->setToolTip(text);
    } else if (auto* tab = qobject_cast<TRibbonTab*>(object)) {
        tab->SetCaption(text);
    } else if (auto* group = qobject_cast<TRibbonGroup*>(object)) {
        group->SetCaption(text);
    } else if (auto* ribbonButton = qobject_cast<TRibbonButton*>(object)) {
        ribbonButton->SetCaption(text);
    } else if (auto* box = qobject_cast<QGroupBox*>(object)) {
        box->setTitle(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(object)) {
        button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(object)) {
        label->setText(text);
    } else if (auto* action = qobject_cast<QAction*>(object)) {
        action->setText(text);
    }
}

void TMainFrm::cbLanguagePropertiesChange()
{
    // Loading the settings sets the combo too; that must not re-caption.
    if (!Initialized)
        return;
    // The language changes before anything is re-captioned, since the calls below read the current
    // one. The mode texts follow separately because they depend on the window's state and not on
    // the caption table.
    SetCurrentLanguage(quint16(cbLanguage->currentData().toInt()));
    ApplyLanguageCaptions();
    updateModeTexts();
    TDirCommon::SetLocalizerLocale(CurrentLanguage());
}
