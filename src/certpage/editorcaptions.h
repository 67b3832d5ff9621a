#pragma once

#include <QString>
#include <QStringView>

// What an editor of the certificate page holds, "Russian|Ukrainian", as a screen reader says
// it: the field caption of the program's required-field list where it has one, else the
// page's own; empty for a name that is no editor.
QString EditorCaption(QStringView editorName);
