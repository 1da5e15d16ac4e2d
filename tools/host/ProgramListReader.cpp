/*
 * Reads the VST3 program lists of a hosted instance into a var that can be printed as JSON. A
 * visitor takes the IComponent from the JUCE instance, the component is asked for IUnitInfo, and
 * each program list it reports becomes an object with its id, name, program count and program
 * names. A void var comes back when no component or no IUnitInfo is found, and the reference
 * gained from queryInterface is released once every list is read.
 */
#include "ProgramListReader.h"

#include "HostOutput.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor")
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace kavrinhost
{
namespace
{
struct ComponentFinder : public juce::ExtensionsVisitor
{
    // Only the VST3 visit sets the pointer, so for any other plug-in format it stays null.
    void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }

    Steinberg::Vst::IComponent* component = nullptr;
};

juce::String fromString128 (const Steinberg::Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

juce::var readList (Steinberg::Vst::IUnitInfo& unitInfo, const Steinberg::Vst::ProgramListInfo& info)
{
    juce::Array<juce::var> names;
    for (Steinberg::int32 i = 0; i < info.programCount; ++i)
    {
        Steinberg::Vst::String128 name{};
        // A name the plug-in fails to give becomes a void entry, so the array still holds one slot
        // per program index.
        names.add (unitInfo.getProgramName (info.id, i, name) == Steinberg::kResultOk ? juce::var (fromString128 (name))
                                                                                      : juce::var());
    }

    auto object = makeObject();
    object->setProperty ("id", static_cast<int> (info.id));
    object->setProperty ("name", fromString128 (info.name));
    object->setProperty ("count", static_cast<int> (info.programCount));
    object->setProperty ("names", names);
    return object.get();
}
} // namespace

juce::var readProgramLists (juce::AudioPluginInstance& instance)
{
    ComponentFinder finder;
    instance.getExtensions (finder);
    if (finder.component == nullptr)
        return {};

    void* found = nullptr;
    // A successful queryInterface adds a reference, which the release after the loop balances.
    if (finder.component->queryInterface (Steinberg::Vst::IUnitInfo_iid, &found) != Steinberg::kResultOk || found == nullptr)
        return {};

    auto* unitInfo = static_cast<Steinberg::Vst::IUnitInfo*> (found);
    juce::Array<juce::var> lists;
    for (Steinberg::int32 i = 0; i < unitInfo->getProgramListCount(); ++i)
    {
        Steinberg::Vst::ProgramListInfo info{};
        // A list whose info cannot be read is left out rather than ending the whole read.
        if (unitInfo->getProgramListInfo (i, info) == Steinberg::kResultOk)
            lists.add (readList (*unitInfo, info));
    }
    unitInfo->release();
    return lists;
}
} // namespace kavrinhost
