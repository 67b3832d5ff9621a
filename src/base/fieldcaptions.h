#pragma once

#include <QByteArray>
#include <QStringList>

// The field captions "name=Russian|Ukrainian" of the required-field check, from the
// program's resource "edits"; empty when the resource is missing, empty or broken.
QStringList LoadFieldCaptions();

// The same from the resource's bytes: zlib-compressed text in code page 1251.
QStringList ParseFieldCaptions(const QByteArray& compressed);
