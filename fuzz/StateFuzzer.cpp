// Host state restore: any bytes handed to setStateInformation. A chunk that is not accepted
// changes nothing; an accepted one leaves every value finite and in range, saves back to the
// same values bit for bit, and the audio runs on.

#include "FuzzSupport.h"

#include "engine/PresetFile.h"
#include "engine/StateXmlParser.h"

#include <cstddef>
#include <cstdint>

using namespace kavrin::fuzz;

namespace
{
/** Whether the chunk's header is one the restore reads at all, and its XML is accepted. */
bool isAcceptedChunk (const uint8_t* data, size_t size)
{
    if (size <= 8 || juce::ByteOrder::littleEndianInt (data) != 0x21324356)
        return false;

    const auto length = juce::ByteOrder::littleEndianInt (data + 4);
    if (length == 0 || length >= 0x80000000u)
        return false;

    return kavrin::parameterTreeFromState (kavrin::StateXmlParser::parse (data + 8, std::min (size - 8, (size_t) length))).isValid();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    usePrivateHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    static Session session;
    auto& processor = session.get();

    session.reset (2);
    const auto before = snapshot (processor);

    processor.setStateInformation (data, (int) size);
    const auto restored = snapshot (processor);

    if (! isAcceptedChunk (data, size))
    {
        require (restored == before, "a refused chunk changes nothing");
        session.processOneBlock();
        return 0;
    }

    requireValidState (processor);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    require (isAcceptedChunk (static_cast<const uint8_t*> (saved.getData()), saved.getSize()), "a saved chunk is accepted");
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    require (snapshot (processor) == restored, "what is restored is what is saved next");

    session.processOneBlock();
    return 0;
}
