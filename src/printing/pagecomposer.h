#pragma once

#include "printtemplate.h"

#include <QPicture>
#include <QPointF>

#include <optional>

struct TPrintRecord;

// Print modes: data only (for pre-printed blanks), the blank form only, data on the blank.
enum TPrintMode
{
    pmDataOnly = 1,
    pmBlankOnly = 2,
    pmDataOnBlank = 3
};

struct TComposeOptions
{
    // The printer's calibration, added to every data element (the blank's own lines stay).
    QPointF dataOffsetMm;
    // A line under the last goods line and a stroke through the rest of the goods area.
    bool closeGoodsArea = true;
};

// Where one data value's ink lies on the page (96-dpi pixels), and the value.
struct TPlacedValue
{
    QRect rect;
    QString text;
};

// One composed page: its picture in 96-dpi pixels, where its values lie, and what the goods
// table reported.
struct TComposedPage
{
    QPicture picture;
    QSize size;
    QList<TPlacedValue> values;
    QList<QRect> captions; // where the fixed captions' ink lies
    bool goodsOverflow = false;
    int firstUnfitGoodsLine = 0;
    int goodsLineCount = 0;
};

// Draws a template in a print mode over a certificate's record. None (with the reason) when
// an element names a field its source lacks: the template is wrong and no page is made.
std::optional<TComposedPage> ComposePage(const TPrintTemplate& tmpl, const TPrintRecord& record,
                                         int mode, const TComposeOptions& options, QString* error);

// The page size a template gives, in 96-dpi pixels.
QSize TemplatePageSize(const TPrintTemplate& tmpl);

// Whether an element is drawn in a print mode (non-printable ones never are).
bool ElementDrawn(const TElem& elem, int mode);
