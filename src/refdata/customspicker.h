#pragma once

#include <QString>

class QWidget;

// The customs pickers of the office boxes: directory 700 shows the offices valid today,
// 800 the subdivisions of the office whose code is given (all of them when the code is
// empty or unknown). The answer comes back to the opener as WM_DIRRESULT.
void OpenCustomsPicker(int dirId, QWidget* opener, const QString& officeCode,
                       const QString& search);
