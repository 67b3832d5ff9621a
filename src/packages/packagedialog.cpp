/*
 * Supplies the starting state of the dialogs that save and open .imfx files, and the messages
 * shown afterwards. The folder lives in a shared setting: it is checked before a dialog opens and
 * replaced once a file was chosen, so the next dialog starts there. Texts are written as
 * Russian|Ukrainian pairs.
 */
#include "packagedialog.h"

#include "base/langtext.h"
#include "settings/commonsettings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

TPackageDialogSetup PreparePackageDialog()
{
    const QString folder = ImfxFilesDir();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        SetImfxFilesDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    TPackageDialogSetup setup;
    setup.filter = PickLangText(u"Электронные копии|Електронні копії") + u" (*.imfx);;"_s +
                   PickLangText(u"Все файлы|Всі файли") + u" (*.*)"_s;
    setup.defaultSuffix = u"imfx"_s;
    setup.folder = ImfxFilesDir();
    return setup;
}

void RememberPackageFolder(const QString& chosenFile)
{
    SetImfxFilesDir(QDir::toNativeSeparators(QFileInfo(chosenFile).absolutePath()));
}

QString ExportDoneText(const QString& path)
{
    // The language is picked before the path goes in, so a | in the path cannot be taken for the
    // separator of the pair.
    return PickLangText(u"Электронная копия сертификата сохранена в файле\r\n%1|"
                        u"Електронну копію сертифіката збережено у файлі\r\n%1")
        .arg(path);
}

QString ExportFailedText(const QString& error)
{
    return PickLangText(u"При создании электронной копии сертификата возникла ошибка:|"
                        u"При створенні електронної копії сертифіката виникла помилка:") +
           u"\r\n"_s + PickLangText(error);
}

QString ImportDoneText(const QString& path)
{
    return PickLangText(u"Данные из файла %1\r\nвнесены в базу данных сертификатов|"
                        u"Дані з файлу %1\r\nвнесені до бази даних сертифікатів")
        .arg(path);
}
