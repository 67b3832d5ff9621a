#pragma once

#include <QList>
#include <QObject>

class QAction;
class QMenu;
class QWidget;

// The print menu's entries for the document templates stored in doc_mask: each opens its
// template in the rich-text window. The main window fills the menu once the tables are open.
class TPrintTemplates : public QObject
{
public:
    TPrintTemplates(QMenu* menu, QWidget* window, QObject* parent = nullptr);

    // Adds the stored templates to the menu, in index order, after a separator.
    void fillPrintTemplates();

private:
    // A template entry: the template in the rich-text window.
    void btnEditFileMaskClick(QAction* sender);

    QMenu* FMenu;
    QWidget* FWindow; // owns the rich-text window
    QList<QAction*> FTemplateActions;
};
