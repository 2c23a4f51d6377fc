/*
 * Checks CBaseObject's reference counting and its default message answer. A Derived object sets a
 * caller's flag in its destructor, so each test can see exactly when the last forget() destroys
 * the object through the derived destructor.
 */
#include <cbaseobject.h>
#include <cvstguitimer.h>
#include <gtest/gtest.h>

using VSTGUI::CBaseObject;

namespace {

struct Derived : CBaseObject {
    explicit Derived(bool& destroyedFlag) : destroyed(destroyedFlag) {}
    ~Derived() override { destroyed = true; }
    bool& destroyed;
};

} // namespace

TEST(CBaseObject, ForgetDestroysThroughTheMostDerivedDestructor) {
    bool destroyed = false;
    CBaseObject* object = new Derived(destroyed);
    // A new object starts with one reference.
    EXPECT_EQ(object->getNbReference(), 1);
    object->forget();
    EXPECT_TRUE(destroyed);
}

TEST(CBaseObject, RememberedObjectLivesUntilTheLastForget) {
    bool destroyed = false;
    CBaseObject* object = new Derived(destroyed);
    object->remember();
    // remember() raises the count to 2, so this forget only brings it back to 1.
    object->forget();
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(object->getNbReference(), 1);
    object->forget();
    EXPECT_TRUE(destroyed);
}

TEST(CBaseObject, BaseNotifyAnswersZeroToEveryMessage) {
    CBaseObject object;
    EXPECT_EQ(object.notify(nullptr, VSTGUI::CVSTGUITimer::kMsgTimer), 0);
    EXPECT_EQ(object.notify(&object, "anything"), 0);
}
