/*
 * Keeps the hints button and HintsModel in step, in both directions. A press runs ToggleHints and
 * SetHintsVisible, which write the toggle and then the model; the model raises OnVisible, which
 * comes back here as a Refresh. The same path brings in changes made elsewhere, such as
 * HintsMediator hiding the hints on a win.
 */
#include "hints/HintsButtonController.h"

#include "platform/base/Log.h"

namespace vorlix {

void HintsButtonController::OnCreated() {
    mButton = GetComponent<Button>();
    mImage = GetComponent<Image>();
    // A toggle that flips itself on a press would undo every switch made here.
    if (Toggle* toggle = Target(); toggle != nullptr && toggle->toggleOnClick()) {
        Log::Warning("HintsButtonController: the toggle on " + gameObject().name() +
                     " switched itself on a press; turned off");
        toggle->setToggleOnClick(false);
    }
}

void HintsButtonController::OnActivated() {
    // Catches up with whatever the model raised while this component was not subscribed.
    Refresh();
    if (mSubscribed) {
        return;
    }
    mSubscribed = true;
    HintsModel& hints = HintsModel::Instance();
    mHintsModel = &hints;
    hints.OnVisible.Add(this, &HintsButtonController::OnVisible);
}

void HintsButtonController::OnDeactivated() {
    if (!mSubscribed) {
        return;
    }
    mSubscribed = false;
    // The model remembered at activation, so the handler is removed from the object it was added
    // to.
    if (HintsModel* hints = mHintsModel.get()) {
        hints->OnVisible.Remove(this, &HintsButtonController::OnVisible);
    }
    mHintsModel = nullptr;
}

void HintsButtonController::ToggleHints() {
    Toggle* toggle = Target();
    if (toggle == nullptr) {
        Log::Error("HintsButtonController: no Toggle on " + gameObject().name());
        return;
    }
    SetHintsVisible(!toggle->On());
}

void HintsButtonController::OnVisible(bool) {
    Refresh();
}

void HintsButtonController::SetHintsVisible(bool visible) {
    Toggle* toggle = Target();
    if (toggle == nullptr) {
        return;
    }
    toggle->setOn(visible);
    HintsModel::Instance().setIsVisible(toggle->On());
}

void HintsButtonController::Refresh() {
    const HintsModel& hints = HintsModel::Instance();
    if (Toggle* toggle = Target()) {
        toggle->setOn(hints.isVisible());
    }
    // HintsModel::Reset replaces the solution before it raises OnVisible, so a change of level is
    // read here with the new level's availability.
    const bool available = hints.isAvailable();
    if (Button* button = mButton.get()) {
        button->setEnabled(available);
    }
    if (Image* image = mImage.get()) {
        image->setEnabled(available);
    }
}

}  // namespace vorlix
