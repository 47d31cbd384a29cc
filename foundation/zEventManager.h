// ============================================================================
//  zEventManager.h - the per-vob event relay, as far as the foundation makes it
//
//  The object factory creates one event manager per vob. This is the least
//  relay: it knows its host vob and nothing else. The world layer gives it
//  its messages and queues; the factory's contract (one new relay per call,
//  owned by the caller) stays as it is.
// ============================================================================
#pragma once

class zCVob;

class zCEventManager {
public:
    explicit        zCEventManager(zCVob* hostVob) : hostVob(hostVob) {}
    virtual         ~zCEventManager() = default;
                    zCEventManager(const zCEventManager&) = delete;
    zCEventManager& operator=(const zCEventManager&) = delete;

    zCVob*          GetHostVob() const { return hostVob; }

protected:
    zCVob*          hostVob;                                    // not owned
};
