#pragma once

#include <QByteArray>
#include <QMarginsF>
#include <QSizeF>

class QTextDocument;

// The page an RTF file asks for, in millimetres.
struct TRtfPage
{
    QSizeF size{210, 297};
    QMarginsF margins{20, 10, 10, 10}; // left, top, right, bottom
};

// Writes `document` as RTF: paragraphs with alignment, indents and spacing, character
// formats (font, size, bold, italic, underline, strike-out, colour), lists as their item
// text, tables with merged cells and cell borders, bordered paragraphs, and every
// character outside ASCII as a \u escape, so the file needs no code page. Tables inside
// table cells are written as tab-separated lines of the outer cell; pictures are left out.
QByteArray WriteRtf(const QTextDocument& document, const TRtfPage& page = {});
