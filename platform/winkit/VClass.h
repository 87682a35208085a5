#pragma once
// The class registry: every class that is archived, created by name or tested
// for its class registers here under its own name, with a construct function
// (the default constructor, the one meant for reading an archive) and its base.
// Registration runs from static initialisers before main; a class object leaves
// the registry when it is destroyed at program end.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class VObject;

class VClass
{
public:
    using Construct = VObject* (*)();

    // Registers the class. `base` is the base class's class object, or none for a root.
    // `construct` is none for abstract classes, which cannot be created by name.
    VClass(const char* name, const VClass* base, Construct construct, std::size_t size);
    ~VClass();
    VClass(const VClass&) = delete;
    VClass& operator=(const VClass&) = delete;

    const char* name() const { return name_; }
    const VClass* base() const { return base_; }
    std::size_t instanceSize() const { return size_; }
    bool canConstruct() const { return construct_ != nullptr; }

    // A new default-constructed instance, or none when the class is abstract or
    // allocation fails.
    VObject* construct() const;

    // True when this class is `target` or derives from it.
    bool isA(const VClass* target) const;
    // The same test against a class known only by its registered name, for code that
    // must not depend on the library that defines the class.
    bool isA(std::string_view targetName) const;

    // Registry look-ups. Every registered class, in the order of their names.
    static const VClass* find(std::string_view name);
    static VObject* constructByName(std::string_view name);
    static std::vector<const VClass*> all();
    // Names registered twice: the first registration stays, so an archive names one
    // class only; any entry here is a fault of the program.
    static std::vector<std::string> duplicates();

private:
    const char* name_;
    const VClass* base_;
    Construct construct_;
    std::size_t size_;
};
