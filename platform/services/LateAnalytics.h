#pragma once
// The play analytics of a first start until its outbox is made with the save.
// initialize() and the consent given meanwhile are kept and handed to the
// outbox when it comes; an event asks for the outbox at once.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Services.h"

namespace platform {

class LateAnalytics : public engine::Analytics {
public:
    // need makes the outbox and hands it to attach(); it runs at most once.
    explicit LateAnalytics(std::function<void()> need) : need_(std::move(need)) {}

    // The outbox from now on: it hears initialize() and the last consent given so far.
    void attach(engine::Analytics& real);

    void initialize() override;
    bool initialized() const override { return real_ ? real_->initialized() : initialized_; }
    void progressionEvent(const std::string& status, const std::string& name) override;
    void designEvent(const std::string& name) override;
    // None before the outbox: recording one makes it.
    std::vector<engine::ProgressionEvent> events() const override;
    void setConsent(bool granted) override;
    bool consented() const override { return real_ ? real_->consented() : consent_.value_or(false); }

private:
    // The outbox, made now if need be; null when need made none.
    engine::Analytics* open();

    std::function<void()> need_;
    engine::Analytics* real_ = nullptr;
    bool initialized_ = false;
    std::optional<bool> consent_;
};

} // namespace platform
