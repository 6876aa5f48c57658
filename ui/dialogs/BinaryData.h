#pragma once

// Files compiled into the program (generated at build time from the source tree).
namespace vesk::BinaryData
{
/** ui/dialogs/en.txt: the English catalogue, UTF-8. */
extern const char en_txt[];
extern const int en_txtSize;

/** ui/dialogs/it.txt: the Italian of JUCE's own texts, UTF-8. */
extern const char it_txt[];
extern const int it_txtSize;

/** ui/dialogs/terms_en.txt and terms_it.txt: the terms of use, UTF-8, CR LF. */
extern const char terms_en_txt[];
extern const int terms_en_txtSize;
extern const char terms_it_txt[];
extern const int terms_it_txtSize;

/** ui/dialogs/notices.txt: the third-party notices (written by scripts/make-notices.py). */
extern const char notices_txt[];
extern const int notices_txtSize;
} // namespace vesk::BinaryData
