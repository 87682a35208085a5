#pragma once
// VIterator: walks an ordered collection from its first object to its last.
// It goes by position and checks every step, so a collection that changes during
// the walk never makes it read outside the collection.

class VObject;
class VOrdCollect;

class VIterator
{
public:
    explicit VIterator(const VOrdCollect& collection) : collection_(&collection) {}

    // The next object, none after the last.
    VObject* next();
    void restart() { index_ = 0; }

private:
    const VOrdCollect* collection_;
    int index_ = 0;
};
