#pragma once

#include <QTextFormat>

// Property of a character format holding the stored item's tag, so that tagged items keep
// their tag in the editor.
inline constexpr int RvItemTagProperty = QTextFormat::UserProperty + 1;

// The tag, exactly as written, that marks a formula field.
inline constexpr char16_t RvFormulaTag[] = u"auto";
