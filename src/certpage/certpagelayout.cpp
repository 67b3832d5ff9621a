// Building the certificate page: the boxes of the paper form at their places (at 100 %),
// their printed captions and the editors named after their fields.

#include "certeditpage.h"
#include "editorcaptions.h"
#include "goodsgrid.h"

#include "base/langtext.h"
#include "storage/dbtable.h"
#include "widgets/accessiblenames.h"
#include "widgets/namedactions.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>
#include <QValidator>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds the certificate page from fixed tables that give boxes, editors and captions their places
// at 100 %. buildPage makes the scroll area and the page, then the boxes, the editors and the
// goods box; this order matters, because each step looks up in FPanels, FEditors or FTabOrder what
// an earlier one stored. Editor definitions from CertEditors are matched to their places by name,
// so the names must agree exactly. Each widget goes through place, which records the base geometry
// and font that zooming later scales. Signals connected here lead to the page's change, validation
// and picker methods.
struct TBox
{
    // Becomes the panel's object name and its key in FPanels, so case counts: "col9" is not
    // "Col9".
    const char16_t* name;
    // Relative to the page, not to the scroll area.
    QRect place;
    QColor colour;
};

const QColor BoxColour(255, 255, 204);

// Neighbouring boxes overlap by one pixel so that their frames form a single line: Col1 covers x
// from 40 to 410, and Col2 starts at 410.
const TBox Boxes[] = {
    {u"Col1", {40, 40, 371, 184}, BoxColour},
    {u"Col2", {410, 40, 371, 184}, BoxColour},
    {u"Col3", {40, 223, 371, 177}, BoxColour},
    {u"Col4", {410, 223, 371, 177}, BoxColour},
    {u"Col5", {40, 399, 371, 88}, BoxColour},
    {u"Col6", {410, 399, 371, 88}, BoxColour},
    {u"Col7", {40, 486, 741, 416}, BoxColour},
    {u"Col8", {40, 901, 371, 180}, BoxColour},
    {u"col9", {410, 901, 371, 180}, BoxColour},
    {u"Col10", {40, 1080, 741, 212}, QColor(230, 255, 204)},
};

// Editor places inside their boxes.
const std::pair<const char16_t*, QRect> EditorPlaces[] = {
    {u"col1_cor_cli_code", {90, 20, 140, 22}},
    {u"col1_cor_cli_name", {66, 46, 300, 40}},
    {u"col1_cor_cli_adr", {66, 90, 300, 40}},
    {u"col1_cor_cli_cnt", {66, 134, 50, 22}},
    {u"col1_cor_cli_cnt_name", {120, 134, 246, 22}},
    {u"ed_cor_lang", {4, 152, 200, 22}},
    {u"ed_cor_number", {278, 18, 88, 22}},
    {u"ed_cor_btw2_code", {4, 96, 50, 22}},
    {u"ed_cor_btw2_name", {58, 96, 308, 22}},
    {u"col3_cor_cli_name", {66, 24, 300, 44}},
    {u"col3_cor_cli_adr", {66, 72, 300, 44}},
    {u"col3_cor_cli_cnt", {66, 120, 50, 22}},
    {u"col3_cor_cli_cnt_name", {120, 120, 246, 22}},
    {u"ed_cor_orig_code", {4, 50, 50, 22}},
    {u"ed_cor_orig_name", {58, 50, 308, 22}},
    {u"ed_cor_dest_code", {4, 120, 50, 22}},
    {u"ed_cor_dest_name", {58, 120, 308, 22}},
    {u"ed_cor_trn_detail", {4, 20, 362, 64}},
    {u"ed_cor_remarks", {4, 20, 362, 64}},
    {u"ed_cor_iss_cust_name", {4, 54, 362, 44}},
    {u"ed_cor_iss_place", {66, 102, 300, 22}},
    {u"ed_cor_iss_date", {66, 128, 100, 22}},
    {u"ed_cor_iss_name", {66, 154, 300, 22}},
    {u"ed_cor_fill_place", {66, 74, 300, 22}},
    {u"ed_cor_fill_date", {66, 100, 100, 22}},
    {u"ed_cor_fill_name", {66, 126, 300, 22}},
    {u"ed_order_conds", {4, 36, 362, 60}},
    {u"ed_order_docs", {376, 36, 330, 60}},
    {u"ed_cor_md_num", {4, 120, 140, 22}},
    {u"ed_cor_md_type", {150, 120, 80, 22}},
    {u"ed_cor_md_date", {236, 120, 100, 22}},
    {u"ed_order_place", {376, 120, 200, 22}},
    {u"col_date", {4, 170, 100, 22}},
    {u"col_date_time", {108, 170, 60, 22}},
    {u"ed_order_issued", {376, 170, 360, 22}},
};

