/*
 * Keeps the main window's interface texts in Russian and Ukrainian and hands them out by control
 * name, as ready-made lists or as the window title. A text holds both languages in one literal,
 * Russian before the bar and Ukrainian after it, and PickLangText chooses between them when a
 * function is called. The table itself is constant and nothing here remembers a language or a
 * result, so the functions can be called in any order. A returned string or list is a finished
 * copy: after a change of language the caller has to ask again and set the new text itself.
 */
#include "captiontable.h"

#include "base/langtext.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Group "grpClose" holds only the close button and has no caption in either language.
constexpr TCaptionEntry Captions[] = {
    {u"ribList", u"Сертификаты|Сертифікати", TCaptionKind::Caption},
    {u"grpClose", u"", TCaptionKind::Caption},
    {u"grpData", u"Данные|Дані", TCaptionKind::Caption},
    {u"grpExport", u"Экспорт/Импорт|Експорт/Імпорт", TCaptionKind::Caption},
    {u"grpParams", u"Параметры|Параметри", TCaptionKind::Caption},
    {u"btnClose", u"Закрыть|Закрити", TCaptionKind::Caption},
    {u"btnIMFX", u"Экспорт данных|Експорт даних", TCaptionKind::Caption},
    {u"btnImportIMFX", u"Импорт данных|Імпорт даних", TCaptionKind::Caption},
    {u"btnNewCert", u"Новый|Новий", TCaptionKind::Caption},
    {u"btnNewBy", u"Новый как текущий|Новий як поточний", TCaptionKind::Caption},
    {u"btnEditCert", u"Редактирование|Редагування", TCaptionKind::Caption},
    {u"btnDeleteCert", u"Удалить|Вилучити", TCaptionKind::Caption},
    {u"btnPrint", u"Печать данных|Друк даних", TCaptionKind::Caption},
    {u"btnPrintCert", u"Печать сертификата|Друк сертифіката", TCaptionKind::Caption},
    {u"btnPrintStatement",
     u"Заявление на выдачу сертификата (по стране)|Заява на видачу сертифіката (по країні)",
     TCaptionKind::Caption},
    {u"btnPrintEFTAStatement",
     u"Заявление на выдачу сертификата для страны-участника ЕАСТ|Заява на видачу сертифіката для "
     u"країни-учасниці ЄАВТ",
     TCaptionKind::Caption},
    {u"btnPrintEUStatement",
     u"Заявление на выдачу сертификата для страны-члена ЕС|Заява на видачу сертифіката для "
     u"країни-члена ЄС",
     TCaptionKind::Caption},
    {u"bntPrintMediterranean",
     u"Заявление на выдачу сертификата для страны-участника Конвенции ПЕМ|Заява на видачу "
     u"сертифіката для країни-учасниці Конвенції ПЄМ",
     TCaptionKind::Caption},
    {u"btnLanguage", u"Язык интерфейса|Мова інтерфейсу", TCaptionKind::Caption},
    {u"btnSkins", u"Обложка|Обкладинка", TCaptionKind::Caption},
    {u"btnAbout", u"О программе|Про програму", TCaptionKind::Caption},
    {u"btnSendMail", u"Подписать и отправить|Підписати та відправити", TCaptionKind::Caption},
    {u"btnMailList", u"Электронные сообщения|Електронні повідомлення", TCaptionKind::Caption},
    {u"btnSettings", u"Настройки сообщений|Налаштування повідомлень", TCaptionKind::Caption},
    {u"btnAddImages", u"Добавить скан-копии|Додати скан-копії", TCaptionKind::Caption},
    {u"cor_number", u"Номер / Дата", TCaptionKind::Column},
    {u"cor_fill_place", u"Место / Подписант|Місце / Підписант", TCaptionKind::Column},
    {u"cor_cli1_id", u"Экспортер|Експортер", TCaptionKind::Column},
    {u"cor_cli2_id", u"Импортер|Імпортер", TCaptionKind::Column},
    {u"cor_orig_name", u"Страна происхождения|Країна походження", TCaptionKind::Column},
    {u"cor_dest_name", u"Страна назначения|Країна призначення", TCaptionKind::Column},
    {u"GoodsLevel", u"Товары|Товари", TCaptionKind::Column},
    {u"g_cor_g_name", u"Название товара|Назва товару", TCaptionKind::Column},
    {u"g_cor_g_quant", u"Количество|Кількість", TCaptionKind::Column},
    {u"g_cor_g_unit_name", u"Ед. измерения|Од. виміру", TCaptionKind::Column},
    {u"g_cor_g_inv_num", u"Инвойс|Інвойс", TCaptionKind::Column},
    {u"ListEmptyText", u" ", TCaptionKind::Column},
    {u"ribEdit", u"Редактирование|Редагування", TCaptionKind::Caption},
    {u"grpEditExport", u"Экспорт|Експорт", TCaptionKind::Caption},
    {u"grpEditing", u"Редактирование|Редагування", TCaptionKind::Caption},
    {u"grpNavigation", u"Переход|Перехід", TCaptionKind::Caption},
    {u"btnBack", u"Назад|Назад", TCaptionKind::Caption},
    {u"btnSave", u"Сохранить|Зберегти", TCaptionKind::Caption},
    {u"btnCancel", u"Отмена|Скасувати", TCaptionKind::Caption},
    {u"btnEditCopy", u"Копировать|Копіювати", TCaptionKind::Caption},
    {u"btnEditCut", u"Вырезать|Вирізати", TCaptionKind::Caption},
    {u"btnEditPaste", u"Вставить|Вставити", TCaptionKind::Caption},
    {u"btnEditDelete", u"Удалить|Вилучити", TCaptionKind::Caption},
    {u"btnEditSelectAll", u"Выделить|Виділити", TCaptionKind::Caption},
    {u"btnEditDelSelection", u"Удалить выделение|Скасувати виділення", TCaptionKind::Caption},
    {u"btnEditToLower", u"В нижний регистр|У нижній регістр", TCaptionKind::Caption},
    {u"btnEditToUpper", u"В верхний регистр|У верхній регістр", TCaptionKind::Caption},
    {u"btnFirstUpper", u"Первая заглавная|Перша заголовна", TCaptionKind::Caption},
    {u"btnFirstField", u"Первое поле|Перше поле", TCaptionKind::Caption},
    {u"btnNextField", u"Следующее поле|Наступне поле", TCaptionKind::Caption},
    {u"btnPriorField", u"Предыдущее поле|Попереднє поле", TCaptionKind::Caption},
    {u"btnGoodAdd", u"Добавить|Додати", TCaptionKind::Caption},
    {u"btnGoodDbl", u"Дублировать|Дублювати", TCaptionKind::Caption},
    {u"btnGoodFrom", u"Из справочника|З довідника", TCaptionKind::Caption},
    {u"btnGoodTo", u"В справочник|У довідник", TCaptionKind::Caption},
    {u"btnGoodDel", u"Удалить|Вилучити", TCaptionKind::Caption},
    {u"btnGoodFromXLS", u"Загрузить из MS Excel|Внести з MS Excel", TCaptionKind::Caption},
    {u"lbl_edrpou", u"Код ЕДРПОУ|Код ЄДРПОУ", TCaptionKind::Caption},
    {u"lbl_length_hint",
     u"суммарная длина name+address не более 300 символов (до 50 символов в строке)|загальна "
     u"довжина name+address не більше 300 символів (до 50 символів у рядку)",
     TCaptionKind::Caption},
    {u"lbl_goods", u"ИНФОРМАЦИЯ О ТОВАРЕ|ІНФОРМАЦІЯ ПРО ТОВАР", TCaptionKind::Caption},
    {u"lbl_language", u"Язык заполнения сертификата|Мова заповнення сертифіката",
     TCaptionKind::Caption},
    {u"lbl_conditions",
     u"Обстоятельства, которые позволили товарам соответствовать указанным выше "
     u"условиям|Обставини, які дозволили товарам відповідати зазначеним вище умовам",
     TCaptionKind::Caption},
    {u"lbl_documents", u"Документы, прилагаемые к заявке|Документи, що додаються до заяви",
     TCaptionKind::Caption},
    {u"lbl_place", u"Место заявки|Місце заяви", TCaptionKind::Caption},
    {u"lbl_date", u"Дата заявки|Дата заяви", TCaptionKind::Caption},
    {u"lbl_sign", u"Податель заявки|Подавець заяви", TCaptionKind::Caption},
    {u"lblDeclNum", u"Номер ТД|Номер МД", TCaptionKind::Caption},
    {u"lblDeclDate", u"Дата ТД|Дата МД", TCaptionKind::Caption},
    {u"lblDeclType", u"Тип ТД|Тип МД", TCaptionKind::Caption},
    {u"col3_client", u"выбрать из справочника|вибрати з довідника", TCaptionKind::Hint},
    {u"btnSmallAddImages", u"Добавить скан-копии|Додати скан-копії", TCaptionKind::Hint},
    {u"ribPrint", u"Печать|Друк", TCaptionKind::Caption},
    {u"grpPrint", u"Печать|Друк", TCaptionKind::Caption},
    {u"grpBlank", u"Бланк", TCaptionKind::AsIs},
    {u"btnPrintBack", u"Назад|Назад", TCaptionKind::Caption},
    {u"btnCertPrint", u"Печать|Друк", TCaptionKind::Caption},
    {u"btnPrinter", u"Принтер|Принтер", TCaptionKind::Caption},
    {u"btnSavePdf", u"Сохранить в PDF|Зберегти в PDF", TCaptionKind::Caption},
    {u"edLeftMargin", u"Отступ слева|Відступ зліва", TCaptionKind::Hint},
    {u"edBotMargin", u"Отступ снизу|Відступ знизу", TCaptionKind::Hint},
    {u"edRightMargin", u"Отступ справа|Відступ справа", TCaptionKind::Hint},
    {u"edTopMargin", u"Отступ сверху|Відступ зверху", TCaptionKind::Hint},
    {u"rbFitPage", u"Полная страница|Повна сторінка", TCaptionKind::Caption},
    {u"rbFitWidth", u"По ширине окна|На ширину вікна", TCaptionKind::Caption},
    {u"lblPageZoom", u"Масштаб|Масштаб", TCaptionKind::Caption},
    {u"lblProp", u"Просмотр|Перегляд", TCaptionKind::Caption},
    {u"lbBrowse", u"Листать|Гортати", TCaptionKind::Caption},
    {u"lblMargins", u"Границы, мм|Межі, мм", TCaptionKind::Caption},
    {u"cbGrid", u"Масштабная сетка|Масштабна сітка", TCaptionKind::Caption},
    {u"rbOnePage", u"Одна страница|Одна сторінка", TCaptionKind::Caption},
    {u"rbTwoPages", u"Две страницы|Дві сторінки", TCaptionKind::Caption},
    {u"rbZoomCursor", u"Курсор - лупа", TCaptionKind::AsIs},
    {u"rbHandCursor", u"Курсор - рука", TCaptionKind::AsIs},
    {u"btnFirstPage", u"Первая страница|Перша сторінка", TCaptionKind::Hint},
    {u"btnLastPage", u"Последняя страница|Остання сторінка", TCaptionKind::Hint},
    {u"btnPrevPage", u"Предыдущая страница|Попередня сторінка", TCaptionKind::Hint},
    {u"btnNextPage", u"Следующая страница|Наступна сторінка", TCaptionKind::Hint},
    {u"gbCalibration", u"Калибровка принтера, мм|Калібрування принтера, мм", TCaptionKind::Caption},
    {u"edOffsetX", u"Сдвиг данных вправо|Зсув даних праворуч", TCaptionKind::Hint},
    {u"edOffsetY", u"Сдвиг данных вниз|Зсув даних донизу", TCaptionKind::Hint},
    {u"btnAlignmentPage", u"Пробная страница|Пробна сторінка", TCaptionKind::Caption},
    {u"ribSet", u"Настройки сообщений|Налаштування повідомлень", TCaptionKind::Caption},
    {u"grpSettings", u"Настройки|Налаштування", TCaptionKind::Caption},
    {u"btnSaveParams", u"Сохранить настройки|Зберегти налаштування", TCaptionKind::Caption},
    {u"btnCancelParams", u"Выход без сохранения|Вихід без збереження", TCaptionKind::Caption},
    {u"OutGroupBox",
     u"Параметры отправки электронной почты|Параметри відправлення електронної пошти",
     TCaptionKind::Caption},
    {u"cbSendToDir", u"Сохранять сообщения в папке|Зберігати повідомлення в теку",
     TCaptionKind::Caption},
    {u"cbSendBySmtp",
     u"Настройки SMTP-сервера для отправки сообщений|Налаштування SMTP-сервера для відправки "
     u"повідомлень",
     TCaptionKind::Caption},
    {u"cbAuthenticate", u"Проверка подлинности пользователя|Перевірка справжності користувача",
     TCaptionKind::Caption},
    {u"cbSSLsmtp",
     u"Подключаться через безопасное соединение|Підключатися через безпечне з'єднання",
     TCaptionKind::Caption},
    {u"cbSSLpop3",
     u"Подключаться через безопасное соединение|Підключатися через безпечне з'єднання",
     TCaptionKind::Caption},
    {u"lbSmtpServer", u"Сервер исходящей почты, Порт:|Сервер вихідної пошти, Порт:",
     TCaptionKind::Caption},
    {u"lbSmtpMail", u"Адрес отправителя:|Адреса відправника:", TCaptionKind::Caption},
    {u"lbSmtpUser", u"Пользователь, Пароль:|Користувач, Пароль:", TCaptionKind::Caption},
    {u"btnSMTPTest", u"Тест параметров|Тест параметрів", TCaptionKind::Caption},
    {u"btnPOP3test", u"Тест параметров|Тест параметрів", TCaptionKind::Caption},
    {u"lbDuaneCode", u"Код таможни-получателя сообщений:|Код митниці-отримувача повідомлень:",
     TCaptionKind::Caption},
    {u"lbAddDuaneCode", u"Дополнительный код таможни:|Додатковий код митниці:",
     TCaptionKind::Caption},
    {u"rbImportFromEmail",
     u"Настройки для получения сообщений по электронной почте|Налаштування для отримання "
     u"повідомлень електронною поштою",
     TCaptionKind::Caption},
    {u"InGroupBox", u"Параметры получения электронной почты|Параметри отримання електронної пошти",
     TCaptionKind::Caption},
    {u"cbReadMail", u"Получать сообщения через MAPI|Отримувати повідомлення через MAPI",
     TCaptionKind::Caption},
    {u"cbNotifyOnSuccess",
     u"Уведомлять отправителя о получении импортированного файла|Повідомляти відправника про "
     u"отримання імпортованого файлу",
     TCaptionKind::Caption},
    {u"cbRemoveOnSuccess",
     u"Удалять сообщение после обработки импортированного файла|Вилучати повідомлення після "
     u"обробки імпортованого файлу",
     TCaptionKind::Caption},
    {u"cbReadPOP3",
     u"Получать сообщения через POP3/IMAP-сервер|Отримувати повідомлення через POP3/IMAP-сервер",
     TCaptionKind::Caption},
    {u"cbForceRead",
     u"Инициировать немедленную загрузку сообщений|Ініціювати негайне завантаження повідомлень",
     TCaptionKind::Caption},
    {u"lblPOP3Name", u"Сервер входящей почты, Порт:|Сервер вхідної пошти, Порт:",
     TCaptionKind::Caption},
    {u"lblPOP3user", u"Пользователь (e-mail), Пароль:|Користувач (e-mail), Пароль:",
     TCaptionKind::Caption},
    {u"EDSGroupBox",
     u"Общие параметры режимов подписи и чтения электронных сообщений|Загальні параметри режимів "
     u"підпису та читання електронних повідомлень",
     TCaptionKind::Caption},
    {u"lblEDSDir", u"Размещение библиотеки ЦП|Розташування бібліотеки ЦП", TCaptionKind::Caption},
    {u"btnRunEDSDialog", u"Параметры|Параметри", TCaptionKind::Caption},
};

} // namespace

