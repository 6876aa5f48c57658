/*
 * Builds small ONNX models in memory by writing their protobuf bytes directly, and can lay out an
 * engine folder around one of them. Proto appends fields to a byte string; the helpers after it
 * wrap that into tensors, nodes and value descriptions, a graph message collects these, and
 * modelOf and bytesOf turn the graph into the finished model. Nodes are joined by tensor names
 * alone, so an output name must match the input that reads it. A nested message is copied in with
 * its length, so it has to be complete before it is added.
 */
#include "support/OnnxModels.h"

#include "processing/stems/EngineFiles.h"

#include <cstring>
#include <string>

namespace vesk::test
{

namespace
{
// The few protobuf encodings an ONNX model needs.
struct Proto
{
    std::string bytes;

    // Writes seven bits at a time, lowest first, with the top bit set on every byte but the last.
    // For 300 the loop writes 0xAC (0x2C plus 0x80) and leaves 2, so the bytes are AC 02. Zero
    // skips the loop and still gives one byte.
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
    // The field number sits above three bits of wire type: field 1 with type 2 gives 0x0A. From
    // field 16 on the key needs more than one byte, so it goes through varint: field 20 with type
    // 0 is 160, written A0 01.
    Proto& key (int field, int wireType) { return varint ((uint64_t) (field << 3 | wireType)); }
    Proto& integer (int field, int64_t v) { return key (field, 0).varint ((uint64_t) v); }
    // The length counts bytes and precedes the content, so strings, nested messages and packed
    // arrays can all share this encoding.
    Proto& text (int field, const std::string& s) { key (field, 2).varint (s.size()); bytes += s; return *this; }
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
    Proto& integers (int field, std::initializer_list<int64_t> values)
    {
        Proto packed;
        for (auto v : values)
            packed.varint ((uint64_t) v);
        return text (field, packed.bytes);
    }
};

// TensorProto: dims 1, data_type 2 (FLOAT = 1, INT64 = 7), float_data 4, int64_data 7, name 8.
Proto scalar (const std::string& name, float value)
{
    // No dims are written, which makes the tensor a rank 0 scalar that Mul can broadcast over the
    // whole spectrum.
    return Proto {}.integer (2, 1).floats (4, { value }).text (8, name);
}

Proto int64Vector (const std::string& name, std::initializer_list<int64_t> values)
{
    return Proto {}.integer (1, (int64_t) values.size()).integer (2, 7).integers (7, values).text (8, name);
}

// ValueInfoProto { name 1, type 2: TypeProto { tensor_type 1: { elem_type 1, shape 2: { dim 1: { dim_value 1 } } } } }
Proto tensorOf (const std::string& name, int elementType, std::initializer_list<int64_t> dims)
{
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
    // Operands are positional, so the order of inputs matters. The returned message can still
    // grow: callers append attributes as field 5 before they put the node into a graph.
    Proto n;
    for (const auto& in : inputs)
        n.text (1, in);
    return n.text (2, output).text (4, op);
}

// AttributeProto { name 1, i 3, type 20 (INT = 2) }
Proto intAttribute (const std::string& name, int64_t v)
{
    return Proto {}.text (1, name).integer (3, v).integer (20, 2);
}

// ModelProto { ir_version 1, graph 7, opset_import 8: { version 2 } }; GraphProto { node 1,
// name 2, initializer 5, input 11, output 12 }.
Proto modelOf (const Proto& graph)
{
    // The operator set entry names no domain, which means ONNX's default one, here at version 13.
    return Proto {}.integer (1, 8).message (7, graph).message (8, Proto {}.integer (2, 13));
}

juce::MemoryBlock bytesOf (const Proto& p)
{
    return { p.bytes.data(), p.bytes.size() };
}

// spec times a, b and c concatenated on axis 0, as float or cast to float16.
juce::MemoryBlock stemsModel (float a, float b, float c, bool halfPrecision)
{
    Proto graph;
    // The scalars broadcast, so d, m and e keep spec's shape, and joining three of them on axis 0
    // turns its 1 into 3. ONNX wants a tensor produced before a later node reads it, so these come
    // ahead of Concat.
    graph.message (1, node ("Mul", { "spec", "a" }, "d"))
        .message (1, node ("Mul", { "spec", "b" }, "m"))
        .message (1, node ("Mul", { "spec", "c" }, "e"));
    // Both branches must end in a tensor named "est", the graph's declared output. The element
    // type declared for it below depends on the same flag and has to change together with the
    // cast.
    if (halfPrecision)
        graph.message (1, node ("Concat", { "d", "m", "e" }, "all").message (5, intAttribute ("axis", 0)))
            .message (1, node ("Cast", { "all" }, "est").message (5, intAttribute ("to", 10)));   // FLOAT16
    else
        graph.message (1, node ("Concat", { "d", "m", "e" }, "est").message (5, intAttribute ("axis", 0)));
    graph.text (2, "stems")
        .message (5, scalar ("a", a))
        .message (5, scalar ("b", b))
        .message (5, scalar ("c", c))
        .message (11, floatTensor ("spec", { 1, 1025, 751, 2 }))
        .message (12, halfPrecision ? tensorOf ("est", 10, { 3, 1025, 751, 2 }) : floatTensor ("est", { 3, 1025, 751, 2 }));
    return bytesOf (modelOf (graph));
}
} // namespace

juce::MemoryBlock scaledStemsModel (float a, float b, float c)
{
    return stemsModel (a, b, c, false);
}

juce::MemoryBlock halfPrecisionStemsModel()
{
    return stemsModel (0.5f, 0.3f, 0.2f, true);
}

juce::MemoryBlock singleStemModel()
{
    Proto graph;
    graph.message (1, node ("Mul", { "spec", "a" }, "est"))
        .text (2, "one")
        .message (5, scalar ("a", 0.5f))
        .message (11, floatTensor ("spec", { 1, 1025, 751, 2 }))
        .message (12, floatTensor ("est", { 1, 1025, 751, 2 }));
    return bytesOf (modelOf (graph));
}

juce::MemoryBlock slowModel()
{
    // g = tanh (x x^T) over the spectrum as a 1025 x 1502 matrix, then g = tanh (g g) again
    // and again: each product is one step the runtime can stop after; tanh keeps the
    // values finite and away from denormals.
    constexpr int steps = 3000;
    Proto graph;
    // Reshape keeps the number of values (751 x 2 = 1502 per row) and reads its target from the
    // initializer "shape" added below. The product of x and its transpose is square, 1025 x 1025,
    // so it can be multiplied by itself repeatedly.
    graph.message (1, node ("Reshape", { "spec", "shape" }, "x"))
        .message (1, node ("Transpose", { "x" }, "xt"))
        .message (1, node ("MatMul", { "x", "xt" }, "p0"))
        .message (1, node ("Tanh", { "p0" }, "g0"));
    // Pass 1 squares g0 into p1 and writes g1; pass 3000 reads g2999 and names its result "est",
    // which ends the chain in the declared output.
    for (int i = 1; i <= steps; ++i)
    {
        const auto previous = "g" + std::to_string (i - 1);
        graph.message (1, node ("MatMul", { previous, previous }, "p" + std::to_string (i)))
            .message (1, node ("Tanh", { "p" + std::to_string (i) }, i == steps ? "est" : "g" + std::to_string (i)));
    }
    graph.text (2, "slow")
        .message (5, int64Vector ("shape", { 1025, 1502 }))
        .message (11, floatTensor ("spec", { 1, 1025, 751, 2 }))
        .message (12, floatTensor ("est", { 1025, 1025 }));
    return bytesOf (modelOf (graph));
}

// Stops at the first file that fails and leaves those already written in the folder.
bool writeInstalledEngine (const juce::File& folder, const juce::MemoryBlock& model)
{
    if (! folder.createDirectory())
        return false;
    for (const auto& row : stems::engineFiles())
    {
        juce::MemoryBlock content;
        if (row.localName == stems::modelFileName)
        {
            // ModelProto's doc_string (field 6) fills the model up to the table's size.
            const auto base = std::string (static_cast<const char*> (model.getData()), model.getSize());
            // The length prefix grows with the text it counts, so its size is tried from 1 to 5
            // bytes; the 1 is the key byte. With 200 bytes to fill, prefix 1 gives 198 spaces,
            // whose length needs two bytes, 201 in all; prefix 2 gives 197 spaces and 1 + 2 + 197
            // = 200.
            for (int prefix = 1; prefix <= 5; ++prefix)
            {
                const auto padding = (int64_t) row.size - (int64_t) base.size() - 1 - prefix;
                Proto doc;
                // Clamped because a negative count would turn into an enormous size_t.
                doc.text (6, std::string ((size_t) std::max<int64_t> (0, padding), ' '));
                if (padding >= 0 && (int64_t) (base.size() + doc.bytes.size()) == row.size)
                {
                    // The top-level message carries no length of its own, so a field can simply be
                    // appended to its bytes.
                    content = bytesOf (Proto { base + doc.bytes });
                    break;
                }
            }
        }
        else
        {
            content.setSize ((size_t) row.size, true);
            content.fillWith ('x');
        }
        // If no padding fitted, as with a model larger than the table's size, content is still
        // empty and this comparison returns false.
        if ((juce::int64) content.getSize() != row.size
            || ! folder.getChildFile (row.localName).replaceWithData (content.getData(), content.getSize()))
            return false;
    }
    return true;
}

} // namespace vesk::test
