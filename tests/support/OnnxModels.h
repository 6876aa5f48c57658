#pragma once

#include <juce_core/juce_core.h>

namespace vesk::test
{

/** ONNX models (protobuf bytes) with the separation model's input "spec", float
    [1, 1025, 751, 2], for the real ONNX Runtime. */

/** "est" = spec times a, b and c, concatenated on axis 0 into [3, 1025, 751, 2]: the real
    model's contract, with stems that are fixed shares of the mixture. */
juce::MemoryBlock scaledStemsModel (float a = 0.5f, float b = 0.3f, float c = 0.2f);

/** The same input, but "est" is spec times 0.5 alone: a third of the expected size. */
juce::MemoryBlock singleStemModel();

/** The three stems of scaledStemsModel, but "est" in float16: the right count of values
    in half the bytes. */
juce::MemoryBlock halfPrecisionStemsModel();

/** A model that works for a long time in many short steps (a chain of matrix products of
    about 2 GFLOP each; minutes on one thread), and then answers with an output of the
    wrong size: for stopping runs under way. */
juce::MemoryBlock slowModel();

/** Writes an engine into folder as the program's own table of engine files expects it:
    model padded to the real model's size (a document string in the protobuf) and the two
    licence files at their sizes. The program then counts the engine as installed. */
bool writeInstalledEngine (const juce::File& folder, const juce::MemoryBlock& model);

} // namespace vesk::test
