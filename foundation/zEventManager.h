// ============================================================================
//  zEventManager.h - the six vob events and the per-vob relay that sends them
//
//  A sender never calls a receiving vob directly: it calls the receiver's
//  relay, and the relay passes the call at once to its host vob's event
//  interface. There is no queue, no delay and no filtering; a handler that
//  sends further events nests those calls inside the first one.
//
//  The foundation cannot see zCVob, which derives from zCObject and, as its
//  second base, from zCEventInterface. The vob class tells the relay where a
//  host's interface part lies (hostInterfaceOf); it installs that function
//  before any vob owns a relay. Until then a relay delivers nothing.
//
//  The object factory makes relays (zCObjectFactory::CreateEventManager): one
//  new relay per call, owned by the caller.
// ============================================================================
#pragma once

class zCVob;

// ----------------------------------------------------------------------------
//  zCEventInterface - what a vob receives. Slots 6 and 7 are reserved and do
//  nothing anywhere. Objects are never deleted through this interface.
// ----------------------------------------------------------------------------
class zCEventInterface {
public:
    virtual void    OnTrigger(zCVob* otherVob) = 0;             // otherVob triggers this vob
    virtual void    OnUntrigger(zCVob* otherVob) = 0;
    virtual void    OnTouch(zCVob* otherVob) = 0;               // otherVob begins to touch
    virtual void    OnUntouch(zCVob* otherVob) = 0;             // otherVob stops touching
    virtual void    OnTouchLevel() = 0;
    virtual void    OnDamage(zCVob* otherVob, float damage) = 0;  // otherVob inflicts the damage
    virtual void    OnReserved1(zCVob* /*a*/, zCVob* /*b*/) {}  // no behaviour
    virtual void    OnReserved2(zCVob* /*a*/, zCVob* /*b*/) {}  // no behaviour

protected:
                    ~zCEventInterface() = default;
};

// ----------------------------------------------------------------------------
//  zCEventManager - the relay of one vob; lives exactly as long as its host
// ----------------------------------------------------------------------------
class zCEventManager : public zCEventInterface {
public:
    explicit        zCEventManager(zCVob* hostVob) : hostVob(hostVob) {}  // does not touch the host
    virtual         ~zCEventManager() = default;
                    zCEventManager(const zCEventManager&) = delete;
    zCEventManager& operator=(const zCEventManager&) = delete;

    zCVob*          GetHostVob() const { return hostVob; }

    // Each passes the call on to the host vob's interface and returns.
    void            OnTrigger(zCVob* otherVob) override             { if (zCEventInterface* h = Host()) h->OnTrigger(otherVob); }
    void            OnUntrigger(zCVob* otherVob) override           { if (zCEventInterface* h = Host()) h->OnUntrigger(otherVob); }
    void            OnTouch(zCVob* otherVob) override               { if (zCEventInterface* h = Host()) h->OnTouch(otherVob); }
    void            OnUntouch(zCVob* otherVob) override             { if (zCEventInterface* h = Host()) h->OnUntouch(otherVob); }
    void            OnTouchLevel() override                         { if (zCEventInterface* h = Host()) h->OnTouchLevel(); }
    void            OnDamage(zCVob* otherVob, float damage) override { if (zCEventInterface* h = Host()) h->OnDamage(otherVob, damage); }

    // The host's interface part; set by the vob class (null: relays deliver nothing).
    typedef zCEventInterface* (*zTHostInterfaceFunc)(zCVob* hostVob);
    static inline zTHostInterfaceFunc hostInterfaceOf = nullptr;

private:
    zCEventInterface* Host() const { return hostVob && hostInterfaceOf ? hostInterfaceOf(hostVob) : nullptr; }

    zCVob*          hostVob;                                    // set at construction, never changed; not owned
};
