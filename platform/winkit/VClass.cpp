/*
 * Keeps one process-wide table from class name to class object, which constructors fill and
 * destructors empty. Look-ups by name search that table, while class tests follow the base
 * pointers and never touch it. No lock guards the table, so registration must not overlap look-ups
 * on other threads.
 */
#include "platform/winkit/VClass.h"

#include "platform/winkit/VObject.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>

namespace {
// Registration runs from static initialisers in any order, so the table is
// created on first use.
std::map<std::string, const VClass*, std::less<>>& registry()
{
    // First used inside a class object's constructor, the table is complete before that object is,
    // so at exit it outlives static class objects and their destructors can still use it.
    static std::map<std::string, const VClass*, std::less<>> table;
    return table;
}

std::vector<std::string>& duplicateNames()
{
    static std::vector<std::string> names;
    return names;
}
} // namespace

// Only the name's pointer is kept, so the string must outlive this object.
VClass::VClass(const char* name, const VClass* base, Construct construct, std::size_t size)
    : name_(name), base_(base), construct_(construct), size_(size)
{
    auto [it, inserted] = registry().emplace(name, this);
    if (!inserted) {
        duplicateNames().emplace_back(name);
        std::fprintf(stderr, "class %s is registered twice; the first registration stays\n", name);
    }
}

VClass::~VClass()
{
    auto& table = registry();
    auto it = table.find(name_);
    // After a double registration the entry belongs to the first object; the second must not
    // remove it.
    if (it != table.end() && it->second == this)
        table.erase(it);
}

VObject* VClass::construct() const
{
    return construct_ ? construct_() : nullptr;
}

bool VClass::isA(const VClass* target) const
{
    for (const VClass* c = this; c; c = c->base_)
        if (c == target)
            return true;
    return false;
}

bool VClass::isA(std::string_view targetName) const
{
    for (const VClass* c = this; c; c = c->base_)
        if (targetName == c->name_)
            return true;
    return false;
}

std::vector<std::string> VClass::duplicates()
{
    return duplicateNames();
}

const VClass* VClass::find(std::string_view name)
{
    auto& table = registry();
    auto it = table.find(name);
    return it == table.end() ? nullptr : it->second;
}

VObject* VClass::constructByName(std::string_view name)
{
    const VClass* c = find(name);
    return c ? c->construct() : nullptr;
}

std::vector<const VClass*> VClass::all()
{
    std::vector<const VClass*> out;
    for (auto& [name, c] : registry())
        out.push_back(c);
    return out;
}