// A printed caption of the form; a bilingual one ("Russian|Ukrainian") has the name the
// main window's language switch captions it by.
struct TCaption
{
    // Must be one of the names in Boxes, since the label's parent is looked up by it.
    const char16_t* panel;
    QString text;
    // Relative to the panel, like the editor places.
    QRect place;
    bool small = false;
    // Null for a caption that is the same in both languages; its label then gets no object name.
    const char16_t* name = nullptr;
};

QList<TCaption> captions()
{
    // Boxes 1 and 3 both show this hint, under the same label name.
    const QString hint = u"суммарная длина name+address не более 300 символов (до 50 символов в "
                         u"строке)|загальна довжина name+address не більше 300 символів (до 50 "
                         u"символів у рядку)"_s;
    return {
        {u"Col1", u"1. Exporter (name, address, country)"_s, {4, 2, 360, 16}},
        {u"Col1", u"Код ЕДРПОУ|Код ЄДРПОУ"_s, {4, 22, 84, 18}, false, u"lbl_edrpou"},
        {u"Col1", u"name"_s, {4, 48, 60, 16}},
        {u"Col1", u"address"_s, {4, 92, 60, 16}},
        {u"Col1", u"country (code, name)"_s, {4, 134, 60, 30}, true},
        {u"Col1", hint, {4, 162, 362, 20}, true, u"lbl_length_hint"},
        {u"Col2",
         u"2. Certificate used in preferential trade between UKRAINE and"_s,
         {4, 2, 250, 32}},
        {u"Col2", u"EUR.1"_s, {262, 2, 60, 16}},
        {u"Col2", u"№"_s, {262, 20, 14, 18}},
        {u"Col2",
         u"insert appropriate countries, group of countries or territories (country code, name)"_s,
         {4, 60, 362, 32},
         true},
        {u"Col2",
         u"Язык заполнения сертификата|Мова заповнення сертифіката"_s,
         {4, 132, 362, 18},
         false,
         u"lbl_language"},
        {u"Col3", u"3. Consignee (name, full address, country) "_s, {4, 2, 320, 18}},
        {u"Col3", u"name"_s, {4, 26, 60, 16}},
        {u"Col3", u"address"_s, {4, 74, 60, 16}},
        {u"Col3", u"country (code, name)"_s, {4, 120, 60, 30}, true},
        {u"Col3", hint, {4, 154, 362, 20}, true, u"lbl_length_hint"},
        {u"Col4",
         u"4. Country, group of countries or territory in which the products are considered as originating"_s,
         {4, 2, 362, 44}},
        {u"Col4",
         u"5. Country, group of countries or territory of destination (code, name)"_s,
         {4, 78, 362, 40}},
        {u"Col5", u"6. Transport details (optional)"_s, {4, 2, 362, 16}},
        {u"Col6", u"7. Remarks"_s, {4, 2, 362, 16}},
        {u"Col7",
         u"ИНФОРМАЦИЯ О ТОВАРЕ|ІНФОРМАЦІЯ ПРО ТОВАР"_s,
         {4, 2, 300, 16},
         false,
         u"lbl_goods"},
        {u"Col8",
         u"11. CUSTOMS OR COMPETENT GOVERNMENTAL AUTHORITY ENDORSEMENT"_s,
         {4, 2, 362, 16}},
        {u"Col8",
         u"is hereby certified, on the basis of control carried out, that the declaration by the exporter is correct"_s,
         {4, 20, 362, 32},
         true},
        {u"Col8", u"Place"_s, {4, 104, 60, 16}},
        {u"Col8", u"Date"_s, {4, 130, 60, 16}},
        {u"Col8", u"Signature"_s, {4, 156, 60, 16}},
        {u"col9", u"12. DECLARATION BY THE EXPORTER"_s, {4, 2, 362, 16}},
        {u"col9",
         u"I, the undersigned, declare that the goods described above meet the conditions reguired for the issue of this certificate."_s,
         {4, 20, 362, 48},
         true},
        {u"col9", u"Place"_s, {4, 76, 60, 16}},
        {u"col9", u"Date"_s, {4, 102, 60, 16}},
        {u"col9", u"Signature"_s, {4, 128, 60, 16}},
        {u"Col10",
         u"Обстоятельства, которые позволили товарам соответствовать указанным выше условиям|"
         u"Обставини, які дозволили товарам відповідати зазначеним вище умовам"_s,
         {4, 2, 362, 32},
         true,
         u"lbl_conditions"},
        {u"Col10",
         u"Документы, прилагаемые к заявке|Документи, що додаються до заяви"_s,
         {376, 2, 360, 32},
         true,
         u"lbl_documents"},
        {u"Col10", u"Номер ТД|Номер МД"_s, {4, 102, 140, 16}, false, u"lblDeclNum"},
        {u"Col10", u"Тип ТД|Тип МД"_s, {150, 102, 80, 16}, false, u"lblDeclType"},
        {u"Col10", u"Дата ТД|Дата МД"_s, {236, 102, 100, 16}, false, u"lblDeclDate"},
        {u"Col10", u"Место заявки|Місце заяви"_s, {376, 102, 200, 16}, false, u"lbl_place"},
        {u"Col10", u"Дата заявки|Дата заяви"_s, {4, 152, 200, 16}, false, u"lbl_date"},
        {u"Col10", u"Податель заявки|Подавець заяви"_s, {376, 152, 360, 16}, false, u"lbl_sign"},
    };
}

