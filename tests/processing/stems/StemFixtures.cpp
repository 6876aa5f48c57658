/*
 * Runs a small loopback HTTP server and builds test content: seeded bytes, table rows with
 * digests, and tiny ONNX models written directly as protobuf. The server thread handles one
 * connection at a time, logging the path and answering from a map, while the owner adds files and
 * reads the log under the same mutex. The models are composed from the inside out: scalars, tensor
 * descriptions and nodes become length-prefixed fields of a graph, which model() wraps into the
 * final bytes.
 */
#include "StemFixtures.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cstring>
#include <sys/socket.h>

namespace vesk::test
{

LocalHttpServer::LocalHttpServer() : juce::Thread ("test http server")
{
    // Port 0 asks the system for a free port, which baseUrl() reads back from the socket. If the
    // bind fails, the thread never starts.
    if (socket.createListener (0, "127.0.0.1"))
        startThread();
}

LocalHttpServer::~LocalHttpServer()
{
    // The thread must end before the socket closes, because run() waits on it. An idle loop sees
    // the signal within about 100 ms; the 10 s allowance exceeds the 5 s that answer() may wait
    // for a single byte.
    signalThreadShouldExit();
    stopThread (10000);
    socket.close();
}

juce::String LocalHttpServer::baseUrl() const
{
    return "http://127.0.0.1:" + juce::String (socket.getBoundPort()) + "/";
}

void LocalHttpServer::serve (const juce::String& path, const juce::MemoryBlock& bytes)
{
    std::lock_guard<std::mutex> hold (lock);
    // Serving a path again replaces its earlier bytes.
    files[path] = bytes;
}

std::vector<juce::String> LocalHttpServer::requests() const
{
    std::lock_guard<std::mutex> hold (lock);
    // Returns a copy made under the lock, so later requests do not change the caller's list.
    return requested;
}

void LocalHttpServer::run()
{
    while (! threadShouldExit())
    {
        // The 100 ms timeout keeps the loop coming back to threadShouldExit(); waiting for a
        // connection directly would block past the stop signal.
        if (socket.waitUntilReady (true, 100) != 1)
            continue;
        std::unique_ptr<juce::StreamingSocket> client (socket.waitForNextConnection());
        // The client is destroyed at the end of each pass, which closes the connection as the
        // "Connection: close" header announces.
        if (client != nullptr)
            answer (*client);
    }
}

void LocalHttpServer::answer (juce::StreamingSocket& client)
{
    juce::String head;
    char c = 0;
    // Reading byte by byte stops exactly at the blank line that ends the head, and the length cap
    // bounds a head that never ends. A client that hangs up or stays silent for 5 s is dropped
    // without being logged.
    while (! head.endsWith ("\r\n\r\n") && head.length() < 8192)
    {
        if (client.waitUntilReady (true, 5000) != 1 || client.read (&c, 1, true) != 1)
            return;
        head += c;
    }

    // "GET /downloads/adr-stems/1/x.onnx HTTP/1.1" yields "/downloads/adr-stems/1/x.onnx", the
    // text between the first two spaces.
    const auto path = head.upToFirstOccurrenceOf ("\r\n", false, false)
                          .fromFirstOccurrenceOf (" ", false, false)
                          .upToFirstOccurrenceOf (" ", false, false);
    juce::MemoryBlock body;
    bool found = false;
    {
        // The lock covers only the logging and the copy of the bytes, so a slow client cannot hold
        // up serve() or requests() during the send. The path is logged even when the answer is
        // 404.
        std::lock_guard<std::mutex> hold (lock);
        requested.push_back (path);
        if (auto it = files.find (path); it != files.end())
        {
            body = it->second;
            found = true;
        }
    }

    const juce::String header = juce::String (found ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found")
                                + "\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                                + juce::String ((juce::int64) body.getSize()) + "\r\nConnection: close\r\n\r\n";
    // A client may hang up before the end (a refused or cancelled download): no SIGPIPE then.
    auto send = [&client] (const char* data, size_t size) {
        // send() may accept fewer bytes than offered, so the loop resumes at the first unsent one.
        for (size_t at = 0; at < size;)
        {
            const auto sent = ::send (client.getRawSocketHandle(), data + at, size - at, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            at += (size_t) sent;
        }
        return true;
    };
    if (send (header.toRawUTF8(), header.getNumBytesAsUTF8()))
        send (static_cast<const char*> (body.getData()), body.getSize());
}

juce::String deadBaseUrl()
{
    juce::StreamingSocket probe;
    probe.createListener (0, "127.0.0.1");
    // The port has to be read before close(), which gives it up.
    const int port = probe.getBoundPort();
    probe.close();
    return "http://127.0.0.1:" + juce::String (port) + "/";
}

juce::String enginePath (const juce::String& remoteName)
{
    return "/downloads/adr-stems/1/" + remoteName;
}

juce::MemoryBlock bytesOf (int size, int seed)
{
    juce::MemoryBlock block ((size_t) size);
    // The same seed repeats the same sequence, so a test can rebuild the expected content instead
    // of keeping it.
    juce::Random random (seed);
    for (int i = 0; i < size; ++i)
        static_cast<char*> (block.getData())[i] = (char) random.nextInt (256);
    return block;
}

stems::EngineFile rowFor (const juce::String& name, const juce::MemoryBlock& content)
{
    // The name fills both leading fields, and the digest and size come from the content itself, so
    // the row matches these exact bytes.
    return { name, name, juce::SHA256 (content).toHexString(), (juce::int64) content.getSize() };
}

//==============================================================================
namespace
{
// The few protobuf encodings an ONNX model needs.
struct Proto
{
    std::string bytes;

    // Writes seven bits per byte, lowest first, with the high bit set while more follow: 300
    // becomes 0xAC 0x02, and 0 is a single zero byte.
    Proto& varint (uint64_t v)
    {
        while (v >= 0x80)
        {
            bytes += (char) ((v & 0x7f) | 0x80);
            v >>= 7;
        }
        bytes += (char) v;
        return *this;
    }
    // The field number sits above three bits of wire type: field 7 with type 2 gives 7 * 8 + 2 =
    // 58, or 0x3A.
    Proto& key (int field, int wireType) { return varint ((uint64_t) (field << 3 | wireType)); }
    Proto& integer (int field, int64_t v) { return key (field, 0).varint ((uint64_t) v); }
    Proto& text (int field, const std::string& s) { key (field, 2).varint (s.size()); bytes += s; return *this; }
    // A nested message is encoded like a string, length first, so m must be complete before it is
    // added: its bytes are copied here.
    Proto& message (int field, const Proto& m) { return text (field, m.bytes); }
    Proto& floats (int field, std::initializer_list<float> values)
    {
        std::string packed;
        for (float v : values)
        {
            char raw[4];
            std::memcpy (raw, &v, 4);   // little-endian, as protobuf wants
            packed.append (raw, 4);
        }
        return text (field, packed);
    }
};

// TensorProto: dims 1, data_type 2 (FLOAT = 1), float_data 4, name 8.
Proto scalar (const std::string& name, float value)
{
    // The shape [1] broadcasts in Mul, so one value scales the whole of "spec".
    return Proto {}.integer (2, 1).floats (4, { value }).text (8, name);
}

// ValueInfoProto { name 1, type 2: TypeProto { tensor_type 1: { elem_type 1, shape 2: { dim 1: { dim_value 1 } } } } }
Proto tensorOf (const std::string& name, int elementType, std::initializer_list<int64_t> dims)
{
    // Each dimension is its own entry of a repeated field, so the order of the calls is the order
    // of the axes.
    Proto shape;
    for (auto d : dims)
        shape.message (1, Proto {}.integer (1, d));
    const auto tensor = Proto {}.integer (1, elementType).message (2, shape);
    return Proto {}.text (1, name).message (2, Proto {}.message (1, tensor));
}

Proto floatTensor (const std::string& name, std::initializer_list<int64_t> dims)
{
    return tensorOf (name, 1, dims);
}

// NodeProto: input 1, output 2, op_type 4, attribute 5.
Proto node (const std::string& op, std::initializer_list<std::string> inputs, const std::string& output)
{
    Proto n;
    for (const auto& in : inputs)
        n.text (1, in);
    return n.text (2, output).text (4, op);
}

// ModelProto { ir_version 1, graph 7, opset_import 8: { version 2 } }; GraphProto { node 1,
// name 2, initializer 5, input 11, output 12 }.
juce::MemoryBlock model (const Proto& graph)
{
    const auto m = Proto {}.integer (1, 8).message (7, graph).message (8, Proto {}.integer (2, 13));
    // The block copies the bytes, since m ends with this function.
    return { m.bytes.data(), m.bytes.size() };
}

// spec times 0.5, 0.3 and 0.2 concatenated on axis 0, as float or cast to float16.
juce::MemoryBlock stemsModel (bool halfPrecision)
{
    // AttributeProto { name 1, i 3, type 20 (INT = 2) }
    auto intAttribute = [] (const std::string& name, int64_t v) { return Proto {}.text (1, name).integer (3, v).integer (20, 2); };
    Proto graph;
    // Nodes must come after those whose outputs they use, so the three products precede the Concat
    // that joins them by name.
    graph.message (1, node ("Mul", { "spec", "a" }, "d"))
        .message (1, node ("Mul", { "spec", "b" }, "m"))
        .message (1, node ("Mul", { "spec", "c" }, "e"));
    // Here Concat writes the intermediate "all" and Cast produces "est"; the output declared below
    // must name the same element type, 10.
    if (halfPrecision)
        graph.message (1, node ("Concat", { "d", "m", "e" }, "all").message (5, intAttribute ("axis", 0)))
            .message (1, node ("Cast", { "all" }, "est").message (5, intAttribute ("to", 10)));   // FLOAT16
    else
        graph.message (1, node ("Concat", { "d", "m", "e" }, "est").message (5, intAttribute ("axis", 0)));
    graph.text (2, "stems")
        .message (5, scalar ("a", 0.5f))
        .message (5, scalar ("b", 0.3f))
        .message (5, scalar ("c", 0.2f))
        .message (11, floatTensor ("spec", { 1, 1025, 751, 2 }))
        .message (12, halfPrecision ? tensorOf ("est", 10, { 3, 1025, 751, 2 }) : floatTensor ("est", { 3, 1025, 751, 2 }));
    return model (graph);
}
} // namespace

juce::MemoryBlock scaledStemsModel()
{
    return stemsModel (false);
}

juce::MemoryBlock halfPrecisionStemsModel()
{
    return stemsModel (true);
}

juce::MemoryBlock singleStemModel()
{
    Proto graph;
    graph.message (1, node ("Mul", { "spec", "a" }, "est"))
        .text (2, "one")
        .message (5, scalar ("a", 0.5f))
        .message (11, floatTensor ("spec", { 1, 1025, 751, 2 }))
        .message (12, floatTensor ("est", { 1, 1025, 751, 2 }));
    return model (graph);
}

} // namespace vesk::test
