#pragma once
// ListItem: one (name, object) entry of a list, as a choice hands it to its callbacks.
// The object is not owned.

#include "platform/parameters/Text.h"

class ListItem : public VObject
{
    CV_CLASS(ListItem)
public:
    ListItem() = default;
    ListItem(const Text& name, VObject* object) : name_(name), object_(object) {}

    const Text& getName() const { return name_; }
    void setName(const Text& name) { name_ = name; }
    VObject* getObject() const { return object_; }
    void setObject(VObject* object) { object_ = object; }

    int isEqual(const VObject* other) const override;
    // Record (version 1): version, name, object.
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

private:
    Text name_;
    VObject* object_ = nullptr;
};
