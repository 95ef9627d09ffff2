#pragma once

#include "platform/ui/PointerEventData.h"

namespace vorlix {

// Interfaces that components implement to hear from the event system. It finds the nearest
// object, from the one hit upward through its ancestors, that has an active component with
// the interface, and calls every such component on that object.

// The pointer went down on the element.
class IPointerDownHandler {
public:
    virtual void OnPointerDown(PointerEventData& data) = 0;

protected:
    ~IPointerDownHandler() = default;
};

// The pointer that went down on the element was released (wherever it is now).
class IPointerUpHandler {
public:
    virtual void OnPointerUp(PointerEventData& data) = 0;

protected:
    ~IPointerUpHandler() = default;
};

// Pressed and released on the same element; comes before the end of a drag the same
// release finishes.
class IPointerClickHandler {
public:
    virtual void OnPointerClick(PointerEventData& data) = 0;

protected:
    ~IPointerClickHandler() = default;
};

// The pointer pressed on the element left the dead zone; the position is where it is then.
class IBeginDragHandler {
public:
    virtual void OnBeginDrag(PointerEventData& data) = 0;

protected:
    ~IBeginDragHandler() = default;
};

// The pointer moved during a drag that began on the element.
class IDragHandler {
public:
    virtual void OnDrag(PointerEventData& data) = 0;

protected:
    ~IDragHandler() = default;
};

// A drag that began on the element ended (released or cancelled).
class IEndDragHandler {
public:
    virtual void OnEndDrag(PointerEventData& data) = 0;

protected:
    ~IEndDragHandler() = default;
};

}  // namespace vorlix