// Country codes are typed in capitals.
class TUpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // QLineEdit takes over the changed input, so "ua" becomes "UA" as it is typed. The answer is
    // Acceptable for any text, so the validator refuses nothing; whether the country exists is
    // checked later by EditValidate.
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

QRect placeOf(QStringView name)
{
    for (const auto& [editor, place] : EditorPlaces)
        if (name == editor)
            return place;
    // An unknown name gives an empty rectangle, and the editor would have no size. A new editor
    // therefore needs a line in EditorPlaces as well as its definition.
    return {};
}

} // namespace

// Coordinates are relative to the parent and hold for 100 %. The font must be final before the
// call: its size is recorded here, and a zoom change sets the font size from that record, undoing
// a size set later.
void TCertEditPage::place(QWidget* widget, int left, int top, int width, int height)
{
    const QRect base(left, top, width, height);
    FBaseGeometry.insert(widget, base);
    FBaseFont.insert(widget, widget->font().pointSizeF());
    widget->setGeometry(base);
}

QLabel* TCertEditPage::addCaption(QWidget* panel, const QString& text, int left, int top, int width,
                                  int height, bool small)
{
    auto* label = new QLabel(text, panel);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (small) {
        QFont font = label->font();
        // A 10 point font becomes 7.2 points.
        font.setPointSizeF(font.pointSizeF() * 0.72);
        label->setFont(font);
    }
    // Comes after the font change, so that zooming starts from the reduced size.
    place(label, left, top, width, height);
    return label;
}

