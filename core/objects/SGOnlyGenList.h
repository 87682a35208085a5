#pragma once
// SGOnlyGenList: the control modes of a channel driven by the segment generator,
// with the channel's None mode as plus object.

#include "core/objects/ValidPlusGenList.h"

class SGOnlyGenList : public ValidPlusGenList
{
    CV_CLASS(SGOnlyGenList)
public:
    SGOnlyGenList() = default;
    explicit SGOnlyGenList(const Text& name) : ValidPlusGenList(name) {}
    ~SGOnlyGenList() override;

    // Control modes whose command source is the segment generator.
    int acceptsObject(KRMValidObject* obj) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
};
