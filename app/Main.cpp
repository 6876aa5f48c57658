#include "app/QuilloryApplication.h"

START_JUCE_APPLICATION (QuilloryApplication)