void TCertEditPage::buildPage()
{
    PageScroll = new QScrollArea(this);
    PageScroll->setObjectName(u"PageScroll"_s);
    // The host keeps the size centrePage gives it; a resizable one would be fitted to the viewport
    // by the scroll area.
    PageScroll->setWidgetResizable(false);
    SetAccessibleCaption(PageScroll, u"Бланк сертификата|Бланк сертифіката"_s);
    // Created without a parent because setWidget hands its ownership to the scroll area.
    auto* host = new QWidget;
    host->setObjectName(u"PageHost"_s);
    PageScroll->setWidget(host);
    // The page is a child of the host, not the scrolled widget itself, so that it can be centred
    // with a margin around it.
    Page = new QWidget(host);
    Page->setObjectName(u"Page"_s);
    // A plain child widget does not paint its palette's background without this.
    Page->setAutoFillBackground(true);
    QPalette palette = Page->palette();
    palette.setColor(QPalette::Window, QColor(242, 255, 245));
    Page->setPalette(palette);
    place(Page, 20, 20, 822, 1334);
    Page->installEventFilter(this);
    // Resize and wheel events arrive at the viewport, not at the scroll area; eventFilter uses
    // them to centre and scroll the page.
    PageScroll->viewport()->installEventFilter(this);
    // Editors need the boxes as parents, and the goods box looks up an editor to find its place in
    // the tab order.
    buildPanels();
    buildEditors();
    buildGoodsBox();

    ZoomTrackBar = new QSlider(Qt::Horizontal, this);
    ZoomTrackBar->setObjectName(u"ZoomTrackBar"_s);
    // ZoomTrackBarChange adds 50 to the position, so this range means 100 % to 200 %.
    ZoomTrackBar->setRange(50, 150);
    ZoomTrackBar->setTickPosition(QSlider::TicksBelow);
    ZoomTrackBar->setTickInterval(25);
    // Position 50 is 100 %, the scale at which the widgets have just been placed and which the
    // label shows.
    ZoomTrackBar->setValue(50);
    ZoomTrackBar->hide(); // the main window shows it in its status bar
    ZoomLabel = new QLabel(u"100%"_s, this);
    ZoomLabel->setObjectName(u"ZoomLabel"_s);
    ZoomLabel->hide();
    // Connected after the starting value is set, so building the page does not trigger a zoom.
    connect(ZoomTrackBar, &QSlider::valueChanged, this, &TCertEditPage::ZoomTrackBarChange);
}

void TCertEditPage::buildPanels()
{
    for (const TBox& box : Boxes) {
        auto* panel = new QFrame(Page);
        panel->setObjectName(QString::fromUtf16(box.name));
        panel->setFrameShape(QFrame::Box);
        panel->setLineWidth(1);
        panel->setAutoFillBackground(true);
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, box.colour);
        panel->setPalette(palette);
        place(panel, box.place.x(), box.place.y(), box.place.width(), box.place.height());
        // Lets the user drag the page by the empty parts of a box.
        panel->installEventFilter(this);
        FPanels.insert(panel->objectName(), panel);
    }
    // Runs after all the boxes exist, because each caption finds its parent in FPanels.
    for (const TCaption& caption : captions()) {
        QLabel* label = addCaption(FPanels.value(QString::fromUtf16(caption.panel)),
                                   PickLangText(caption.text), caption.place.x(), caption.place.y(),
                                   caption.place.width(), caption.place.height(), caption.small);
        if (caption.name)
            label->setObjectName(QString::fromUtf16(caption.name));
    }
}

