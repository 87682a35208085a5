// The owning handles of the controller's handle families: closed as they go, moved
// without a second close, forgotten without a call when handed over.

#include "ControllerFixture.h"

#include "platform/controller/ControllerHandle.h"

#include <string>

class ControllerHandleTest : public ControllerFixture
{
};

namespace {

// One family: its name and its close call.
struct Family
{
    const char* name;
    const char* closeCall;
};

template <class Handle> void checkFamily(const Family& f, const std::function<void(Handle&, int16_t*)>& make)
{
    SCOPED_TRACE(f.name);
    const int start = krm_test::liveHandles();
    int16_t status = -1;
    {
        Handle held;
        EXPECT_FALSE(held);
        make(held, &status);
        ASSERT_EQ(status, 0);
        ASSERT_TRUE(held);
        EXPECT_EQ(krm_test::liveHandles(), start + 1);

        // Moved: the new owner closes it, once.
        Handle moved(std::move(held));
        EXPECT_FALSE(held);
        EXPECT_TRUE(moved);
        // Receiving a new one closes the one held.
        krm_test::clearJournal();
        make(moved, &status);
        EXPECT_EQ(krm_test::calls(f.closeCall).size(), 1u);
        EXPECT_EQ(krm_test::liveHandles(), start + 1);
        krm_test::clearJournal();
    }
    EXPECT_EQ(krm_test::calls(f.closeCall).size(), 1u) << "closed as it went";
    EXPECT_EQ(krm_test::liveHandles(), start);

    // Released (handed over): no call, and the controller still has it.
    int16_t kept = 0;
    {
        Handle held;
        make(held, &status);
        krm_test::clearJournal();
        kept = held.release();
        EXPECT_FALSE(held);
    }
    EXPECT_TRUE(krm_test::calls().empty());
    EXPECT_EQ(krm_test::liveHandles(), start + 1);
    Handle adopted(kept);
    adopted.close(&status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(krm_test::liveHandles(), start);
    krm_test::clearJournal();
    adopted.close(&status); // nothing held: no call
    EXPECT_TRUE(krm_test::calls().empty());
}

} // namespace

TEST_F(ControllerHandleTest, EachFamilyIsClosedOnceByItsOwner)
{
    int16_t buffer = 0;
    int16_t status = 0;
    BufAllocate(&buffer, 0, 16, 0, &status); // the data reductions read this buffer
    checkFamily<CondHandle>({"Cond", "CondClose"},
                            [](CondHandle& h, int16_t* st) { CondAllocate(h.receive(), 3, st); });
    checkFamily<SgcHandle>({"Sgc", "SgcClose"},
                           [](SgcHandle& h, int16_t* st) { SgcAllocate(h.receive(), 1, 1, st); });
    checkFamily<BufferHandle>({"Buf", "BufClose"},
                              [](BufferHandle& h, int16_t* st) { BufAllocate(h.receive(), 0, 16, 0, st); });
    checkFamily<DrpHandle>({"Drp", "DrpClose"}, [buffer](DrpHandle& h, int16_t* st) {
        DrpTimed(h.receive(), buffer, 0.001f, 16, 0, st);
    });
    checkFamily<CalHandle>({"Cal", "CalFree"}, [](CalHandle& h, int16_t* st) { CalCreate(h.receive(), st); });
    checkFamily<PaneHandle>({"Pane", "PaneDestroy"}, [](PaneHandle& h, int16_t* st) {
        PaneCreateW(h.receive(), u"Pane 1", 5023, st);
    });
    BufClose(buffer, &status);
}

TEST_F(ControllerHandleTest, AFailedCloseIsReportedAndTheHandleIsGoneAllTheSame)
{
    int16_t status = 0;
    CondHandle card;
    CondAllocate(card.receive(), 3, &status);
    krm_test::injectStatus("CondClose", 1500);
    card.close(&status);
    EXPECT_EQ(status, 1500);
    EXPECT_FALSE(card) << "a close is not tried twice";

    // A refused allocation leaves the handle empty: nothing to close later.
    krm_test::injectStatus("CondAllocate", KRM_NO_SEGMENT_GEN);
    CondAllocate(card.receive(), 3, &status);
    EXPECT_EQ(status, KRM_NO_SEGMENT_GEN);
    EXPECT_FALSE(card);
}

TEST_F(ControllerHandleTest, AResetBoxHasNoHandlesLeft)
{
    int16_t status = 0;
    CondHandle card;
    CondAllocate(card.receive(), 3, &status);
    BufferHandle buffer;
    BufAllocate(buffer.receive(), 0, 16, 0, &status);
    ASSERT_EQ(krm_test::liveHandles(), 2);
    const std::u16string data = utf16::fromUtf8(krm_test::shippedDataDir().string());
    MciResetBoxW((data + u"/firmware/corv915.c04").c_str(), nullptr,
                 (data + u"/firmware/corv915.btl").c_str(), 100, 0, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(krm_test::liveHandles(), 0);
    // Their owners forget them: a close would name a handle the box no longer has.
    card.release();
    buffer.release();
    krm_test::clearJournal();
}
