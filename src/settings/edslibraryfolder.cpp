/*
 * Builds the default path as text only; whether the folder exists is not checked.
 */
#include "edslibraryfolder.h"

#include "base/programfolder.h"

using namespace Qt::Literals::StringLiterals;

QString DefaultEdsLibraryFolder()
{
    return ProgramFolder() + u"/EDS"_s;
}
