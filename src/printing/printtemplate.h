#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

// Font changes an element makes; they stay in force for the elements after it.
struct TFontChange
{
    std::optional<QString> name;
    std::optional<int> style; // bits: 1 bold, 2 italic, 4 underline, 8 strike-out
    std::optional<int> size;  // points
    std::optional<QColor> color;
};

// One column of the goods table; lengths in millimetres, left without the page offset.
struct TTabCol
{
    double Left = 0;
    double Width = 0;
    QString fontname;
    int fontsize = 10;
    QString dbfield;
};

// One layout element; lengths in millimetres, left and top without the page offsets.
struct TElem
{
    int element = 0;
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
    bool printable = false;
    bool isblank = false;
    QString dbfield;
    QString refid;
    QString refkey;
    QString caption;
    int alignment = 1; // 1 left, 2 centred, 3 right
    int penwidth = 1;
    bool vertical = false;
    TFontChange font;
    // The goods table (type 7): its table, index and columns.
    QString goodsTable;
    QString goodsIndex;
    QList<TTabCol> columns;
};

enum class TPageOrientation
{
    Portrait,
    Landscape
};

// A print template: the page header and its element groups, drawn in order onto one page.
struct TPrintTemplate
{
    TPageOrientation orient = TPageOrientation::Portrait;
    double width = 210;
    double height = 297;
    double loffset = 10;
    double toffset = 10;
    QList<QList<TElem>> groups;
};

// The template of an XML text; none with the reason when it is empty, not well-formed, has
// no header or lacks one of the element groups its header announces.
std::optional<TPrintTemplate> ParsePrintTemplate(const QString& xml, QString* error);

// A template's number: "." or "," as the decimal separator; empty or invalid gives 0.
double TemplateNumber(const QString& text);
