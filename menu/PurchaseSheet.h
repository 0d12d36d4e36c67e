#pragma once
// Stands in for a payment service: a sheet that names the bundle and its price,
// says plainly that no real payment is made, and only on Confirm runs the grant.
#include <functional>
#include <string>

#include "engine/Engine.h"
#include "engine/UI.h"

class PurchaseSheet : public engine::Behaviour {
public:
    static constexpr const char* kNotice = "Test purchase \xE2\x80\x94 no real payment is made";

    engine::Ref<engine::GameObject> sheet; // the sheet's panel; usually this object
    engine::Ref<engine::Text> bundleNameText;
    engine::Ref<engine::Text> priceText;
    engine::Ref<engine::Text> noticeText;
    engine::Ref<engine::Image> bundleImage; // optional: shows the bundle's picture

    void awake() override;
    void onDisable() override;

    // Shows the sheet for one bundle; grant runs only if the player confirms.
    void open(const std::string& bundleName, const std::string& price, std::function<void()> grant,
              const std::string& picture = "");
    void Confirm();
    void Cancel();
    bool pending() const { return static_cast<bool>(grant_); }

private:
    std::function<void()> grant_;
    void close();
};
