/*
 * Builds the leaderboard overlay from a filled Content and takes it down again. Open creates the
 * object tree once, from backdrop to panel to texts, chart and rows, and nothing here refreshes it
 * later, so new data needs a new screen. ChartBars turns the report history into running bests,
 * which Open scales into bars, while Day and ReplaceAll fill in the dates of the caption. The
 * backdrop and the close button both lead to Close, which destroys the root object.
 */
#include "platform/services/games/LeaderboardScreen.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/base/Color.h"
#include "platform/text/Font.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace vorlix {
namespace {

constexpr Vector2 PANEL_SIZE{920.0f, 1180.0f};
constexpr Vector2 CHART_SIZE{760.0f, 440.0f};
// Before the lift the chart spans y from -390 to 50, half of 440 on either side of this centre;
// the caption and the rows are placed from its lower edge.
constexpr float CHART_Y = -170.0f;
constexpr float BAR_GAP = 6.0f;
constexpr Color BACKDROP = Color::Hex(0x000000, 0.6f);
constexpr Color PANEL_COLOR = Color::Hex(0x20242F);
constexpr Color CHART_COLOR = Color::Hex(0x2C3252);
constexpr Color BAR_COLOR = Color::Hex(0x4FD1C5);
constexpr Color TEXT_COLOR = Color::Hex(0xF2F2F7);
constexpr Color MUTED_TEXT = Color::Hex(0xA0A4B8);

// Takes the clicks on the panel so that they do not reach the backdrop, which closes.
class ClickBlocker : public Component, public IPointerClickHandler {
public:
    void OnPointerClick(PointerEventData&) override {}
};

RectTransform& Place(GameObject& object, Vector2 position, Vector2 size) {
    auto& rect = object.AddComponent<RectTransform>();
    rect.setAnchoredPosition(position);
    rect.setSizeDelta(size);
    return rect;
}

// A line of text across the panel; the top lines keep clear of the close button.
Text& Label(GameObject& parent, const std::string& name, const std::string& text, int size,
            float y, FontId font, Color color, float margin = 160.0f) {
    // The default margin of 160 leaves 920 - 320 = 600 units, 300 to each side of the centre; the
    // close button starts at 460 - 90 - 55 = 315.
    GameObject& object = parent.CreateChild(name);
    Place(object, {0.0f, y}, {PANEL_SIZE.x - 2.0f * margin, static_cast<float>(size) * 1.5f});
    auto& label = object.AddComponent<Text>(text, size);
    label.setFont(font);
    label.setAlignment(TextAnchor::MiddleCenter);
    label.setAutoSize(true);
    label.setMinSize(size / 2);
    label.setColor(color);
    return label;
}

std::string Day(std::int64_t seconds, const std::string& format) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&time, &local);
    char text[64];
    // strftime returns 0 when the text does not fit in 64 bytes and then leaves the buffer
    // undefined; building from `length` gives an empty string in that case.
    const std::size_t length = std::strftime(text, sizeof text, format.c_str(), &local);
    return std::string(text, length);
}

