#pragma once
// ControllerHandle: owns one handle that the controller gave out (a conditioner card,
// a segment generator, a buffer, a data reduction, a calibration set, a pane) and
// gives it back with its family's close call when it goes, so that no way out of an
// operation leaves a handle behind.
//
//   CondHandle card;
//   CondAllocate(card.receive(), slot, &status);  // closes what it held, takes the new one
//   CondSetIntlk(card, 1, &status);               // reads as the 16-bit handle
//   card.close(&status);                          // closes now, with the close's status
//   card.release();                               // forgets it without a call (hand-over)
//
// A handle is movable, not copyable; 0 is "none". The value converts to the 16-bit
// handle the library's functions take, so a field of type int16_t can become one of
// these without touching its uses.

#include <cstdint>
#include <utility>

namespace krm_handle {

// One close call per handle family; each gives a handle of its family back.
struct CondFamily
{
    static void close(int16_t handle, int16_t* status);
};
struct SgcFamily
{
    static void close(int16_t handle, int16_t* status);
};
struct BufferFamily
{
    static void close(int16_t handle, int16_t* status);
};
struct DrpFamily
{
    static void close(int16_t handle, int16_t* status);
};
struct CalFamily
{
    static void close(int16_t handle, int16_t* status); // CalFree has no status: it stays 0
};
struct PaneFamily
{
    static void close(int16_t handle, int16_t* status);
};

} // namespace krm_handle

template <class Family> class ControllerHandle
{
public:
    ControllerHandle() noexcept = default;
    // Takes over a handle made elsewhere.
    explicit ControllerHandle(int16_t adopted) noexcept : value_(adopted) {}
    ~ControllerHandle() { close(); }

    ControllerHandle(ControllerHandle&& other) noexcept : value_(other.release()) {}
    ControllerHandle& operator=(ControllerHandle&& other) noexcept
    {
        if (this != &other) {
            close();
            value_ = other.release();
        }
        return *this;
    }
    ControllerHandle(const ControllerHandle&) = delete;
    ControllerHandle& operator=(const ControllerHandle&) = delete;

    int16_t get() const noexcept { return value_; }
    operator int16_t() const noexcept { return value_; }
    explicit operator bool() const noexcept { return value_ != 0; }

    // The place an allocating call writes the new handle to; the handle held before is
    // closed first. A call that fails writes nothing, so the handle stays none.
    int16_t* receive()
    {
        close();
        return &value_;
    }

    // Gives the handle back now (nothing when none is held); the close's status goes
    // to `status` when one is given, else it is dropped.
    void close(int16_t* status = nullptr)
    {
        int16_t dropped = 0;
        int16_t* word = status ? status : &dropped;
        if (status)
            *status = 0;
        if (value_ != 0) {
            const int16_t value = std::exchange(value_, int16_t(0));
            Family::close(value, word);
        }
    }

    // Forgets the handle without a controller call and gives its value: the controller
    // (and the handle with it) now belongs to someone else.
    int16_t release() noexcept { return std::exchange(value_, int16_t(0)); }

private:
    int16_t value_ = 0;
};

using CondHandle = ControllerHandle<krm_handle::CondFamily>;     // CondAllocate / CondClose
using SgcHandle = ControllerHandle<krm_handle::SgcFamily>;       // SgcAllocate / SgcClose
using BufferHandle = ControllerHandle<krm_handle::BufferFamily>; // BufAllocate / BufClose
using DrpHandle =
    ControllerHandle<krm_handle::DrpFamily>; // DrpTimed, DrpPeakValley, DrpRunningMax/Min / DrpClose
using CalHandle = ControllerHandle<krm_handle::CalFamily>;   // CalCreate / CalFree
using PaneHandle = ControllerHandle<krm_handle::PaneFamily>; // PaneCreateW / PaneDestroy
