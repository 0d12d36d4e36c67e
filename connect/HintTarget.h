#pragma once
// Marks an item the hint hand may point at whose behaviour lives with the modes
// (the drop boards' items), so the hint needs no knowledge of it.
class HintTarget {
public:
    virtual ~HintTarget() = default;
    // Still to be delivered: a delivered item is no place for the hand to start.
    virtual bool awaitingDelivery() const = 0;
};
