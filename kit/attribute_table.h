#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "kit/attributes.h"
#include "kit/control.h"

// Attribute tables: each control class maps the layout's attribute names to
// setters; a name a class does not know goes to its base class, and one no
// class knows is reported by the builder.
namespace DuiLib {

template <class T>
using AttributeSetter = AttrResult (*)(T&, std::string_view);
template <class T>
using AttributeTable = std::unordered_map<std::string_view, AttributeSetter<T>>;

template <class T, class Base>
AttrResult ApplyAttribute(const AttributeTable<T>& table, T& self, std::string_view name,
                          std::string_view value) {
    auto it = table.find(name);
    if (it == table.end()) return self.Base::SetAttribute(name, value);
    return it->second(self, value);
}

// Whoever builds a layout can watch the images its attributes name (to
// report those the skin lacks). One observer per thread, set while building.
class ImageUseObserver {
  public:
    explicit ImageUseObserver(std::function<void(const std::string&)> onImage);
    ~ImageUseObserver();
    ImageUseObserver(const ImageUseObserver&) = delete;
    ImageUseObserver& operator=(const ImageUseObserver&) = delete;

  private:
    std::function<void(const std::string&)> onImage_;
    ImageUseObserver* previous_;
    friend void NoteImageUse(const std::string& file);
};
void NoteImageUse(const std::string& file);

// Value helpers for setters: parse, and on success hand the value on.
template <class V, class F>
AttrResult WithParsed(std::optional<V> parsed, F&& f) {
    if (!parsed) return AttrResult::kBadValue;
    f(*parsed);
    return AttrResult::kOk;
}
template <class F>
AttrResult WithInt(std::string_view v, F&& f) {
    return WithParsed(ParseInt(v), [&](long n) { f(static_cast<int>(n)); });
}
template <class F>
AttrResult WithColor(std::string_view v, F&& f) {
    return WithParsed(ParseColor(v), f);
}
template <class F>
AttrResult WithRect(std::string_view v, F&& f) {
    return WithParsed(ParseRect(v), f);
}
template <class F>
AttrResult WithSize(std::string_view v, F&& f) {
    return WithParsed(ParseSize(v), f);
}
// An image string: checked for syntax and noted for the skin check.
template <class F>
AttrResult WithImage(std::string_view v, F&& f) {
    auto img = ParseImage(v);
    if (!img) return AttrResult::kBadValue;
    if (!img->empty()) NoteImageUse(img->file);
    f(std::string(v));
    return AttrResult::kOk;
}
template <class F>
AttrResult WithBool(std::string_view v, F&& f) {
    f(ParseBool(v));
    return AttrResult::kOk;
}

// Text alignment words and their text-style bits: horizontal "left",
// "center", "right" (within kHAlignBits); vertical "top", "vcenter" or
// "center", "bottom" (within kVAlignBits). Nothing for any other word.
inline constexpr UINT kHAlignBits = DT_CENTER | DT_RIGHT;
inline constexpr UINT kVAlignBits = DT_VCENTER | DT_BOTTOM;
inline std::optional<UINT> ParseHAlign(std::string_view v) {
    if (v == "left") return DT_LEFT;
    if (v == "center") return DT_CENTER;
    if (v == "right") return DT_RIGHT;
    return std::nullopt;
}
inline std::optional<UINT> ParseVAlign(std::string_view v) {
    if (v == "top") return DT_TOP;
    if (v == "vcenter" || v == "center") return DT_VCENTER;
    if (v == "bottom") return DT_BOTTOM;
    return std::nullopt;
}

// Binders: table entries for attributes whose value, once parsed, only goes
// into one place. The path is a chain of member pointers from the control;
// its last step is a data member (assigned) or a setter (called with the
// value), e.g. BindColor<&CEditUI::m_dwPromptColor>,
// BindColor<&CListUI::m_ListInfo, &TListInfoUI::dwTextColor> or
// BindImage<&CButtonUI::SetHotImage>. Parsing and what a bad value reports
// are those of the With* helper of the same kind. A setter must take the
// value alone (one with defaulted further parameters does not compile here);
// anything more than storing keeps its own lambda.
namespace attr_detail {
template <class O, class V, class M>
void StoreAt(O& o, V&& v, M m) {
    if constexpr (std::is_member_function_pointer_v<M>)
        (o.*m)(std::forward<V>(v));
    else
        o.*m = std::forward<V>(v);
}
template <class O, class V, class M, class N, class... Ms>
void StoreAt(O& o, V&& v, M m, N n, Ms... ms) {
    StoreAt(o.*m, std::forward<V>(v), n, ms...);
}

// The step that stores a parsed value along Path into c.
template <auto... Path, class T>
auto StoreInto(T& c) {
    return [&c](auto&& x) { StoreAt(c, std::forward<decltype(x)>(x), Path...); };
}
}  // namespace attr_detail

template <auto... Path>
inline constexpr auto BindInt =
    [](auto& c, std::string_view v) { return WithInt(v, attr_detail::StoreInto<Path...>(c)); };
template <auto... Path>
inline constexpr auto BindColor =
    [](auto& c, std::string_view v) { return WithColor(v, attr_detail::StoreInto<Path...>(c)); };
template <auto... Path>
inline constexpr auto BindRect =
    [](auto& c, std::string_view v) { return WithRect(v, attr_detail::StoreInto<Path...>(c)); };
template <auto... Path>
inline constexpr auto BindImage =
    [](auto& c, std::string_view v) { return WithImage(v, attr_detail::StoreInto<Path...>(c)); };
template <auto... Path>
inline constexpr auto BindBool =
    [](auto& c, std::string_view v) { return WithBool(v, attr_detail::StoreInto<Path...>(c)); };
// Any text is a good value.
template <auto... Path>
inline constexpr auto BindString = [](auto& c, std::string_view v) {
    attr_detail::StoreInto<Path...>(c)(std::string(v));
    return AttrResult::kOk;
};

// Attributes a control accepts but has no use for: the value is checked as
// a kept one would be (a bad one is reported, an image is noted for the skin
// check) and then dropped.
inline constexpr auto AcceptBool = [](auto&, std::string_view v) {
    return WithBool(v, [](bool) {});
};
inline constexpr auto AcceptImage = [](auto&, std::string_view v) {
    return WithImage(v, [](std::string) {});
};
inline constexpr auto AcceptSize = [](auto&, std::string_view v) {
    return WithSize(v, [](SIZE) {});
};

}  // namespace DuiLib
