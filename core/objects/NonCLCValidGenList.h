#pragma once
// NonCLCValidGenList: the error-based control modes of a channel (PIDF, CASC and
// their common base); None, Command and CLC modes are refused.

#include "core/objects/ValidGenList.h"

class NonCLCValidGenList : public ValidGenList
{
    CV_CLASS(NonCLCValidGenList)
public:
    NonCLCValidGenList() = default;
    explicit NonCLCValidGenList(const Text& name) : ValidGenList(name) {}
    ~NonCLCValidGenList() override;

    // Error-based control modes only (ErrorCtrlMode, PIDF, CASC).
    int acceptsObject(KRMValidObject* obj) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
};
