#pragma once

// The part of ONNX Runtime's C API that OnnxCore calls. No package ships the runtime's
// header, so the few types and functions used are declared here from the runtime's C API
// documentation. OrtGetApiBase() returns a base whose GetApi(version) returns the function
// table (OrtApi), a struct of function pointers that only ever grows at its end: a
// function keeps its position in every later version, so each is taken by its position.

#include <cstddef>
#include <cstdint>

namespace vesk::stems::ort
{

struct ApiTable;   // OrtApi
struct Status;
struct Env;
struct SessionOptions;
struct Session;
struct RunOptions;
struct MemoryInfo;
struct Value;
struct TensorTypeAndShapeInfo;

struct ApiBase     // OrtApiBase
{
    const ApiTable* (*getApi) (uint32_t version);
    const char* (*getVersionString)();
};

using GetApiBase = const ApiBase* (*)();
inline constexpr const char* getApiBaseSymbol = "OrtGetApiBase";

// Values of the C enums passed (all int-sized).
inline constexpr int loggingLevelWarning = 2;          // ORT_LOGGING_LEVEL_WARNING
inline constexpr int enableAllOptimizations = 99;      // ORT_ENABLE_ALL
inline constexpr int elementTypeFloat = 1;             // ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT
inline constexpr int arenaAllocator = 1;               // OrtArenaAllocator
inline constexpr int memTypeDefault = 0;               // OrtMemTypeDefault

/** The functions used, bound from a table. Each returns null on success, otherwise a
    status that carries the error message and must be released. Paths are UTF-8 (ORTCHAR_T
    is char off Windows). */
struct Functions
{
    const char* (*getErrorMessage) (const Status*);
    Status* (*createEnv) (int loggingLevel, const char* logId, Env** out);
    Status* (*createSession) (const Env*, const char* modelPath, const SessionOptions*, Session** out);
    Status* (*run) (Session*, const RunOptions*, const char* const* inputNames, const Value* const* inputs,
                    size_t inputCount, const char* const* outputNames, size_t outputCount, Value** outputs);
    Status* (*createSessionOptions) (SessionOptions** out);
    Status* (*setSessionGraphOptimizationLevel) (SessionOptions*, int level);
    Status* (*setIntraOpNumThreads) (SessionOptions*, int threads);
    Status* (*createTensorWithDataAsOrtValue) (const MemoryInfo*, void* data, size_t bytes, const int64_t* shape,
                                               size_t dimensions, int elementType, Value** out);
    Status* (*getTensorMutableData) (Value*, void** out);
    Status* (*getTensorElementType) (const TensorTypeAndShapeInfo*, int* out);
    Status* (*getTensorShapeElementCount) (const TensorTypeAndShapeInfo*, size_t* out);
    Status* (*getTensorTypeAndShape) (const Value*, TensorTypeAndShapeInfo** out);
    Status* (*createCpuMemoryInfo) (int allocatorType, int memType, MemoryInfo** out);
    void (*releaseEnv) (Env*);
    void (*releaseStatus) (Status*);
    void (*releaseMemoryInfo) (MemoryInfo*);
    void (*releaseSession) (Session*);
    void (*releaseValue) (Value*);
    void (*releaseTensorTypeAndShapeInfo) (TensorTypeAndShapeInfo*);
    void (*releaseSessionOptions) (SessionOptions*);
};

namespace detail
{
using AnyFunction = void (*)();

template <typename Fn>
void take (Fn& target, const ApiTable* table, int position)
{
    target = reinterpret_cast<Fn> (reinterpret_cast<const AnyFunction*> (table)[position]);
}
} // namespace detail

/** The functions at their positions in OrtApi (0-based, the same from API version 13 on). */
inline Functions bind (const ApiTable* table)
{
    Functions f {};
    detail::take (f.getErrorMessage, table, 2);
    detail::take (f.createEnv, table, 3);
    detail::take (f.createSession, table, 7);
    detail::take (f.run, table, 9);
    detail::take (f.createSessionOptions, table, 10);
    detail::take (f.setSessionGraphOptimizationLevel, table, 23);
    detail::take (f.setIntraOpNumThreads, table, 24);
    detail::take (f.createTensorWithDataAsOrtValue, table, 49);
    detail::take (f.getTensorMutableData, table, 51);
    detail::take (f.getTensorElementType, table, 60);
    detail::take (f.getTensorShapeElementCount, table, 64);
    detail::take (f.getTensorTypeAndShape, table, 65);
    detail::take (f.createCpuMemoryInfo, table, 69);
    detail::take (f.releaseEnv, table, 92);
    detail::take (f.releaseStatus, table, 93);
    detail::take (f.releaseMemoryInfo, table, 94);
    detail::take (f.releaseSession, table, 95);
    detail::take (f.releaseValue, table, 96);
    detail::take (f.releaseTensorTypeAndShapeInfo, table, 99);
    detail::take (f.releaseSessionOptions, table, 100);
    return f;
}

} // namespace vesk::stems::ort
