#include "menu/PurchaseSheet.h"

#include <utility>

#include "menu/SoundManager.h"

// The notice is not left to the scene: a sheet that grants must always say it is a test.
void PurchaseSheet::awake() {
    if (noticeText) noticeText->text = kNotice;
}

// However the sheet goes away, an unconfirmed grant goes with it.
void PurchaseSheet::onDisable() { grant_ = nullptr; }

void PurchaseSheet::open(const std::string& bundleName, const std::string& price, std::function<void()> grant,
                         const std::string& picture) {
    SoundManager::playClick();
    if (bundleImage && !picture.empty()) bundleImage->picture = picture;
    if (bundleNameText) bundleNameText->text = bundleName;
    if (priceText) priceText->text = price;
    if (noticeText) noticeText->text = kNotice;
    if (sheet) sheet->setActive(true);
    grant_ = std::move(grant);
}

void PurchaseSheet::Confirm() {
    SoundManager::playClick();
    std::function<void()> grant = std::exchange(grant_, nullptr);
    close();
    if (grant) grant();
}

void PurchaseSheet::Cancel() {
    SoundManager::playClick();
    grant_ = nullptr;
    close();
}

void PurchaseSheet::close() {
    if (sheet) sheet->setActive(false);
}