// Hands out the whole table for callers that walk over it instead of asking for one name. The
// texts are raw, with both languages and the bar still in them, so a caller has to treat each
// entry as LanguageCaption does: text of kind AsIs is used whole, the rest goes through
// PickLangText. The kind also tells captions, columns and hints apart, which LanguageCaption's
// plain string does not.
std::span<const TCaptionEntry> MainWindowCaptions()
{
    // The span only points at the table and owns nothing. That is sound because Captions is a
    // namespace-scope constant that lives as long as the program; a table built inside this
    // function would leave the span dangling.
    return Captions;
}

// Finds one text by its control name and returns it in a single language. For "btnClose" the loop
// passes five entries, matches the sixth and lets PickLangText choose between "Закрыть" and
// "Закрити". For "grpBlank" the kind is AsIs, so "Бланк" is returned without a language choice.
// Captions, columns and hints are treated alike, so a name that stands for a hint, such as
// "edLeftMargin", returns the hint's text with no sign that it is one.
QString LanguageCaption(QStringView name)
{
    // A linear search in table order, where the first match wins: a second entry with the same
    // name would never be reached, so names have to stay unique across all kinds. The comparison
    // is exact and case-sensitive, so a key like "bntPrintMediterranean" must be asked for letter
    // by letter as the table has it. Renaming a key means changing whoever asks for it as well,
    // since the compiler cannot check these strings.
    for (const TCaptionEntry& entry : Captions) {
        if (entry.name == name)
            return entry.kind == TCaptionKind::AsIs ? entry.text.toString()
                                                    : PickLangText(entry.text);
    }
    // A name that is not in the table gives a null string, with no warning or assertion. A
    // mistyped name therefore shows up only as missing text, and a caller that wants to keep a
    // control's present text must check for this before setting it.
    return {};
}