QWidget* TCertEditPage::createEditor(const TCertEditorDef& def, QWidget* panel)
{
    QWidget* editor = nullptr;
    switch (def.kind) {
    case TEditorKind::Memo: {
        auto* memo = new QPlainTextEdit(panel);
        // Tab moves on to the next box instead of putting a tab character into the text.
        memo->setTabChangesFocus(true);
        connect(memo, &QPlainTextEdit::textChanged, this, [this, memo] { EditChange(memo); });
        editor = memo;
        break;
    }
    case TEditorKind::LookupCombo: {
        auto* combo = new QComboBox(panel);
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo] { EditChange(combo); });
        editor = combo;
        break;
    }
    // The remaining kinds are all line editors that differ in validator, placeholder, button and
    // checks.
    default: {
        auto* line = new QLineEdit(panel);
        // The line editor is the validator's parent and deletes it with itself.
        if (def.upperCase)
            line->setValidator(new TUpperCaseValidator(line));
        if (def.kind == TEditorKind::Date)
            line->setPlaceholderText(u"dd.mm.yyyy"_s);
        if (def.kind == TEditorKind::Time)
            line->setPlaceholderText(u"hh:mm"_s);
        if (def.kind == TEditorKind::ButtonEdit) {
            QAction* button =
                line->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                QLineEdit::TrailingPosition);
            button->setObjectName(def.name + u"_button"_s);
            // The definition is captured by value, because the button is clicked long after this
            // call has ended.
            connect(button, &QAction::triggered, this, [this, line, def] {
                const bool box2 = def.name == u"ed_cor_btw2_code";
                // The exporter's code box opens the client directory (200), the other button boxes
                // the countries (100). The typed text goes along as the search text, and box 2
                // asks for the short view.
                openPicker(line, def.name == u"col1_cor_cli_code" ? 200 : 100, line->text(), box2);
            });
        }
        // Marks the box once the user has finished typing. An empty box is not marked; one is
        // marked when it has text that editorValue cannot turn into a value.
        if (def.kind == TEditorKind::Date || def.kind == TEditorKind::Time)
            connect(line, &QLineEdit::editingFinished, this, [this, line] {
                // A text that is no date would be stored as an empty field.
                setInvalid(line, !line->text().trimmed().isEmpty() && editorValue(line).isNull());
            });
        // A tag above zero marks a country code box, whose name box EditValidate finds by that
        // tag.
        if (def.tag > 0)
            connect(line, &QLineEdit::editingFinished, this, [this, line] { EditValidate(line); });
        if (def.name == u"col1_cor_cli_code")
            connect(line, &QLineEdit::editingFinished, this,
                    &TCertEditPage::col1_edrpouPropertiesValidate);
        // textChanged also fires when the program sets the text, so picked values reach EditChange
        // like typed ones.
        connect(line, &QLineEdit::textChanged, this, [this, line] { EditChange(line); });
        editor = line;
        break;
    }
    }
    // The key handler compares this name to recognise the first and last boxes, and the picker
    // code to tell exporter from consignee.
    editor->setObjectName(def.name);
    // Read aloud by what it holds, not by the title its box shares with its neighbours.
    SetAccessibleCaption(editor, EditorCaption(def.name));
    // Kept on the widget because EditValidate receives only the widget, not its definition.
    editor->setProperty("tag", def.tag);
    const QRect at = placeOf(def.name);
    place(editor, at.x(), at.y(), at.width(), at.height());
    editor->installEventFilter(this);
    // Wheel events over a memo go to its viewport, which needs the filter separately.
    if (auto* memo = qobject_cast<QPlainTextEdit*>(editor))
        memo->viewport()->installEventFilter(this);
    return editor;
}

void TCertEditPage::buildEditors()
{
    // The order of the definitions becomes the order in which Enter and the arrow keys walk
    // through the boxes.
    for (const TCertEditorDef& def : CertEditors()) {
        QWidget* editor = createEditor(def, FPanels.value(def.panel));
        FEditors.insert(def.name, editor);
        FTabOrder << editor;
    }
    // The consignee is picked through this separate button. As its name is not that of the
    // exporter's code box, applyPickedClient fills the col3 boxes.
    auto* client = new QToolButton(FPanels.value(u"Col3"_s));
    client->setObjectName(u"col3_client"_s);
    client->setText(u"..."_s);
    client->setToolTip(PickLangText(u"выбрать из справочника|вибрати з довідника"));
    // A click leaves the focus in the box the user was editing.
    client->setFocusPolicy(Qt::NoFocus);
    place(client, 330, 2, 36, 20);
    connect(client, &QToolButton::clicked, this, [this, client] { openPicker(client, 200, {}); });
    auto* images = new QToolButton(FPanels.value(u"Col10"_s));
    images->setObjectName(u"btnSmallAddImages"_s);
    images->setText(u"+"_s);
    images->setFocusPolicy(Qt::NoFocus);
    place(images, 710, 36, 26, 22);
    // Must follow the loop, since it finds the language box in FEditors.
    fillLanguages();
}

