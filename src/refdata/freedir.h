#pragma once

#include "dirfilter.h"

#include <QString>

class QWidget;

// Opens the directory picker for a directory number without waiting. The chosen records come
// back to `opener` as a sent WM_DIRRESULT TWindowMessage: control = the picker window,
// wParam = the directory number, text = the result XML (see dirresult.h). Returns the picker
// window, or none after showing why it could not open.
QWidget* OpenFreeDir(int zoomPercent, int dirId, QWidget* opener, const QString& initialSearch = {},
                     const TDirFilter& filter = {}, bool shortView = false);
