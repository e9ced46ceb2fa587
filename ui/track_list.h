#pragma once

#include "kit/control_factory.h"
#include "kit/controls/list.h"

namespace DuiLib {

// The list of both libraries: the kit's list plus drag selection with a
// rubber band ("dragselect"), fixed Ctrl/Shift rules for clicks, and rows
// that report "itemclick" when the button is released.
class CTrackListUI : public CListUI {
  public:
    // Creates the list together with its band (a floating, invisible,
    // mouse-transparent control drawn above the rows).
    CTrackListUI();

    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;
    void DoEvent(TEventUI& event) override;
    // "dragselect": true only for exactly "true"; every attribute also goes to the list.
    AttrResult SetAttribute(std::string_view name, std::string_view value) override;

    // Drag tracking, in window (client) coordinates.
    virtual void TrackEnd(int x, int y);
    virtual void TrackBegin(int x, int y);
    virtual void TrackMove(int x, int y);
    // The index of this list's row under the point (the control there or its
    // nearest ancestor that is a list item), or -1.
    int FindRowAt(int x, int y);

    bool RemoveAt(int index) override;
    void ModelReset() override;
    void RemoveAll() override;

    bool IsDragSelect() const { return m_bDragSelect; }
    bool IsTracking() const { return m_bTracking; }
    CControlUI* GetBand() const { return m_pBand; }

  private:
    bool DragAllowed() const;

    bool m_bDragSelect = false;
    bool m_bTracking = false;
    int m_iTrackStartX = 0;
    int m_iTrackStartY = 0;
    // The first and last rows the band touched (-1: none).
    int m_iFirstHit = -1;
    int m_iLastHit = -1;
    CControlUI* m_pBand;
};

// A row of a CTrackListUI: its cells follow the header; presses select and
// start tracking, releases end it and notify "itemclick".
class CTrackListElementUI : public CListHBoxElementUI {
  public:
    std::string_view GetClass() const override;
    void DoEvent(TEventUI& event) override;
};

KIT_REGISTER_CONTROL(CTrackListUI, "TrackList");
KIT_REGISTER_CONTROL(CTrackListElementUI, "TrackListElement");

}  // namespace DuiLib
