#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/Services.h"

namespace platform {

// A store that lives only as long as the object: for tests and as a fallback
// when no save file can be opened.
class MemoryStore : public engine::KeyValueStore {
public:
    using engine::KeyValueStore::getInt;
    int32_t getInt(const std::string& key, int32_t defaultValue) override;
    void setInt(const std::string& key, int32_t value) override;
    void setInts(const engine::KeyValues& values) override;
    bool hasKey(const std::string& key) override;
    std::string saveProblem() const override { return problem_; }
    // Brings the values held into range, as a save's are at load; no merging.
    void setRules(engine::SaveRules rules) override;

    const std::map<std::string, int32_t>& values() const { return values_; }
    // Number of write steps (setInt or setInts calls) so far.
    int writeSteps() const { return writeSteps_; }
    // Tests: keep the keys of every step from now on.
    void recordSteps(bool on) { recording_ = on; }
    const std::vector<std::set<std::string>>& steps() const { return steps_; }
    // The keys of the last step that wrote key; empty when none did.
    std::set<std::string> stepOf(const std::string& key) const;
    // Tests: behave like a save that cannot be written. The values still
    // change in memory; saveProblem() reports `problem` until it is cleared.
    void setProblem(std::string problem) { problem_ = std::move(problem); }

private:
    std::map<std::string, int32_t> values_;
    std::string problem_;
    int writeSteps_ = 0;
    bool recording_ = false;
    std::vector<std::set<std::string>> steps_;
};

} // namespace platform
