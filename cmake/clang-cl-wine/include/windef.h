// windef.h - Wine's, without the `inline` macro it defines in MSVC mode
// (C++ has the keyword, and the Microsoft STL refuses a keyword macro).

#include_next <windef.h>
#include "zn_wine_undo_inline.h"
