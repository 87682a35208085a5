#pragma once
// RSKValOGenList: the control modes of a channel driven by the pod, or the
// channel's None mode while there is none.

#include "core/objects/ValidORGenList.h"

class RSKValOGenList : public ValidORGenList
{
    CV_CLASS(RSKValOGenList)
public:
    RSKValOGenList() = default;
    explicit RSKValOGenList(const Text& name) : ValidORGenList(name) {}
    ~RSKValOGenList() override;

    // Control modes whose command source is the pod.
    int acceptsObject(KRMValidObject* obj) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
};
