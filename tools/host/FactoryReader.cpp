/*
 * Reads what a VST3 module reports about itself by loading its shared library directly.
 * readFactory locates the binary and opens a ModuleSession, which calls ModuleEntry. It then takes
 * the factory and builds its info plus one JSON object per class, extended from IPluginFactory2
 * and IPluginFactory3 when the factory offers them. The declaration order of the scoped holders
 * releases every interface pointer before the session calls ModuleExit.
 */
#include "FactoryReader.h"

#include "HostError.h"
#include "HostOutput.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor")
#include <pluginterfaces/base/ipluginbase.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace kavrinhost
{
namespace
{
using ModuleEntryFn = bool (*) (void*);
using ModuleExitFn = bool (*)();
using GetFactoryFn = Steinberg::IPluginFactory* (*)();

/** Enters the module on construction and leaves it on destruction, as the VST3 Linux module
    contract asks (ModuleEntry before anything else, ModuleExit last). */
class ModuleSession
{
public:
    // A module without ModuleEntry is still accepted, but it is never marked entered, so
    // ModuleExit is not called either.
    explicit ModuleSession (const juce::File& binary)
    {
        if (! library.open (binary.getFullPathName()))
            throw HostError ("cannot load module " + binary.getFullPathName().toStdString());

        auto* entry = reinterpret_cast<ModuleEntryFn> (library.getFunction ("ModuleEntry"));
        exitFunction = reinterpret_cast<ModuleExitFn> (library.getFunction ("ModuleExit"));

        // A false return aborts construction; the destructor then does not run, so ModuleExit is
        // skipped while the library member still closes.
        if (entry != nullptr && ! entry (library.getNativeHandle()))
            throw HostError ("ModuleEntry of " + binary.getFullPathName().toStdString() + " failed");

        entered = entry != nullptr;
    }

    // Runs before the library member is destroyed, so ModuleExit is still callable here.
    ~ModuleSession()
    {
        if (entered && exitFunction != nullptr)
            exitFunction();
    }

    // Null when the module exports no GetPluginFactory; readFactory releases the returned pointer
    // once done.
    Steinberg::IPluginFactory* getFactory()
    {
        auto* get = reinterpret_cast<GetFactoryFn> (library.getFunction ("GetPluginFactory"));
        return get != nullptr ? get() : nullptr;
    }

private:
    juce::DynamicLibrary library;
    ModuleExitFn exitFunction = nullptr;
    bool entered = false;

    JUCE_DECLARE_NON_COPYABLE (ModuleSession)
};

/** Queries one interface of the factory and releases it when it goes out of scope. */
template <typename Interface>
class InterfaceRef
{
public:
    // A successful queryInterface hands out a counted reference, which the destructor releases; on
    // failure the pointer stays null and the bool test is false.
    InterfaceRef (Steinberg::FUnknown& object, const Steinberg::TUID iid)
    {
        void* found = nullptr;
        if (object.queryInterface (iid, &found) == Steinberg::kResultOk)
            pointer = static_cast<Interface*> (found);
    }

    ~InterfaceRef()
    {
        if (pointer != nullptr)
            pointer->release();
    }

    Interface* operator->() const noexcept { return pointer; }
    explicit operator bool() const noexcept { return pointer != nullptr; }

private:
    Interface* pointer = nullptr;

    JUCE_DECLARE_NON_COPYABLE (InterfaceRef)
};

juce::String fromUtf16 (const Steinberg::char16* text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

// Fails the whole read when the factory gives no information, whereas missing per-class details
// are only left out.
juce::var readFactoryInfo (Steinberg::IPluginFactory& factory)
{
    Steinberg::PFactoryInfo info{};
    if (factory.getFactoryInfo (&info) != Steinberg::kResultOk)
        throw HostError ("the module's factory gives no factory information");

    auto object = makeObject();
    object->setProperty ("vendor", juce::String (info.vendor));
    object->setProperty ("url", juce::String (info.url));
    object->setProperty ("email", juce::String (info.email));
    object->setProperty ("flags", static_cast<int> (info.flags));
    return object.get();
}

void addClassInfo2 (juce::DynamicObject& object, Steinberg::IPluginFactory2& factory2, int index)
{
    // Leaves the object with only its base properties when the extended info for this index is
    // unavailable.
    Steinberg::PClassInfo2 info{};
    if (factory2.getClassInfo2 (index, &info) != Steinberg::kResultOk)
        return;

    object.setProperty ("subCategories", juce::String (info.subCategories));
    object.setProperty ("vendor", juce::String (info.vendor));
    object.setProperty ("version", juce::String (info.version));
    object.setProperty ("sdkVersion", juce::String (info.sdkVersion));
    object.setProperty ("classFlags", static_cast<int> (info.classFlags));
}

void addClassInfoUnicode (juce::DynamicObject& object, Steinberg::IPluginFactory3& factory3, int index)
{
    Steinberg::PClassInfoW info{};
    if (factory3.getClassInfoUnicode (index, &info) != Steinberg::kResultOk)
        return;

    // The wide form carries the name and vendor a Unicode factory means hosts to show.
    object.setProperty ("nameUnicode", fromUtf16 (info.name));
    object.setProperty ("vendorUnicode", fromUtf16 (info.vendor));
}

juce::var readClasses (Steinberg::IPluginFactory& factory)
{
    // Both are queried once and released when readClasses returns, which is still before
    // readFactory releases the factory.
    InterfaceRef<Steinberg::IPluginFactory2> factory2 (factory, Steinberg::IPluginFactory2_iid);
    InterfaceRef<Steinberg::IPluginFactory3> factory3 (factory, Steinberg::IPluginFactory3_iid);

    juce::Array<juce::var> classes;
    for (int i = 0; i < factory.countClasses(); ++i)
    {
        Steinberg::PClassInfo info{};
        // Unreadable classes are skipped, so the array can be shorter than countClasses and its
        // positions need not match class indices.
        if (factory.getClassInfo (i, &info) != Steinberg::kResultOk)
            continue;

        auto object = makeObject();
        object->setProperty ("name", juce::String (info.name));
        object->setProperty ("category", juce::String (info.category));
        object->setProperty ("cid", formatClassId (info.cid));
        object->setProperty ("cardinality", static_cast<juce::int64> (info.cardinality));

        if (factory2)
            addClassInfo2 (*object, *factory2.operator->(), i);
        if (factory3)
            addClassInfoUnicode (*object, *factory3.operator->(), i);

        classes.add (object.get());
    }
    return classes;
}
} // namespace

// A directory such as Foo.vst3 is searched at Contents/<arch>-linux/Foo.so, taking the first
// architecture folder that holds the file; a plain file counts only when it ends in .so.
juce::File findModuleBinary (const juce::File& bundle)
{
    if (bundle.existsAsFile())
        return bundle.hasFileExtension (".so") ? bundle : juce::File();

    const auto contents = bundle.getChildFile ("Contents");
    for (const auto& archFolder : contents.findChildFiles (juce::File::findDirectories, false, "*-linux"))
    {
        const auto binary = archFolder.getChildFile (bundle.getFileNameWithoutExtension() + ".so");
        if (binary.existsAsFile())
            return binary;
    }
    return {};
}

juce::var readFactory (const juce::File& bundle)
{
    if (! bundle.exists())
        throw HostError ("no such bundle: " + bundle.getFullPathName().toStdString());

    const auto binary = findModuleBinary (bundle);
    if (binary == juce::File())
        throw HostError ("no module binary in " + bundle.getFullPathName().toStdString());

    ModuleSession session (binary);
    const auto release = [] (Steinberg::IPluginFactory* f) { f->release(); };
    // Declared after session so it is destroyed first: the factory is released before ModuleExit,
    // also when a read below throws.
    const std::unique_ptr<Steinberg::IPluginFactory, decltype (release)> factory (session.getFactory(), release);
    if (factory == nullptr)
        throw HostError ("the module " + binary.getFullPathName().toStdString() + " has no plug-in factory");

    auto object = makeObject();
    object->setProperty ("module", binary.getFullPathName());
    object->setProperty ("info", readFactoryInfo (*factory));
    object->setProperty ("classes", readClasses (*factory));
    return object.get();
}
} // namespace kavrinhost
