#pragma once
// The base of every design-view item: a position relative to its parent item. Absolute
// positions are the sum of the offsets along the parent chain. Items that own native
// child windows (form controls in the design view) move those windows with them, in one
// deferred batch, through the window system the design view installs.

#include "win/WinTypes.h"

#include <cstdint>
#include <map>
#include <vector>

class KernoLayerPos;

// One deferred batch of window moves.
struct LayerMoveBatch
{
    const KernoLayerPos* item = nullptr; // the item on whose behalf the move runs
    const POINT* distance = nullptr;
    bool redraw = true;
    void* deferHandle = nullptr; // replaced by each deferral
};

// The window calls a move needs; the design view's window layer supplies them.
class ILayerWindowSystem
{
public:
    virtual ~ILayerWindowSystem() = default;
    virtual bool GetScreenRect(void* window, RECT& rect) = 0;
    virtual std::vector<void*> ChildWindows(void* window) = 0;
    virtual void* BeginDeferredMoves(int count) = 0;
    // Answers the batch handle to use from now on.
    virtual void* DeferMove(void* batch, void* window, int x, int y, unsigned flags) = 0;
    virtual void EndDeferredMoves(void* batch) = 0;
};

class KernoLayerPos
{
public:
    explicit KernoLayerPos(POINT offset) : m_offset(offset) {}
    KernoLayerPos(KernoLayerPos* parent, POINT offset) : m_parent(parent), m_offset(offset) {}
    virtual ~KernoLayerPos() = default;

    // Moves one child window by the batch's distance, adding it to the batch.
    virtual void MoveWindow(void* window, LayerMoveBatch* batch);

    KernoLayerPos* GetParent() const { return m_parent; }
    POINT GetOffset() const { return m_offset; }
    POINT GetAbsolutePosition() const;
    // Stores the offset that puts the item at `point` under its current ancestors.
    void SetAbsolutePosition(POINT point);
    void CopyPosition(const KernoLayerPos& other);
    void ForgetParent(const KernoLayerPos* item);
    static bool IsSelfOrAncestor(const KernoLayerPos* position, const KernoLayerPos* candidate);

    // The windows that form controls own, by the item that shows them.
    static void RegisterWindow(void* window, KernoLayerPos* item);
    static void UnregisterWindow(void* window);
    static void SetWindowSystem(ILayerWindowSystem* system);

protected:
    KernoLayerPos* m_parent = nullptr;
    POINT m_offset{0, 0};
};

// Moves the registered child windows of `window` that belong to `item` or its descendants
// so that the window's top-left corner lands on `target`; (0, 0) moves nothing.
void MoveChildWindows(const KernoLayerPos* item, void* window, POINT target, bool redraw);
