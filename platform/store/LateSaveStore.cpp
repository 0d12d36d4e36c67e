#include "LateSaveStore.h"

#include <utility>

#include "MemoryStore.h"

namespace platform {

LateSaveStore::LateSaveStore(std::function<void()> need) : need_(std::move(need)) {}

LateSaveStore::~LateSaveStore() = default;

void LateSaveStore::attach(engine::KeyValueStore& real) {
    real_ = &real;
    if (rules_) real_->setRules(std::move(*rules_));
    rules_.reset();
}

engine::KeyValueStore& LateSaveStore::open() {
    if (real_) return *real_;
    if (auto need = std::exchange(need_, nullptr)) need();
    if (!real_) {
        engine::Log::failure("save store: no save was made; playing on in memory");
        fallback_ = std::make_unique<MemoryStore>();
        attach(*fallback_);
    }
    return *real_;
}

int32_t LateSaveStore::getInt(const std::string& key, int32_t defaultValue) {
    return real_ ? real_->getInt(key, defaultValue) : defaultValue;
}

void LateSaveStore::setInt(const std::string& key, int32_t value) { open().setInt(key, value); }

void LateSaveStore::setInts(const engine::KeyValues& values) { open().setInts(values); }

bool LateSaveStore::hasKey(const std::string& key) { return real_ && real_->hasKey(key); }

std::string LateSaveStore::saveProblem() const { return real_ ? real_->saveProblem() : std::string(); }

bool LateSaveStore::saved() const { return !real_ || real_->saved(); }

void LateSaveStore::setRules(engine::SaveRules rules) {
    if (real_) {
        real_->setRules(std::move(rules));
    } else {
        rules_ = std::move(rules);
    }
}

} // namespace platform
