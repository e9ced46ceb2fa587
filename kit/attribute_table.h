#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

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
template <class F>
AttrResult WithInt(std::string_view v, F&& f) {
    auto n = ParseInt(v);
    if (!n) return AttrResult::kBadValue;
    f(static_cast<int>(*n));
    return AttrResult::kOk;
}
template <class F>
AttrResult WithColor(std::string_view v, F&& f) {
    auto c = ParseColor(v);
    if (!c) return AttrResult::kBadValue;
    f(*c);
    return AttrResult::kOk;
}
template <class F>
AttrResult WithRect(std::string_view v, F&& f) {
    auto r = ParseRect(v);
    if (!r) return AttrResult::kBadValue;
    f(*r);
    return AttrResult::kOk;
}
template <class F>
AttrResult WithSize(std::string_view v, F&& f) {
    auto s = ParseSize(v);
    if (!s) return AttrResult::kBadValue;
    f(*s);
    return AttrResult::kOk;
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

}  // namespace DuiLib
