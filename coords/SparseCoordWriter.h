#pragma once

#include "core/Sheet.h"
#include "core/TextWriter.h"

namespace corview {

// The point lines of a sparse sheet, in the order and bytes the dense writer gives them:
// column by column, top row first, "x,y" CR LF.
void WriteSparsePoints(TextWriter& out, const Sheet& sheet);

}  // namespace corview
