#include "StemFixtures.h"

#include "support/TestEnvironment.h"

#include <juce_cryptography/juce_cryptography.h>

#include <sys/socket.h>

namespace vesk::test
{

LocalHttpServer::LocalHttpServer() : juce::Thread ("test http server")
{
    if (socket.createListener (0, "127.0.0.1"))
        startThread();
}

LocalHttpServer::~LocalHttpServer()
{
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
    files[path] = bytes;
}

std::vector<juce::String> LocalHttpServer::requests() const
{
    std::lock_guard<std::mutex> hold (lock);
    return requested;
}

void LocalHttpServer::run()
{
    while (! threadShouldExit())
    {
        if (socket.waitUntilReady (true, 100) != 1)
            continue;
        std::unique_ptr<juce::StreamingSocket> client (socket.waitForNextConnection());
        if (client != nullptr)
            answer (*client);
    }
}

void LocalHttpServer::answer (juce::StreamingSocket& client)
{
    juce::String head;
    char c = 0;
    while (! head.endsWith ("\r\n\r\n") && head.length() < 8192)
    {
        if (client.waitUntilReady (true, 5000) != 1 || client.read (&c, 1, true) != 1)
            return;
        head += c;
    }

    const auto path = head.upToFirstOccurrenceOf ("\r\n", false, false)
                          .fromFirstOccurrenceOf (" ", false, false)
                          .upToFirstOccurrenceOf (" ", false, false);
    juce::MemoryBlock body;
    bool found = false;
    {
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
    juce::Random random (seed);
    for (int i = 0; i < size; ++i)
        static_cast<char*> (block.getData())[i] = (char) random.nextInt (256);
    return block;
}

stems::EngineFile rowFor (const juce::String& name, const juce::MemoryBlock& content)
{
    return { name, name, juce::SHA256 (content).toHexString(), (juce::int64) content.getSize() };
}

ModelFolder::ModelFolder (const juce::MemoryBlock& model) : folder (testHome().getNonexistentChildFile ("engine", {}))
{
    folder.createDirectory();
    setup.folder = folder;
    setup.baseUrl = {};
    const std::pair<const char*, juce::MemoryBlock> files[] = { { stems::modelFileName, model },
                                                                { "MODEL-LICENSE.txt", bytesOf (991, 1) },
                                                                { "onnxruntime-LICENSE-and-NOTICES.txt", bytesOf (500, 2) } };
    setup.files.clear();
    for (const auto& [name, content] : files)
    {
        folder.getChildFile (name).replaceWithData (content.getData(), content.getSize());
        setup.files.push_back (rowFor (name, content));
    }
}

ModelFolder::~ModelFolder()
{
    folder.deleteRecursively();
}

} // namespace vesk::test
