// A save is read back before it replaces the file: the bytes that reached the disk are
// walked whole by the archive (every record, class and reference, without making a
// configuration of them, so the controller and the screen are untouched and the
// operator waits for no second configuration) and must read, or the file on the disk
// stays as it was and the operator is told why. What only the configuration's own
// readers know (a list takes items of its own class only) is kept by the writers: a
// list refuses to write an item its reader would refuse, and the save stops there.

#include "core/system/CorvantaAppClass.h"

#include "platform/winkit/VArchiver.h"

std::u16string CorvantaAppClass::notReadingBack(const std::u16string& fault)
{
    return u"what was written does not read back (" + fault + u"); the file was left as it was";
}

std::u16string CorvantaAppClass::checkReadBack(const std::string& written)
{
    const VArchiveError fault = VArchiver::checkStream(written);
    return fault ? notReadingBack(fault.text) : std::u16string();
}
