#pragma once
#include "connect/clickChecker.h"

// The board's two column selections: item1 the left column, item2 the right.
class ClickMatcher : public engine::Behaviour {
public:
    engine::Ref<::clickChecker> item1;
    engine::Ref<::clickChecker> item2;
};
