// text_copy.h - storing a caller's text in one of the library's buffers.
//
// The library's text buffers always end in NUL; a longer text is cut to what
// fits. memmove, since a caller may hand back a text this library gave out.

#ifndef ZNUTILS_BASE_TEXT_COPY_H
#define ZNUTILS_BASE_TEXT_COPY_H

#include <stddef.h>
#include <string.h>

namespace zn::base {

template <size_t kSize>
void StoreCutText(char (&buffer)[kSize], const char* text) {
  const size_t length = strnlen(text, kSize - 1);
  memmove(buffer, text, length);
  buffer[length] = '\0';
}

}  // namespace zn::base

#endif  // ZNUTILS_BASE_TEXT_COPY_H
