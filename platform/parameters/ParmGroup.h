#pragma once
// ParmGroup: a Parameter that groups child parameters (not owned); the base of KRMObject.

#include "platform/parameters/Parameter.h"

#include <vector>

class ParmGroup : public Parameter
{
    CV_CLASS(ParmGroup)
public:
    ParmGroup() = default;
    explicit ParmGroup(const Text& name) : Parameter(name) {}
    ~ParmGroup() override;

    // Children, in the order added; a child is held once.
    int addChild(Parameter* child);
    int removeChild(Parameter* child);
    int getChildCount() const { return static_cast<int>(children_.size()); }
    Parameter* getChildAt(int index) const;

    // A child, or a child of a child, is modified.
    int isAChildModified() const override;
    // Clears the modified flag of every child, at every depth.
    void clearModifiedInChildren() override;

    int isEqual(const VObject* other) const override;
    // Record (version 1): version, the Parameter record. The children are members of
    // the subclasses, which write them.
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

private:
    int childChangedCB(Parameter& child, MStatus* status);
    std::vector<Parameter*> children_;
};
