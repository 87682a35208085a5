#pragma once
// PIDFValidGenList: the defined PIDF control modes. Nothing in the system
// creates one; a configuration file may hold one.

#include "core/objects/ValidGenList.h"

class PIDFValidGenList : public ValidGenList
{
    CV_CLASS(PIDFValidGenList)
public:
    PIDFValidGenList() = default;
    explicit PIDFValidGenList(const Text& name) : ValidGenList(name) {}
    ~PIDFValidGenList() override;

    // Adds defined PIDF modes; no item of the same name is looked for.
    int objectChanged(KRMValidObject* obj, MStatus* status) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
};
