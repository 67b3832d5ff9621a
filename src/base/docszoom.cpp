/*
 * Keeps one zoom percent for the whole process, 100 until set.
 */
#include "docszoom.h"

namespace {
int docsZoom = 100;
}

int DocsZoom()
{
    return docsZoom;
}

void SetDocsZoom(int percent)
{
    docsZoom = percent;
}
