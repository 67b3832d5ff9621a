#pragma once

#include <QString>

#include <vector>

class TDbDatabase;

// One grid column of a directory, from a dirfield row.
struct TDirColumn
{
    enum Kind
    {
        Text = 1,
        Number = 2,
        Lookup = 3,
        Check = 4,
        Date = 5
    };

    QString fieldName;
    QString caption; // bilingual
    bool visible = true;
    int width = 100;
    bool fixed = false;
    Qt::Alignment alignment = Qt::AlignLeft;
    Kind kind = Text;
    int size = 0;

    // Long texts edit in a word-wrapping multi-line editor and rows grow to fit.
    bool multiLine() const { return kind == Text && size > 150; }
};

// A directory: its dirlist row and its columns in dirfield order.
struct TDirDefinition
{
    int id = 0;
    bool isActive = false;
    QString fileName;
    QString name; // bilingual
    QString shortField;
    std::vector<TDirColumn> columns;
};

// Reads a directory's definition; false with the reason (already in the current language)
// when it has no dirlist row.
bool ReadDirDefinition(TDbDatabase& db, int dirId, TDirDefinition& def, QString* error);

// Why a directory cannot open: it has no definition.
QString DirNotFoundText(int dirId);

// The caption of a directory for messages: the cached dirlist name, else the number.
QString DirCaptionForMessage(int dirId);
