// ============================================================================
//  zEventManager_test.cpp - events reach their vob at once through its relay
// ============================================================================
#include "zEventManager.h"

#include "zObjectFactory.h"
#include "zVob.h"

#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Checks that an event sent to a vob's zCEventManager runs the matching handler on the host vob
// before the call returns. zCListener handlers write to the shared gJournal, and the tests compare
// its entries in order. The journal outlives a single test, so each test clears it first. The
// fixture's classes member is built before the vobs of a test body and destroyed after them.
class zEventRelay : public ::testing::Test {
protected:
    zCWorldTestClasses classes;
};

std::vector<std::string> gJournal;

// Records every event; on touch it may trigger a third vob.
struct zCListener : public zCVob {
    explicit zCListener(std::string name) : name(std::move(name)) {}
    void Note(const char* what, zCVob* other)
    {
        // The sender is cast unchecked to read its name, so a handler may only be given another
        // zCListener or null, which is written as "-".
        gJournal.push_back(name + " " + what + " " + (other ? static_cast<zCListener*>(other)->name : "-"));
    }
    void OnTrigger(zCVob* other) override   { Note("trigger", other); }
    void OnUntrigger(zCVob* other) override { Note("untrigger", other); }
    void OnTouch(zCVob* other) override
    {
        Note("touch", other);
        if (relayTo)
            relayTo->GetEventManager()->OnTrigger(this);
        // Written after the relayed trigger, so whatever that trigger causes must stand between
        // the two touch entries if delivery is immediate.
        gJournal.push_back(name + " touch done");
    }
    void OnUntouch(zCVob* other) override   { Note("untouch", other); }
    void OnTouchLevel() override            { Note("level", nullptr); }
    void OnDamage(zCVob* other, float damage) override
    {
        Note("damage", other);
        // The journal text leaves out the amount, so it is kept here for the test to compare.
        lastDamage = damage;
    }

    std::string name;
    zCVob*      relayTo = nullptr;
    float       lastDamage = 0.0f;
};

TEST_F(zEventRelay, PassesEachEventToItsHostWithItsArguments)
{
    gJournal.clear();
    zCListener a("a"), b("b");
    zCEventManager* relay = a.GetEventManager();
    relay->OnTrigger(&b);
    relay->OnUntrigger(&b);
    relay->OnTouch(&b);
    relay->OnUntouch(&b);
    relay->OnTouchLevel();
    relay->OnDamage(&b, 12.5f);
    relay->OnReserved1(&b, &b);                                 // reserved: nothing
    relay->OnReserved2(&b, nullptr);
    // Six events give seven entries because a touch writes two; the reserved calls add none.
    EXPECT_EQ(gJournal, (std::vector<std::string>{ "a trigger b", "a untrigger b", "a touch b", "a touch done",
                                                  "a untouch b", "a level -", "a damage b" }));
    // 12.5 has an exact float value, so plain equality is enough.
    EXPECT_EQ(a.lastDamage, 12.5f);
}

TEST_F(zEventRelay, AHandlerThatSendsFurtherEventsFinishesBeforeTheSenderReturns)
{
    gJournal.clear();
    zCListener sender("sender"), toucher("toucher"), target("target");
    toucher.relayTo = &target;
    toucher.GetEventManager()->OnTouch(&sender);
    gJournal.push_back("returned");
    // A relay that queued its events would put the target's entry after "toucher touch done", or
    // even after "returned".
    EXPECT_EQ(gJournal, (std::vector<std::string>{ "toucher touch sender", "target trigger toucher",
                                                  "toucher touch done", "returned" }));
}

TEST_F(zEventRelay, APlainVobIgnoresEveryEvent)
{
    gJournal.clear();
    zCVob plain;
    // Serves only as the sender; an entry would appear only if an event went to it instead of the
    // host.
    zCListener other("other");
    zCEventManager* relay = plain.GetEventManager();
    relay->OnTrigger(&other);
    relay->OnTouch(&other);
    relay->OnDamage(&other, 1.0f);
    relay->OnTouchLevel();
    EXPECT_TRUE(gJournal.empty());
}

TEST_F(zEventRelay, TheFactorysRelayForAVobDeliversLikeItsOwn)
{
    gJournal.clear();
    zCListener host("host"), other("other");
    zCObjectFactory factory;
    // The caller owns the relay the factory returns. Declared after host, it is destroyed before
    // the vob it points to.
    std::unique_ptr<zCEventManager> relay(factory.CreateEventManager(&host));
    EXPECT_EQ(relay->GetHostVob(), &host);
    relay->OnUntrigger(&other);
    EXPECT_EQ(gJournal, std::vector<std::string>{ "host untrigger other" });

    std::unique_ptr<zCEventManager> orphan(factory.CreateEventManager(nullptr));
    orphan->OnTrigger(&other);                                  // no host: delivered nowhere
    // The one entry is still the host's untrigger from above.
    EXPECT_EQ(gJournal.size(), 1u);
}

} // namespace
