#pragma once

// Files compiled into the program (generated at build time from the source tree).
namespace vesk::BinaryData
{
/** ui/shell/en.txt: the English catalogue, UTF-8. */
extern const char en_txt[];
extern const int en_txtSize;
} // namespace vesk::BinaryData
