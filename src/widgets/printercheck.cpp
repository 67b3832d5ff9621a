#include "printercheck.h"

#include "base/langtext.h"
#include "messageboxdlg.h"

#include <QPrinterInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

std::function<TDefaultPrinterState()> probe;

TDefaultPrinterState systemDefaultPrinter()
{
    if (!QPrinterInfo::defaultPrinter().isNull())
        return TDefaultPrinterState::Present;
    // Printers without a default, or none at all, both mean no default is set; the print
    // system being unreachable shows as no printers either, so this is the only failure.
    return TDefaultPrinterState::NotSet;
}

} // namespace

bool CheckDefaultPrinter(bool showMessage)
{
    const TDefaultPrinterState state = probe ? probe() : systemDefaultPrinter();
    if (state == TDefaultPrinterState::Present)
        return true;
    if (showMessage) {
        const QString text =
            state == TDefaultPrinterState::NotSet
                ? u"Не установлен принтер по умолчанию|Не встановлено принтер за замовчуванням"_s
                : u"Ошибка получения информации об установленных принтерах|Помилка отримання "
                  u"інформації про встановлені принтери"_s;
        ShowMessageDlg(PickLangText(text), u"Предупреждение|Попередження"_s, 0, false,
                       MB_OK | MB_ICONWARNING);
    }
    return false;
}

void SetDefaultPrinterProbe(std::function<TDefaultPrinterState()> newProbe)
{
    probe = std::move(newProbe);
}
