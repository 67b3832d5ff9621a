/*
 * Holds the shared mail record, created on the first call and returned by reference.
 */
#include "mailparams.h"

TMailParams& MailParams()
{
    static TMailParams params;
    return params;
}
