#pragma once
// The store of a first start until its save is made. Nothing was ever saved,
// so reads answer the defaults without touching a file; the first write (or
// open()) asks for the real save, which from then on gets every call.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Services.h"

namespace platform {

class LateSaveStore : public engine::KeyValueStore {
public:
    // need makes the real save and hands it to attach(); it runs at most once.
    explicit LateSaveStore(std::function<void()> need);
    ~LateSaveStore() override;

    // The real save from now on. The rules given so far go to it.
    void attach(engine::KeyValueStore& real);
    // Makes the real save now, if it is not made yet.
    engine::KeyValueStore& open();

    using engine::KeyValueStore::getInt;
    int32_t getInt(const std::string& key, int32_t defaultValue) override;
    void setInt(const std::string& key, int32_t value) override;
    void setInts(const engine::KeyValues& values) override;
    bool hasKey(const std::string& key) override;
    std::string saveProblem() const override;
    bool saved() const override;
    void setRules(engine::SaveRules rules) override;

private:
    std::function<void()> need_;
    engine::KeyValueStore* real_ = nullptr;
    std::optional<engine::SaveRules> rules_;
    // Only when need did not attach a save: this run's values, kept in memory.
    std::unique_ptr<engine::KeyValueStore> fallback_;
};

} // namespace platform
