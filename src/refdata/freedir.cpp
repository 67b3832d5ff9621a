/*
 * Creates the picker and opens it on a directory, starting the initial search only once that has
 * succeeded; a picker that fails to open is destroyed before the message appears.
 */
#include "freedir.h"

#include "base/langtext.h"
#include "freedirform.h"
#include "widgets/messageboxdlg.h"

#include <memory>

using namespace Qt::Literals::StringLiterals;

QWidget* OpenFreeDir(int zoomPercent, int dirId, QWidget* opener, const QString& initialSearch,
                     const TDirFilter& filter, bool shortView)
{
    auto form = std::make_unique<TfrmFreeInfo>(opener);
    QString error;
    if (!form->Open(dirId, filter, shortView, zoomPercent, &error)) {
        form.reset();
        ShowMessageDlg(error, PickLangText(u"Ошибка|Помилка"_s), 0, false, MB_OK | MB_ICONSTOP);
        return nullptr;
    }
    // The window outlives this call, so the smart pointer lets go.
    TfrmFreeInfo* picker = form.release();
    if (!initialSearch.isEmpty())
        picker->StartInitialSearch(initialSearch);
    return picker;
}
