// Collecting every object whose script a message could reach from an object: the front scripts,
// the object and its owners, the back scripts, each followed by its behavior chain, every object
// once. Listings of the handlers available to an object and descriptions of its message path use
// it. Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "exec/message_path.h"

class ZRObject;

class ZRMessagePathCollector {
public:
    struct Node {
        ZRObject* object;
        uint32_t mark;  // 0 when added
    };

    // Adds the object unless it is already collected, compiling its script first. False only with
    // out-of-memory pending.
    bool Add(ZRObject* object);
    // Adds the object, then each object of its behavior chain; the walk goes on through objects
    // already collected and ends at a missing behavior object or when the chain comes round.
    bool AddWithBehaviors(ZRObject* object);
    // Adds every entry of a front- or back-script ring that is not marked removed, with its
    // behavior chain.
    bool AddScriptRing(const std::vector<ZRScriptRingEntry>& ring);

    // The nodes in the order added, which is the order of the path: listings follow it, so that
    // the handler that a message meets first is listed first.
    const std::vector<Node>& GetNodes() const { return m_nodes; }
    size_t GetCount() const { return m_nodes.size(); }

private:
    std::vector<Node> m_nodes;  // in the order added
};

// The message path of the object: the front scripts, the object and each of its owners, then the
// back scripts, each with its behavior chain. False with out-of-memory pending (*out is then
// empty).
bool ZRCollectMessagePath(ZRObject* object, ZRMessagePathCollector* out);