void TCertEditPage::buildGoodsBox()
{
    QFrame* box = FPanels.value(u"Col7"_s);
    auto* toolbar = new QToolBar(box);
    toolbar->setObjectName(u"GoodsToolbar"_s);
    place(toolbar, 4, 20, 733, 26);
    GoodsGrid = new TGoodsGrid(box);
    place(GoodsGrid, 4, 48, 733, 364);
    // Lets eventFilter use PageUp and PageDown to leave the grid.
    GoodsGrid->installEventFilter(this);
    // With this policy Qt builds the context menu from the actions added to the grid below.
    GoodsGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    const TNamedCommand commands[] = {
        {u"btnGoodAdd", u"Добавить|Додати", [this] { btnGoodAddClick(); }},
        {u"btnGoodDbl", u"Дублировать|Дублювати", [this] { btnGoodDblClick(); }},
        {u"btnGoodFrom", u"Из справочника|З довідника", [this] { btnGoodFromClick(); }},
        {u"btnGoodTo", u"В справочник|У довідник", [this] { btnGoodToClick(); }},
        {u"btnGoodDel", u"Удалить|Вилучити", [this] { btnGoodDelClick(); }},
        {u"btnGoodFromXLS", u"Загрузить из MS Excel|Внести з MS Excel",
         [this] { Q_EMIT importGoodsRequested(); }},
    };
    // The grid's context menu offers the line commands, not the spreadsheet import.
    const QList<QAction*> actions = MakeNamedActions(this, commands);
    toolbar->addActions(actions);
    // Drops the last of the six actions, so the import must stay last in the list of commands.
    GoodsGrid->addActions(actions.first(actions.size() - 1));
    // The toolbar creates its buttons as the actions are added, so they can be found only now.
    // Without focus of their own, they leave it in the grid when clicked.
    for (QToolButton* button : toolbar->findChildren<QToolButton*>())
        button->setFocusPolicy(Qt::NoFocus);
    connect(GoodsGrid, &TGoodsGrid::gridChanged, this, &TCertEditPage::GridChange);
    connect(GoodsGrid, &TGoodsGrid::unitButtonClicked, this, [this](int row) {
        // The picked unit is later written to the current row, so the row whose button was clicked
        // must become current first.
        GoodsGrid->setCurrentCell(row, 2);
        openPicker(GoodsGrid, 300, GoodsGrid->cellValue(row, 2).toString());
    });
    // The goods box comes between boxes 7 and 11 in tab order.
    const qsizetype before = FTabOrder.indexOf(FEditors.value(u"ed_cor_iss_cust_name"_s));
    // Needs the editors to be in the tab order already; the grid takes the index of the customs
    // office box and pushes that box one place back.
    FTabOrder.insert(before, GoodsGrid);
}

void TCertEditPage::fillLanguages()
{
    auto* combo = qobject_cast<QComboBox*>(FEditors.value(u"ed_cor_lang"_s));
    TDbTable languages(&FDb);
    // When the table cannot be opened the box stays empty, and certLanguage then returns an empty
    // code.
    if (!combo || !languages.open(u"language"_s, u"lng"_s, true))
        return;
    for (languages.first(); !languages.eof(); languages.next()) {
        const QString code = languages.field(u"lng").toString();
        const QString name = languages.field(u"lngname_orig").toString();
        // The user sees the language's own name, or the code when the name is blank. The code is
        // stored as item data, which is where certLanguage reads it.
        combo->addItem(name.isEmpty() ? code : name, code);
    }
    // Qt selects the first item by itself when it is added to an empty combo box; this takes that
    // choice back so that no language appears chosen.
    combo->setCurrentIndex(-1);
}
