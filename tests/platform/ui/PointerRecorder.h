#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/base/Color.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/PointerHandlers.h"

namespace vorlix::testing {

using Journal = std::vector<std::string>;

// Writes every pointer event it hears into a journal ("down", "begin", ...; "label.down" when
// given a label) and keeps the events' data.
class PointerRecorder : public Component,
                        public IPointerDownHandler,
                        public IPointerUpHandler,
                        public IPointerClickHandler,
                        public IBeginDragHandler,
                        public IDragHandler,
                        public IEndDragHandler {
public:
    explicit PointerRecorder(Journal& journal, std::string label = {})
        : mJournal(&journal), mLabel(std::move(label)) {}

    void OnPointerDown(PointerEventData& d) override { Note("down", d); }
    void OnPointerUp(PointerEventData& d) override { Note("up", d); }
    void OnPointerClick(PointerEventData& d) override { Note("click", d); }
    void OnBeginDrag(PointerEventData& d) override { Note("begin", d); }
    void OnDrag(PointerEventData& d) override { Note("drag", d); }
    void OnEndDrag(PointerEventData& d) override { Note("end", d); }

    std::vector<PointerEventData> seen;

private:
    void Note(const char* what, const PointerEventData& data) {
        mJournal->push_back(mLabel.empty() ? std::string(what) : mLabel + "." + what);
        seen.push_back(data);
    }
    Journal* mJournal;
    std::string mLabel;
};

// A canvas of its own with one element over all of it, of colour `color`, that records its
// pointer events.
inline PointerRecorder& FullScreenTarget(Engine& engine, Journal& journal,
                                         const Color& color = Color::White()) {
    GameObject& root = engine.CreateObject("Canvas");
    root.AddComponent<RectTransform>();
    root.AddComponent<Canvas>();
    GameObject& target = engine.CreateObject("Target", &root);
    target.AddComponent<RectTransform>().Stretch();
    target.AddComponent<Image>(Sprite::None, color);
    return target.AddComponent<PointerRecorder>(journal);
}

}  // namespace vorlix::testing
