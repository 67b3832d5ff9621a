/*
 * Fills a form from a paragraph format and builds a new format from what the form then shows.
 * Lengths change unit at both ends: the constructor divides layout pixels into centimetres or
 * points, and Format() multiplies by the same constants. Line spacing takes two widgets: the
 * percent box holds the value that is read back, while the list beside it sets that box to a
 * preset or unlocks it. Format() reads only the widgets, so properties without a field here are
 * absent from its result.
 */
#include "paragraphdialog.h"

#include "base/langtext.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSpinBox>

using namespace Qt::Literals::StringLiterals;

namespace {

// Layout lengths are pixels at 96 per inch.
constexpr double PixelsPerCm = 96 / 2.54;
// 12 points are 16 pixels.
constexpr double PixelsPerPoint = 96.0 / 72;

QDoubleSpinBox* lengthBox(QWidget* parent, const QString& name, double low, double high,
                          double value, const QString& suffix)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    // The range comes before the value because a spin box clamps to the range it has: under the
    // default range a first-line indent of -1 cm would turn into 0.
    box->setRange(low, high);
    box->setDecimals(2);
    box->setSingleStep(0.1);
    box->setSuffix(suffix);
    box->setValue(value);
    return box;
}

} // namespace

TParagraphDialog::TParagraphDialog(const QTextBlockFormat& format, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"dlgParagraph"_s);
    setWindowTitle(PickLangText(u"Абзац|Абзац"));
    auto* form = new QFormLayout(this);
    FAlignment = new QComboBox(this);
    FAlignment->setObjectName(u"cbAlignment"_s);
    // The alignment flag is the item's data, so Format() depends neither on the order of the
    // entries nor on the language of the captions.
    for (const auto& [caption, align] :
         {std::pair{u"По левому краю|За лівим краєм", Qt::AlignLeft},
          std::pair{u"По центру|По центру", Qt::AlignHCenter},
          std::pair{u"По правому краю|За правим краєм", Qt::AlignRight},
          std::pair{u"По ширине|За шириною", Qt::AlignJustify}})
        FAlignment->addItem(PickLangText(caption), int(align));
    const int align = int(format.alignment() & Qt::AlignHorizontal_Mask);
    // findData() gives -1 for a value that is not in the list; the first entry, left, is then
    // chosen.
    FAlignment->setCurrentIndex(qMax(0, FAlignment->findData(align)));
    const QString cm = PickLangText(u" см| см");
    const QString pt = PickLangText(u" пт| пт");
    FLeft = lengthBox(this, u"seLeftIndent"_s, 0, 20, format.leftMargin() / PixelsPerCm, cm);
    FRight = lengthBox(this, u"seRightIndent"_s, 0, 20, format.rightMargin() / PixelsPerCm, cm);
    // The one length that may be negative: a first line that starts left of the rest makes a
    // hanging indent.
    FFirstLine = lengthBox(this, u"seFirstLine"_s, -20, 20, format.textIndent() / PixelsPerCm, cm);
    FBefore = lengthBox(this, u"seSpaceBefore"_s, 0, 500, format.topMargin() / PixelsPerPoint, pt);
    FAfter = lengthBox(this, u"seSpaceAfter"_s, 0, 500, format.bottomMargin() / PixelsPerPoint, pt);
    FSpacing = new QComboBox(this);
    FSpacing->setObjectName(u"cbLineSpacing"_s);
    FSpacing->addItem(PickLangText(u"Одинарный|Одинарний"), 100);
    FSpacing->addItem(PickLangText(u"Полуторный|Півторний"), 150);
    FSpacing->addItem(PickLangText(u"Двойной|Подвійний"), 200);
    // The data 0 marks the free entry; the other entries carry their percentage.
    FSpacing->addItem(PickLangText(u"Множитель|Множник"), 0);
    FPercent = new QSpinBox(this);
    FPercent->setObjectName(u"seLineSpacing"_s);
    FPercent->setRange(50, 500);
    FPercent->setSuffix(u" %"_s);
    // Other line height types hold no percentage and are shown as 100.
    const int percent = format.lineHeightType() == QTextBlockFormat::ProportionalHeight
                            ? int(format.lineHeight())
                            : 100;
    FPercent->setValue(percent);
    // 150 selects its preset and locks the box; 120 is not found, so the last entry is chosen and
    // the box can be edited.
    const int preset = FSpacing->findData(percent);
    FSpacing->setCurrentIndex(preset >= 0 ? preset : FSpacing->count() - 1);
    FPercent->setEnabled(preset < 0);
    // Connected after the starting values are set, so it reacts to later changes only. Going from
    // 150 to the free entry leaves 150 in the box as the value to start from.
    connect(FSpacing, &QComboBox::currentIndexChanged, this, [this] {
        const int chosen = FSpacing->currentData().toInt();
        FPercent->setEnabled(chosen == 0);
        if (chosen > 0)
            FPercent->setValue(chosen);
    });
    form->addRow(PickLangText(u"Выравнивание|Вирівнювання"), FAlignment);
    form->addRow(PickLangText(u"Отступ слева|Відступ ліворуч"), FLeft);
    form->addRow(PickLangText(u"Отступ справа|Відступ праворуч"), FRight);
    form->addRow(PickLangText(u"Первая строка|Перший рядок"), FFirstLine);
    form->addRow(PickLangText(u"Интервал перед|Інтервал перед"), FBefore);
    form->addRow(PickLangText(u"Интервал после|Інтервал після"), FAfter);
    form->addRow(PickLangText(u"Междустрочный интервал|Міжрядковий інтервал"), FSpacing);
    form->addRow(QString(), FPercent);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QTextBlockFormat TParagraphDialog::Format() const
{
    // Starting from an empty format keeps a merge from touching properties that are not set below.
    // The line height is always written as proportional, whatever type the paragraph had.
    QTextBlockFormat format;
    format.setAlignment(Qt::Alignment(FAlignment->currentData().toInt()));
    format.setLeftMargin(FLeft->value() * PixelsPerCm);
    format.setRightMargin(FRight->value() * PixelsPerCm);
    format.setTextIndent(FFirstLine->value() * PixelsPerCm);
    format.setTopMargin(FBefore->value() * PixelsPerPoint);
    format.setBottomMargin(FAfter->value() * PixelsPerPoint);
    format.setLineHeight(FPercent->value(), QTextBlockFormat::ProportionalHeight);
    return format;
}