// Builds the zoom choices afresh in the language of the moment. The order matters to anyone who
// works with row numbers: 0 is the full page, 1 the window width, 2 the free zoom, and the fixed
// percentages follow in rising order from 25% at row 3 through 100% at row 6 to 400% at row 11. A
// row inserted in the middle shifts all those after it. The percentages read the same in both
// languages, so they skip PickLangText.
QStringList ZoomComboItems()
{
    // The first two texts repeat those of "rbFitPage" and "rbFitWidth" in the table word for word.
    // They are separate literals, so a new wording has to be entered in both places or the combo
    // box and the buttons will differ.
    return {PickLangText(u"Полная страница|Повна сторінка"),
            PickLangText(u"По ширине окна|На ширину вікна"),
            PickLangText(u"Свободный|Вільний"),
            u"25%"_s,
            u"50%"_s,
            u"75%"_s,
            u"100%"_s,
            u"125%"_s,
            u"150%"_s,
            u"200%"_s,
            u"300%"_s,
            u"400%"_s};
}

// The three ways to combine the certificate's data with its printed form: row 0 is the data alone,
// row 1 the blank form alone, row 2 the data on the form. As with the zoom list, only the wording
// depends on the language; the row numbers do not, so a choice is better remembered by its row
// than by its text.
QStringList PrintBlankItems()
{
    return {PickLangText(u"Только данные|Тільки дані"), PickLangText(u"Только бланк|Тільки бланк"),
            PickLangText(u"Данные на бланке|Дані на бланку")};
}

// The title has no entry in the table, so LanguageCaption cannot supply it and a walk over
// MainWindowCaptions will not refresh it; a change of language needs a separate call here.
QString MainWindowTitle()
{
    // The program's name stands in both halves because the bar divides the whole literal: a prefix
    // written only once would belong to the Russian half and be absent from the Ukrainian title.
    return PickLangText(u"PLEMO - СЕРТИФИКАТЫ|PLEMO - СЕРТИФІКАТИ");
}
