#pragma once

#include "pageunits.h"
#include "printtemplate.h"
#include "wrappedtext.h"

#include <QFont>
#include <QRect>

#include <optional>

class TPrintRow;
class QPainter;

struct TGoodsCell
{
    QRect rect;
    QString text;
    QFont font;
    QRect ink;            // where its text's ink falls, measured when the table was laid out
    TWrappedText wrapped; // that layout, drawn as it was measured
};

// Where the goods lines go in the goods area. Rows follow each other 5 pixels apart; a row is
// as high as its highest cell. The first row that does not fit ends the table: its cells
// laid out before the one that overflowed stay, nothing after it is placed.
struct TGoodsLayout
{
    QList<TGoodsCell> cells;
    int rowsFitted = 0;
    bool overflow = false;
    int firstUnfitLine = 0; // goods line number (from 1) of the row that did not fit
    int lineCount = 0;      // goods lines of the certificate, placed or not
    int usedHeight = 0;     // from the area top to below the last row that fitted
    int areaTop = 0;
    int areaHeight = 0;
};

// The cell font of a goods column: its font name, regular, its size.
QFont GoodsColumnFont(const TTabCol& column, const TPageUnits& units);

// Lays out the goods rows of a goods element (type 7). None (with the reason) when a column
// names a field the goods rows lack.
std::optional<TGoodsLayout> LayoutGoodsTable(const TElem& elem, const QList<TPrintRow>& rows,
                                             const QString& certLanguage, const TPageUnits& units,
                                             QPoint pageOffset, QString* error);

// Draws the laid-out cells; with closeArea, a line under the last row and a diagonal stroke
// through the empty rest of the first column, so nothing can be added to the goods.
void DrawGoodsTable(QPainter& painter, const TElem& elem, const TGoodsLayout& layout,
                    const TPageUnits& units, QPoint pageOffset, bool closeArea);

// Where a laid-out cell's text lies.
QRect GoodsCellInk(const TGoodsCell& cell);

// The warning shown once when the goods do not fit their area ("Russian|Ukrainian").
QString GoodsOverflowWarning();
