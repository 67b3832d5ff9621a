#pragma once

#include <QList>
#include <QString>

// Kinds of editors on the certificate page; the page creates one widget per entry.
enum class TEditorKind
{
    Text,
    Memo,
    ButtonEdit,
    Date,
    Time,
    LookupCombo
};

// Which record an editor writes into.
enum class TCertGroup
{
    Exporter,
    Consignee,
    Cert,
    OrderDate
};

// One editor of the certificate page: its object name (the part after the first "_" is the
// field it edits), its box panel and kind.
struct TCertEditorDef
{
    QString name;
    QString panel;
    TEditorKind kind;
    bool upperCase = false;
    int tag = 0; // pairs a country code editor with its name editor

    QString field() const { return name.mid(name.indexOf(u'_') + 1); }
    TCertGroup group() const;
};

// Every editor of the page in tab order.
const QList<TCertEditorDef>& CertEditors();
const TCertEditorDef* FindCertEditor(QStringView name);

// The name editor that shows the country of a code editor's tag (1 to 5); empty otherwise.
QString CountryNameEditor(int tag);

// The box panels whose editors the certificate row stores, in storing order.
const QStringList& CertPanels();