void ReplaceAll(std::string& text, std::string_view from, const std::string& to) {
    // The search goes on after the inserted text, so a `to` that contains `from` is not replaced
    // again. `from` must not be empty, or the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

// `history` must be sorted by time, since its ends are taken as the first and last report. Bars
// never fall from left to right, and scores below 0 count as 0 because `best` starts there.
std::vector<std::int64_t> LeaderboardScreen::ChartBars(
    const std::vector<LeaderboardStore::Report>& history) {
    std::vector<std::int64_t> bars;
    if (history.empty()) {
        return bars;
    }
    const std::int64_t first = history.front().time;
    const std::int64_t last = history.back().time;
    if (first >= last) {
        // One moment: the running best after each of the last reports.
        const std::size_t start = history.size() > MAX_BARS ? history.size() - MAX_BARS : 0;
        // With 30 reports `start` is 6: the first six get no bar but still count towards `best`,
        // so the first bar is the best of seven.
        std::int64_t best = 0;
        for (std::size_t i = 0; i < history.size(); ++i) {
            best = std::max(best, history[i].score);
            if (i >= start) {
                bars.push_back(best);
            }
        }
        return bars;
    }
    const std::size_t count = MAX_BARS;
    const double span = static_cast<double>(last - first);
    std::int64_t best = 0;
    std::size_t next = 0;
    for (std::size_t bar = 0; bar < count; ++bar) {
        // For reports from time 0 to 240 the bars end at 10, 20 and so on up to 240. The last bar
        // ends at the last report, so it holds the best of them all.
        const double end = static_cast<double>(first) + span * static_cast<double>(bar + 1) /
                                                            static_cast<double>(count);
        // `next` only moves forward, so a report is read once; a bar whose span has no report
        // repeats the value before it.
        while (next < history.size() && static_cast<double>(history[next].time) <= end) {
            best = std::max(best, history[next].score);
            ++next;
        }
        bars.push_back(best);
    }
    return bars;
}

LeaderboardScreen& LeaderboardScreen::Open(Engine& engine, const Content& content) {
    GameObject& root = engine.CreateObject(OBJECT_NAME);
    root.AddComponent<RectTransform>();
    root.AddComponent<Canvas>().setSortingOrder(SORTING_ORDER);
    auto& screen = root.AddComponent<LeaderboardScreen>();

    // The backdrop: the whole screen, dimmed; a tap on it closes.
    GameObject& backdrop = root.CreateChild("Backdrop");
    backdrop.AddComponent<RectTransform>().Stretch();
    backdrop.AddComponent<Image>(Sprite::None, BACKDROP);
    backdrop.AddComponent<Button>().OnClick.Add(&screen, &LeaderboardScreen::Close);

    // Ranked lines and a note make the panel taller; everything else moves up with its top.
    const bool listed = !content.rows.empty() || !content.note.empty();
    // Half of the extra height: the panel grows by 2 * 320 to 1820 around its centre, so its top
    // edge moves up by 320.
    const float lift = listed ? 320.0f : 0.0f;
    GameObject& panel = backdrop.CreateChild(PANEL);
    Place(panel, {0.0f, 0.0f}, {PANEL_SIZE.x, PANEL_SIZE.y + 2.0f * lift});
    panel.AddComponent<Image>(Sprite::Cell, PANEL_COLOR);
    panel.AddComponent<ClickBlocker>();

    Label(panel, "Title", content.texts.title, 72, 480.0f + lift, FONT_BOLD, TEXT_COLOR);
    Label(panel, "Player", content.player, 52, 360.0f + lift, FONT_REGULAR, MUTED_TEXT);
    Label(panel, "Best", content.best ? std::to_string(*content.best) : std::string("-"), 140,
          230.0f + lift, FONT_BOLD, TEXT_COLOR);
    Label(panel, "BestCaption", content.texts.bestCaption, 40, 130.0f + lift, FONT_REGULAR,
          MUTED_TEXT);

    GameObject& close = panel.CreateChild(CLOSE_BUTTON);
    Place(close, {PANEL_SIZE.x * 0.5f - 90.0f, PANEL_SIZE.y * 0.5f + lift - 90.0f},
          {110.0f, 110.0f});
    close.AddComponent<Image>(Sprite::Incorrect, TEXT_COLOR);
    close.AddComponent<Button>().OnClick.Add(&screen, &LeaderboardScreen::Close);

    // The chart: one bar per span of time, as high as the best score by its end.
    GameObject& chart = panel.CreateChild("Chart");
    Place(chart, {0.0f, CHART_Y + lift}, CHART_SIZE);
    auto& chartImage = chart.AddComponent<Image>(Sprite::None, CHART_COLOR);
    chartImage.setRaycastTarget(false);
    const std::vector<std::int64_t> bars = ChartBars(content.history);
    // The last bar is the highest, as bars never fall; the minimum of 1 prevents a division by
    // zero when the best is 0.
    const std::int64_t top = bars.empty() ? 0 : std::max<std::int64_t>(1, bars.back());
    const float slot = CHART_SIZE.x / static_cast<float>(MAX_BARS);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // A value of 5 under a top of 10 gives 420 * 5 / 10 = 210; the floor of 4 keeps a zero
        // visible.
        const float height =
            std::max(4.0f, (CHART_SIZE.y - 20.0f) * static_cast<float>(bars[i]) /
                               static_cast<float>(top));
        GameObject& bar = chart.CreateChild("Bar" + std::to_string(i));
        auto& rect = bar.AddComponent<RectTransform>();
        // Anchors and pivot in the lower left corner make the bar grow upwards from the chart's
        // floor.
        rect.SetAnchors({0.0f, 0.0f}, {0.0f, 0.0f});
        rect.setPivot({0.0f, 0.0f});
        rect.setAnchoredPosition({slot * static_cast<float>(i) + BAR_GAP * 0.5f, 0.0f});
        rect.setSizeDelta({std::max(2.0f, slot - BAR_GAP), height});
        bar.AddComponent<Image>(Sprite::None, BAR_COLOR).setRaycastTarget(false);
    }
    std::string caption = content.history.empty() ? content.texts.empty : content.texts.chart;
    if (!content.history.empty()) {
        ReplaceAll(caption, "{from}", Day(content.history.front().time, content.texts.dateFormat));
        ReplaceAll(caption, "{to}", Day(content.history.back().time, content.texts.dateFormat));
    }
    Label(panel, "Caption", caption, 34, CHART_Y + lift - CHART_SIZE.y * 0.5f - 50.0f,
          FONT_REGULAR, MUTED_TEXT, 40.0f);
    // With the lift the first row sits at -170 + 320 - 220 - 120 = -190 and a sixteenth at -760,
    // 90 above the note at -850.
    float y = CHART_Y + lift - CHART_SIZE.y * 0.5f - 120.0f;
    for (std::size_t i = 0; i < content.rows.size() && i < MAX_ROWS; ++i, y -= 38.0f) {
        Label(panel, "Row" + std::to_string(i), content.rows[i], 30, y, FONT_REGULAR, TEXT_COLOR,
              60.0f);
    }
    if (!content.note.empty()) {
        Label(panel, "Note", content.note, 34, -PANEL_SIZE.y * 0.5f - lift + 60.0f, FONT_BOLD,
              BAR_COLOR, 40.0f);
    }
    return screen;
}

void LeaderboardScreen::Close() {
    // Reached from a click on a button inside this very tree, so the objects have to outlive the
    // call.
    Destroy(gameObject());
}

}  // namespace vorlix
